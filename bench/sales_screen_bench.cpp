// The sales screen offscreen at 1366x768 on a restaurant's catalogue grown to 5,000 items in 25
// categories, each with its picture in the image cache (800x600 photographs, 200 of them), a
// quarter with options, and a cart of 200 lines (a quarter with options), the cashier signed in:
// - first open: the first sales screen of a process (nothing of it built or decoded before), from
//   the push until its grid holds the 5,000 items and its panel the 200 lines, the visible
//   pictures drawn and the event loop idle (aim: 150 ms), beside an empty window shown and the
//   same work without widgets (the controller, the watched queries and the rules); medians of
//   seven processes of this program;
// - open: the same once the process has opened it before (mean of five), beside the same work
//   without widgets;
// - tap: from a tap on an item tile to the event loop idle (aim: 8 ms), beside the same work
//   without widgets (the line built and added to a cart of 200 lines), and the same taps on a cart
//   of two lines: the cart's lines drawn by difference, a tap costs what it costs on a short cart;
// - tap with options: from a tap on an item with options to its picker drawn and the loop idle,
//   beside reading the item's options without widgets.
// The peer service of the screen's background work listens on loopback only, on free ports.
// It prints: sales-screen: first_open_ms=A tap_idle_ms=T cart_lines=L, then the other figures and
// the floors.

#include "core/json.h"
#include "core/local_time_zone.h"
#include "core/task_tracker.h"
#include "data/local/local_image_cache.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "screen_timing.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/memory_secure_store.h"
#include "support/shell_fixture.h"
#include "support/temp_data_dir.h"
#include "till/cart_controller.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/theme.h"
#include "ui/language_listener.h"
#include "ui/sales/cart_line_builder.h"
#include "ui/sales/cart_panel.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/sales/sales_rules.h"
#include "ui/sales/sales_screen.h"
#include "ui/sales/sales_screen_controller.h"
#include "ui/sales/sales_screen_data.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::drain;
using bench::waitFor;
const auto now = bench::nowMs;

constexpr int kItems = 5000;
constexpr int kCategories = 25;
constexpr int kPictures = 200;
constexpr int kOptions = 40;
constexpr int kCartLines = 200;
constexpr int kSmallCartLines = 2;
constexpr int kFirstOpens = 7;
constexpr int kWarmOpens = 5;
constexpr int kTaps = 30;
constexpr int kOptionTaps = 10;

class BasePage final : public Page
{
public:
    using Page::Page;
};

QString pictureUrl(qint64 itemId)
{
    return u"http://127.0.0.1:9/media/items/%1.jpg"_s.arg(1 + itemId % kPictures);
}

bool hasOptions(qint64 itemId)
{
    return itemId % 4 == 0;
}

QString optionIdsOf(qint64 itemId)
{
    if (!hasOptions(itemId))
        return u"[]"_s;
    const qint64 first = 1 + itemId % (kOptions - 3);
    return u"[%1,%2,%3]"_s.arg(first).arg(first + 1).arg(first + 2);
}

Item itemRow(qint64 id)
{
    Item item{};
    item.id = id;
    item.menuId = 1;
    item.categoryId = 1 + id % kCategories;
    item.name = u"Produit "_s + QString::number(id);
    item.imageUrl = pictureUrl(id);
    item.priceCents = 500 + id % 97 * 25;
    item.isActive = true;
    item.optionIdsJson = optionIdsOf(id);
    item.unit = u"piece"_s;
    return item;
}

ItemOption optionRow(qint64 id)
{
    ItemOption option{};
    option.id = id;
    option.menuId = 1;
    option.name = u"Option "_s + QString::number(id);
    option.priceDeltaCents = id % 3 * 500;
    option.isActive = true;
    return option;
}

CartLineModel cartLine(qint64 itemId)
{
    const Item item = itemRow(itemId);
    if (!hasOptions(itemId))
        return CartLineBuilder::plainLine(item, std::nullopt);
    const QList<qint64> ids = CartLineBuilder::decodeOptionIds(item.optionIdsJson);
    std::vector<ItemOption> offered;
    for (qint64 id : ids)
        offered.push_back(optionRow(id));
    return CartLineBuilder::pickedLine(item, offered, {ids.first()}, u"Bien cuit"_s, std::nullopt);
}

