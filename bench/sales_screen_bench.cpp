// The sales screen offscreen at 1366x768 on a restaurant's catalogue grown to 5,000 items in 25
// categories, each with its picture in the image cache (800x600 photographs, 200 of them), a
// quarter with options, and a cart of 200 lines (a quarter with options), the cashier signed in,
// in a process that started as the program starts (fonts listed, the type scale opened):
// - first open: the first sales screen of a process (nothing of it built or decoded before), from
//   the push until its grid holds the 5,000 items and its panel the 200 lines, the visible
//   pictures decoded and drawn and the event loop idle (aim: 150 ms), with the UI thread's CPU
//   time over the same span (aim: 100 ms), beside an empty window shown and the same work without
//   widgets (the controller, the watched queries and the rules); medians of seven processes of
//   this program;
// - open: the same once the process has opened it before (mean of five), beside the same work
//   without widgets;
// - tap: from the press of a finger on an item tile, and its release, to the cart's write answered
//   and the event loop idle (aim: 8 ms), beside the same work without widgets (the line built,
//   added to a cart of 200 lines and written), and the same taps on a cart of two lines: the
//   cart's lines drawn by difference, a tap costs what it costs on a short cart; medians and 99th
//   percentiles of 200 taps;
// - tap under the notice: the same taps on the cart of 200 lines while the printer notice a sale
//   left stays on screen, in the room the screen keeps for it at its bottom;
// - tap with options: from a press and release on an item with options to its picker drawn and
//   the loop idle, beside reading the item's options without widgets.
// The loop sleeps between events while it waits, as the program's does, so the UI thread's CPU
// time is the screen's work alone.
// The peer service of the screen's background work listens on loopback only, on free ports.
// It prints: sales-screen: first_open_ms=A first_open_ui_cpu_ms=C tap_p50_ms=P tap_p99_ms=Q
// cart_lines=L, then the other figures and the floors.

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
#include "support/printer_notice.h"
#include "support/shell_fixture.h"
#include "support/temp_data_dir.h"
#include "till/cart_controller.h"
#include "ui/kit/icons.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/language_listener.h"
#include "ui/routes.h"
#include "till/cart_line_builder.h"
#include "ui/sales/cart_panel.h"
#include "ui/sales/catalogue_images.h"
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
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::drain;
const auto now = bench::nowMs;

// Turns the event loop until done holds, sleeping until the next event as the program's loop
// does (a loop that spins would count its spinning as the screen's CPU time, and take it from the
// database's thread on a busy machine).
bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    // Wakes the loop to look at the clock when nothing else does.
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The CPU time of the calling thread.
double threadCpuMs()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1000.0 + double(spent.tv_nsec) / 1e6;
}

