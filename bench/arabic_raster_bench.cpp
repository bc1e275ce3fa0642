// Arabic receipts of 40 rows at 576 dots as the printer receives them (rows, layout, painting,
// threshold and ESC/POS packing), against a floor run in the same process: the same receipts shaped
// once before any timing and kept as glyph runs, so that the floor only paints those glyphs and the
// rules into pictures of the same slices and sizes, then thresholds and packs them with the same
// code. Their ratio is what laying the tickets out costs over the painting no renderer avoids.
//
// The receipts are a day's stream: fifty orders of twenty lines each from a menu of twenty-four
// dishes, with their own references, tables, waiters, times, quantities and totals. The renderer
// keeps the rows it laid out for earlier tickets, as it does in the program. Five ways through them:
// - service: the day replayed again and again, so the figure is the steady state of a service; the
//   same with fifty orders from the restaurant's own menu below;
// - day seen once: each day starts with nothing kept and prints each receipt once, so rows are laid
//   out the first time they come and only what the day itself repeats is taken again;
// - menu of 120 dishes: six receipts that together hold every dish of a large menu once, each day
//   starting with nothing kept, so every dish row is laid out for the first time; its names are
//   made of a few words (a dish and a way of cooking it), so most of a new row's words are known;
// - a restaurant's own menu of 120 dishes: the same, with names as a menu writes them in Arabic
//   and French, over three hundred different words (it prints how many), so a new dish row mostly
//   brings words not laid out yet;
// - cold: nothing kept at all, each receipt laid out whole.
//
// Renderer and floor are timed in alternation, one receipt each, so that a machine that speeds up or
// slows down during the run moves both; the last lines give the ratio at the fifth percentile of each
// side's times (the runs least disturbed by the rest of the machine) and at the median. A receipt
// with names of 320,000 characters, without a blank and in words, shows that an overlong text
// costs a bounded row, not the square of its length.
#include "core/local_time_zone.h"
#include "printing/arabic_raster_renderer.h"

#include "alternation.h"
#include "percentile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::percentile;

constexpr int kDots = 576;

constexpr int kReceipts = 50;

struct Dish
{
    const char *name;
    double price;
};

const Dish kMenu[] = {
    {"طاجين باللحم والبرقوق", 95}, {"طاجين الدجاج بالزيتون", 85}, {"كسكس بالخضر", 70},
    {"كسكس باللحم", 90}, {"بسطيلة الدجاج", 80}, {"حريرة", 20}, {"سلطة مغربية", 25},
    {"زعلوك", 25}, {"بريوات", 30}, {"مشوي", 120}, {"كفتة", 60}, {"سمك مشوي", 110},
    {"Tajine kefta aux oeufs", 75}, {"Couscous royal", 110}, {"Pastilla au poisson", 95},
    {"شاي بالنعناع", 15}, {"قهوة سوداء", 12}, {"قهوة بالحليب", 15}, {"عصير البرتقال", 20},
    {"عصير الأفوكادو", 30}, {"ماء معدني", 10}, {"Jus de citron", 18}, {"Crêpe au miel", 25},
    {"Salade d'oranges", 22},
};
constexpr int kMenuSize = int(std::size(kMenu));

const char *const kWaiters[] = {"سعيد", "أمينة", "Youssef"};

// A receipt of twenty lines: line i is the dish dishOf(i) of the menu.
template<typename DishOf>
Json receiptOf(int k, DishOf &&dishOf)
{
    Json items = Json::array();
    double total = 0;
    for (int i = 0; i < 20; ++i) {
        const Dish &dish = dishOf(i);
        const int quantity = 1 + (k + i) % 3;
        total += dish.price * quantity;
        items.push_back({{"name", dish.name}, {"quantity", quantity}, {"line_total", dish.price * quantity},
                         {"options", Json::array()}});
    }
    Json order = {{"reference", "T1A2B-" + std::to_string(100 + k)},
                  {"table", "T" + std::to_string(1 + k % 12)},
                  {"waiter", kWaiters[k % 3]},
                  {"mode", "على الطاولة"},
                  {"is_delivery", false},
                  {"is_pickup", false},
                  {"created_at", "2025-03-07T" + std::to_string(10 + k / 6) + ":" + std::to_string(10 + k % 6 * 8)
                                     + ":00.000"},
                  {"items", items},
                  {"total", total},
                  {"paid", k % 5 != 0},
                  {"payment_method", k % 2 ? "cash" : "card"},
                  {"copy_number", 1}};
    if (k % 4 == 0)
        order["note"] = "بدون ملح";
    return {{"type", "receipt"}, {"language", "ar"}, {"arabic_font_size", 28}, {"header", "مرحبا بكم\nأهلا"},
            {"footer", ""},
            {"restaurant", {{"name", "مطعم الزيتون"}, {"description", "مطبخ مغربي"},
                            {"address", "شارع الحسن الثاني"}, {"phone", "0522 00 00 00"}, {"currency", "MAD"}}},
            {"order", order},
            {"open_drawer", false}};
}

