// The orders screen as the cashier meets it on a year of orders (tests/support/year_of_orders.h:
// 200,000 orders, 2,920 sessions, the member's shift of 84 orders, 528 orders still to be paid),
// offscreen at 1366x768, every time from the change to the list painted (the event loop idle):
// - open: pushing the screen until it shows the member's final list;
// - filter: each status chip, each filter of the dialog, the sort toggle and "every waiter", each
//   started from the list of every order of the open shifts (300 cards, the list's limit);
// - search: a customer's name, part of a phone number, a server ticket number and a local ticket
//   number, each typed at once over that 300-card list (each matches orders: one that matches none
//   would time nothing worth waiting for);
// - sale: the time the UI thread spends (its own CPU time, waits excluded) from a sale's commit to
//   the event loop idle, with the screen open and covered by another page; the same sale with no
//   orders screen at all is its floor.
// Floors, run in the same process: an empty window shown and painted, and the list's final rows
// drawn once into a bare list (the same cards, no screen around them).
// It prints one line: orders-screen: open_ms=A filter_max_ms=F search_max_ms=S sale_ui_ms=U cards=C

#include "core/http_client_factory.h"
#include "core/task_tracker.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "screen_timing.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/shell_fixture.h"
#include "support/temp_data_dir.h"
#include "support/year_of_orders.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/theme.h"
#include "ui/kit/widget_list_view.h"
#include "ui/orders/order_filters.h"
#include "ui/orders/orders_background_work.h"
#include "ui/orders/orders_list.h"
#include "ui/orders/orders_screen.h"
#include "ui/orders/orders_screen_data.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using bench::drain;
using bench::waitFor;
const auto now = bench::nowMs;

constexpr int kSales = 10;