// A photograph's worth of detail (gradients, shapes, grain), so decoding costs what a real one
// does; one encoding, written under every picture's cached name.
QByteArray photograph()
{
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 800, 600);
    sky.setColorAt(0, QColor(214, 160, 92));
    sky.setColorAt(1, QColor(96, 48, 24));
    painter.fillRect(image.rect(), sky);
    QRandomGenerator random(52);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 120 + int(random.bounded(120)),
                                         80 + int(random.bounded(170))));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(int(random.bounded(800)), int(random.bounded(600))),
                            10 + int(random.bounded(90)), 10 + int(random.bounded(70)));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = int(random.bounded(24)) - 12;
            const QRgb pixel = line[x];
            line[x] = qRgb(qBound(0, qRed(pixel) + grain, 255), qBound(0, qGreen(pixel) + grain, 255),
                           qBound(0, qBlue(pixel) + grain, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

struct Rig
{
    TempDataDir dir;
    ZantoDatabase database{_openConnection()};
    MemorySecureStore secrets;
    std::unique_ptr<ServiceContainer> services;
    std::unique_ptr<MainWindow> window;

    Rig()
    {
        Theme::apply(*qApp);
        writeSetting(database, u"zanto_offline_mode"_s, u"1"_s);
        writeSetting(database, u"zanto_show_product_images"_s, u"1"_s);
        const QByteArray picture = photograph();
        for (int i = 1; i <= kPictures; ++i) {
            QFile file(LocalImageCache::_file(pictureUrl(i)));
            if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size())
                qFatal("cannot write the image cache");
        }
        await(database.transaction([this](Connection &c) {
            MenusCompanion menu;
            menu.id = 1;
            menu.name = u"Carte"_s;
            insert(c, database.menus(), menu);
            for (int i = 1; i <= kCategories; ++i) {
                CategoriesCompanion category;
                category.id = i;
                category.menuId = 1;
                category.name = u"Catégorie "_s + QString::number(i);
                category.sortOrder = i;
                insert(c, database.categories(), category);
            }
            for (int i = 1; i <= kOptions; ++i) {
                const ItemOption row = optionRow(i);
                ItemOptionsCompanion option;
                option.id = row.id;
                option.menuId = row.menuId;
                option.name = row.name;
                option.priceDeltaCents = row.priceDeltaCents;
                insert(c, database.itemOptions(), option);
            }
            for (int i = 1; i <= kItems; ++i) {
                const Item row = itemRow(i);
                ItemsCompanion item;
                item.id = row.id;
                item.menuId = row.menuId;
                item.categoryId = row.categoryId;
                item.name = row.name;
                item.imageUrl = row.imageUrl;
                item.priceCents = row.priceCents;
                item.optionIdsJson = row.optionIdsJson;
                item.sortOrder = i;
                insert(c, database.items(), item);
            }
        }));
        ServiceContainer::Overrides overrides;
        overrides.database = &database;
        overrides.secureStore = &secrets;
        overrides.config = AppConfig{u"http://127.0.0.1:9"_s};
        overrides.p2pOptions = loopbackPeerOptions();
        services = std::make_unique<ServiceContainer>(std::move(overrides));
        LanguageListener::install(*services);
        await(services->staff().set(
            Json{{"id", 7}, {"name", "Youssef Alaoui"}, {"role", "cashier"}, {"work_mode", "direct"}}));
        waitFor([this] { return services->cart().isRestored(); });
        services->cart().selectMenu(1);
        setCartLines(kCartLines);
        window = std::make_unique<MainWindow>();
        window->resize(1366, 768);
        window->navigator()->push(new BasePage());
        window->show();
        drain();
    }
    ~Rig()
    {
        window.reset();
        waitFor([this] { return services->tasks().isIdle(); }, 30000);
        drain();
        services.reset();
        database.close();
    }

    // The cart holds lines 1 to count, and its menu.
    void setCartLines(int count)
    {
        CartController &cart = services->cart();
        if (cart.state().lines.size() == count)
            return;
        cart.clear();
        for (int i = 1; i <= count; ++i)
            cart.addItem(cartLine(i));
        drain();
    }

    SalesScreen *openScreen()
    {
        auto *screen = new SalesScreen(*services);
        screen->controller().setSyncInterval(std::chrono::milliseconds(600000));
        window->navigator()->push(screen);
        return screen;
    }
    void closeScreen()
    {
        window->navigator()->pop();
        waitFor([this] { return services->tasks().isIdle(); }, 30000);
        drain();
    }
    bool ready(SalesScreen *screen) const
    {
        return screen->itemGrid()->itemCount() == kItems
            && screen->cartPanel()->lineCount() == services->cart().state().lines.size();
    }

    // From the push to the screen loaded, drawn and idle; negative when it did not load.
    double timedOpen(SalesScreen **opened)
    {
        const double started = now();
        SalesScreen *screen = openScreen();
        if (!waitFor([this, screen] { return ready(screen); }))
            return -1;
        drain();
        *opened = screen;
        return now() - started;
    }

    // The same work without widgets: the controller, the watched queries and the rules.
    double bareOpen()
    {
        const double started = now();
        SalesScreenController controller(*services);
        SalesScreenData data(services->database());
        const CartState &cart = services->cart().state();
        data.setCatalogue(cart.menuId, cart.categoryId);
        data.setTable(cart.tableId);
        waitFor([&data] { return data.items() && !data.categories().empty(); });
        const SalesRules rules(services->staff().state(), services->terminalConfig().state(), services->strings());
        const std::shared_ptr<const std::vector<Item>> shown = controller.visibleItems(data.items());
        QStringList texts;
        for (const Item &item : *shown)
            texts << rules.money(item.priceCents);
        for (const CartLineModel &line : cart.lines)
            texts << rules.money(line.unitPriceCents);
        benchmark::DoNotOptimize(texts.size());
        benchmark::DoNotOptimize(rules.panelState(cart, false));
        controller.close();
        return now() - started;
    }
};

// Made at the first use and ended in main, while the application still exists.
std::unique_ptr<Rig> g_rig;

Rig &rig()
{
    if (!g_rig)
        g_rig = std::make_unique<Rig>();
    return *g_rig;
}

struct Figures
{
    double firstOpenMs = -1;
    double emptyWindowMs = -1;
    double firstBareOpenMs = -1;
    double openMs = -1;
    double bareOpenMs = -1;
    double tapMs = -1;
    double bareTapMs = -1;
    double smallCartTapMs = -1;
    double smallCartBareTapMs = -1;
    double tapOptionsMs = -1;
    double bareOptionsMs = -1;
} g_figures;

// In a process of its own: the first open, then its floors; one line "first-open A B C".
int runFirstOpen()
{
    Rig &r = rig();
    SalesScreen *screen = nullptr;
    const double open = r.timedOpen(&screen);
    if (open < 0)
        return 1;
    r.closeScreen();
    const double empty = bench::emptyWindowMs();
    const double bare = r.bareOpen();
    std::printf("first-open %.3f %.3f %.3f\n", open, empty, bare);
    std::fflush(stdout);
    g_rig.reset();
    return 0;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A first open happens once per process, so each sample is a process of this program.
void BM_FirstOpenOfTheSalesScreen(benchmark::State &state)
{
    std::vector<double> opens, empties, bares;
    for (auto _ : state) {
        for (int i = 0; i < kFirstOpens; ++i) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {u"--child=first-open"_s});
            if (!child.waitForFinished(120000) || child.exitCode() != 0) {
                state.SkipWithError("a first open did not load");
                return;
            }
            for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> fields = line.trimmed().split(' ');
                if (fields.size() == 4 && fields[0] == "first-open") {
                    opens.push_back(fields[1].toDouble());
                    empties.push_back(fields[2].toDouble());
                    bares.push_back(fields[3].toDouble());
                }
            }
        }
    }
    if (opens.size() != std::size_t(kFirstOpens)) {
        state.SkipWithError("a first open gave no figures");
        return;
    }
    g_figures.firstOpenMs = median(opens);
    g_figures.emptyWindowMs = median(empties);
    g_figures.firstBareOpenMs = median(bares);
    state.counters["first_open_p50_ms"] = g_figures.firstOpenMs;
    state.counters["empty_window_p50_ms"] = g_figures.emptyWindowMs;
    state.counters["no_widgets_p50_ms"] = g_figures.firstBareOpenMs;
}
BENCHMARK(BM_FirstOpenOfTheSalesScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenSalesScreen(benchmark::State &state)
{
    Rig &r = rig();
    // Warm: the process's first open is its own figure.
    SalesScreen *first = nullptr;
    if (r.timedOpen(&first) < 0) {
        state.SkipWithError("the screen did not load");
        return;
    }
    r.closeScreen();
    double widgetTotal = 0, bareTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        SalesScreen *screen = nullptr;
        const double open = r.timedOpen(&screen);
        if (open < 0) {
            state.SkipWithError("the screen did not load");
            return;
        }
        widgetTotal += open;
        bareTotal += r.bareOpen();
        state.PauseTiming();
        r.closeScreen();
        ++runs;
        state.ResumeTiming();
    }
    g_figures.openMs = widgetTotal / runs;
    g_figures.bareOpenMs = bareTotal / runs;
    state.counters["widgets_ms"] = g_figures.openMs;
    state.counters["no_widgets_ms"] = g_figures.bareOpenMs;
    state.counters["ratio"] = widgetTotal / bareTotal;
}
BENCHMARK(BM_OpenSalesScreen)->Unit(benchmark::kMillisecond)->Iterations(kWarmOpens);