// The k-th receipt of the day.
Json receipt(int k = 0)
{
    return receiptOf(k, [k](int i) -> const Dish & { return kMenu[(k * 7 + i * 5) % kMenuSize]; });
}

// A large menu made of few words: dishes and their ways of cooking, a sixth of them in French,
// priced in steps of 5 MAD as menus are.
std::vector<std::string> largeMenuNames()
{
    const char *const dishes[] = {"طاجين", "كسكس", "سلطة", "شوربة", "بسطيلة", "كفتة",
                                  "سمك", "دجاج", "لحم الغنم", "بيض", "عصير", "حلوى"};
    const char *const ways[] = {"بالخضر", "بالزيتون", "بالبرقوق", "باللوز", "بالليمون",
                                "بالكمون", "بالحمص", "بالعسل", "بالجبن", "الحار"};
    const char *const french[] = {"Tajine", "Couscous", "Salade", "Soupe", "Pastilla", "Kefta",
                                  "Poisson", "Poulet", "Agneau", "Oeufs", "Jus", "Dessert"};
    const char *const frenchWays[] = {"aux légumes", "aux olives", "aux pruneaux", "aux amandes", "au citron",
                                      "au cumin", "aux pois chiches", "au miel", "au fromage", "épicé"};
    std::vector<std::string> names;
    for (int d = 0; d < 12; ++d)
        for (int w = 0; w < 10; ++w)
            names.push_back((d * 10 + w) % 6 == 5 ? std::string(french[d]) + ' ' + frenchWays[w]
                                                  : std::string(dishes[d]) + ' ' + ways[w]);
    return names;
}

constexpr int kLargeMenuSize = 120;

// The large menu, priced from 15 to 120 MAD.
const std::vector<Dish> &largeMenu()
{
    static const std::vector<std::string> names = largeMenuNames();
    static const std::vector<Dish> menu = [] {
        std::vector<Dish> dishes;
        for (int i = 0; i < kLargeMenuSize; ++i)
            dishes.push_back({names[size_t(i)].c_str(), 15.0 + 5 * ((i * 7) % 22)});
        return dishes;
    }();
    return menu;
}

// Six receipts that hold every dish of a menu of 120 once.
std::vector<Json> menuReceipts(const Dish *menu)
{
    std::vector<Json> receipts;
    for (int k = 0; k < kLargeMenuSize / 20; ++k)
        receipts.push_back(receiptOf(k, [k, menu](int i) -> const Dish & { return menu[k * 20 + i]; }));
    return receipts;
}

std::vector<Json> largeMenuReceipts()
{
    return menuReceipts(largeMenu().data());
}

