// An Arabic receipt of 40 rows at 576 dots as the printer receives it (rows, layout, painting,
// threshold and ESC/POS packing), against a floor run in the same process: the same rows shaped
// once before any timing and kept as glyph runs, so that the floor only paints those glyphs and the
// rules into pictures of the same slices and sizes, then thresholds and packs them with the same
// code. Their ratio is what laying the ticket out costs over the painting no renderer avoids.
//
// The two are timed in alternation, one receipt each, so that a machine that speeds up or slows
// down during the run moves both; the last line gives the ratio at the fifth percentile of each
// side's times (the runs least disturbed by the rest of the machine) and at the median. A receipt
// with names of 320,000 characters, without a blank and in words, shows that an overlong text
// costs a bounded row, not the square of its length.
#include "printing/arabic_raster_renderer.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// The receipt's glyphs shaped and placed, its rules and its slices: what is left to do once the
// layout is known.
struct PreShaped
{
    struct Placed
    {
        int top = 0;
        int bottom = 0;
        QPointF at;
        QGlyphRun run;
    };
    std::vector<Placed> glyphs;
    std::vector<int> ruleTops;
    std::vector<std::pair<int, int>> slices;
};

PreShaped preShape(const Json &payload)
{
    const auto laidOut = ArabicRasterRenderer::_layoutRows(ArabicRasterRenderer::_receiptRows(payload),
                                                           ArabicRasterRenderer::baseFontSize(payload), kDots);
    PreShaped shaped;
    for (const ArabicLaidOutRow &row : laidOut) {
        if (row.separator) {
            shaped.ruleTops.push_back(row.top);
            continue;
        }
        const auto place = [&](const ArabicParagraph &paragraph, int x) {
            for (const QGlyphRun &run : paragraph.glyphRuns())
                shaped.glyphs.push_back({row.top, row.top + row.height, QPointF(x, row.top), run});
        };
        place(*row.paragraph, 0);
        if (row.amountParagraph)
            place(*row.amountParagraph, kDots - row.amountWidth);
    }
    shaped.slices = ArabicRasterRenderer::_slices(laidOut, laidOut.back().top + laidOut.back().height);
    return shaped;
}

// The floor: the job's bytes from glyphs already shaped.
QByteArray paintPreShaped(const PreShaped &shaped)
{
    QByteArray job("\x1b\x40\x1b\x61\x01\x1b\x61\x02", 8);
    for (const auto &[start, end] : shaped.slices) {
        const int height = end - start;
        QImage image = ArabicRasterRenderer::_sliceImage(kDots, height);
        {
            QPainter painter(&image);
            for (const PreShaped::Placed &placed : shaped.glyphs)
                if (placed.top < end && placed.bottom > start)
                    painter.drawGlyphRun(placed.at - QPointF(0, start), placed.run);
            for (const int top : shaped.ruleTops)
                if (top < end && top + ArabicRasterRenderer::kRuleHeight > start)
                    painter.fillRect(0, top - start + 1, kDots, 2, Qt::black);
        }
        job += ArabicRasterRenderer::_imageToRaster(image);
    }
    job.append("\n\n\x1d\x56\x42\x00", 6);
    return job;
}

void BM_ArabicReceipt(benchmark::State &state)
{
    const Json payload = receipt();
    state.counters["rows"] = double(ArabicRasterRenderer::_receiptRows(payload).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(payload, kDots));
}

void BM_FloorPaintPreShapedGlyphs(benchmark::State &state)
{
    const PreShaped shaped = preShape(receipt());
    for (auto _ : state)
        benchmark::DoNotOptimize(paintPreShaped(shaped));
}

void BM_ArabicLayoutOnly(benchmark::State &state)
{
    const Json payload = receipt();
    const auto rows = ArabicRasterRenderer::_receiptRows(payload);
    for (auto _ : state)
        benchmark::DoNotOptimize(ArabicRasterRenderer::_layoutRows(rows, 28, kDots));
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

BENCHMARK(BM_ArabicReceipt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorPaintPreShapedGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicLayoutOnly)->Unit(benchmark::kMicrosecond);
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

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// The receipt and its floor timed in alternation, with the order inside each pair swapped every
// time; both must give the same bytes, or the floor is not doing the renderer's work.
void compareInAlternation(int pairs)
{
    const Json payload = receipt();
    const PreShaped shaped = preShape(payload);
    const QByteArray ours = ArabicRasterRenderer::render(payload, kDots);
    const QByteArray floor = paintPreShaped(shaped);
    if (ours != floor)
        std::printf("warning: the floor's job differs from the renderer's (%lld and %lld bytes)\n",
                    static_cast<long long>(floor.size()), static_cast<long long>(ours.size()));
    const auto micros = [](auto &&work) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(work());
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> receiptTimes, floorTimes;
    for (int i = 0; i < pairs; ++i) {
        const auto renderOnce = [&] { return ArabicRasterRenderer::render(payload, kDots); };
        const auto paintOnce = [&] { return paintPreShaped(shaped); };
        if (i % 2) {
            receiptTimes.push_back(micros(renderOnce));
            floorTimes.push_back(micros(paintOnce));
        } else {
            floorTimes.push_back(micros(paintOnce));
            receiptTimes.push_back(micros(renderOnce));
        }
    }
    const double r5 = percentile(receiptTimes, 0.05), f5 = percentile(floorTimes, 0.05);
    const double r50 = percentile(receiptTimes, 0.5), f50 = percentile(floorTimes, 0.5);
    std::printf("arabic-raster: pairs=%d receipt_p5_us=%.0f floor_p5_us=%.0f ratio_p5=%.2f "
                "receipt_p50_us=%.0f floor_p50_us=%.0f ratio_p50=%.2f\n",
                pairs, r5, f5, r5 / f5, r50, f50, r50 / f50);
}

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
            std::printf("ratio %s / %s = %.2f\n", subject, baseline, s->second / b->second);
    };
    ratio("BM_ArabicReceipt", "BM_FloorPaintPreShapedGlyphs");
    ratio("BM_ArabicLayoutOnly", "BM_FloorPaintPreShapedGlyphs");
    ratio("BM_LongNameUnbroken", "BM_LongNameInWords");
    ratio("BM_LongNameUnbroken", "BM_ArabicReceipt");
    compareInAlternation(400);
    benchmark::Shutdown();
    return 0;
}