constexpr int kItems = 5000;
constexpr int kCategories = 25;
constexpr int kPictures = 200;
constexpr int kOptions = 40;
constexpr int kCartLines = 200;
constexpr int kSmallCartLines = 2;
constexpr int kFirstOpens = 7;
constexpr int kWarmOpens = 5;
constexpr int kTaps = 200;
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
        // What the program's start does before its first screen: the system's fonts listed and the
        // icon font registered, the theme set, the type scale's fonts opened one per turn.
        (void)QFontDatabase::families();
        Icons::loadFont();
        Theme::apply(*qApp);
        Theme::openFontsStepwise();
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

    // As the orders screen's new-order action opens it: made on its own, then pushed.
    SalesScreen *openScreen()
    {
        auto *screen = static_cast<SalesScreen *>(Routes::make(Screen::Sales, *services));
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

    // From the push to the screen loaded, drawn and idle; negative when it did not load. uiCpuMs:
    // the UI thread's CPU time over the same span.
    double timedOpen(SalesScreen **opened, double *uiCpuMs = nullptr)
    {
        const double cpuStarted = threadCpuMs();
        const double started = now();
        SalesScreen *screen = openScreen();
        if (!waitFor([this, screen] { return ready(screen); }))
            return -1;
        drain();
        // The pictures the first paint asked for, decoded and drawn.
        if (!waitFor([screen] { return screen->images().pending() == 0; }))
            return -1;
        drain();
        *opened = screen;
        const double wall = now() - started;
        if (uiCpuMs)
            *uiCpuMs = threadCpuMs() - cpuStarted;
        return wall;
    }

    // The same work without widgets: the controller, the watched queries and the rules.
    double bareOpen()
    {
        const double started = now();
        SalesScreenController controller(*services);
        controller.open();
        const SalesScreenData &data = controller.data();
        const CartState &cart = services->cart().state();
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

// The median and the 99th percentile of some samples (nearest rank).
struct Spread
{
    double p50 = -1;
    double p99 = -1;
};

double percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    const auto rank = std::size_t(std::ceil(fraction * double(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

Spread spreadOf(const std::vector<double> &samples)
{
    if (samples.empty())
        return {};
    return {percentile(samples, 0.5), percentile(samples, 0.99)};
}

struct Figures
{
    double firstOpenMs = -1;
    double firstOpenUiCpuMs = -1;
    double emptyWindowMs = -1;
    double firstBareOpenMs = -1;
    double openMs = -1;
    double bareOpenMs = -1;
    Spread tap;
    Spread bareTap;
    Spread smallCartTap;
    Spread smallCartBareTap;
    Spread noticeTap;
    Spread noticeBareTap;
    double tapOptionsMs = -1;
    double bareOptionsMs = -1;
} g_figures;

// In a process of its own: the first open, then its floors; one line "first-open A B C D" (the
// open, the empty window, the open without widgets, the UI thread's CPU time of the open).
int runFirstOpen()
{
    Rig &r = rig();
    SalesScreen *screen = nullptr;
    double uiCpu = -1;
    const double open = r.timedOpen(&screen, &uiCpu);
    if (open < 0)
        return 1;
    r.closeScreen();
    const double empty = bench::emptyWindowMs();
    const double bare = r.bareOpen();
    std::printf("first-open %.3f %.3f %.3f %.3f\n", open, empty, bare, uiCpu);
    std::fflush(stdout);
    g_rig.reset();
    return 0;
}

double median(const std::vector<double> &samples)
{
    return percentile(samples, 0.5);
}

// A first open happens once per process, so each sample is a process of this program.
void BM_FirstOpenOfTheSalesScreen(benchmark::State &state)
{
    std::vector<double> opens, empties, bares, cpus;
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
                if (fields.size() == 5 && fields[0] == "first-open") {
                    opens.push_back(fields[1].toDouble());
                    empties.push_back(fields[2].toDouble());
                    bares.push_back(fields[3].toDouble());
                    cpus.push_back(fields[4].toDouble());
                }
            }
        }
    }
    if (opens.size() != std::size_t(kFirstOpens)) {
        state.SkipWithError("a first open gave no figures");
        return;
    }
    g_figures.firstOpenMs = median(opens);
    g_figures.firstOpenUiCpuMs = median(cpus);
    g_figures.emptyWindowMs = median(empties);
    g_figures.firstBareOpenMs = median(bares);
    state.counters["first_open_p50_ms"] = g_figures.firstOpenMs;
    state.counters["ui_cpu_p50_ms"] = g_figures.firstOpenUiCpuMs;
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

// Presses and releases the middle of the item's tile through the window, as the platform hands on
// a finger's tap; false when the item has no tile.
bool tapTile(ItemGrid *grid, qint64 itemId)
{
    const int row = grid->rowOf(itemId);
    if (row < 0)
        return false;
    const QPoint centre = grid->visualRect(grid->model()->index(row, 0)).center();
    QWidget *window = grid->window();
    const QPoint at = grid->viewport()->mapTo(window, centre);
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    return true;
}

// Scrolls the grid to the item's tile and lets it settle, outside the timing.
void showTile(ItemGrid *grid, qint64 itemId)
{
    grid->scrollTo(grid->model()->index(grid->rowOf(itemId), 0));
    drain();
}

// Taps on items not in the cart, each line removed again after its tap, on a cart of cartLines
// lines; beside each, the same line added to a cart of its own without widgets and written.
// Answers false when a tap did not reach the panel.
bool timeTaps(benchmark::State &state, int cartLines, Spread *widget, Spread *bare, bool underNotice = false)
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
    SnackBarMessenger *messenger = SnackBarMessenger::of(screen);
    if (underNotice) {
        if (!messenger) {
            state.SkipWithError("the screen has no notices");
            return false;
        }
        showPrinterNotice(messenger, r.services->strings());
        drain();
    }

    // The same work without widgets: a cart of its own holding the same lines.
    // It shares the database (and so the stored cart row, which nothing reads back here).
    MemorySecureStore otherSecrets;
    ServiceContainer::Overrides overrides;
    overrides.database = &r.database;
    overrides.secureStore = &otherSecrets;
    overrides.p2pOptions = loopbackPeerOptions();
    auto other = std::make_unique<ServiceContainer>(std::move(overrides));
    CartController &bareCart = other->cart();
    waitFor([&bareCart] { return bareCart.isRestored(); });
    bareCart.clear();
    for (int i = 1; i <= cartLines; ++i)
        bareCart.addItem(cartLine(i));
    waitFor([&bareCart] { return bareCart.isWritten(); });

    std::vector<double> widgetSamples, bareSamples;
    qint64 next = kCartLines + 1;
    bool reached = true;
    for (auto _ : state) {
        while (hasOptions(next))
            ++next;
        state.PauseTiming();
        showTile(grid, next);
        state.ResumeTiming();
        const double started = now();
        const bool tapped = tapTile(grid, next);
        const bool answered = tapped && waitFor([&] {
            return panel->lineCount() == cartLines + 1 && cart.isWritten();
        }, 10000);
        drain();
        widgetSamples.push_back(now() - started);
        if (!answered) {
            state.SkipWithError("the tap did not reach the panel and the stored cart");
            reached = false;
            break;
        }

        const double bareStarted = now();
        bareCart.addItem(CartLineBuilder::plainLine(itemRow(next), CartLineBuilder::weightAtTap(itemRow(next), false, 0)));
        benchmark::DoNotOptimize(bareCart.state().totalCents());
        waitFor([&bareCart] { return bareCart.isWritten(); });
        bareSamples.push_back(now() - bareStarted);

        state.PauseTiming();
        cart.decrement(cartLines);
        bareCart.decrement(cartLines);
        waitFor([&] { return cart.isWritten() && bareCart.isWritten(); });
        drain();
        ++next;
        state.ResumeTiming();
    }
    if (!widgetSamples.empty() && reached) {
        *widget = spreadOf(widgetSamples);
        *bare = spreadOf(bareSamples);
        state.counters["p50_ms"] = widget->p50;
        state.counters["p99_ms"] = widget->p99;
        state.counters["no_widgets_p50_ms"] = bare->p50;
        state.counters["no_widgets_p99_ms"] = bare->p99;
    }
    if (underNotice && messenger)
        messenger->hideCurrent();
    r.closeScreen();
    other.reset();
    r.setCartLines(kCartLines);
    return reached && !widgetSamples.empty();
}

void BM_TapOnAnItem(benchmark::State &state)
{
    (void)timeTaps(state, kCartLines, &g_figures.tap, &g_figures.bareTap);
}
BENCHMARK(BM_TapOnAnItem)->Unit(benchmark::kMillisecond)->Iterations(kTaps);

// The same taps on a cart of two lines: a tap must not cost more for the lines already there.
void BM_TapOnAnItemOfATwoLineCart(benchmark::State &state)
{
    (void)timeTaps(state, kSmallCartLines, &g_figures.smallCartTap, &g_figures.smallCartBareTap);
}
BENCHMARK(BM_TapOnAnItemOfATwoLineCart)->Unit(benchmark::kMillisecond)->Iterations(kTaps);

// The same taps while the printer notice stays on screen.
void BM_TapOnAnItemUnderThePrinterNotice(benchmark::State &state)
{
    (void)timeTaps(state, kCartLines, &g_figures.noticeTap, &g_figures.noticeBareTap, true);
}
BENCHMARK(BM_TapOnAnItemUnderThePrinterNotice)->Unit(benchmark::kMillisecond)->Iterations(kTaps);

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
        state.PauseTiming();
        showTile(grid, next);
        state.ResumeTiming();

        const double started = now();
        if (!tapTile(grid, next)
            || !waitFor([&r] { return r.window->findChild<OptionPickerDialog *>() != nullptr; })) {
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
    // A screen that holds the whole window, as the till's does: the offscreen platform's own is
    // 800x600, and a press beyond it finds no window to go to once the grid's scroller hands it on.
    QTemporaryFile screens(QDir::tempPath() + u"/sales_screen_bench_XXXXXX.json"_s);
    if (!screens.open()
        || screens.write(R"({"screens": [{"name": "till", "x": 0, "y": 0, "width": 1366, "height": 768,
                             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
               < 0
        || !screens.flush())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=first-open") == 0)
            return runFirstOpen();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = g_figures;
    std::printf("sales-screen: first_open_ms=%.1f first_open_ui_cpu_ms=%.1f tap_p50_ms=%.2f tap_p99_ms=%.2f "
                "cart_lines=%d\n",
                f.firstOpenMs, f.firstOpenUiCpuMs, f.tap.p50, f.tap.p99, kCartLines);
    std::printf("sales-screen more: open_ms=%.1f tap_%d_lines_p50_ms=%.2f tap_%d_lines_p99_ms=%.2f "
                "tap_options_ms=%.2f tap_under_notice_p50_ms=%.2f tap_under_notice_p99_ms=%.2f\n",
                f.openMs, kSmallCartLines, f.smallCartTap.p50, kSmallCartLines, f.smallCartTap.p99, f.tapOptionsMs,
                f.noticeTap.p50, f.noticeTap.p99);
    std::printf("floors: empty_window_ms=%.1f first_open_no_widgets_ms=%.1f open_no_widgets_ms=%.1f "
                "tap_no_widgets_p50_ms=%.3f tap_no_widgets_p99_ms=%.3f tap_%d_lines_no_widgets_p50_ms=%.3f "
                "options_no_widgets_ms=%.3f\n",
                f.emptyWindowMs, f.firstBareOpenMs, f.bareOpenMs, f.bareTap.p50, f.bareTap.p99, kSmallCartLines,
                f.smallCartBareTap.p50, f.bareOptionsMs);
    g_rig.reset();
    return 0;
}
