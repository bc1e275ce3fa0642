/*
 * Drives the tables screen in a real window over a fake back office and the fixture's database,
 * with the pages and dialogs it opens replaced by recording fakes. TablesFixture fills the
 * database and opens the screen with the callbacks from recording(), and Recorded then tells what
 * the screen handed over. Staff and rows are mostly set up before open(), after which waitLoaded()
 * is needed, because tables and orders arrive asynchronously. Later changes in the database reach
 * the screen through watched queries, so the tests wait for their effect and look cards up again.
 */
#include "session/staff_controller.h"
#include "core/detached.h"
#include "data/local/app_state_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "session/terminal_config_controller.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"
#include "till/cart_controller.h"
#include "ui/settlement/order_settlement.h"
#include "ui/sign_in/login_screen.h"
#include "ui/tables/tables_card.h"
#include "ui/tables/tables_floor.h"
#include "ui/tables/tables_grid.h"
#include "ui/tables/tables_rules.h"
#include "ui/tables/tables_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// What the screen handed over to the screens and dialogs it opens.
struct Recorded
{
    QStringList log;
    // The orders passed to settle, in call order, including those whose settlement then threw.
    QList<Order> settled;
    bool settleThrows = false;
    bool settleFindsItPaid = false;
    // The details dialog's arguments and its checkout action.
    QString detailsLabel;
    QString detailsCurrency;
    bool detailsSendToPreparation = false;
    // Stays empty when the screen offers no checkout; otherwise calling it acts as the dialog's
    // checkout button.
    std::function<void()> detailsCheckout;
    // Turns null when the page is deleted, so a test can poll it without touching a dead page.
    QPointer<Page> sales;
};

// Builds the screen's dependencies so that each call leaves an entry in the log. The callbacks
// keep a reference to record, not a copy, so it has to be alive whenever one of them runs.
TablesScreenDeps recording(Recorded &record)
{
    TablesScreenDeps calls;
    calls.settle = [&record](QPointer<Page>, ServiceContainer &, Json, QString currency, Order order,
                             AppStrings) -> QCoro::Task<bool> {
        // Order "a" in euros logs as "settle:a:EUR", which lets one string check both the order
        // and the currency.
        record.log << u"settle:"_s + order.clientUuid + u':' + currency;
        record.settled << order;
        // Logged and stored first, so a failing settlement still counts as a call. Thrown inside a
        // coroutine, the exception reaches the screen when it awaits the task.
        if (record.settleThrows)
            throw std::runtime_error("printer on fire");
        // Looked at only when settleThrows is off, as that one throws first.
        if (record.settleFindsItPaid)
            throw OrderNotOpenError();
        co_return true;
    };
    calls.showDetails = [&record](QWidget *, ServiceContainer &, Order order, AppStrings, QString currency,
                                  QString label, std::function<void()> onCheckout, std::function<void()> onReceipt,
                                  std::function<void()> onLabels, bool send) -> QCoro::Task<> {
        record.log << u"details:"_s + order.clientUuid;
        record.detailsLabel = label;
        record.detailsCurrency = currency;
        record.detailsSendToPreparation = send;
        // Kept for later, as the real dialog would call it only after the user chose to check out.
        record.detailsCheckout = onCheckout;
        // From this screen the dialog gets neither a receipt nor a labels action, and each opening
        // of the details checks it.
        EXPECT_FALSE(onReceipt);
        EXPECT_FALSE(onLabels);
        co_return;
    };
    calls.makeSales = [&record](ServiceContainer &) -> Page * {
        record.log << u"sales"_s;
        auto *page = new Page();
        page->setObjectName(u"fake_sales"_s);
        // The page is remembered so that a test can tell when it is on top of the stack.
        record.sales = page;
        return page;
    };
    calls.makeOrders = [&record](ServiceContainer &) -> Page * {
        record.log << u"orders"_s;
        return new Page();
    };
    calls.makeSettings = [&record](ServiceContainer &) -> Page * {
        record.log << u"settings"_s;
        return new Page();
    };
    calls.showPrintQueue = [&record](QWidget *, ServiceContainer &) -> QCoro::Task<> {
        record.log << u"print_queue"_s;
        co_return;
    };
    return calls;
}

struct TablesFixture : ShellFixture
{
    MainWindow window;
    Recorded record;

    TablesFixture()
    {
        makeServices();
        // Landscape, so the grid starts with 8 columns.
        window.resize(1366, 768);
    }
    // The layout direction is reset for the tests that follow, as a test here switches to Arabic.
    ~TablesFixture() { LanguageDirection::apply(Qt::LeftToRight); }