// A restaurant's own menu of 120 dishes in Arabic and French, as its staff wrote them: most words
// of a dish's name are its own, so a new dish row brings new words to lay out.
const Dish kRealMenu[] = {
    {"طاجين الدجاج بالزيتون والحامض", 85}, {"طاجين اللحم بالبرقوق واللوز", 110},
    {"طاجين الكفتة بالبيض والطماطم الطرية", 70}, {"طاجين السمك بالشرمولة", 95}, {"طاجين الخضر الموسمية بزيت أركان", 60},
    {"طاجين العجل بالجلبانة والقوق", 105}, {"طاجين المعلك بالزبيب", 100},
    {"طاجين الكرعين بالحمص", 80}, {"كسكس بسبع خضار يوم الجمعة", 70}, {"كسكس التفاية بالبصل المعسل", 95},
    {"كسكس بالحليب واللبن", 55}, {"كسكس بالقديد والقرع الأحمر", 90}, {"سفة مدفونة بالدجاج", 90},
    {"سفة بالشعرية والقرفة", 60}, {"بسطيلة الحمام باللوز", 140}, {"بسطيلة الحوت والكروفيت", 150},
    {"رفيسة بالدجاج البلدي والعدس", 95}, {"مروزية باللحم والعسل", 120}, {"طنجية مراكشية على الطريقة الأصيلة", 110},
    {"مشوي الخروف بالكمون", 160}, {"مقلي الدجاج بالزعفران", 85}, {"دجاج محمر بالبطاطس", 80},
    {"كفتة مشوية على الفحم", 65}, {"قطبان اللحم المتبل", 75}, {"كباب الكبدة بالشحم", 70},
    {"مرقاز حار بالهريسة", 55}, {"سردين مقلي بالشرمولة", 40}, {"كلمار مشوي بصلصة الأعشاب", 90},
    {"قمرون بالثوم والفلفل", 120}, {"فيليه الميرلان المقلي", 85}, {"صول مشوي بالليمون", 130},
    {"حريرة فاسية بالتمر", 20}, {"بيصارة بزيت الزيتون", 20}, {"شوربة الخضر بالشعير", 25},
    {"شوربة فواكه البحر", 35}, {"سلطة مغربية بالخيار والبصل", 25}, {"زعلوك الباذنجان", 25},
    {"تكتوكة بالفلفل المشوي", 25}, {"سلطة الجزر بالكمون", 20}, {"سلطة الشمندر بماء الزهر", 20},
    {"بريوات بالكفتة", 35}, {"بريوات بالجبن والزيتون", 35}, {"بريوات الكروفيت", 45},
    {"معقودة البطاطس والمعدنوس", 15}, {"بغرير بالعسل والزبدة", 20}, {"مسمن محشي بالخليع", 25},
    {"حرشة بالزبدة البلدية", 15}, {"رزيزة بالعسل الحر", 20}, {"شباكية رمضانية بالجلجلان", 30},
    {"سلو باللوز", 35}, {"كعب الغزال بعجينة اللوز", 40}, {"غريبة بالجوز", 30},
    {"فقاص باللوز والزبيب", 30}, {"أرز بالحليب والقرفة", 25}, {"سفنج ساخن بالسكر", 10},
    {"عصير الأفوكادو باللوز", 30}, {"عصير البرتقال الطبيعي", 20}, {"عصير الليمون بالنعناع", 20},
    {"رايب بلدي بالفراولة", 10}, {"شاي أخضر بالنعناع والشيبة", 15}, {"قهوة نص نص", 15},
    {"قهوة سوداء مركزة", 12}, {"حليب دافئ بالقرفة", 12}, {"مشروب غازي بارد", 15},
    {"ماء معدني صغير", 8}, {"ماء غازي كبير", 15}, {"خليع بالبيض", 45},
    {"بيض بالطماطم والفلفل", 30}, {"عدس بالخضر", 30}, {"لوبيا بالطماطم", 30},
    {"كبدة العجل مشرملة", 60}, {"دوارة بالحمص", 55}, {"شريحة لحم البقر", 140},
    {"نصف دجاج مشوي", 65}, {"ديك رومي بالفطر", 85}, {"بطاطس مقلية بالتوابل", 15},
    {"أرز أبيض بالزعفران", 20}, {"خبز الدار بالقمح الكامل", 5}, {"كسكس بالسمك والخضر", 95},
    {"طاجين الأرنب بالتين", 115},
    {"Tajine d'agneau aux coings", 120}, {"Poulet au citron confit", 90},
    {"Couscous royal merguez", 130}, {"Couscous végétarien aux pois chiches", 75},
    {"Pastilla au pigeon", 140}, {"Pastilla aux fruits de mer", 150},
    {"Brochettes de dinde marinées", 70}, {"Côtelettes d'agneau grillées", 150},
    {"Entrecôte sauce poivre vert", 160}, {"Loup grillé à la plancha", 145},
    {"Dorade royale au four", 135}, {"Crevettes sautées à l'ail", 125}, {"Calamars frits sauce tartare", 90},
    {"Soupe de poisson maison", 45}, {"Velouté de potiron", 35}, {"Salade niçoise au thon", 55},
    {"Salade César au poulet", 60}, {"Carpaccio de boeuf", 75}, {"Omelette aux champignons", 40},
    {"Quiche lorraine et salade verte", 40}, {"Pizza quatre fromages", 80}, {"Pizza fruits de mer", 95},
    {"Lasagnes à la bolognaise", 75}, {"Spaghetti carbonara au parmesan", 70}, {"Penne arrabbiata basilic", 60},
    {"Burger maison cheddar", 75}, {"Frites fraîches", 20}, {"Riz pilaf aux épices", 20},
    {"Gratin dauphinois à la muscade", 30}, {"Légumes vapeur du marché", 25}, {"Crème brûlée vanille", 40},
    {"Mousse au chocolat noir", 35}, {"Tarte tatin caramel beurre salé", 40}, {"Salade de fruits frais", 35},
    {"Coupe glacée trois boules", 30}, {"Café crème ou noisette", 15}, {"Thé vert à la menthe", 15},
    {"Jus d'orange pressé", 20}, {"Citronnade au gingembre", 25}, {"Eau minérale plate ou gazeuse", 10},
};
static_assert(std::size(kRealMenu) == kLargeMenuSize);

