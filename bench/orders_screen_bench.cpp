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
// - sale: a rush of sales of 5 to 10 lines each, at tables and to take away, once the member's list
//   holds its 300 cards. Three kinds alternate in rounds of the same run: the list shown, each sale
//   from the call that records it to the last paint after every answer it caused (median, 99th
//   percentile and worst, of the wall clock and of the UI thread's own CPU); the list covered by
//   the real sales screen, each sale until that screen has read its pending count again and
//   painted; and the floor.
// Floors, run in the same process: an empty window shown and painted; for each filter, right after
// it, the same rows read once and their texts set in a plain column of labels, painted; for a sale,
// the same sale with the list covered by an empty page (it does nothing) and the member's list read
// once after it, without widgets.
// A change whose answer never came within the wait is counted, printed and left out of the figures.
// It prints one line: orders-screen: open_ms=A filter_max_ms=F clear_filter_ms=C search_max_ms=S
// sale_p50_ms=P sale_p99_ms=Q sale_max_ms=M covered_sale_p99_ms=V cards=N sale_ui_cpu_p50_ms=U
// sale_ui_cpu_p99_ms=W timed_out=T

#include "core/http_client_factory.h"
#include "core/local_time_zone.h"
#include "core/task_tracker.h"
#include "data/local/database_connection.h"
#include "data/local/order_lines.h"
#include "data/local/order_list_answer.h"
#include "data/local/order_list_query.h"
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
#include "ui/orders/order_card.h"
#include "ui/orders/order_filters.h"
#include "ui/orders/order_list_model.h"
#include "ui/orders/orders_background_work.h"
#include "ui/orders/orders_list.h"
#include "ui/orders/orders_screen.h"
#include "ui/orders/orders_screen_data.h"
#include "ui/sales/sales_screen.h"
#include "ui/sales/sales_screen_data.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using bench::drain;
using bench::Spread;
using bench::spreadOf;
using bench::threadCpuMs;
using bench::waitFor;
const auto now = bench::nowMs;

// Rounds of the rush; each round times this many sales of each kind (shown, covered, floor), so
// the 99th percentile of each is not one unlucky sale and the three meet the same machine.
constexpr int kRounds = 10;
constexpr int kSalesPerRound = 100;

class BarePage final : public Page
{
public:
    using Page::Page;
};

// Where the UI thread's CPU goes: every event the application delivers from its loop, by receiver
// (a timer by its owner) and event, summed while a sale is timed.
class LedgerApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    struct Entry
    {
        const QMetaObject *receiver = nullptr;
        const QMetaObject *owner = nullptr;
        int event = 0;

        friend bool operator==(const Entry &, const Entry &) = default;
        [[nodiscard]] QString name() const
        {
            return QString::fromLatin1(receiver->className())
                   + (owner ? u"@"_s + QString::fromLatin1(owner->className()) : QString()) + u':'
                   + QString::number(event);
        }
    };
    struct EntryHash
    {
        std::size_t operator()(const Entry &entry) const
        {
            return qHashMulti(0, entry.receiver, entry.owner, entry.event);
        }
    };

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!recording || depth > 0)
            return QApplication::notify(receiver, event);
        // Named before it is delivered: a deferred delete takes the receiver with it.
        const QObject *owner = qobject_cast<QTimer *>(receiver) != nullptr ? receiver->parent() : nullptr;
        const Entry entry{receiver->metaObject(), owner ? owner->metaObject() : nullptr, int(event->type())};
        ++depth;
        const double started = threadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        entries[entry] += threadCpuMs() - started;
        --depth;
        return handled;
    }

    bool recording = false;
    int depth = 0;
    std::unordered_map<Entry, double, EntryHash> entries;
};

LedgerApplication *ledger()
{
    return static_cast<LedgerApplication *>(QCoreApplication::instance());
}

struct Rig
{
    TempDataDir dir;
    std::unique_ptr<ZantoDatabase> database;
    FakeClock clock{YearOfOrders::now()};
    MemorySecureStore secrets;
    std::unique_ptr<ServiceContainer> services;
    std::unique_ptr<MainWindow> window;
    int sales = 0;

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