    // Waits until the staff state is set, so a screen opened next already sees the member.
    void signIn(Json staff) { await(services->staff().set(std::move(staff))); }
    void addTable(qint64 id, const QString &name, std::optional<QString> room, const QString &status = u"free"_s)
    {
        ZantoTablesCompanion row;
        row.id = id;
        // The code comes from the id and differs from the name, so a test that checks the order of
        // names does not pass by sorting on codes.
        row.code = u"T"_s + QString::number(id);
        row.name = name;
        row.roomName = room;
        row.status = status;
        await(database.insert(database.zantoTables(), row));
    }
    // The defaults describe an open order of waiter 7, unpaid and pending; tests override just the
    // field they are about.
    void addOrder(const QString &uuid, qint64 table, qint64 cents, qint64 waiter = 7,
                  const QString &payment = u"unpaid"_s, const QString &status = u"pending"_s)
    {
        // Static, so the numbering goes on from one fixture to the next in the same process. An
        // order's local number thus depends on which tests ran before, and tests should not expect
        // a fixed one.
        static int counter = 0;
        OrdersCompanion row;
        row.clientUuid = uuid;
        row.localNumber = std::optional<QString>(u"T3F9A-"_s + QString::number(++counter));
        row.tableId = std::optional<qint64>(table);
        row.waiterId = std::optional<qint64>(waiter);
        row.totalCents = cents;
        row.status = status;
        row.paymentStatus = payment;
        row.createdAt = QDateTime::currentDateTimeUtc();
        await(database.insert(database.orders(), row));
    }
    // Adds one row to the outbox, which the screen's pending count reflects.
    void addPendingOperation(const QString &uuid)
    {
        OutboxCompanion row;
        row.operationUuid = uuid;
        row.type = u"order.created"_s;
        row.payloadJson = u"{}"_s;
        row.createdAt = QDateTime::currentDateTimeUtc();
        await(database.insert(database.outbox(), row));
    }
    // Reads the stored value straight from the database; nullopt means that the key has no row.
    std::optional<QString> appState(const QString &key)
    {
        const auto &table = database.appStateEntries();
        auto row = await(database.select(table).where(table.key == key).getSingleOrNull());
        return row ? std::optional<QString>(row->value) : std::nullopt;
    }

    // Opens the screen, on top of another page if one is given. The window is shown last, and
    // without that the isVisible() checks would all be false. Loading is still under way on
    // return.
    TablesScreen *open(Page *below = nullptr)
    {
        if (below)
            window.navigator()->push(below);
        auto *screen = new TablesScreen(*services, recording(record));
        window.navigator()->push(screen);
        window.show();
        return screen;
    }
    // Until the tables and the orders have arrived.
    static bool waitLoaded(TablesScreen *screen)
    {
        // Tables and orders come separately, so either one alone may be there first. A card read
        // too early could lack its orders.
        return waitUntil([&] { return screen->floor().tables() && screen->floor().ordersLoaded(); });
    }
    // Finds a table's card among those built at the moment. Null does not mean that the table is
    // unknown: it may be filtered out or scrolled out of view. Cards can be replaced when data
    // changes, so look the card up again after a wait.
    static TableCard *card(TablesScreen *screen, qint64 id)
    {
        for (TableCard *card : screen->grid()->cards()) {
            if (card->table().id == id)
                return card;
        }
        return nullptr;
    }
    // The names in the grid's own order, which makes it usable for checking the sorting.
    static QStringList cardNames(TablesScreen *screen)
    {
        QStringList names;
        for (TableCard *card : screen->grid()->cards())
            names << card->table().name;
        return names;
    }
    static QStringList comboEntries(QComboBox *combo)
    {
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        return entries;
    }
};

} // namespace

TEST(TablesScreen, NoTablesShowsOnlyTheTextWithoutFilterOrGrid)
{
    TablesFixture f;
    TablesScreen *screen = f.open();
    // An empty list that has arrived differs from no list yet, so has_value() marks the end of
    // loading even with no tables.
    ASSERT_TRUE(waitUntil([&] { return screen->floor().tables().has_value(); }));
    EXPECT_FALSE(screen->showsGrid());
    auto *empty = screen->findChild<QLabel *>(u"tables_empty"_s);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), f.services->strings().noTables());
    EXPECT_FALSE(screen->findChild<QComboBox *>(u"tables_room_filter"_s)->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget *>(u"tables_legend"_s)->isVisible());
}

