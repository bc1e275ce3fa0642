// Amount lists format many amounts at a time. Floor: the platform formatter built for every amount;
// Money::format (a kept formatter) is timed against it in alternation, a hundred amounts a sample,
// and so are the texts' accessors against a plain hash look-up.
#include "core/money.h"
#include "i18n/app_strings.h"

#include "alternation.h"

#include <QLocale>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

// Times single calls first, through four registered benchmarks, each a floor or its counterpart.
// main then times the same two comparisons itself in samples of a hundred operations, passing the
// program's code as the first callable and the floor as the second, and prints each result as soon
// as its pair is done.
static void BM_BaselineLocalePerAmount(benchmark::State &state)
{
    qint64 cents = 0;
    for (auto _ : state) {
        // Built inside the loop so that every iteration pays for the locale; moved out, only the
        // formatting would be timed.
        const QLocale locale(u"fr_MA"_s);
        benchmark::DoNotOptimize(locale.toCurrencyString(double(cents++) / 100.0, u"MAD "_s, 2));
    }
}
BENCHMARK(BM_BaselineLocalePerAmount);

static void BM_MoneyFormat(benchmark::State &state)
{
    qint64 cents = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Money::format(cents++));
}
BENCHMARK(BM_MoneyFormat);

static void BM_BaselineHashLookup(benchmark::State &state)
{
    const QHash<QString, QString> table{{u"printQueueClearConfirm"_s, u"x"_s}};
    for (auto _ : state)
        benchmark::DoNotOptimize(table.value(u"printQueueClearConfirm"_s));
}
BENCHMARK(BM_BaselineHashLookup);

static void BM_AppStringsAccessor(benchmark::State &state)
{
    // Fetched before the loop, so the figure covers the accessor alone.
    const AppStrings strings = AppStrings::of(u"ar"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(strings.printQueueClearConfirm());
}
BENCHMARK(BM_AppStringsAccessor);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // A benchmark filter on the command line narrows only this run; the alternated pairs below are
    // timed regardless.
    benchmark::RunSpecifiedBenchmarks();
    // Being constexpr, it can be read in the captureless lambdas below.
    constexpr int kAmounts = 100;
    const bench::AlternatedTimes money = bench::timeInAlternation(
        20000,
        [](int i) {
            QString last;
            // Sample i covers its own hundred amounts: i = 2 formats 200 to 299 cents. The floor
            // derives the same range from i, so both sides format equal amounts.
            for (qint64 cents = qint64(i) * kAmounts; cents < qint64(i + 1) * kAmounts; ++cents)
                last = Money::format(cents);
            return last;
        },
        [](int i) {
            QString last;
            for (qint64 cents = qint64(i) * kAmounts; cents < qint64(i + 1) * kAmounts; ++cents)
                last = QLocale(u"fr_MA"_s).toCurrencyString(double(cents) / 100.0, u"MAD "_s, 2);
            return last;
        });
    bench::printAlternated("money", "format-100-amounts", money);
    const AppStrings strings = AppStrings::of(u"ar"_s);
    const QHash<QString, QString> table{{u"printQueueClearConfirm"_s, u"x"_s}};
    // The index is ignored, as each sample repeats one look-up; strings and table are captured by
    // reference and built beforehand, outside the samples.
    const bench::AlternatedTimes texts = bench::timeInAlternation(
        20000,
        [&](int) {
            QString last;
            for (int k = 0; k < kAmounts; ++k)
                last = strings.printQueueClearConfirm();
            return last;
        },
        [&](int) {
            QString last;
            for (int k = 0; k < kAmounts; ++k)
                last = table.value(u"printQueueClearConfirm"_s);
            return last;
        });
    bench::printAlternated("money", "text-100-lookups", texts);
    benchmark::Shutdown();
    return 0;
}
