// The sales screen offscreen on a catalogue of 5,000 items with a cart of 200 lines:
// - a tap on an item tile until the cart panel shows the new line, painted (aim: one frame, 16 ms),
//   beside the same work without widgets (the line built and added to a cart of 200 lines);
// - opening the screen until its grid holds the 5,000 items and its panel the 200 lines, painted
//   (aim: 150 ms), beside the same work without widgets (the screen's controller and watched
//   queries answering the same rows).
// Counters give the mean of both and their ratio.

#include "core/json.h"
#include "core/task_tracker.h"
#include "data/local/app_state_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/theme.h"
#include "ui/cart/cart_controller.h"
#include "ui/sales/cart_line_builder.h"
#include "ui/sales/cart_panel.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/sales_rules.h"
#include "ui/sales/sales_screen.h"
#include "ui/sales/sales_screen_controller.h"
#include "ui/sales/sales_screen_data.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kItems = 5000;
constexpr int kCategories = 25;
constexpr int kCartLines = 200;

using SteadyClock = std::chrono::steady_clock;

double microseconds(SteadyClock::time_point from)
{
    return std::chrono::duration<double, std::micro>(SteadyClock::now() - from).count();
}

class BasePage final : public Page
{
public:
    using Page::Page;
};

bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

Item itemRow(qint64 id)
{
    Item item{};
    item.id = id;
    item.menuId = 1;
    item.categoryId = 1 + id % kCategories;
    item.name = u"Produit "_s + QString::number(id);
    item.priceCents = 500 + id % 97 * 25;
    item.isActive = true;
    item.optionIdsJson = u"[]"_s;
    item.unit = u"piece"_s;
    return item;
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
            for (int i = 1; i <= kItems; ++i) {
                const Item row = itemRow(i);
                ItemsCompanion item;
                item.id = row.id;
                item.menuId = row.menuId;
                item.categoryId = row.categoryId;
                item.name = row.name;
                item.priceCents = row.priceCents;
                item.sortOrder = i;
                insert(c, database.items(), item);
            }
        }));
        ServiceContainer::Overrides overrides;
        overrides.database = &database;
        overrides.secureStore = &secrets;
        overrides.config = AppConfig{u"http://127.0.0.1:9"_s};
        services = std::make_unique<ServiceContainer>(std::move(overrides));
        waitFor([this] { return services->cart().isRestored(); });
        CartController &cart = services->cart();
        cart.selectMenu(1);
        for (int i = 1; i <= kCartLines; ++i)
            cart.addItem(CartLineBuilder::plainLine(itemRow(i), std::nullopt));
        window = std::make_unique<MainWindow>();
        window->resize(1366, 768);
        window->navigator()->push(new BasePage());
        window->show();
        waitFor([] { return false; }, 100);
    }
    ~Rig()
    {
        window.reset();
        waitFor([this] { return services->tasks().isIdle(); }, 30000);
        waitFor([] { return false; }, 100);
        services.reset();
        database.close();
    }

    SalesScreen *openScreen()
    {
        auto *screen = new SalesScreen(*services);
        screen->controller().setSyncInterval(std::chrono::milliseconds(600000));
        window->navigator()->push(screen);
        return screen;
    }
    static bool ready(SalesScreen *screen)
    {
        return screen->itemGrid()->itemCount() == kItems && screen->cartPanel()->tileCount() >= kCartLines;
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

void BM_TapToCartLine(benchmark::State &state)
{
    Rig &r = rig();
    SalesScreen *screen = r.openScreen();
    if (!waitFor([screen] { return Rig::ready(screen); })) {
        state.SkipWithError("the screen did not load");
        return;
    }
    CartController &cart = r.services->cart();
    ItemGrid *grid = screen->itemGrid();
    CartPanel *panel = screen->cartPanel();

    // The same work without widgets: a cart of its own holding the same 200 lines.
    // It shares the database (and so the stored cart row, which nothing reads back here).
    MemorySecureStore otherSecrets;
    ServiceContainer::Overrides overrides;
    overrides.database = &r.database;
    overrides.secureStore = &otherSecrets;
    auto other = std::make_unique<ServiceContainer>(std::move(overrides));
    CartController &bare = other->cart();
    waitFor([&bare] { return bare.isRestored(); });
    bare.clear();
    for (int i = 1; i <= kCartLines; ++i)
        bare.addItem(CartLineBuilder::plainLine(itemRow(i), std::nullopt));

    double widgetTotal = 0, bareTotal = 0;
    int runs = 0;
    int next = kCartLines + 1;
    for (auto _ : state) {
        const int row = grid->rowOf(next);
        const auto started = SteadyClock::now();
        grid->tap(row);
        QCoreApplication::processEvents();
        panel->repaint();
        widgetTotal += microseconds(started);
        if (panel->tileCount() != kCartLines + 1) {
            state.SkipWithError("the tap did not reach the panel");
            break;
        }

        const auto bareStarted = SteadyClock::now();
        bare.addItem(CartLineBuilder::plainLine(itemRow(next), CartLineBuilder::weightAtTap(itemRow(next), false, 0)));
        benchmark::DoNotOptimize(bare.state().totalCents());
        bareTotal += microseconds(bareStarted);

        state.PauseTiming();
        cart.decrement(kCartLines);
        bare.decrement(kCartLines);
        QCoreApplication::processEvents();
        ++next;
        ++runs;
        state.ResumeTiming();
    }
    if (runs > 0) {
        state.counters["widgets_us"] = widgetTotal / runs;
        state.counters["no_widgets_us"] = bareTotal / runs;
        state.counters["ratio"] = widgetTotal / bareTotal;
    }
    r.window->navigator()->pop();
    waitFor([] { return false; }, 50);
    other.reset();
}

void BM_OpenSalesScreen(benchmark::State &state)
{
    Rig &r = rig();
    double widgetTotal = 0, bareTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto started = SteadyClock::now();
        SalesScreen *screen = r.openScreen();
        const bool loaded = waitFor([screen] { return Rig::ready(screen); });
        screen->repaint();
        widgetTotal += microseconds(started);
        if (!loaded) {
            state.SkipWithError("the screen did not load");
            break;
        }

        // The same work without widgets: the controller, the watched queries and the rules.
        const auto bareStarted = SteadyClock::now();
        {
            SalesScreenController controller(*r.services);
            SalesScreenData data(r.services->database());
            const CartState &cart = r.services->cart().state();
            data.setCatalogue(cart.menuId, cart.categoryId);
            data.setTable(cart.tableId);
            waitFor([&data] { return data.items().has_value() && !data.categories().empty(); });
            const SalesRules rules(r.services->staff().state(), r.services->terminalConfig().state(),
                                   r.services->strings());
            const std::vector<Item> shown = controller.visibleItems(*data.items());
            QStringList texts;
            for (const Item &item : shown)
                texts << rules.money(item.priceCents);
            for (const CartLineModel &line : cart.lines)
                texts << rules.money(line.unitPriceCents);
            benchmark::DoNotOptimize(texts.size());
            benchmark::DoNotOptimize(rules.panelState(cart, false));
            controller.close();
        }
        bareTotal += microseconds(bareStarted);

        state.PauseTiming();
        r.window->navigator()->pop();
        waitFor([&r] { return r.services->tasks().isIdle(); }, 30000);
        waitFor([] { return false; }, 20);
        ++runs;
        state.ResumeTiming();
    }
    if (runs > 0) {
        state.counters["widgets_us"] = widgetTotal / runs;
        state.counters["no_widgets_us"] = bareTotal / runs;
        state.counters["ratio"] = widgetTotal / bareTotal;
    }
}

} // namespace

BENCHMARK(BM_TapToCartLine)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_OpenSalesScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig.reset();
    return 0;
}