double threadCpuMs()
{
    timespec spec{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
    return double(spec.tv_sec) * 1e3 + double(spec.tv_nsec) / 1e6;
}

class BarePage final : public Page
{
public:
    using Page::Page;
};

struct Rig
{
    TempDataDir dir;
    std::unique_ptr<ZantoDatabase> database;
    FakeClock clock{YearOfOrders::now()};
    MemorySecureStore secrets;
    std::unique_ptr<ServiceContainer> services;
    std::unique_ptr<MainWindow> window;

    Rig()
    {
        Theme::apply(*qApp);
        // As the program's entry does while its first screen is made.
        HttpClientFactory::process().prepareTrustInBackground();
        YearOfOrders::copyInto(dir.path());
        database = std::make_unique<ZantoDatabase>(_openConnection());
        // No network: each sync step stops before any call, as an offline till's does.
        writeSetting(*database, u"zanto_offline_mode"_s, u"1"_s);
        ServiceContainer::Overrides overrides;
        overrides.database = database.get();
        overrides.secureStore = &secrets;
        overrides.clock = &clock;
        overrides.config = AppConfig{u"http://127.0.0.1:9"_s};
        overrides.p2pOptions = loopbackPeerOptions();
        services = std::make_unique<ServiceContainer>(std::move(overrides));
        await(services->staff().set(YearOfOrders::member()));
        window = std::make_unique<MainWindow>();
        window->resize(1366, 768);
        window->navigator()->push(new BarePage());
        window->show();
        drain();
    }
    ~Rig()
    {
        window.reset();
        waitFor([this] { return services->tasks().isIdle(); }, 30000);
        drain();
        services.reset();
        database->close();
    }

    QCoro::Task<QString> sale()
    {
        OrderInput input;
        input.waiterId = YearOfOrders::memberId;
        input.tableId = 3;
        CartLine line;
        line.menuItemId = 4;
        line.name = u"Harira"_s;
        line.unitPriceCents = 2500;
        line.quantity = 2;
        input.items.push_back(line);
        clock.advanceSeconds(30);
        return services->orders().createOrder(std::move(input));
    }
};

struct Figures
{
    double openMs = 0;
    double filterMaxMs = 0;
    double searchMaxMs = 0;
    double saleUiMs = 0;
    double saleFloorMs = 0;
    double emptyWindowMs = 0;
    double bareListMs = 0;
    int cards = 0;
    QStringList steps;
};

// From a change to its answer drawn.
double timeChange(OrdersScreen *screen, const std::function<void()> &change)
{
    const int answers = screen->data().answers();
    const double started = now();
    change();
    if (!waitFor([&] { return screen->data().answers() > answers; }))
        return -1;
    drain();
    return now() - started;
}

// The same rows, drawn once into a list of their own in a window of the screen's size.
double bareList(OrdersScreen *screen)
{
    OrderListInputs inputs;
    inputs.orders = *screen->data().orders();
    inputs.lookups = screen->data().lookups();
    inputs.strings = AppStrings::of(u"fr"_s);
    inputs.currency = u"MAD"_s;
    inputs.canPrintOrders = true;
    const double started = now();
    OrdersList list;
    list.resize(1366, 460);
    list.show();
    list.showOrders(inputs);
    drain();
    return now() - started;
}

void BM_OrdersScreenOnAYearOfOrders(benchmark::State &state)
{
    Rig rig;
    Figures figures;
    for (auto _ : state) {
        figures.emptyWindowMs = bench::emptyWindowMs();

        double started = now();
        auto *screen = new OrdersScreen(*rig.services);
        screen->backgroundWork().setInterval(std::chrono::milliseconds(600000));
        rig.window->navigator()->push(screen);
        const double pushed = now() - started;
        if (!waitFor([&] { return screen->data().orders().has_value(); })) {
            state.SkipWithError("the orders screen did not load");
            return;
        }
        const double answered = now() - started;
        waitFor([&] { return screen->listedOrders() > 0; });
        drain();
        figures.openMs = now() - started;
        figures.steps << u"open:pushed=%1,answered=%2"_s.arg(pushed, 0, 'f', 1).arg(answered, 0, 'f', 1);
        if (screen->listedOrders() != YearOfOrders::memberOrdersToday) {
            state.SkipWithError("the member's list is not the shift's");
            return;
        }
        waitFor([&rig] { return rig.services->tasks().isIdle(); });
        drain();

        OrderFilters everyWaiter;
        everyWaiter.waiterId = 0;
        const auto fullList = [&] {
            if (!screen->viewState().newestFirst())
                screen->toggleSort();
            screen->clearFilters();
            drain();
            screen->applyFilters(everyWaiter);
            waitFor([&] { return screen->listedOrders() == int(OrderListQuery::rowLimit); });
            drain();
        };
        const auto filterStep = [&](const QString &name, const std::function<void()> &change) {
            fullList();
            const double ms = timeChange(screen, change);
            figures.filterMaxMs = std::max(figures.filterMaxMs, ms);
            figures.steps << u"%1=%2"_s.arg(name).arg(ms, 0, 'f', 1);
        };
        fullList();
        figures.cards = screen->listedOrders();
        filterStep(u"own"_s, [&] { screen->clearFilters(); });
        for (const QString &status : {u"unpaid"_s, u"paid"_s})
            filterStep(status, [&] { screen->chooseStatus(status); });
        filterStep(u"sort"_s, [&] { screen->toggleSort(); });
        const std::pair<QString, std::function<void(OrderFilters &)>> dialogSteps[] = {
            {u"dine-in"_s, [](OrderFilters &f) { f.mode = u"dine_in"_s; }},
            {u"takeaway"_s, [](OrderFilters &f) { f.mode = u"takeaway"_s; }},
            {u"delivery"_s, [](OrderFilters &f) { f.mode = u"delivery"_s; }},
            {u"cash"_s, [](OrderFilters &f) { f.payment = u"cash"_s; }},
            {u"card"_s, [](OrderFilters &f) { f.payment = u"card"_s; }},
            {u"today"_s, [](OrderFilters &f) { f.period = u"today"_s; }},
            {u"week"_s, [](OrderFilters &f) { f.period = u"week"_s; }},
            {u"one-waiter"_s, [](OrderFilters &f) { f.waiterId = 3; }},
        };
        for (const auto &[name, shape] : dialogSteps) {
            OrderFilters filters = everyWaiter;
            shape(filters);
            filterStep(name, [&] { screen->applyFilters(filters); });
        }

        for (const QString &text : YearOfOrders::searches()) {
            fullList();
            const double ms = timeChange(screen, [&] { screen->setSearchText(text); });
            if (screen->listedOrders() == 0) {
                state.SkipWithError(qPrintable(u"the search for "_s + text + u" matched nothing"_s));
                return;
            }
            figures.searchMaxMs = std::max(figures.searchMaxMs, ms);
            figures.steps << u"search:%1=%2(%3)"_s.arg(text).arg(ms, 0, 'f', 1).arg(screen->listedOrders());
            screen->setSearchText(QString());
        }
        fullList();
        figures.bareListMs = bareList(screen);

        // A sale: UI-thread time from its commit to the loop idle, open, covered, and with no
        // orders screen at all.
        const auto saleCost = [&rig] {
            double total = 0;
            for (int i = 0; i < kSales; ++i) {
                (void)await(rig.sale());
                const double started = threadCpuMs();
                drain();
                total += threadCpuMs() - started;
            }
            return total / kSales;
        };
        screen->clearFilters();
        drain();
        const double open = saleCost();
        rig.window->navigator()->push(new BarePage());
        drain();
        const double covered = saleCost();
        rig.window->navigator()->pop();
        drain();
        figures.saleUiMs = std::max(open, covered);
        figures.steps << u"sale-open=%1 sale-covered=%2"_s.arg(open, 0, 'f', 2).arg(covered, 0, 'f', 2);
        rig.window->navigator()->popUntil([](Page *page) { return dynamic_cast<BarePage *>(page) != nullptr; });
        drain();
        figures.saleFloorMs = saleCost();
    }
    state.counters["open_ms"] = figures.openMs;
    state.counters["filter_max_ms"] = figures.filterMaxMs;
    state.counters["search_max_ms"] = figures.searchMaxMs;
    state.counters["sale_ui_ms"] = figures.saleUiMs;
    state.counters["empty_window_ms"] = figures.emptyWindowMs;
    state.counters["bare_list_ms"] = figures.bareListMs;
    std::printf("orders-screen: open_ms=%.1f filter_max_ms=%.1f search_max_ms=%.1f sale_ui_ms=%.2f cards=%d\n",
                figures.openMs, figures.filterMaxMs, figures.searchMaxMs, figures.saleUiMs, figures.cards);
    std::printf("floors: empty_window_ms=%.1f bare_list_ms=%.1f sale_without_screen_ui_ms=%.2f "
                "open_ratio=%.2f filter_ratio=%.2f\n",
                figures.emptyWindowMs, figures.bareListMs, figures.saleFloorMs, figures.openMs / figures.emptyWindowMs,
                figures.filterMaxMs / figures.bareListMs);
    std::printf("steps: %s\n", qPrintable(figures.steps.join(u' ')));
}

} // namespace

BENCHMARK(BM_OrdersScreenOnAYearOfOrders)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