TEST(TablesScreen, RoomsAreSortedAndTheFilterFallsBackWhenTheRoomGoes)
{
    TablesFixture f;
    f.addTable(1, u"T2"_s, u"Terrasse"_s);
    f.addTable(2, u"T1"_s, u"Salle"_s);
    // A blank room name counts as no room: the filter gets no entry for it, though the table
    // itself is listed.
    f.addTable(3, u"Bar 1"_s, u" "_s);
    f.addTable(4, u"A1"_s, std::nullopt);
    f.addTable(5, u"S3"_s, u"Salle"_s);
    TablesScreen *screen = f.open();
    ASSERT_TRUE(TablesFixture::waitLoaded(screen));
    auto *filter = screen->findChild<QComboBox *>(u"tables_room_filter"_s);
    ASSERT_TRUE(filter->isVisible());
    // The entry for all rooms comes first, so the room at position n of the sorted list is entry n
    // + 1.
    EXPECT_EQ(TablesFixture::comboEntries(filter),
              (QStringList{f.services->strings().allFeminine(), u"Salle"_s, u"Terrasse"_s}));
    EXPECT_EQ(filter->currentIndex(), 0);
    EXPECT_EQ(filter->accessibleName(), f.services->strings().rooms());
    // Every table by name, rooms or not.
    EXPECT_EQ(TablesFixture::cardNames(screen), (QStringList{u"A1"_s, u"Bar 1"_s, u"S3"_s, u"T1"_s, u"T2"_s}));

    filter->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which Qt reserves for the user's
    // choice, so the test emits it.
    Q_EMIT filter->activated(1);
    EXPECT_EQ(screen->floor().selectedRoom(), std::optional<QString>(u"Salle"_s));
    EXPECT_EQ(TablesFixture::cardNames(screen), (QStringList{u"S3"_s, u"T1"_s}));

    // The server renames the room: the next list shows every table and the filter reads "all".
    ZantoTablesCompanion renamed;
    renamed.roomName = std::optional<QString>(u"Grande salle"_s);
    // Changes both tables of the selected room, 2 and 5, so no table is left in Salle and the
    // selection has nothing to hold on to.
    await(f.database.update(f.database.zantoTables(), renamed, f.database.zantoTables().roomName == u"Salle"_s));
    ASSERT_TRUE(waitUntil([&] { return screen->floor().rooms().contains(u"Grande salle"_s); }));
    EXPECT_EQ(screen->floor().selectedRoom(), std::nullopt);
    EXPECT_EQ(filter->currentIndex(), 0);
    EXPECT_EQ(TablesFixture::comboEntries(filter),
              (QStringList{f.services->strings().allFeminine(), u"Grande salle"_s, u"Terrasse"_s}));
    EXPECT_EQ(TablesFixture::cardNames(screen).size(), 5);
}

TEST(TablesScreen, CardsListTheUnpaidOrdersWithTheirSum)
{
    TablesFixture f;
    // A cashier is not restricted to own orders, so those of waiters 7 and 8 both count.
    f.signIn(Json{{"id", 9}, {"name", "Nadia"}, {"role", "cashier"}});
    f.addTable(1, u"Table 1"_s, u"Salle"_s, u"occupied"_s);
    f.addTable(2, u"Table 2"_s, u"Salle"_s, u"reserved"_s);
    f.addTable(3, u"Table 3"_s, u"Salle"_s);
    f.addOrder(u"a"_s, 1, 1250);
    f.addOrder(u"b"_s, 1, 3005, 8);
    // This order and the next two each miss one condition: one is paid, one cancelled, one merged.
    // The 999 cents of any of them would show in the sum.
    f.addOrder(u"paid"_s, 1, 999, 7, u"paid"_s);
    f.addOrder(u"cancelled"_s, 1, 999, 7, u"unpaid"_s, u"cancelled"_s);
    f.addOrder(u"merged"_s, 1, 999, 7, u"unpaid"_s, u"merged"_s);
    f.addOrder(u"other-table"_s, 2, 500);
    TablesScreen *screen = f.open();
    ASSERT_TRUE(TablesFixture::waitLoaded(screen));

    TableCard *one = TablesFixture::card(screen, 1);
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->orders().size(), 2u);
    EXPECT_EQ(one->status(), TableStatus::Occupied);
    // 1250 + 3005 = 4255 cents, the two open orders of table 1.
    EXPECT_EQ(one->totalText(), u"42.55"_s);
    EXPECT_EQ(one->findChild<QLabel *>(u"table_total"_s)->text(), u"42.55"_s);
    auto *line = one->findChild<QToolButton *>(u"table_order_a"_s);
    ASSERT_NE(line, nullptr);
    // Only the end is compared, as the local number at the start depends on the shared counter.
    EXPECT_TRUE(line->accessibleName().endsWith(u"  12.50"_s)) << line->accessibleName().toStdString();
    EXPECT_EQ(TablesFixture::card(screen, 2)->status(), TableStatus::Reserved);
    EXPECT_EQ(TablesFixture::card(screen, 2)->totalText(), u"5.00"_s);
    // A free table still shows its zero sum.
    EXPECT_EQ(TablesFixture::card(screen, 3)->status(), TableStatus::Free);
    EXPECT_EQ(TablesFixture::card(screen, 3)->findChild<QLabel *>(u"table_total"_s)->text(), u"0.00"_s);

    // A change elsewhere (the pending count) keeps the cards, so a tap under way is not lost.
    QPointer<TableCard> kept = TablesFixture::card(screen, 3);
    f.addPendingOperation(u"op"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->floor().pendingCount() == 1; }));
    // Lets events still queued run first, so that a rebuild they might cause would show in the
    // checks below.
    QCoreApplication::processEvents();
    // The pointer would be null had the card been deleted; the next line also rules out a second
    // card taking its place.
    EXPECT_TRUE(kept);
    EXPECT_EQ(TablesFixture::card(screen, 3), kept.data());

    // A new order comes in through the watched query.
    f.addOrder(u"c"_s, 3, 100);
    // The card is looked up on each turn, since the new order may bring a new card with it.
    ASSERT_TRUE(waitUntil([&] { return TablesFixture::card(screen, 3)->orders().size() == 1; }));
    EXPECT_EQ(TablesFixture::card(screen, 3)->totalText(), u"1.00"_s);
}