// How many different words the names of a menu hold.
size_t distinctWords(const Dish *menu, size_t size)
{
    std::set<QString> words;
    for (size_t i = 0; i < size; ++i)
        for (const QString &word : QString::fromUtf8(menu[i].name).split(u' ', Qt::SkipEmptyParts))
            words.insert(word);
    return words.size();
}

std::vector<Json> realMenuReceipts()
{
    return menuReceipts(kRealMenu);
}

// A day's fifty orders from that menu, each dish wherever the day puts it.
std::vector<Json> realMenuDay()
{
    std::vector<Json> receipts;
    for (int k = 0; k < kReceipts; ++k)
        receipts.push_back(receiptOf(k, [k](int i) -> const Dish & { return kRealMenu[(k * 37 + i * 27) % kLargeMenuSize]; }));
    return receipts;
}

std::vector<Json> dayOfReceipts()
{
    std::vector<Json> receipts;
    for (int k = 0; k < kReceipts; ++k)
        receipts.push_back(receipt(k));
    return receipts;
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
        if (row.paragraph)
            place(*row.paragraph, 0);
        // A row laid out in parts gives the floor its glyphs as the text engine gives a whole row's:
        // one run per font, so that the floor draws no more runs than for the whole row.
        const QList<QGlyphRun> runs = ArabicRowLayoutCache::partGlyphs(row.parts);
        for (const QGlyphRun &run : runs)
            shaped.glyphs.push_back({row.top, row.top + row.height, QPointF(0, row.top), run});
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
    const std::vector<Json> receipts = dayOfReceipts();
    state.counters["rows"] = double(ArabicRasterRenderer::_receiptRows(receipts.front()).size());
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(receipts[k++ % receipts.size()], kDots));
}

void BM_ArabicReceiptCold(benchmark::State &state)
{
    const std::vector<Json> receipts = dayOfReceipts();
    size_t k = 0;
    for (auto _ : state) {
        ArabicRasterRenderer::_forgetLaidOutRows();
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(receipts[k++ % receipts.size()], kDots));
    }
}

// Each pass over the receipts starts with nothing kept: every receipt is seen once that day.
void seenOnce(benchmark::State &state, const std::vector<Json> &receipts)
{
    size_t k = 0;
    for (auto _ : state) {
        if (k % receipts.size() == 0)
            ArabicRasterRenderer::_forgetLaidOutRows();
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(receipts[k++ % receipts.size()], kDots));
    }
}

void BM_ArabicDaySeenOnce(benchmark::State &state)
{
    seenOnce(state, dayOfReceipts());
}

void BM_ArabicMenuOf120Dishes(benchmark::State &state)
{
    seenOnce(state, largeMenuReceipts());
}

void BM_ArabicRealMenuOf120Dishes(benchmark::State &state)
{
    seenOnce(state, realMenuReceipts());
}

void BM_FloorPaintPreShapedGlyphs(benchmark::State &state)
{
    std::vector<PreShaped> shaped;
    for (const Json &payload : dayOfReceipts())
        shaped.push_back(preShape(payload));
    size_t k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(paintPreShaped(shaped[k++ % shaped.size()]));
}