// Taps on items not in the cart, each line removed again after its tap, on a cart of cartLines
// lines; beside each, the same line added to a cart of its own without widgets. Answers false when
// a tap did not reach the panel.
bool timeTaps(benchmark::State &state, int cartLines, double *widgetMs, double *bareMs)
{
    Rig &r = rig();
    r.setCartLines(cartLines);
    SalesScreen *screen = nullptr;
    if (r.timedOpen(&screen) < 0) {
        state.SkipWithError("the screen did not load");
        return false;
    }
    CartController &cart = r.services->cart();
    ItemGrid *grid = screen->itemGrid();
    CartPanel *panel = screen->cartPanel();

    // The same work without widgets: a cart of its own holding the same lines.
    // It shares the database (and so the stored cart row, which nothing reads back here).
    MemorySecureStore otherSecrets;
    ServiceContainer::Overrides overrides;
    overrides.database = &r.database;
    overrides.secureStore = &otherSecrets;
    overrides.p2pOptions = loopbackPeerOptions();
    auto other = std::make_unique<ServiceContainer>(std::move(overrides));
    CartController &bare = other->cart();
    waitFor([&bare] { return bare.isRestored(); });
    bare.clear();
    for (int i = 1; i <= cartLines; ++i)
        bare.addItem(cartLine(i));

    double widgetTotal = 0, bareTotal = 0;
    int runs = 0;
    int next = kCartLines + 1;
    bool reached = true;
    for (auto _ : state) {
        while (hasOptions(next))
            ++next;
        const int row = grid->rowOf(next);
        const double started = now();
        grid->tap(row);
        drain();
        widgetTotal += now() - started;
        if (panel->lineCount() != cartLines + 1) {
            state.SkipWithError("the tap did not reach the panel");
            reached = false;
            break;
        }

        const double bareStarted = now();
        bare.addItem(CartLineBuilder::plainLine(itemRow(next), CartLineBuilder::weightAtTap(itemRow(next), false, 0)));
        benchmark::DoNotOptimize(bare.state().totalCents());
        bareTotal += now() - bareStarted;

        state.PauseTiming();
        cart.decrement(cartLines);
        bare.decrement(cartLines);
        drain();
        ++next;
        ++runs;
        state.ResumeTiming();
    }
    if (runs > 0) {
        *widgetMs = widgetTotal / runs;
        *bareMs = bareTotal / runs;
        state.counters["widgets_ms"] = *widgetMs;
        state.counters["no_widgets_ms"] = *bareMs;
        state.counters["ratio"] = widgetTotal / bareTotal;
    }
    r.closeScreen();
    other.reset();
    r.setCartLines(kCartLines);
    return reached && runs > 0;
}

