// Arabic receipt of 40 rows at 576 dots: layout, paint and threshold, against two baselines run in
// the same process: the floor (a white picture of the same size filled and thresholded) and a plain
// text rendering of the same rows into bytes. The ratios are printed after the runs. A receipt
// with names of 320,000 characters, without a blank and in words, shows that an overlong text
// costs a bounded row, not the square of its length.
#include "printing/arabic_raster_renderer.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDots = 576;

Json receipt()
{
    Json items = Json::array();
    for (int i = 0; i < 20; ++i)
        items.push_back({{"name", "طاجين باللحم والبرقوق " + std::to_string(i + 1)},
                         {"quantity", 1 + i % 3}, {"line_total", 45.5 + i}, {"options", Json::array()}});
    return {{"type", "receipt"}, {"language", "ar"}, {"arabic_font_size", 28}, {"header", "مرحبا بكم\nأهلا"},
            {"footer", ""},
            {"restaurant", {{"name", "مطعم الزيتون"}, {"description", "مطبخ مغربي"},
                            {"address", "شارع الحسن الثاني"}, {"phone", "0522 00 00 00"}, {"currency", "MAD"}}},
            {"order", {{"reference", "T1A2B-17"}, {"table", "T4"}, {"waiter", "سعيد"}, {"mode", "على الطاولة"},
                       {"is_delivery", false}, {"is_pickup", false}, {"created_at", "2025-03-07T09:05:00.000"},
                       {"items", items}, {"total", 1234.5}, {"paid", true}, {"payment_method", "cash"},
                       {"note", "بدون ملح"}, {"copy_number", 1}}},
            {"open_drawer", false}};
}

int pictureHeight()
{
    const Json payload = receipt();
    const auto rows = ArabicRasterRenderer::_layoutRows(ArabicRasterRenderer::_receiptRows(payload),
                                                        ArabicRasterRenderer::baseFontSize(payload), kDots);
    return rows.back().top + rows.back().height;
}

void BM_FloorFillAndThreshold(benchmark::State &state)
{
    const int height = pictureHeight();
    for (auto _ : state) {
        QImage image(kDots, height, QImage::Format_RGBA8888);
        image.fill(Qt::white);
        benchmark::DoNotOptimize(ArabicRasterRenderer::_bitmapToRaster(image.constBits(), kDots, height));
    }
}

void BM_PlainTextBytes(benchmark::State &state)
{
    const Json payload = receipt();
    const auto rows = ArabicRasterRenderer::_receiptRows(payload);
    for (auto _ : state) {
        QByteArray job("\x1b\x40", 2);
        for (const ArabicRow &row : rows) {
            if (row.separator) {
                job += QByteArray(48, '-') + '\n';
                continue;
            }
            QByteArray line = row.text.toUtf8();
            if (row.amount) {
                const QByteArray amount = row.amount->toUtf8();
                line += QByteArray(std::max<qsizetype>(1, 48 - line.size() - amount.size()), ' ') + amount;
            }
            job += line + '\n';
        }
        job.append("\x1d\x56\x42\x00", 4);
        benchmark::DoNotOptimize(job);
    }
}

void BM_ArabicLayoutOnly(benchmark::State &state)
{
    const Json payload = receipt();
    const auto rows = ArabicRasterRenderer::_receiptRows(payload);
    for (auto _ : state)
        benchmark::DoNotOptimize(ArabicRasterRenderer::_layoutRows(rows, 28, kDots));
}

void BM_ArabicReceipt(benchmark::State &state)
{
    const Json payload = receipt();
    state.counters["rows"] = double(ArabicRasterRenderer::_receiptRows(payload).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(payload, kDots));
}

// A receipt whose restaurant and item names are 320,000 characters long, without a blank or in
// words of four letters: the unbroken text must cost what the words cost.
Json longNameReceipt(bool blanks)
{
    std::string name;
    while (name.size() < 320000 * 2)
        name += blanks ? "مطعم " : "مطعم";
    Json payload = receipt();
    payload["restaurant"]["name"] = name;
    payload["order"]["items"][0]["name"] = name;
    return payload;
}

void BM_LongNameUnbroken(benchmark::State &state)
{
    const Json payload = longNameReceipt(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(payload, kDots));
}

void BM_LongNameInWords(benchmark::State &state)
{
    const Json payload = longNameReceipt(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(payload, kDots));
}

BENCHMARK(BM_FloorFillAndThreshold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTextBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicLayoutOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicReceipt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongNameUnbroken)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongNameInWords)->Unit(benchmark::kMillisecond);

// Keeps the console output and remembers each run's time per iteration, in seconds whatever unit
// the run is shown in, for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char *subject, const char *baseline) {
        const auto s = reporter.times.find(subject), b = reporter.times.find(baseline);
        if (s != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("ratio %s / %s = %.1f\n", subject, baseline, s->second / b->second);
    };
    ratio("BM_ArabicReceipt", "BM_FloorFillAndThreshold");
    ratio("BM_ArabicReceipt", "BM_PlainTextBytes");
    ratio("BM_ArabicLayoutOnly", "BM_FloorFillAndThreshold");
    ratio("BM_LongNameUnbroken", "BM_LongNameInWords");
    ratio("BM_LongNameUnbroken", "BM_ArabicReceipt");
    benchmark::Shutdown();
    return 0;
}