    // A sale as a table or a counter rings it up: 5 to 10 lines of the menu, most at a table, one
    // in four to take away.
    QCoro::Task<QString> sale()
    {
        struct Dish
        {
            qint64 id;
            const char16_t *name;
            qint64 priceCents;
        };
        static const Dish dishes[] = {{1, u"Tajine de poulet aux olives et citron confit", 8500},
                                      {2, u"Couscous royal aux sept légumes", 12000},
                                      {4, u"Harira", 2500},
                                      {5, u"Thé à la menthe", 1500},
                                      {7, u"Brochettes de kefta", 7000},
                                      {8, u"Salade marocaine", 3000}};
        const int n = sales++;
        OrderInput input;
        input.waiterId = YearOfOrders::memberId;
        if (n % 4 != 3)
            input.tableId = 1 + (n * 7) % 40;
        const int lines = 5 + n % 6;
        for (int i = 0; i < lines; ++i) {
            const Dish &dish = dishes[(n + i * 5) % std::size(dishes)];
            CartLine line;
            line.menuItemId = dish.id;
            line.menuId = 1;
            line.name = QString::fromUtf16(dish.name);
            line.unitPriceCents = dish.priceCents;
            line.quantity = 1 + (n + i) % 3;
            input.items.push_back(line);
        }
        clock.advanceSeconds(30);
        return services->orders().createOrder(std::move(input));
    }
};

struct Figures
{
    double openMs = 0;
    double filterMaxMs = 0;
    double filterRatio = 0;
    double filterFloorMaxMs = 0;
    double clearFilterMs = 0;
    double searchMaxMs = 0;
    Spread sale;
    Spread saleCpu;
    Spread coveredSale;
    Spread coveredSaleCpu;
    Spread saleFloor;
    Spread saleFloorCpu;
    double emptyWindowMs = 0;
    int cards = 0;
    int timedOut = 0;
    QStringList steps;
};

// Every job already handed to the database done and its answer delivered: drain() alone leaves a
// query that is still running on the database's thread (an answer may ask for another run, hence
// twice).
void settle(Rig &rig)
{
    for (int round = 0; round < 2; ++round) {
        (void)await(rig.database->run([](Connection &) {}));
        drain();
    }
}

// From a change to its answer drawn; -1 when the answer never came.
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

// The plainest way to show a list's rows: a column of labels, one per card the list has in view,
// each set to the card's texts, painted once.
class PlainRows final
{
public:
    explicit PlainRows(int rows)
    {
        _window.resize(1366, 460);
        auto *column = new QVBoxLayout(&_window);
        for (int i = 0; i < rows; ++i) {
            auto *label = new QLabel(&_window);
            column->addWidget(label);
            _labels << label;
        }
        column->addStretch(1);
        _window.show();
        drain();
    }

    // The rows of `filter` read once, as the list reads them, and shown.
    double show(Rig &rig, const OrderListFilter &filter)
    {
        const double started = now();
        const OrderListAnswer answer = await(OrderLines::run(*rig.database, [&rig, filter, at = rig.clock.nowUtc()](Connection &c, OrderLinesPass pass) {
            return OrderListAnswers::read(pass, c, *rig.database, filter, at);
        }));
        OrderListInputs inputs;
        inputs.strings = AppStrings::of(u"fr"_s);
        inputs.currency = u"MAD"_s;
        for (qsizetype i = 0; i < _labels.size(); ++i) {
            if (i >= answer.orders.size()) {
                _labels[i]->clear();
                continue;
            }
            const OrderCardData card = OrderListModel::cardFor(answer.orders[i], inputs);
            _labels[i]->setText(card.title + u'\n' + card.total + u"  "_s + card.paymentState + u'\n' + card.details);
        }
        _window.layout()->activate();
        _window.repaint();
        return now() - started;
    }

private:
    QWidget _window;
    QList<QLabel *> _labels;
};

// The cards the list has in view now.
int cardsInView(OrdersScreen *screen)
{
    const WidgetListView *view = screen->list()->view();
    const QRect shown(QPoint(0, view->verticalScrollBar()->value()), view->viewport()->size());
    int count = 0;
    for (const OrderCard *card : screen->cards())
        count += card->isVisible() && card->geometry().intersects(shown) ? 1 : 0;
    return std::max(count, 1);
}

// One timed sale: its wall time and the UI thread's CPU over it.
struct SaleTimes
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

// The costs by event of the sales timed while shown, kept for the slowest of them.
struct SaleLedger
{
    std::vector<std::pair<double, QHash<QString, double>>> sales;