void BM_TapOnAnItem(benchmark::State &state)
{
    (void)timeTaps(state, kCartLines, &g_figures.tapMs, &g_figures.bareTapMs);
}
BENCHMARK(BM_TapOnAnItem)->Unit(benchmark::kMillisecond)->Iterations(kTaps);

// The same taps on a cart of two lines: a tap must not cost more for the lines already there.
void BM_TapOnAnItemOfATwoLineCart(benchmark::State &state)
{
    (void)timeTaps(state, kSmallCartLines, &g_figures.smallCartTapMs, &g_figures.smallCartBareTapMs);
}
BENCHMARK(BM_TapOnAnItemOfATwoLineCart)->Unit(benchmark::kMillisecond)->Iterations(kTaps);

void BM_TapOnAnItemWithOptions(benchmark::State &state)
{
    Rig &r = rig();
    SalesScreen *screen = nullptr;
    if (r.timedOpen(&screen) < 0) {
        state.SkipWithError("the screen did not load");
        return;
    }
    ItemGrid *grid = screen->itemGrid();
    ZantoDatabase &db = r.database;
    double widgetTotal = 0, bareTotal = 0;
    int runs = 0;
    qint64 next = 4;
    for (auto _ : state) {
        // Without widgets first, with the loop idle: reading the item's options.
        const double bareStarted = now();
        const QList<qint64> ids = CartLineBuilder::decodeOptionIds(itemRow(next).optionIdsJson);
        const std::vector<ItemOption> rows = await(db.select(db.itemOptions()).where(db.itemOptions().id.in(ids)).get());
        benchmark::DoNotOptimize(CartLineBuilder::activeOptions(rows).size());
        bareTotal += now() - bareStarted;
        drain();

        const int row = grid->rowOf(next);
        const double started = now();
        grid->tap(row);
        if (!waitFor([&r] { return r.window->findChild<OptionPickerDialog *>() != nullptr; })) {
            state.SkipWithError("the tap opened no picker");
            break;
        }
        drain();
        widgetTotal += now() - started;

        state.PauseTiming();
        QPointer<OptionPickerDialog> picker = r.window->findChild<OptionPickerDialog *>();
        picker->reject();
        drain();
        if (picker) {
            state.SkipWithError("the picker stayed after its cancel");
            break;
        }
        next += 4;
        ++runs;
        state.ResumeTiming();
    }
    if (runs > 0) {
        g_figures.tapOptionsMs = widgetTotal / runs;
        g_figures.bareOptionsMs = bareTotal / runs;
        state.counters["widgets_ms"] = g_figures.tapOptionsMs;
        state.counters["no_widgets_ms"] = g_figures.bareOptionsMs;
        state.counters["ratio"] = widgetTotal / bareTotal;
    }
    r.closeScreen();
}
BENCHMARK(BM_TapOnAnItemWithOptions)->Unit(benchmark::kMillisecond)->Iterations(kOptionTaps);

} // namespace

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=first-open") == 0)
            return runFirstOpen();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = g_figures;
    std::printf("sales-screen: first_open_ms=%.1f tap_idle_ms=%.2f cart_lines=%d\n", f.firstOpenMs, f.tapMs,
                kCartLines);
    std::printf("sales-screen more: open_ms=%.1f tap_idle_%d_lines_ms=%.2f tap_options_ms=%.2f\n", f.openMs,
                kSmallCartLines, f.smallCartTapMs, f.tapOptionsMs);
    std::printf("floors: empty_window_ms=%.1f first_open_no_widgets_ms=%.1f open_no_widgets_ms=%.1f "
                "tap_no_widgets_ms=%.3f tap_%d_lines_no_widgets_ms=%.3f options_no_widgets_ms=%.3f\n",
                f.emptyWindowMs, f.firstBareOpenMs, f.bareOpenMs, f.bareTapMs, kSmallCartLines,
                f.smallCartBareTapMs, f.bareOptionsMs);
    g_rig.reset();
    return 0;
}
