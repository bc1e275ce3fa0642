// The orders screen as the cashier meets it on a year of orders (tests/support/year_of_orders.h:
// 200,000 orders, 2,920 sessions, the member's shift of 84 orders, 528 orders still to be paid),
// offscreen at 1366x768, every time from the change to the list painted (the event loop idle):
// - open: pushing the screen until it shows the member's final list;
// - filter: each status chip, each filter of the dialog, the sort toggle and "every waiter", each
//   started from the list of every order of the open shifts (300 cards, the list's limit);
// - clear: a filter taken off (cash payments), back to that 300-card list;
// - search: a customer's name, part of a phone number, a server ticket number and a local ticket
//   number, each typed at once over that 300-card list (each matches orders: one that matches none
//   would time nothing worth waiting for);
// - sale: a rush of kSales sales one after the other, each from the call that records it to the
//   member's list painted after the database answered (the list grows to its 300 cards and stays
//   there), with the screen shown: median, 99th percentile and worst; then the same rush with the
//   real sales screen over the orders screen, from the call to the event loop idle once the sale
//   is recorded (the covered list does nothing).
// Floors, run in the same process: an empty window shown and painted, the list's final rows drawn
// once into a bare list (the same cards, no screen around them), and for a sale the same sale
// recorded with no screen and the member's list read once after it, without widgets.
// It prints one line: orders-screen: open_ms=A filter_max_ms=F clear_filter_ms=C search_max_ms=S
// sale_p50_ms=P sale_p99_ms=Q sale_max_ms=M covered_sale_p99_ms=V cards=N

#include "core/http_client_factory.h"
#include "core/local_time_zone.h"
#include "core/task_tracker.h"
#include "data/local/database_connection.h"
#include "data/local/order_list_answer.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "screen_timing.h"
#include "session/staff_controller.h"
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
#include "ui/language_listener.h"
#include "ui/orders/order_filters.h"
#include "ui/orders/orders_background_work.h"
#include "ui/orders/orders_list.h"
#include "ui/orders/orders_screen.h"
#include "ui/orders/orders_screen_data.h"
#include "ui/sales/sales_screen.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::drain;
using bench::waitFor;
const auto now = bench::nowMs;

// Sales of each rush: enough that the 99th percentile is not one unlucky sale.
constexpr int kSales = 600;

// The median, the 99th percentile and the worst of a series of times.
struct Spread
{
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::sort(times.begin(), times.end());
    const auto at = [&](double quantile) {
        const auto rank = static_cast<std::size_t>(std::ceil(quantile * double(times.size())));
        return times[std::clamp<std::size_t>(rank, 1, times.size()) - 1];
    };
    return {at(0.5), at(0.99), times.back()};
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
        LanguageListener::install(*services);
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
    double clearFilterMs = 0;
    double searchMaxMs = 0;
    Spread sale;
    Spread coveredSale;
    Spread saleFloor;
    double emptyWindowMs = 0;
    double bareListMs = 0;
    int cards = 0;
    QStringList steps;
};