    void add(double spent, const std::unordered_map<LedgerApplication::Entry, double, LedgerApplication::EntryHash> &entries)
    {
        QHash<QString, double> named;
        for (const auto &[entry, ms] : entries)
            named[entry.name()] += ms;
        sales.emplace_back(spent, std::move(named));
    }

    // The entries that weigh most, averaged over the slowest 1% and over the median half.
    [[nodiscard]] QString tail() const
    {
        std::vector<std::pair<double, QHash<QString, double>>> sorted = sales;
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        const std::size_t slow = std::max<std::size_t>(sorted.size() / 100, 1);
        QHash<QString, double> slowest;
        QHash<QString, double> middle;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            const bool isSlow = i < slow;
            const bool isMiddle = i >= sorted.size() / 4 && i < sorted.size() * 3 / 4;
            for (auto it = sorted[i].second.cbegin(); it != sorted[i].second.cend(); ++it) {
                if (isSlow)
                    slowest[it.key()] += it.value() / double(slow);
                if (isMiddle)
                    middle[it.key()] += it.value() / double(std::max<std::size_t>(sorted.size() / 2, 1));
            }
        }
        QList<QString> keys = slowest.keys();
        std::sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) { return slowest[a] > slowest[b]; });
        QStringList parts;
        for (qsizetype i = 0; i < std::min<qsizetype>(keys.size(), 8); ++i)
            parts << u"%1=%2/%3"_s.arg(keys[i]).arg(slowest[keys[i]], 0, 'f', 2).arg(middle.value(keys[i]), 0, 'f', 2);
        return parts.join(u' ');
    }
};