TEST(TablesScreen, ARestrictedWaiterSeesOnlyOwnOrders)
{
    struct Case
    {
        const char *what;
        Json staff;
        // How many of the two orders, one by waiter 7 and one by waiter 8, the member should see.
        std::size_t ordersOnTableOne;
    };
    // Id 6 owns neither order and gets 0, while id 7 gets one until a flag or a permission opens
    // the rest. Without an id there is nothing to filter by, so both show.
    const Case cases[] = {
        {"waiter", Json{{"id", 7}, {"role", "waiter"}}, 1},
        {"other waiter", Json{{"id", 6}, {"role", "waiter"}}, 0},
        {"waiter allowed all", Json{{"id", 7}, {"role", "waiter"}, {"can_view_all_orders", true}}, 2},
        {"waiter with the permission", Json{{"id", 7}, {"permissions", Json::array({"view_all_orders"})}}, 2},
        {"cashier with the flag false", Json{{"id", 5}, {"role", "cashier"}, {"can_view_all_orders", false}}, 2},
        {"no id", Json{{"role", "waiter"}}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TablesFixture f;
        f.signIn(c.staff);
        f.addTable(1, u"Table 1"_s, std::nullopt, u"occupied"_s);
        f.addOrder(u"own"_s, 1, 1000, 7);
        // Belongs to waiter 8, whom no case signs in, so it shows only to members who see all
        // orders.
        f.addOrder(u"theirs"_s, 1, 2000, 8);
        TablesScreen *screen = f.open();
        ASSERT_TRUE(TablesFixture::waitLoaded(screen));
        TableCard *card = TablesFixture::card(screen, 1);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->orders().size(), c.ordersOnTableOne);
        // Whatever the waiter may see, the table's own status shows.
        EXPECT_EQ(card->status(), TableStatus::Occupied);
    }

    // Another member signing in on the same screen gets a list of their own.
    TablesFixture f;
    f.signIn(Json{{"id", 6}, {"role", "waiter"}});
    f.addTable(1, u"Table 1"_s, std::nullopt, u"occupied"_s);
    f.addOrder(u"own"_s, 1, 1000, 7);
    TablesScreen *screen = f.open();
    ASSERT_TRUE(TablesFixture::waitLoaded(screen));
    EXPECT_EQ(TablesFixture::card(screen, 1)->totalText(), u"0.00"_s);
    f.signIn(Json{{"id", 7}, {"role", "waiter"}});
    // The screen is neither reopened nor refreshed: the change of staff alone has to swap the
    // orders, from none to the 1000 cents of waiter 7.
    ASSERT_TRUE(waitUntil([&] { return TablesFixture::card(screen, 1)->totalText() == u"10.00"_s; }));
}

TEST(TablesScreen, OpeningATableSelectsItAndTheHomeScreenIsResumedAfterSales)
{
    TablesFixture f;
    f.signIn(Json{{"id", 7}, {"role", "waiter"}});
    f.addTable(4, u"Terrasse 4"_s, std::nullopt);
    TablesScreen *screen = f.open();
    ASSERT_TRUE(TablesFixture::waitLoaded(screen));
    // Stored by hand, as the fake sales page writes nothing. Without it the later change to
    // "orders" could not be told from a value that was there all along.
    await(f.services->appState().put(u"resume_screen"_s, u"sales"_s));

    QTest::mouseClick(TablesFixture::card(screen, 4), Qt::LeftButton);
    // The page exists before it is on top, so both are waited for.
    ASSERT_TRUE(waitUntil([&] { return f.record.sales && f.record.sales->isCurrent(); }));
    EXPECT_EQ(f.services->cart().state().tableId, std::optional<qint64>(4));
    // A second tap while the sales screen is on top opens nothing more.
    runDetached(screen->_openTable(TablesFixture::card(screen, 4)->table()));
    EXPECT_EQ(f.record.log.count(u"sales"_s), 1);
    // Still "sales": the screen resumes itself only once the sales page has gone, and the ignored
    // tap must not do it early.
    EXPECT_EQ(f.appState(u"resume_screen"_s), std::optional<QString>(u"sales"_s));

    f.window.navigator()->pop();
    // Popping the page lets the waiting code in the screen go on, and it stores the value
    // asynchronously.
    ASSERT_TRUE(waitUntil([&] { return f.appState(u"resume_screen"_s) == u"orders"_s; }));
    EXPECT_TRUE(screen->isCurrent());
}