// Every job already handed to the database done and its answer delivered: drain() alone leaves a
// query that is still running on the database's thread.
void settle(Rig &rig)
{
    for (int round = 0; round < 2; ++round) {
        (void)await(rig.database->run([](Connection &) {}));
        drain();
    }
}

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

        {
            OrderFilters cash = everyWaiter;
            cash.payment = u"cash"_s;
            fullList();
            const double filtered = timeChange(screen, [&] { screen->applyFilters(cash); });
            const double ms = timeChange(screen, [&] { screen->applyFilters(everyWaiter); });
            if (filtered < 0 || ms < 0 || screen->listedOrders() != int(OrderListQuery::rowLimit)) {
                state.SkipWithError("clearing the filter did not bring the full list back");
                return;
            }
            figures.clearFilterMs = ms;
            figures.steps << u"clear=%1"_s.arg(ms, 0, 'f', 1);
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

        // The rush, the member's list shown: each sale until its own card is painted. The list's last
        // answer must be in first: one still on its way would be taken for the first sale's.
        screen->clearFilters();
        waitFor([&] { return screen->listedOrders() == YearOfOrders::memberOrdersToday; });
        settle(rig);
        std::vector<double> shown;
        // Where a sale's time goes: to its commit announced, then to the list's answer that holds
        // it, then to the paint.
        std::vector<double> committed;
        std::vector<double> toAnswer;
        std::vector<double> painted;
        double commitAt = 0;
        double answerAt = 0;
        // Each sale is made 30 seconds after the last: its order is the newest of the answer.
        QDateTime soldAt;
        const auto listsTheSale = [&] {
            const auto &orders = screen->data().orders();
            return orders && !orders->empty() && orders->front().createdAt == soldAt;
        };
        const QMetaObject::Connection onCommit =
            QObject::connect(&rig.database->connection(), &DatabaseConnection::tablesChanged, [&] {
                if (commitAt == 0)
                    commitAt = now();
            });
        const QMetaObject::Connection onAnswer = QObject::connect(&screen->data(), &OrdersScreenData::listChanged, [&] {
            if (answerAt == 0 && listsTheSale())
                answerAt = now();
        });
        for (int i = 0; i < kSales; ++i) {
            commitAt = 0;
            answerAt = 0;
            const double started = now();
            auto recording = rig.sale();
            soldAt = rig.clock.nowUtc();
            if (!waitFor([&] { return recording.isReady() && answerAt != 0; })) {
                state.SkipWithError("a sale never reached the list");
                return;
            }
            drain();
            const double ended = now();
            shown.push_back(ended - started);
            committed.push_back(commitAt - started);
            toAnswer.push_back(answerAt - commitAt);
            painted.push_back(ended - answerAt);
            (void)await(std::move(recording));
        }
        QObject::disconnect(onCommit);
        QObject::disconnect(onAnswer);
        figures.sale = spreadOf(std::move(shown));
        const Spread commit = spreadOf(std::move(committed));
        const Spread answer = spreadOf(std::move(toAnswer));
        const Spread paint = spreadOf(std::move(painted));
        figures.steps << u"sale-cards=%1 sale-commit-p50/p99=%2/%3 sale-answer-p50/p99=%4/%5 sale-paint-p50/p99=%6/%7"_s
                             .arg(screen->listedOrders())
                             .arg(commit.p50, 0, 'f', 1)
                             .arg(commit.p99, 0, 'f', 1)
                             .arg(answer.p50, 0, 'f', 1)
                             .arg(answer.p99, 0, 'f', 1)
                             .arg(paint.p50, 0, 'f', 1)
                             .arg(paint.p99, 0, 'f', 1);

        // The same rush under the sales screen, as the cashier rings the next orders up.
        auto *sales = new SalesScreen(*rig.services);
        rig.window->navigator()->push(sales);
        drain();
        waitFor([&rig] { return rig.services->tasks().isIdle(); });
        drain();
        const int answersBefore = screen->data().answers();
        std::vector<double> covered;
        for (int i = 0; i < kSales; ++i) {
            const double started = now();
            auto recording = rig.sale();
            if (!waitFor([&] { return recording.isReady(); })) {
                state.SkipWithError("a sale under the sales screen never ended");
                return;
            }
            drain();
            covered.push_back(now() - started);
            (void)await(std::move(recording));
        }
        figures.coveredSale = spreadOf(std::move(covered));
        figures.steps << u"covered-list-answers=%1"_s.arg(screen->data().answers() - answersBefore);
        const OrderListFilter memberList =
            screen->viewState().listFilter(YearOfOrders::memberId, screen->backgroundWork().scope());
        rig.window->navigator()->popUntil([](Page *page) { return dynamic_cast<BarePage *>(page) != nullptr; });
        drain();
        waitFor([&rig] { return rig.services->tasks().isIdle(); });
        drain();

        // The floor: the same sale with no screen, then the member's list read once, no widget.
        std::vector<double> floor;
        for (int i = 0; i < kSales; ++i) {
            const double started = now();
            (void)await(rig.sale());
            (void)await(rig.database->run([&rig, memberList, at = rig.clock.nowUtc()](Connection &c) {
                return OrderListAnswers::read(c, *rig.database, memberList, at);
            }));
            floor.push_back(now() - started);
        }
        figures.saleFloor = spreadOf(std::move(floor));
    }
    state.counters["open_ms"] = figures.openMs;
    state.counters["filter_max_ms"] = figures.filterMaxMs;
    state.counters["clear_filter_ms"] = figures.clearFilterMs;
    state.counters["search_max_ms"] = figures.searchMaxMs;
    state.counters["sale_p50_ms"] = figures.sale.p50;
    state.counters["sale_p99_ms"] = figures.sale.p99;
    state.counters["sale_max_ms"] = figures.sale.max;
    state.counters["covered_sale_p99_ms"] = figures.coveredSale.p99;
    state.counters["empty_window_ms"] = figures.emptyWindowMs;
    state.counters["bare_list_ms"] = figures.bareListMs;
    std::printf("orders-screen: open_ms=%.1f filter_max_ms=%.1f clear_filter_ms=%.1f search_max_ms=%.1f "
                "sale_p50_ms=%.2f sale_p99_ms=%.2f sale_max_ms=%.2f covered_sale_p99_ms=%.2f cards=%d\n",
                figures.openMs, figures.filterMaxMs, figures.clearFilterMs, figures.searchMaxMs, figures.sale.p50,
                figures.sale.p99, figures.sale.max, figures.coveredSale.p99, figures.cards);
    std::printf("floors: empty_window_ms=%.1f bare_list_ms=%.1f sale_without_screen_p50_ms=%.2f "
                "sale_without_screen_p99_ms=%.2f open_ratio=%.2f filter_ratio=%.2f sale_p99_ratio=%.2f\n",
                figures.emptyWindowMs, figures.bareListMs, figures.saleFloor.p50, figures.saleFloor.p99,
                figures.openMs / figures.emptyWindowMs, figures.filterMaxMs / figures.bareListMs,
                figures.sale.p99 / figures.saleFloor.p99);
    std::printf("covered: sale_p50_ms=%.2f sale_max_ms=%.2f\n", figures.coveredSale.p50, figures.coveredSale.max);
    std::printf("steps: %s\n", qPrintable(figures.steps.join(u' ')));
}

} // namespace

BENCHMARK(BM_OrdersScreenOnAYearOfOrders)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