void BM_ArabicLayoutOnlyCold(benchmark::State &state)
{
    const auto rows = ArabicRasterRenderer::_receiptRows(receipt());
    for (auto _ : state) {
        ArabicRasterRenderer::_forgetLaidOutRows();
        benchmark::DoNotOptimize(ArabicRasterRenderer::_layoutRows(rows, 28, kDots));
    }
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
    for (auto _ : state) {
        ArabicRasterRenderer::_forgetLaidOutRows();
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(payload, kDots));
    }
}

void BM_LongNameInWords(benchmark::State &state)
{
    const Json payload = longNameReceipt(true);
    for (auto _ : state) {
        ArabicRasterRenderer::_forgetLaidOutRows();
        benchmark::DoNotOptimize(ArabicRasterRenderer::render(payload, kDots));
    }
}

BENCHMARK(BM_ArabicReceipt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicReceiptCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicDaySeenOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicMenuOf120Dishes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicRealMenuOf120Dishes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorPaintPreShapedGlyphs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArabicLayoutOnlyCold)->Unit(benchmark::kMicrosecond);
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

// When the rows kept for earlier tickets are forgotten.
enum class Forget {
    once,        // before the first receipt: the stream replayed, as a service goes on
    eachPass,    // before each pass over the receipts: each receipt seen once that day
    eachReceipt, // before every receipt: nothing kept
};

// Receipts and their floor timed in alternation, with the order inside each pair swapped every
// time; both must give the same bytes, or the floor is not doing the renderer's work.
void compareInAlternation(const char *label, const std::vector<Json> &receipts, int passes, Forget forget)
{
    std::vector<PreShaped> shaped;
    for (const Json &payload : receipts)
        shaped.push_back(preShape(payload));
    for (size_t k = 0; k < receipts.size(); ++k)
        if (ArabicRasterRenderer::render(receipts[k], kDots) != paintPreShaped(shaped[k]))
            std::printf("warning: the floor's job for receipt %zu differs from the renderer's\n", k);
    ArabicRasterRenderer::_forgetLaidOutRows();
    const int count = passes * static_cast<int>(receipts.size());
    const auto receiptOf = [&](int i) { return static_cast<std::size_t>(i) % receipts.size(); };
    const bench::AlternatedTimes times = bench::timeInAlternation(
        count,
        [&](int i) {
            if (forget == Forget::eachReceipt)
                ArabicRasterRenderer::_forgetLaidOutRows();
            return ArabicRasterRenderer::render(receipts[receiptOf(i)], kDots);
        },
        [&](int i) { return paintPreShaped(shaped[receiptOf(i)]); },
        [&](int i) {
            if (forget == Forget::eachPass && receiptOf(i) == 0)
                ArabicRasterRenderer::_forgetLaidOutRows();
        });
    const std::string extra = " receipts=" + std::to_string(receipts.size());
    bench::printAlternated("arabic-raster", label, times, extra.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the program does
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
    ratio("BM_ArabicReceiptCold", "BM_FloorPaintPreShapedGlyphs");
    ratio("BM_ArabicDaySeenOnce", "BM_FloorPaintPreShapedGlyphs");
    ratio("BM_ArabicMenuOf120Dishes", "BM_FloorPaintPreShapedGlyphs");
    ratio("BM_ArabicRealMenuOf120Dishes", "BM_FloorPaintPreShapedGlyphs");
    ratio("BM_ArabicLayoutOnlyCold", "BM_FloorPaintPreShapedGlyphs");
    ratio("BM_LongNameUnbroken", "BM_LongNameInWords");
    ratio("BM_LongNameUnbroken", "BM_ArabicReceiptCold");
    const std::vector<Json> day = dayOfReceipts();
    compareInAlternation("cold", day, 10, Forget::eachReceipt);
    compareInAlternation("day-seen-once", day, 10, Forget::eachPass);
    compareInAlternation("menu-120-dishes", largeMenuReceipts(), 80, Forget::eachPass);
    std::printf("arabic-raster real-menu-120-dishes: distinct_words=%zu (menu-120-dishes: %zu)\n",
                distinctWords(kRealMenu, std::size(kRealMenu)), distinctWords(largeMenu().data(), largeMenu().size()));
    compareInAlternation("real-menu-120-dishes", realMenuReceipts(), 80, Forget::eachPass);
    compareInAlternation("service", day, 10, Forget::once);
    compareInAlternation("real-menu-service", realMenuDay(), 10, Forget::once);
    benchmark::Shutdown();
    return 0;
}