TEST(TablesScreen, AFailedRefreshTurnsTheBadgeOrangeSilently)
{
    // Two kinds of failure, an error reply and a connection without any reply, must look the same
    // to the user. Each gets a fixture of its own, so the second starts online again.
    for (const FakeReply &reply : {FakeReply::withStatus(500), FakeReply::drop()}) {
        TablesFixture f;
        f.backOffice.overrideAll(reply);
        f.addPendingOperation(u"op-1"_s);
        f.addPendingOperation(u"op-2"_s);
        TablesScreen *screen = f.open();
        ASSERT_TRUE(TablesFixture::waitLoaded(screen));
        auto *badge = screen->findChild<QLabel *>(u"tables_online_badge"_s);
        EXPECT_TRUE(badge->text().endsWith(f.services->strings().online()));

        auto *refresh = screen->findChild<QToolButton *>(u"tables_refresh"_s);
        refresh->click();
        // Checked straight after the click with no event loop turn between, so the busy state has
        // to be set in the click itself. The disabled button keeps a second tap from starting
        // another refresh.
        EXPECT_TRUE(screen->isBusy());
        EXPECT_FALSE(refresh->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
        EXPECT_FALSE(screen->isOnline());
        EXPECT_TRUE(refresh->isEnabled());
        // The count comes from the local database and not from the refresh, so it has a wait of
        // its own.
        ASSERT_TRUE(waitUntil([&] { return screen->floor().pendingCount() == 2; }));
        EXPECT_EQ(badge->text(), f.services->strings().offline() + u" • 2"_s);
        // The dynamic property is checked in place of the colour.
        EXPECT_FALSE(badge->property("online").toBool());
        // Nothing is said: no notice, no dialog.
        for (SnackBar *bar : f.window.findChildren<SnackBar *>())
            EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(f.window.navigator()->topRoute(), screen);
        // The failed catalogue skipped the sync cycle.
        EXPECT_TRUE(f.backOffice.requestsTo("POST", u"/sync/push"_s).isEmpty());
    }
}

TEST(TablesScreen, OrderDetailsOfferSettlingThenRefresh)
{
    TablesFixture f;
    // A manager without the grant sees only own orders; order "a" belongs to waiter 7, which is
    // this id.
    f.signIn(Json{{"id", 7}, {"role", "manager"}});
    await(f.services->settings().saveTerminalConfig(Json{{"currency", "EUR"}}));
    // Makes the controller read the configuration just saved; the currency it holds is what the
    // dialog and the settlement are given.
    await(f.services->terminalConfig()._load());
    f.addTable(1, u"Table 1"_s, std::nullopt, u"occupied"_s);
    f.addOrder(u"a"_s, 1, 1250);
    // The refresh fails, but its requests are still recorded, and counting them is enough to tell
    // that it ran.
    f.backOffice.overrideAll(FakeReply::withStatus(500));
    TablesScreen *screen = f.open();
    ASSERT_TRUE(TablesFixture::waitLoaded(screen));

    auto *line = TablesFixture::card(screen, 1)->findChild<QToolButton *>(u"table_order_a"_s);
    ASSERT_NE(line, nullptr);
    line->click();
    ASSERT_TRUE(waitUntil([&] { return f.record.log.contains(u"details:a"_s); }));
    // The tap on the line did not open the table.
    EXPECT_FALSE(f.record.log.contains(u"sales"_s));
    EXPECT_EQ(f.record.detailsLabel, u"Table 1"_s);
    EXPECT_EQ(f.record.detailsCurrency, u"EUR"_s);
    EXPECT_TRUE(f.record.detailsSendToPreparation);
    ASSERT_TRUE(f.record.detailsCheckout);

    // The fake settlement sends nothing, so any request beyond this count comes from the refresh.
    const qsizetype before = f.backOffice.requests().size();
    f.record.detailsCheckout();
    ASSERT_TRUE(waitUntil([&] { return f.record.log.contains(u"settle:a:EUR"_s); }));
    // Whatever the settlement returned, a refresh follows.
    ASSERT_TRUE(waitUntil([&] { return f.backOffice.requests().size() > before && !screen->isBusy(); }));

    // A settlement that fails with an error ends there, and the waiter is told: the order is unpaid.
    f.record.settleThrows = true;
    const qsizetype afterFirst = f.backOffice.requests().size();
    // Called directly and awaited, so that its end is known and the checks after it need no
    // polling.
    await(screen->_settle(f.record.settled.front()));
    // The fake stores the order before it throws, so the failed attempt is the second entry.
    EXPECT_EQ(f.record.settled.size(), 2);
    EXPECT_FALSE(screen->isBusy());
    ASSERT_NE(f.window.messenger()->current(), nullptr);
    EXPECT_EQ(f.window.messenger()->current()->message(), f.services->strings().actionFailed());
    // A refresh would have run inside the settle: its requests were answered before it ended.
    EXPECT_EQ(f.backOffice.requests().size(), afterFirst);

    // An order paid meanwhile is refused in words of its own.
    f.record.settleThrows = false;
    f.record.settleFindsItPaid = true;
    // The earlier notice is taken away, so that the one found below can only come from this
    // settlement.
    f.window.messenger()->hideCurrent();
    await(screen->_settle(f.record.settled.front()));
    ASSERT_NE(f.window.messenger()->current(), nullptr);
    EXPECT_EQ(f.window.messenger()->current()->message(), OrderNotOpenError::kMessage);
}

// Two rules in one case: a paid order leaves the checkout empty, and the waiter role takes away
// sending to preparation. Table and order are built by hand and never stored, as _openDetails()
// takes them as arguments.
TEST(TablesScreen, PaidOrdersAndWaitersGetNoCheckoutOrSend)
{
    TablesFixture f;
    f.signIn(Json{{"id", 7}, {"role", "waiter"}});
    TablesScreen *screen = f.open();
    ZantoTable table{};
    table.id = 1;
    table.name = u"Table 1"_s;
    Order paid{};
    paid.clientUuid = u"p"_s;
    paid.paymentStatus = u"paid"_s;
    await(screen->_openDetails(table, paid));
    EXPECT_FALSE(f.record.detailsCheckout);
    EXPECT_FALSE(f.record.detailsSendToPreparation);
    // No terminal configuration was saved, so the currency is the default.
    EXPECT_EQ(f.record.detailsCurrency, u"MAD"_s);
}

TEST(TablesScreen, SignOutLeavesTheLoginScreenAlone)
{
    TablesFixture f;
    f.signIn(Json{{"id", 7}, {"role", "waiter"}});
    // The empty page below makes the depth 2, so that signing out has more than the tables screen
    // to clear away.
    TablesScreen *screen = f.open(new Page());
    ASSERT_EQ(f.window.navigator()->depth(), 2);
    // Pushed over another screen, it leads back there.
    EXPECT_TRUE(screen->findChild<QToolButton *>(u"appBarBack"_s)->isVisible());
    EXPECT_FALSE(screen->findChild<QToolButton *>(u"appBarBack"_s)->accessibleName().isEmpty());
    // A value other than the expected one, so that "orders" at the end proves that signing out
    // wrote it.
    await(f.services->appState().put(u"resume_screen"_s, u"sales"_s));
    screen->findChild<QToolButton *>(u"tables_logout"_s)->click();
    // Both conditions are needed: a login screen merely pushed on top would leave the old pages
    // below it.
    ASSERT_TRUE(waitUntil([&] { return f.window.navigator()->depth() == 1
                                             && qobject_cast<LoginScreen *>(f.window.navigator()->currentPage()); }));
    EXPECT_FALSE(f.services->staff().state().has_value());
    EXPECT_EQ(f.appState(u"resume_screen"_s), std::optional<QString>(u"orders"_s));
}

TEST(TablesScreen, AFailedSignOutIsShownAndTheScreenStays)
{
    TablesFixture f;
    f.signIn(Json{{"id", 7}, {"role", "waiter"}});
    TablesScreen *screen = f.open();
    // Removing a stored secret now fails, which makes the sign-out fail partway and tests how the
    // screen reports it.
    f.secrets.failRemoves(true);
    screen->findChild<QToolButton *>(u"tables_logout"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return f.window.messenger()->current() != nullptr; }));
    EXPECT_EQ(f.window.messenger()->current()->message(), f.services->strings().actionFailed());
    // After the failure no login screen may have replaced this page, so the member can try again
    // from here.
    EXPECT_EQ(f.window.navigator()->currentPage(), screen);
    f.secrets.failRemoves(false);
}