void BM_OrdersScreenOnAYearOfOrders(benchmark::State &state)
{
    Rig rig;
    Figures figures;
    const auto step = [&figures](const QString &text) {
        figures.steps << text;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    };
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
        step(u"open:pushed=%1,answered=%2"_s.arg(pushed, 0, 'f', 1).arg(answered, 0, 'f', 1));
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
            settle(rig);
        };
        // A change that never answered is counted; it has no time.
        const auto timed = [&](const QString &name, double ms) {
            if (ms >= 0)
                return true;
            ++figures.timedOut;
            step(name + u"=timed-out"_s);
            return false;
        };
        fullList();
        figures.cards = screen->listedOrders();
        PlainRows plain(cardsInView(screen));
        const auto filterStep = [&](const QString &name, const std::function<void()> &change) {
            fullList();
            const double ms = timeChange(screen, change);
            if (!timed(name, ms))
                return;
            // Its floor right after it, on the conditions it asked.
            const OrderListFilter asked =
                screen->viewState().listFilter(YearOfOrders::memberId, screen->backgroundWork().scope());
            const double floor = plain.show(rig, asked);
            figures.filterFloorMaxMs = std::max(figures.filterFloorMaxMs, floor);
            if (ms > figures.filterMaxMs) {
                figures.filterMaxMs = ms;
                figures.filterRatio = ms / floor;
            }
            step(u"%1=%2(floor %3)"_s.arg(name).arg(ms, 0, 'f', 1).arg(floor, 0, 'f', 1));
        };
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
            settle(rig);
            const double ms = timeChange(screen, [&] { screen->applyFilters(everyWaiter); });
            if (timed(u"cash"_s, filtered) && timed(u"clear"_s, ms)) {
                if (screen->listedOrders() != int(OrderListQuery::rowLimit)) {
                    state.SkipWithError("clearing the filter did not bring the full list back");
                    return;
                }
                figures.clearFilterMs = ms;
                step(u"clear=%1"_s.arg(ms, 0, 'f', 1));
            }
        }

        for (const QString &text : YearOfOrders::searches()) {
            fullList();
            const double ms = timeChange(screen, [&] { screen->setSearchText(text); });
            if (timed(u"search:"_s + text, ms)) {
                if (screen->listedOrders() == 0) {
                    state.SkipWithError(qPrintable(u"the search for "_s + text + u" matched nothing"_s));
                    return;
                }
                figures.searchMaxMs = std::max(figures.searchMaxMs, ms);
                step(u"search:%1=%2(%3)"_s.arg(text).arg(ms, 0, 'f', 1).arg(screen->listedOrders()));
            }
            screen->setSearchText(QString());
        }

        // The member's list, filled by the first sales of the rush to its 300 cards.
        screen->clearFilters();
        waitFor([&] { return screen->listedOrders() == YearOfOrders::memberOrdersToday; });
        settle(rig);
        while (screen->listedOrders() < int(OrderListQuery::rowLimit)) {
            (void)await(rig.sale());
            settle(rig);
        }
        const OrderListFilter memberList =
            screen->viewState().listFilter(YearOfOrders::memberId, screen->backgroundWork().scope());

        SaleTimes shown;
        SaleTimes covered;
        SaleTimes floor;
        SaleLedger ledgered;
        // Where a shown sale's time goes: to its commit announced, then to the list's answer that
        // holds it, then to the last paint.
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
        int coveredAnswers = 0;

        for (int round = 0; round < kRounds; ++round) {
            // Shown: each sale until its card and every answer it caused are painted.
            for (int i = 0; i < kSalesPerRound; ++i) {
                commitAt = 0;
                answerAt = 0;
                ledger()->entries.clear();
                ledger()->recording = true;
                const double cpu = threadCpuMs();
                const double began = now();
                auto recording = rig.sale();
                soldAt = rig.clock.nowUtc();
                if (!waitFor([&] { return recording.isReady() && answerAt != 0; })) {
                    state.SkipWithError("a sale never reached the list");
                    return;
                }
                settle(rig);
                const double ended = now();
                const double spent = threadCpuMs() - cpu;
                ledger()->recording = false;
                shown.wall.push_back(ended - began);
                shown.cpu.push_back(spent);
                ledgered.add(spent, ledger()->entries);
                committed.push_back(commitAt - began);
                toAnswer.push_back(answerAt - commitAt);
                painted.push_back(ended - answerAt);
                (void)await(std::move(recording));
            }

            // Covered by the sales screen, as the cashier rings the next orders up: each sale until
            // that screen has read its pending count again and painted.
            auto *sales = new SalesScreen(*rig.services);
            rig.window->navigator()->push(sales);
            waitFor([&] { return rig.services->tasks().isIdle(); });
            settle(rig);
            const int answersBefore = screen->data().answers();
            for (int i = 0; i < kSalesPerRound; ++i) {
                const qint64 pending = sales->data().pendingOperations();
                const double cpu = threadCpuMs();
                const double began = now();
                auto recording = rig.sale();
                if (!waitFor([&] { return recording.isReady() && sales->data().pendingOperations() > pending; })) {
                    state.SkipWithError("a sale under the sales screen never showed");
                    return;
                }
                settle(rig);
                covered.wall.push_back(now() - began);
                covered.cpu.push_back(threadCpuMs() - cpu);
                (void)await(std::move(recording));
            }
            coveredAnswers += screen->data().answers() - answersBefore;
            rig.window->navigator()->pop();
            settle(rig);

            // The floor: the same sale with the list covered by an empty page, which does nothing,
            // then the member's list read once, without widgets.
            rig.window->navigator()->push(new BarePage());
            settle(rig);
            for (int i = 0; i < kSalesPerRound; ++i) {
                const double cpu = threadCpuMs();
                const double began = now();
                (void)await(rig.sale());
                (void)await(OrderLines::run(*rig.database, [&rig, memberList, at = rig.clock.nowUtc()](Connection &c, OrderLinesPass pass) {
                    return OrderListAnswers::read(pass, c, *rig.database, memberList, at);
                }));
                settle(rig);
                floor.wall.push_back(now() - began);
                floor.cpu.push_back(threadCpuMs() - cpu);
            }
            rig.window->navigator()->pop();
            // Back on top, the list reads once what the covered rounds sold.
            const QDateTime lastSale = rig.clock.nowUtc();
            waitFor([&] { return screen->data().orders()->front().createdAt == lastSale; });
            settle(rig);
            step(u"round %1: sale p99 %2 ms, ui cpu p99 %3 ms"_s.arg(round)
                     .arg(spreadOf(shown.wall).p99, 0, 'f', 2)
                     .arg(spreadOf(shown.cpu).p99, 0, 'f', 2));
        }
        QObject::disconnect(onCommit);
        QObject::disconnect(onAnswer);
        figures.sale = spreadOf(shown.wall);
        figures.saleCpu = spreadOf(shown.cpu);
        figures.coveredSale = spreadOf(covered.wall);
        figures.coveredSaleCpu = spreadOf(covered.cpu);
        figures.saleFloor = spreadOf(floor.wall);
        figures.saleFloorCpu = spreadOf(floor.cpu);
        const Spread commit = spreadOf(std::move(committed));
        const Spread answer = spreadOf(std::move(toAnswer));
        const Spread paint = spreadOf(std::move(painted));
        step(u"sale-cards=%1 sale-commit-p50/p99=%2/%3 sale-answer-p50/p99=%4/%5 sale-paint-p50/p99=%6/%7"_s
                 .arg(screen->listedOrders())
                 .arg(commit.p50, 0, 'f', 1)
                 .arg(commit.p99, 0, 'f', 1)
                 .arg(answer.p50, 0, 'f', 1)
                 .arg(answer.p99, 0, 'f', 1)
                 .arg(paint.p50, 0, 'f', 1)
                 .arg(paint.p99, 0, 'f', 1));
        step(u"covered-list-answers=%1"_s.arg(coveredAnswers));
        step(u"sale-ui-cpu-slowest-1%-vs-median-half(ms): "_s + ledgered.tail());
        rig.window->navigator()->popUntil([](Page *page) { return dynamic_cast<BarePage *>(page) != nullptr; });
        drain();
        waitFor([&rig] { return rig.services->tasks().isIdle(); });
        drain();
    }
    state.counters["open_ms"] = figures.openMs;
    state.counters["filter_max_ms"] = figures.filterMaxMs;
    state.counters["clear_filter_ms"] = figures.clearFilterMs;
    state.counters["search_max_ms"] = figures.searchMaxMs;
    state.counters["sale_p50_ms"] = figures.sale.p50;
    state.counters["sale_p99_ms"] = figures.sale.p99;
    state.counters["sale_max_ms"] = figures.sale.max;
    state.counters["sale_ui_cpu_p50_ms"] = figures.saleCpu.p50;
    state.counters["sale_ui_cpu_p99_ms"] = figures.saleCpu.p99;
    state.counters["covered_sale_p99_ms"] = figures.coveredSale.p99;
    state.counters["empty_window_ms"] = figures.emptyWindowMs;
    state.counters["timed_out"] = figures.timedOut;
    std::printf("orders-screen: open_ms=%.1f filter_max_ms=%.1f clear_filter_ms=%.1f search_max_ms=%.1f "
                "sale_p50_ms=%.2f sale_p99_ms=%.2f sale_max_ms=%.2f covered_sale_p99_ms=%.2f cards=%d "
                "sale_ui_cpu_p50_ms=%.2f sale_ui_cpu_p99_ms=%.2f timed_out=%d\n",
                figures.openMs, figures.filterMaxMs, figures.clearFilterMs, figures.searchMaxMs, figures.sale.p50,
                figures.sale.p99, figures.sale.max, figures.coveredSale.p99, figures.cards, figures.saleCpu.p50,
                figures.saleCpu.p99, figures.timedOut);
    std::printf("floors: empty_window_ms=%.1f filter_floor_max_ms=%.1f sale_without_screen_p50_ms=%.2f "
                "sale_without_screen_p99_ms=%.2f sale_without_screen_ui_cpu_p50_ms=%.2f "
                "sale_without_screen_ui_cpu_p99_ms=%.2f open_ratio=%.2f filter_ratio=%.2f sale_p99_ratio=%.2f "
                "sale_ui_cpu_p99_ratio=%.2f\n",
                figures.emptyWindowMs, figures.filterFloorMaxMs, figures.saleFloor.p50, figures.saleFloor.p99,
                figures.saleFloorCpu.p50, figures.saleFloorCpu.p99, figures.openMs / figures.emptyWindowMs,
                figures.filterRatio, figures.sale.p99 / figures.saleFloor.p99,
                figures.saleCpu.p99 / figures.saleFloorCpu.p99);
    std::printf("covered: sale_p50_ms=%.2f sale_max_ms=%.2f sale_ui_cpu_p50_ms=%.2f sale_ui_cpu_p99_ms=%.2f\n",
                figures.coveredSale.p50, figures.coveredSale.max, figures.coveredSaleCpu.p50,
                figures.coveredSaleCpu.p99);
    std::printf("steps: %s\n", qPrintable(figures.steps.join(u' ')));
}

} // namespace

BENCHMARK(BM_OrdersScreenOnAYearOfOrders)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LedgerApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
