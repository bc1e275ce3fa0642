// Amount lists format many amounts at a time. Baseline: the platform formatter built for every
// amount; compare Money::format (cached formatter) against it in the same run.
#include "core/money.h"
#include "i18n/app_strings.h"

#include <QLocale>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

static void BM_BaselineLocalePerAmount(benchmark::State &state)
{
    qint64 cents = 0;
    for (auto _ : state) {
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
    const AppStrings strings = AppStrings::of(u"ar"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(strings.printQueueClearConfirm());
}
BENCHMARK(BM_AppStringsAccessor);

BENCHMARK_MAIN();