TEST(TablesScreen, AppBarFollowsTheMembersRights)
{
    struct Case
    {
        const char *what;
        std::optional<Json> staff;
        bool ordersButton;
        // The object names of the expected entries, in the order of the menu.
        QStringList menu;
    };
    // A manager gets both entries by role, and can_access_settings set to false takes away the
    // settings alone. A waiter gets neither, until show_print_queue adds the queue. The orders
    // button depends only on can_view_orders and stays with nobody signed in.
    const Case cases[] = {
        {"nobody", std::nullopt, true, {}},
        {"waiter", Json{{"id", 7}, {"role", "waiter"}}, true, {}},
        {"refused orders", Json{{"id", 7}, {"role", "waiter"}, {"can_view_orders", false}}, false, {}},
        {"manager", Json{{"id", 7}, {"role", "manager"}}, true, {u"print_queue"_s, u"settings"_s}},
        {"waiter with the queue",
         Json{{"id", 7}, {"role", "waiter"}, {"show_print_queue", true}},
         true,
         {u"print_queue"_s}},
        {"manager without settings",
         Json{{"id", 7}, {"role", "manager"}, {"can_access_settings", false}},
         true,
         {u"print_queue"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TablesFixture f;
        if (c.staff)
            f.signIn(*c.staff);
        TablesScreen *screen = f.open();
        EXPECT_EQ(screen->findChild<QToolButton *>(u"tables_orders"_s)->isVisible(), c.ordersButton);
        // The entries are read from the menu without opening it, as a popup would need a loop of
        // its own.
        auto *menu = screen->findChild<QMenu *>(u"tables_menu_entries"_s);
        QStringList entries;
        for (QAction *action : menu->actions())
            entries << action->objectName();
        EXPECT_EQ(entries, c.menu);
        // The button is there in each case, even where the menu has no entry.
        EXPECT_TRUE(screen->findChild<QToolButton *>(u"tables_menu"_s)->isVisible());
        // The home screen has nothing to go back to.
        EXPECT_FALSE(screen->findChild<QToolButton *>(u"appBarBack"_s)->isVisible());
    }
}

TEST(TablesScreen, SettingsAreWaitedForThenTheScreenRefreshes)
{
    TablesFixture f;
    f.signIn(Json{{"id", 7}, {"role", "manager"}});
    // With failing replies a refresh turns the screen offline, which makes it visible whether one
    // has run.
    f.backOffice.overrideAll(FakeReply::withStatus(500));
    TablesScreen *screen = f.open();
    auto *menu = screen->findChild<QMenu *>(u"tables_menu_entries"_s);
    for (QAction *action : menu->actions()) {
        if (action->objectName() == u"settings")
            action->trigger();
    }
    ASSERT_TRUE(waitUntil([&] { return f.window.navigator()->depth() == 2; }));
    // Still online with the settings open, so the refresh has not started: it waits for the page
    // to be closed.
    EXPECT_TRUE(screen->isOnline());
    f.window.navigator()->pop();
    // Offline and no longer busy together mean that the refresh ran and ended.
    ASSERT_TRUE(waitUntil([&] { return !screen->isOnline() && !screen->isBusy(); }));

    for (QAction *action : menu->actions()) {
        if (action->objectName() == u"print_queue")
            action->trigger();
    }
    ASSERT_TRUE(waitUntil([&] { return f.record.log.contains(u"print_queue"_s); }));
    screen->findChild<QToolButton *>(u"tables_orders"_s)->click();
    EXPECT_TRUE(f.record.log.contains(u"orders"_s));
    // The tables screen and the orders page; the print queue is a dialog and adds no page to the
    // stack.
    EXPECT_EQ(f.window.navigator()->depth(), 2);
}

// A card's order line is one line at every width, cut at its end in a narrow card; its whole text
// stays the line's tooltip and accessible name.
TEST(TablesScreen, AnOrderLineKeepsToOneLineInANarrowCard)
{
    TablesFixture f;
    f.addTable(1, u"Terrasse"_s, std::nullopt, u"occupied"_s);
    // A large amount, 123456.78, makes the line long enough to be cut.
    f.addOrder(u"long"_s, 1, 12345678);
    // With 8 columns on 1024 pixels a card has at most 128, less than the text needs. This is set
    // before opening, so the card is laid out narrow from the start.
    f.window.resize(1024, 768);
    TablesScreen *screen = f.open();
    ASSERT_TRUE(TablesFixture::waitLoaded(screen));
    ASSERT_TRUE(waitUntil([&] { return TablesFixture::card(screen, 1) != nullptr; }));
    EXPECT_EQ(screen->grid()->columns(), 8);
    // Widths and heights mean little until the pending layouts are done, so the card is measured
    // only after this.
    settleLayouts();
    TableCard *card = TablesFixture::card(screen, 1);
    auto *line = card->findChild<QToolButton *>(u"table_order_long"_s);
    ASSERT_NE(line, nullptr);
    auto *text = line->findChild<QLabel *>(u"table_order_text"_s);
    ASSERT_NE(text, nullptr);
    const QString whole = TablesRules::orderLine(card->orders().front());
    // The label keeps the whole text; the cut is in what is painted, so it has to be shown by
    // measuring.
    EXPECT_EQ(text->text(), whole);
    // Guards the test itself: if the text fitted, the checks below would pass without anything
    // being cut.
    EXPECT_GT(text->fontMetrics().horizontalAdvance(whole), text->width()) << "the card is wide enough: nothing to cut";
    // Two wrapped lines would need at least twice the line spacing.
    EXPECT_LT(text->height(), 2 * text->fontMetrics().lineSpacing()) << "on more than one line";
    EXPECT_LE(line->height(), 40);
    EXPECT_EQ(line->toolTip(), whole);
    EXPECT_EQ(line->accessibleName(), whole);
}

TEST(TablesScreen, ColumnsFollowTheOrientationAndEveryControlIsNamed)
{
    TablesFixture f;
    // The numbers are padded to two digits so that sorting by name follows the ids: unpadded,
    // "Table 10" would come before "Table 2". Table 1 is then first and table 80 last, which the
    // scrolling checks rely on.
    for (int i = 1; i <= 80; ++i)
        f.addTable(i, u"Table "_s + QString::number(i).rightJustified(2, u'0'), i % 2 ? u"Salle"_s : u"Terrasse"_s);
    f.addOrder(u"a"_s, 1, 1250);
    TablesScreen *screen = f.open();
    ASSERT_TRUE(TablesFixture::waitLoaded(screen));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->grid()->columns(), 8);
    // Only the cards in view are built.
    EXPECT_LT(screen->grid()->cards().size(), 80);
    // Two full rows of 8 are the least that must be there.
    EXPECT_GE(screen->grid()->cards().size(), 16);
    EXPECT_NE(TablesFixture::card(screen, 1), nullptr);
    // Null here means not built, as table 80 is in the list but far below the view.
    EXPECT_EQ(TablesFixture::card(screen, 80), nullptr);
    // Scrolled to the end, the last tables are built and the first ones let go.
    screen->grid()->verticalScrollBar()->setValue(screen->grid()->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return TablesFixture::card(screen, 80) != nullptr; }));
    EXPECT_EQ(TablesFixture::card(screen, 1), nullptr);
    screen->grid()->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return TablesFixture::card(screen, 1) != nullptr; }));
    // This card was built anew after scrolling back, so its order has to be filled in again: 1250
    // cents.
    EXPECT_EQ(TablesFixture::card(screen, 1)->totalText(), u"12.50"_s);

    // The orientation alone decides: a narrow landscape screen keeps its 8 columns.
    const struct
    {
        int width;
        int height;
        int columns;
    } sizes[] = {{768, 1366, 3}, {1024, 768, 8}, {800, 1280, 3}, {1366, 768, 8}};
    // The sizes alternate between portrait and landscape, starting from 8 columns, so each step
    // has to change the count and none can pass on the value left by the one before.
    for (const auto &size : sizes) {
        f.window.resize(size.width, size.height);
        EXPECT_TRUE(waitUntil([&] { return screen->grid()->columns() == size.columns; }))
            << size.width << "x" << size.height << ": " << screen->grid()->columns();
    }
    settleLayouts();
    const int cell = screen->grid()->cellSize();
    TableCard *first = screen->grid()->cards().front();
    // Cards are square: the one cell size gives both the width and the height.
    EXPECT_EQ(first->width(), cell);
    EXPECT_EQ(first->height(), cell);

    for (QWidget *widget : screen->findChildren<QWidget *>()) {
        // Asks about visibility relative to the screen, so controls hidden on purpose need no
        // name.
        if (!widget->isVisibleTo(screen))
            continue;
        // QAbstractButton covers tool buttons and push buttons alike, the order lines in the cards
        // included.
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->objectName().toStdString();
        }
    }

    // The texts follow the language.
    f.services->setLocale(u"ar"_s);
    const AppStrings ar = AppStrings::of(u"ar"_s);
    // Read right after the change of locale, with no wait, so the texts must be replaced within
    // that call.
    EXPECT_EQ(screen->findChild<QToolButton *>(u"tables_refresh"_s)->accessibleName(), ar.refresh());
    EXPECT_EQ(screen->findChild<QComboBox *>(u"tables_room_filter"_s)->itemText(0), ar.allFeminine());
    // Restores the language; the fixture's destructor sees to the layout direction.
    f.services->setLocale(u"fr"_s);
}
