// ctest-parts: 2
#include "session/staff_controller.h"
#include "core/detached.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "session/terminal_config_controller.h"
#include "support/accessibility_driver.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/rect_print.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "support/taps.h"
#include "support/wait_until.h"
#include "till/closing_hook.h"
#include "ui/kit/icons.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/money_text.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/orders/order_card.h"
#include "ui/orders/order_filters_dialog.h"
#include "ui/kit/widget_list_view.h"
#include "ui/orders/orders_background_work.h"
#include "ui/orders/orders_list.h"
#include "ui/orders/orders_screen.h"
#include "ui/orders/orders_screen_data.h"
#include "ui/screen_background_work.h"
#include "ui/terminal_revoked_screen.h"
#include "ui/widgets/field_keyboard.h"
#include "ui/widgets/keyboard_keys.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// What the screen asked its actions to do, one entry per call in the order of the calls, such as
// "settle:table-open".
struct Calls
{
    QStringList log;
};

OrdersScreenActions recording(Calls &calls)
{
    OrdersScreenActions actions;
    // Builds one logging action per name. The names are string literals, so the pointer kept in
    // the inner lambda stays valid.
    const auto orderAction = [&calls](const char *name) {
        // The body never suspends: the entry is in the log before the call returns, and the
        // captures are not needed after that.
        return [&calls, name](OrdersScreen &, QString uuid) -> QCoro::Task<> {
            calls.log << QString::fromLatin1(name) + u':' + uuid;
            co_return;
        };
    };
    actions.printOrder = orderAction("print");
    actions.settle = orderAction("settle");
    actions.split = orderAction("split");
    // The uuids are joined as they come, unsorted, so a test can check which order was ticked
    // first.
    actions.merge = [&calls](OrdersScreen &, QStringList uuids) -> QCoro::Task<> {
        calls.log << u"merge:"_s + uuids.join(u',');
        co_return;
    };
    actions.openTables = [&calls](OrdersScreen &) -> QCoro::Task<> {
        calls.log << u"openTables"_s;
        co_return;
    };
    actions.openDetails = [&calls](OrdersScreen &, Order order) -> QCoro::Task<> {
        calls.log << u"details:"_s + order.clientUuid;
        co_return;
    };
    actions.closeSession = [&calls](OrdersScreen &) -> QCoro::Task<> {
        calls.log << u"closeSession"_s;
        co_return;
    };
    return actions;
}

struct ScreenFixture : ShellFixture
{
    MainWindow window;
    Calls calls;

    // The row helpers below stamp with the system's time whatever clock is given here. A test with
    // its own clock has to set createdAt itself, as the one for periods does.
    explicit ScreenFixture(const Clock *clock = nullptr)
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = clock;
        makeServices(std::move(overrides));
        window.resize(1366, 768);
    }
    // The direction outlives a fixture, so it is put back here. Otherwise a test that ended right
    // to left would leave the next one mirrored.
    ~ScreenFixture() { LanguageDirection::apply(Qt::LeftToRight); }

    void signIn(Json staff) { await(services->staff().set(std::move(staff))); }
    // The cashier most tests sign in, on her open shift.
    void cashierOnShift()
    {
        signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}});
        openShift(7);
    }
    // Writes the rows the identity bar and the cards look up: the session, the business day, one
    // table and the member. The ids are fixed because the other helpers point to them, order() to
    // session 1 and addMix() to table 4, so call this once per database.
    void openShift(qint64 waiter)
    {
        SessionsCompanion session;
        session.id = 1;
        session.number = std::optional<qint64>(12);
        session.waiterId = std::optional<qint64>(waiter);
        // Opened an hour ago, so an order given an age of less than 60 minutes falls within the
        // shift.
        session.openedAt = std::optional<QDateTime>(QDateTime::currentDateTimeUtc().addSecs(-3600));
        session.status = u"open"_s;
        await(database.insert(database.sessions(), session));
        BusinessDaysCompanion day;
        day.id = 3;
        day.date = u"2026-03-14"_s;
        day.status = u"open"_s;
        await(database.insert(database.businessDays(), day));
        ZantoTablesCompanion table;
        table.id = 4;
        table.code = u"T4"_s;
        table.name = u"Terrasse 4"_s;
        await(database.insert(database.zantoTables(), table));
        StaffCompanion member;
        member.id = waiter;
        member.name = u"Amal"_s;
        await(database.insert(database.staff(), member));
    }
    OrdersCompanion order(const QString &uuid, int minutesAgo, qint64 total, qint64 waiter = 7)
    {
        OrdersCompanion row;
        row.clientUuid = uuid;
        // The number is 100 less the age: an order five minutes old is T3F9A-95. Two orders of the
        // same age share a number, so tell them apart by uuid.
        row.localNumber = std::optional<QString>(u"T3F9A-"_s + QString::number(100 - minutesAgo));
        row.totalCents = total;
        row.waiterId = std::optional<qint64>(waiter);
        row.staffSessionId = std::optional<qint64>(1);
        row.status = u"pending"_s;
        row.paymentStatus = u"unpaid"_s;
        row.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        return row;
    }
    void add(const OrdersCompanion &row) { await(database.insert(database.orders(), row)); }
    // One order of each kind the list shows.
    void addMix()
    {
        // The five orders are 5 to 25 minutes old: one on a table, one delivery and three with
        // neither. Many tests count on exactly five cards, on these uuids and on the single paid
        // order of 6000, so a sixth order here would break them.
        auto table = order(u"table-open"_s, 5, 12500);
        table.tableId = std::optional<qint64>(4);
        table.serverNumber = std::optional<qint64>(42);
        add(table);
        add(order(u"away-open"_s, 10, 4000));
        auto paid = order(u"away-paid"_s, 20, 6000);
        paid.paymentStatus = u"paid"_s;
        paid.paymentMethod = std::optional<QString>(u"cash"_s);
        add(paid);
        auto merged = order(u"away-merged"_s, 25, 3000);
        merged.status = u"merged"_s;
        add(merged);
        auto delivery = order(u"delivery-open"_s, 15, 9900);
        delivery.deliveryMethodId = std::optional<qint64>(2);
        delivery.deliveryMethodName = std::optional<QString>(u"Coursier"_s);
        delivery.deliveryCustomerName = std::optional<QString>(u"Amine Alaoui"_s);
        delivery.deliveryPhone = std::optional<QString>(u"0612345678"_s);
        delivery.deliveryAddress = std::optional<QString>(u"12 rue des Orangers, Casablanca"_s);
        add(delivery);
    }

    OrdersScreen *make(Calls *record = nullptr)
    {
        // Without a log the screen is built with its default actions instead of the recording
        // ones.
        auto *screen = record ? new OrdersScreen(*services, {recording(*record)}) : new OrdersScreen(*services);
        // Ten minutes between ticks keeps the timer out of a test. One that needs ticks sets a
        // shorter interval before it pushes the screen.
        screen->backgroundWork().setInterval(std::chrono::milliseconds(600000));
        return screen;
    }
    OrdersScreen *open(Calls *record = nullptr)
    {
        OrdersScreen *screen = make(record);
        // The screen comes back before its list has been read. Call waitForCards before looking
        // for a card.
        window.navigator()->push(screen);
        window.show();
        return screen;
    }
    // One order of each kind, on a screen that records its actions.
    OrdersScreen *openWithMix()
    {
        // The orders are stored before the screen opens, so its first answer already holds them.
        addMix();
        return open(&calls);
    }
    // Until the start-up work has loaded the scope and the list shows `count` cards.
    static bool waitForCards(OrdersScreen *screen, int count)
    {
        // The number alone would not do: an expected 0 is true before anything was read, hence the
        // loaded scope. For any other number a card must also have been built, because
        // listedOrders counts orders and not widgets.
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return screen->backgroundWork().scope().loaded && screen->listedOrders() == count
                   && (count == 0 || !screen->cards().isEmpty());
        });
    }
    static OrderCard *card(OrdersScreen *screen, const QString &uuid) { return screen->cardFor(uuid); }
    // The filters dialog the screen opened, once it shows; null when none came.
    OrderFiltersDialog *filtersDialog()
    {
        // The result of the wait is dropped because the pointer says the same: it stays null when
        // the time runs out.
        OrderFiltersDialog *dialog = nullptr;
        (void)waitUntil([&] { return (dialog = window.findChild<OrderFiltersDialog *>()) != nullptr; });
        return dialog;
    }
};

} // namespace

TEST(OrdersScreen, ListsTheMembersOrdersByPlaceWithTheirButtons)
{
    ScreenFixture f;
    f.cashierOnShift();
    f.addMix();
    // An order of waiter 9. The list is expected to stay at five cards, so it must leave this one
    // out.
    f.add(f.order(u"someone-else"_s, 3, 100, 9));
    OrdersScreen *screen = f.open(&f.calls);
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));

    // A merged order is closed: it can still be printed, but not ticked, split or settled, and an
    // icon stands in for the tick box.
    OrderCard *merged = ScreenFixture::card(screen, u"away-merged"_s);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->selectBox(), nullptr);
    EXPECT_EQ(merged->splitButton(), nullptr);
    EXPECT_EQ(merged->settleButton(), nullptr);
    EXPECT_NE(merged->printButton(), nullptr);
    EXPECT_NE(merged->findChild<IconView *>(u"order_history_icon"_s), nullptr);

    OrderCard *table = ScreenFixture::card(screen, u"table-open"_s);
    ASSERT_NE(table, nullptr);
    // The title joins the table's name, the local number (100 less 5 minutes) and the server's
    // number 42 padded to four digits.
    EXPECT_EQ(table->findChild<QLabel *>(u"order_title"_s)->text(), u"Terrasse 4 · T3F9A-95 · CMD-0042"_s);
    table->settleButton()->click();
    ScreenFixture::card(screen, u"away-open"_s)->splitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return f.calls.log.size() == 2; }));
    EXPECT_EQ(f.calls.log, (QStringList{u"settle:table-open"_s, u"split:away-open"_s}));

    // Two ticked orders bring the merge bar with their count.
    auto *bar = screen->findChild<QFrame *>(u"orders_merge_bar"_s);
    EXPECT_FALSE(bar->isVisible());
    ScreenFixture::card(screen, u"table-open"_s)->selectBox()->click();
    // The first tick must be in the selection before the second is made, because the merge depends
    // on the order of ticking.
    ASSERT_TRUE(waitUntil([&] { return screen->selectedOrders().size() == 1; }));
    ScreenFixture::card(screen, u"away-open"_s)->selectBox()->click();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); }));
    auto *merge = screen->findChild<QPushButton *>(u"orders_merge"_s);
    EXPECT_TRUE(merge->text().endsWith(u" (2)"_s)) << merge->text().toStdString();
    merge->click();
    ASSERT_TRUE(waitUntil([&] { return f.calls.log.size() == 3; }));
    // In the order they were ticked: the first is the merge target.
    EXPECT_EQ(f.calls.log.back(), u"merge:table-open,away-open"_s);

    // A status chip empties the selection.
    screen->chooseStatus(u"paid"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->listedOrders() == 1; }));
    EXPECT_TRUE(screen->selectedOrders().isEmpty());
    EXPECT_FALSE(bar->isVisible());

    // The identity bar.
    // The profile from the back office replaces the stored name.
    const auto chip = [&](const QString &name) { return screen->findChild<QLabel *>(name)->text(); };
    EXPECT_TRUE(waitUntil([&] { return chip(u"orders_member_chip"_s) == u"Serveur : Staff #7"_s; }));
    // The chip shows the session's number, 12, and not its row id, which is 1.
    EXPECT_TRUE(waitUntil([&] { return chip(u"orders_session_chip"_s) == u"Session : 12"_s; }));
    EXPECT_EQ(screen->findChild<QLabel *>(u"orders_day_chip"_s)->text(), u"Journée : 2026-03-14"_s);
}

TEST(OrdersScreen, AssistiveToolsPressACardAsATapAndFindTheMenuAsAMenu)
{
    ScreenFixture f;
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "manager"}});
    f.openShift(7);
    f.add(f.order(u"a"_s, 1, 500));
    OrdersScreen *screen = f.open(&f.calls);
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 1));

    // The card is driven through the interface a screen reader would use. Its press action has to
    // end where a tap does, in the order's details.
    QAccessibleInterface *card = QAccessible::queryAccessibleInterface(screen->cards().front());
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->actionInterface(), nullptr);
    EXPECT_FALSE(card->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(card->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    accessibility::press(card);
    ASSERT_TRUE(waitUntil([&] { return !f.calls.log.isEmpty(); }));
    EXPECT_EQ(f.calls.log, QStringList{u"details:a"_s});

    auto *menuButton = screen->findChild<QToolButton *>(u"orders_menu"_s);
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(menuButton);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), u"Menu"_s);
}

TEST(OrdersScreen, AWaiterSeesNoPrintButtonAndNoOwnOrdersHint)
{
    ScreenFixture f;
    // The flag grants printing, yet the role wins: a waiter's card has no print button.
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "waiter"}, {"can_print_orders", true}});
    f.openShift(7);
    f.add(f.order(u"a"_s, 1, 500));
    OrdersScreen *screen = f.open();
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 1));
    EXPECT_EQ(screen->cards().front()->printButton(), nullptr);
    EXPECT_FALSE(screen->findChild<QFrame *>(u"orders_own_hint"_s)->isVisible());
}

TEST(OrdersScreen, AccessDeniedOnlyWhenTheListIsRefusedAndTheWorkGoesOn)
{
    ScreenFixture f;
    // Only the boolean false refuses the list. The text "no" set further down lets it through.
    f.signIn(Json{{"id", 7}, {"role", "cashier"}, {"can_view_orders", false}});
    OrdersScreen *screen = f.open();
    EXPECT_TRUE(screen->showsAccessDenied());
    // The heartbeat still goes out, so refusing the list does not stop the background work.
    EXPECT_TRUE(waitUntil([&] { return !f.backOffice.requestsTo("POST", u"/heartbeat"_s).isEmpty(); }));
    // The map changes while the screen is open, and the screen must follow without being opened
    // again.
    f.signIn(Json{{"id", 7}, {"role", "cashier"}, {"can_view_orders", "no"}});
    EXPECT_TRUE(waitUntil([&] { return !screen->showsAccessDenied(); }));
}

TEST(OrdersScreen, ARefusedTerminalReplacesEveryScreenWithTheRevokedOne)
{
    ScreenFixture f;
    f.signIn(Json{{"id", 7}, {"role", "cashier"}});
    // Set before the screen opens, so that the first contact of the start-up already meets the
    // refusal.
    f.backOffice.overrideAll(FakeReply::withStatus(401));
    f.open();
    Navigator *navigator = f.window.navigator();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TerminalRevokedScreen *>(navigator->currentPage()); }));
    // A depth of 1 shows that the revoked screen took the place of the others and was not pushed
    // on top, where a way back would remain.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(f.services->ordersScreenCloseSessionHook().isSet());
    EXPECT_FALSE(f.services->ordersScreenCloseDayHook().isSet());
}

TEST(OrdersScreen, TheHooksAreClearedOnlyByTheScreenTheyPointTo)
{
    ScreenFixture f;
    Calls first;
    OrdersScreen *older = f.open(&first);
    EXPECT_EQ(f.services->ordersScreenCloseSessionHook().owner(), older);
    Calls second;
    auto *newer = new OrdersScreen(*f.services, {recording(second)});
    f.window.navigator()->push(newer);
    // The screen opened last takes the hooks over while the older one is still alive underneath.
    EXPECT_EQ(f.services->ordersScreenCloseSessionHook().owner(), newer);

    f.window.navigator()->removePage(older);
    // Runs the deletions still waiting in the event queue. Without it the older screen's
    // destructor might not have run yet, and finding the hooks in place would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(f.services->ordersScreenCloseSessionHook().isSet()) << "the older screen left the newer one's hooks";
    EXPECT_EQ(f.services->ordersScreenCloseDayHook().owner(), newer);
    // Running the hook shows that it works and not just that it is set: the call must land in the
    // newer screen's log.
    await(f.services->ordersScreenCloseSessionHook().action()());
    EXPECT_EQ(second.log, QStringList{u"closeSession"_s});
    EXPECT_TRUE(first.log.isEmpty());

    f.window.navigator()->replaceAll(new Page);
    // Checked straight after the replacement, with no events run in between: the hooks must not
    // wait for a later deletion.
    EXPECT_FALSE(f.services->ordersScreenCloseSessionHook().isSet());
    EXPECT_FALSE(f.services->ordersScreenCloseDayHook().isSet());
}

TEST(OrdersScreen, TheUnpaidReminderShowsItsFixedText)
{
    ScreenFixture f;
    f.signIn(Json{{"id", 7}, {"role", "cashier"}});
    // Both orders belong to waiter 9 while member 7 is signed in. The reminder still says 2, so it
    // counts the orders of other waiters too.
    f.add(f.order(u"a"_s, 1, 500, 9));
    f.add(f.order(u"b"_s, 2, 500, 9));
    f.open();
    ASSERT_TRUE(waitUntil([&] { return f.window.messenger()->current() != nullptr; }));
    EXPECT_EQ(f.window.messenger()->current()->message(), u"Rappel : 2 commande(s) à encaisser."_s);
}

TEST(OrdersScreen, TheTotalBarCountsTheOwnSessionAsTheFiguresDo)
{
    ScreenFixture f;
    f.cashierOnShift();
    f.addMix(); // four live orders, one paid 60.00 in cash; a merged one left out
    // Starts from order() for its session and waiter, then marks the row as paid. The caller can
    // still change the row before adding it.
    const auto paid = [&f](const QString &uuid, qint64 total, const QString &method) {
        auto row = f.order(uuid, 30, total);
        row.paymentStatus = u"paid"_s;
        row.paymentMethod = std::optional<QString>(method);
        return row;
    };
    f.add(paid(u"by-card"_s, 2500, u"card"_s));
    f.add(paid(u"online"_s, 1500, u"online"_s));
    auto mixed = paid(u"mixed"_s, 1000, u"mixed"_s);
    // The two parts add up to the order's total, 400 and 600 for 1000.
    mixed.cashCents = 400;
    mixed.cardCents = 600;
    f.add(mixed);
    auto cancelled = paid(u"cancelled"_s, 999, u"cash"_s);
    cancelled.status = u"cancelled"_s;
    f.add(cancelled);
    auto elsewhere = paid(u"other-session"_s, 700, u"cash"_s);
    // Paid and live, but in session 2, so it may enter neither the count nor the amount.
    elsewhere.staffSessionId = std::optional<qint64>(2);
    f.add(elsewhere);

    OrdersScreen *screen = f.open();
    auto *count = screen->findChild<QLabel *>(u"orders_total_count"_s);
    auto *amount = screen->findChild<QLabel *>(u"orders_total_amount"_s);
    ASSERT_TRUE(count && amount);
    const AppStrings fr = f.services->strings();
    // The count takes four orders of the mix and the three added ones, card, online and mixed,
    // which makes 7. The amount takes paid orders only: 6000 + 2500 + 1500 + 1000 = 11000.
    EXPECT_TRUE(waitUntil([&] { return count->text() == u"7 "_s + fr.talons(); }))
        << count->text().toStdString();
    EXPECT_EQ(amount->text(), fr.sessionTotal() + u" : "_s + moneyText(11000));
    // The repository works out the same session by itself. Comparing both keeps the bar and the
    // figures from drifting apart.
    const SessionTotals figures = await(f.services->orders().totalsForSession(1));
    EXPECT_EQ(figures.count, 7);
    EXPECT_EQ(figures.totalCents, 11000) << "the paid orders alone, online included";
}

TEST(OrdersScreen, Screenshots)
{
    ScreenFixture f;
    await(f.services->settings().saveTerminalConfig(
        Json{{"client", {{"name", "Café Atlas"}}},
             {"delivery_methods", {{{"key", "coursier"}, {"name", "Coursier"}, {"names", {{"ar", "ساعي"}}}}}}}));
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "manager"}});
    f.openShift(7);
    f.addMix();
    // The cast fixes the lambda's return type as QWidget *, so the renderer can ask for a new
    // screen without knowing its class.
    const auto make = [&f] { return static_cast<QWidget *>(f.make()); };
    ScreenshotOptions options;
    options.services = f.services.get();
    // A failed ASSERT in here leaves only this lambda, not the test. The renderer then goes on
    // with a screen that has not settled.
    options.settle = [](QWidget *shown) {
        auto *screen = static_cast<OrdersScreen *>(shown);
        ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
        // Folds the delivery group. Its one order no longer counts as listed, so five becomes
        // four.
        screen->toggleGroup(u"delivery:Coursier"_s);
        ASSERT_TRUE(waitUntil([&] { return screen->listedOrders() == 4; }));
    };
    QStringList problems = renderScreenshots(u"orders_screen"_s, make, options);

    options.settle = [](QWidget *shown) {
        auto *screen = static_cast<OrdersScreen *>(shown);
        ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
        // The task of openFilters ends when the dialog closes. Awaiting it here would block,
        // because the dialog has to stay open for the picture.
        runDetached(screen->openFilters());
        ASSERT_TRUE(waitUntil([&] { return shown->window()->findChild<OrderFiltersDialog *>(); }));
    };
    problems << renderScreenshots(u"orders_filters"_s, make, options);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// As a restaurant fills it: a long list that scrolls, long names of places and customers, a
// delivery address, and two orders ticked for a merge.
TEST(OrdersScreen, ScreenshotsOfABusyShiftWithTwoOrdersTicked)
{
    ScreenFixture f;
    await(f.services->settings().saveTerminalConfig(Json{{"client", {{"name", "Restaurant Atlas — Boulevard d’Anfa"}}}}));
    f.signIn(Json{{"id", 7}, {"name", "Amal Benjelloun El Idrissi"}, {"role", "manager"}});
    f.openShift(7);
    ZantoTablesCompanion table;
    table.id = 5;
    table.code = u"T5"_s;
    table.name = u"Terrasse côté jardin, grande table familiale"_s;
    await(f.database.insert(f.database.zantoTables(), table));
    for (int i = 0; i < 14; ++i) {
        // Ages run from 2 to 41 minutes in steps of 3, so each order lies within the hour-old
        // shift and has a number of its own.
        auto row = f.order(u"busy-"_s + QString::number(i), 2 + 3 * i, 12500 + 1000 * i);
        row.serverNumber = std::optional<qint64>(1200 + i);
        // Orders 0, 6 and 12 go to table 5 and orders 3 and 9 to table 4. Those with remainder 1
        // become deliveries, and the rest have no place.
        if (i % 3 == 0)
            row.tableId = std::optional<qint64>(i % 2 ? 4 : 5);
        if (i % 3 == 1) {
            row.deliveryMethodId = std::optional<qint64>(2);
            row.deliveryMethodName = std::optional<QString>(u"Livraison express du restaurant"_s);
            row.deliveryCustomerName = std::optional<QString>(u"Mohammed Amine Benkirane"_s);
            row.deliveryPhone = std::optional<QString>(u"0612345678"_s);
            row.deliveryAddress =
                std::optional<QString>(u"Résidence Les Jardins d’Anfa, immeuble 12, appartement 34, Casablanca"_s);
        }
        // Pays orders 3, 7 and 11. Orders 0 and 1, ticked below, must stay open, because a paid
        // card has no tick box.
        if (i % 4 == 3) {
            row.paymentStatus = u"paid"_s;
            row.paymentMethod = std::optional<QString>(u"card"_s);
        }
        f.add(row);
    }
    ScreenshotOptions options;
    options.services = f.services.get();
    options.settle = [](QWidget *shown) {
        auto *screen = static_cast<OrdersScreen *>(shown);
        // The tick boxes belong to the cards, so the full list has to be there before any of them
        // is looked up.
        ASSERT_TRUE(waitUntil([&] { return screen->listedOrders() == 14; }));
        for (const QString &uuid : {u"busy-0"_s, u"busy-1"_s}) {
            OrderCard *card = screen->cardFor(uuid);
            ASSERT_NE(card, nullptr);
            card->selectBox()->click();
        }
        ASSERT_TRUE(waitUntil([&] { return screen->findChild<QFrame *>(u"orders_merge_bar"_s)->isVisible(); }));
    };
    const QStringList problems =
        renderScreenshots(u"orders_screen_busy"_s, [&f] { return static_cast<QWidget *>(f.make()); }, options);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(OrdersScreen, TheAccessDeniedViewOffersTheTablesAndFitsEveryScreen)
{
    ScreenFixture f;
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}, {"can_view_orders", false}});
    ScreenshotOptions options;
    options.services = f.services.get();
    // No wait for cards here: the refused view depends on the member's rights and not on a list
    // being read.
    options.settle = [](QWidget *shown) {
        auto *screen = static_cast<OrdersScreen *>(shown);
        EXPECT_TRUE(screen->showsAccessDenied());
        auto *tables = screen->findChild<QPushButton *>(u"orders_denied_tables"_s);
        ASSERT_NE(tables, nullptr);
        EXPECT_TRUE(tables->isVisible());
        EXPECT_FALSE(tables->accessibleName().isEmpty());
    };
    const QStringList problems = renderScreenshots(
        u"orders_denied"_s,
        [&f] { return static_cast<QWidget *>(f.make()); },
        options);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    // The way out opens the tables over the refused list; reached from the tables, the view
    // also offers the way back.
    auto *below = new Page;
    f.window.navigator()->push(below);
    OrdersScreen *screen = f.open(&f.calls);
    QTest::mouseClick(screen->findChild<QPushButton *>(u"orders_denied_tables"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !f.calls.log.isEmpty(); }));
    EXPECT_EQ(f.calls.log, QStringList{u"openTables"_s});
    // Looked up inside the denied view, so that the button found is its own and not one from
    // another bar.
    auto *back = screen->findChild<QWidget *>(u"orders_access_denied"_s)->findChild<QToolButton *>(u"appBarBack"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(f.window.navigator()->currentPage(), below);
}

TEST(OrdersScreen, TheFiltersDialogOpensWithTheScreensChoicesAndAppliesThem)
{
    ScreenFixture f;
    f.cashierOnShift();
    OrdersScreen *screen = f.open();
    // The task is kept and awaited only after "apply" is clicked. Awaited here it would never end,
    // because nothing would close the dialog.
    auto filters = screen->openFilters();
    OrderFiltersDialog *dialog = f.filtersDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->waiterBox()->currentData().toLongLong(), 7) << "own orders open as the member";
    dialog->statusBox()->setCurrentIndex(dialog->statusBox()->findData(u"unpaid"_s));
    // The spaces around the text are there on purpose: the view state must hold "cmd-42" without
    // them.
    dialog->searchField()->setText(u"  cmd-42 "_s);
    dialog->findChild<QPushButton *>(u"filters_apply"_s)->click();
    await(std::move(filters));
    EXPECT_EQ(screen->viewState().status(), u"unpaid"_s);
    EXPECT_EQ(screen->viewState().search(), u"cmd-42"_s);
    EXPECT_EQ(screen->viewState().waiterFilter(), 7);
    // Status, search and waiter make three. The waiter counts although the dialog had already
    // filled it in with the member.
    EXPECT_EQ(screen->viewState().activeFilterCount(), 3);
}

namespace {

// Runs a check left to right, then right to left, each time on a fresh fixture with the cashier on
// her shift.
void forEachDirection(const std::function<void(ScreenFixture &, Qt::LayoutDirection)> &check)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        ScreenFixture f;
        // Applied after the fixture is made and before the check opens a screen, so the screen is
        // built in this direction. The fixture's destructor restores left to right before the next
        // round.
        LanguageDirection::apply(direction);
        f.cashierOnShift();
        check(f, direction);
    }
}

} // namespace

// The count of active filters is a badge on the filters button's top trailing corner, round for
// one digit and no taller than a badge: not a bar at the screen's edge beside the button.
TEST(OrdersScreen, TheFilterCountIsABadgeOnTheFiltersButtonsCorner)
{
    forEachDirection([](ScreenFixture &f, Qt::LayoutDirection direction) {
        OrdersScreen *screen = f.open();
        auto *button = screen->findChild<QToolButton *>(u"orders_filters"_s);
        auto *badge = screen->findChild<QLabel *>(u"orders_filters_badge"_s);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(badge, nullptr);
        settleLayouts();
        EXPECT_FALSE(badge->isVisible()) << "no filter, no badge";

        OrderFilters filters;
        filters.status = u"unpaid"_s;
        // A waiter of 0 is a choice of its own and counts as a filter. With the status the badge
        // therefore says 2.
        filters.waiterId = 0;
        screen->applyFilters(filters);
        ASSERT_TRUE(waitUntil([&] { return badge->isVisible(); }));
        settleLayouts();
        EXPECT_EQ(badge->text(), u"2"_s);
        EXPECT_EQ(button->accessibleDescription(), u"2"_s);

        const QPoint buttonAt = button->mapTo(button->window(), QPoint(0, 0));
        // Both corners are taken in window coordinates and subtracted, which gives the badge's
        // place within the button whichever widget is its parent.
        const QRect onButton(badge->mapTo(badge->window(), QPoint(0, 0)) - buttonAt, badge->size());
        EXPECT_TRUE(button->rect().contains(onButton)) << "the badge leaves its button";
        EXPECT_LE(onButton.height(), 24);
        // One digit may make a circle and more digits a wider pill, but the badge is never
        // narrower than it is high.
        EXPECT_GE(onButton.width(), onButton.height());
        EXPECT_LT(onButton.top(), button->height() / 2) << "not on the top corner";
        const bool trailingHalf = direction == Qt::LeftToRight ? onButton.center().x() > button->width() / 2
                                                               : onButton.center().x() < button->width() / 2;
        EXPECT_TRUE(trailingHalf) << "not on the trailing corner";
        // Round: its colour fills its middle, not the corners of its box.
        const QImage drawn = button->grab().toImage();
        const QPoint middle = onButton.center();
        const QColor fill = Theme::toneBackground(Theme::Tone::Error);
        // The sample lies in the middle column, one pixel above the bottom edge. The centre itself
        // could hit the ink of the digit and show the text's colour.
        EXPECT_EQ(drawn.pixelColor(middle.x(), onButton.bottom() - 1).rgb(), fill.rgb());
        EXPECT_NE(drawn.pixelColor(onButton.topLeft()).rgb(), fill.rgb());
        EXPECT_NE(drawn.pixelColor(onButton.bottomRight()).rgb(), fill.rgb());
    });
}

// A paid card shows an icon where an open one has its tick box: their titles still start in one
// column, on either side.
TEST(OrdersScreen, TheTitlesOfPaidAndOpenCardsStartInOneColumn)
{
    forEachDirection([](ScreenFixture &f, Qt::LayoutDirection direction) {
        OrdersScreen *screen = f.openWithMix();
        ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
        settleLayouts();
        // Where each title's text starts, along the card: its leading edge.
        const auto start = [&](const QString &uuid) {
            OrderCard *card = ScreenFixture::card(screen, uuid);
            auto *title = card->findChild<QLabel *>(u"order_title"_s);
            const QPoint left = title->mapTo(card, QPoint(0, 0));
            // Right to left, a title begins at its right edge, so its width is added to the left
            // one.
            return direction == Qt::LeftToRight ? left.x() : left.x() + title->width();
        };
        const int open = start(u"away-open"_s);
        EXPECT_EQ(start(u"away-paid"_s), open);
        EXPECT_EQ(start(u"away-merged"_s), open);
        EXPECT_EQ(start(u"table-open"_s), open);
    });
}

// The tick box's whole finger-sized target ticks its order, in either direction: a tap a little
// beside its small square once went to the card under it and opened the order's details instead,
// so ticking two orders for a merge often opened a dialog.
TEST(OrdersScreen, ATapAnywhereOnATickBoxsTargetTicksTheOrderAndOpensNothing)
{
    forEachDirection([](ScreenFixture &f, Qt::LayoutDirection) {
        OrdersScreen *screen = f.openWithMix();
        ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
        settleLayouts();
        // Nine taps: the middle, 14 px out on each side, and 20 px out towards each corner, where
        // a target cut down to the drawn square would miss.
        const QPoint offsets[] = {{0, 0}, {14, 0}, {-14, 0}, {0, 14}, {0, -14}, {20, 20}, {-20, -20}, {20, -20}, {-20, 20}};
        for (const QPoint offset : offsets) {
            SCOPED_TRACE(u"%1, %2 from the middle"_s.arg(offset.x()).arg(offset.y()).toStdString());
            // The box is looked up again in each round, so the check does not rest on the card
            // having survived the tick before.
            QCheckBox *box = ScreenFixture::card(screen, u"away-open"_s)->selectBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->size(), QSize(Theme::minimumTouchTarget, Theme::minimumTouchTarget));
            // Each tap flips the state the last one left, so the expected result is the opposite
            // of what stands now and not always "ticked".
            const bool ticked = screen->selectedOrders().contains(u"away-open"_s);
            taps::beside(box, offset);
            EXPECT_TRUE(waitUntil([&] { return screen->selectedOrders().contains(u"away-open"_s) != ticked; }));
            EXPECT_EQ(box->isChecked(), !ticked);
            // A tap that fell through to the card would have logged a "details" entry.
            EXPECT_TRUE(f.calls.log.isEmpty()) << f.calls.log.join(u", "_s).toStdString();
        }
    });
}

// Every field of the filters dialog stays where the finger saw it when the search is tapped and its
// keys are up, on every till and in either direction: the keys once opened at that tap beside the
// column and centred the dialog again, so a tap aimed at "Statut" typed into the search. The
// column is 480 px wide wherever the window has the room.
TEST(OrdersScreen, TheFiltersStayUnderTheFingerWhenTheSearchIsTapped)
{
    // Four window sizes in two directions make eight rounds, each with its own fixture and
    // database.
    for (const QSize size : {QSize(1366, 768), QSize(1024, 768), QSize(768, 1366), QSize(800, 1280)}) {
        forEachDirection([size](ScreenFixture &f, Qt::LayoutDirection) {
            SCOPED_TRACE(u"%1x%2"_s.arg(size.width()).arg(size.height()).toStdString());
            f.window.resize(size);
            OrdersScreen *screen = f.open();
            auto filters = screen->openFilters();
            OrderFiltersDialog *dialog = f.filtersDialog();
            ASSERT_NE(dialog, nullptr);
            settleLayouts();
            // The order matters: the status box has to stay second, because before[1] is used
            // further down as the place where "Statut" stood.
            const QList<QWidget *> fields = {dialog->searchField(), dialog->statusBox(), dialog->modeBox(),
                                             dialog->paymentBox(), dialog->periodBox(), dialog->waiterBox()};
            QList<QRect> before;
            for (const QWidget *field : fields)
                before << taps::placeOf(field);
            // The tap must reach the field itself. Were something lying over it, the places
            // compared below would say nothing about the keyboard.
            EXPECT_EQ(taps::on(dialog->searchField()), dialog->searchField());
            settleLayouts();
            QWidget *keyboard = FieldKeyboard::keyboardOf(dialog->searchField());
            ASSERT_NE(keyboard, nullptr);
            EXPECT_TRUE(keyboard->isVisible());
            for (qsizetype i = 0; i < fields.size(); ++i)
                EXPECT_EQ(taps::placeOf(fields[i]), before[i]) << fields[i]->objectName().toStdString();
            for (QWidget *shown : {static_cast<QWidget *>(dialog->panel()), keyboard})
                EXPECT_TRUE(f.window.rect().contains(taps::placeOf(shown)));
            // A finger where "Statut" stood lands on it.
            EXPECT_EQ(f.window.childAt(before[1].center()), dialog->statusBox());
            // Beside the keys on a landscape 1024 px window the column gives up what they need.
            auto *column = dialog->findChild<QWidget *>(u"filters_column"_s);
            ASSERT_NE(column, nullptr);
            if (size.width() != 1024)
                EXPECT_EQ(column->width(), OrderFiltersDialog::panelWidth);
            // Closing the dialog is what ends the task from openFilters. It is awaited before the
            // fixture goes, so that no step of it runs on a destroyed screen.
            dialog->reject();
            await(std::move(filters));
        });
    }
}

// A touch till has no keys but its own: the dialog's search field brings them beside it, as every
// other search does, and what is typed on them is the search the dialog applies.
TEST(OrdersScreen, TheFiltersDialogsSearchIsTypedOnTheTillsOwnKeyboard)
{
    ScreenFixture f;
    f.cashierOnShift();
    OrdersScreen *screen = f.open();
    auto filters = screen->openFilters();
    OrderFiltersDialog *dialog = f.filtersDialog();
    ASSERT_NE(dialog, nullptr);
    QLineEdit *search = dialog->searchField();
    EXPECT_GE(search->height(), 48);
    QTest::mouseClick(search, Qt::LeftButton);
    QWidget *keyboard = FieldKeyboard::keyboardOf(search);
    ASSERT_NE(keyboard, nullptr) << "a tap on the field opened no keyboard";
    ASSERT_TRUE(waitUntil([&] { return keyboard->isVisible(); }));
    EXPECT_TRUE(dialog->sideArea()->isAncestorOf(keyboard)) << "the keys are the dialog's own, beside its fields";
    EXPECT_TRUE(FieldKeyboard::isTarget(search));
    // Each letter is a click on its own key, found by object name, so the text can only have come
    // through the keyboard on the screen.
    for (const QChar letter : u"amine"_s) {
        auto *key = keyboard->findChild<QWidget *>(KeyboardKeys::objectNameFor(QString(letter)));
        ASSERT_NE(key, nullptr) << QString(letter).toStdString();
        QTest::mouseClick(key, Qt::LeftButton);
    }
    EXPECT_EQ(search->text(), u"amine"_s);
    dialog->findChild<QPushButton *>(u"filters_apply"_s)->click();
    await(std::move(filters));
    // Nothing but the keys wrote into the field, so this covers the whole way from a key to the
    // screen's search.
    EXPECT_EQ(screen->viewState().search(), u"amine"_s);

    // With its keys open the dialog still fits every till.
    ScreenshotOptions options;
    options.services = f.services.get();
    options.settle = [](QWidget *shown) {
        auto *shownScreen = static_cast<OrdersScreen *>(shown);
        runDetached(shownScreen->openFilters());
        OrderFiltersDialog *opened = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (opened = shown->window()->findChild<OrderFiltersDialog *>()) != nullptr; }));
        // Opened by a call and not by a tap. The tap was checked above, and here only the layout
        // with the keys up matters.
        FieldKeyboard::open(opened->searchField());
        ASSERT_TRUE(waitUntil([&] { return opened->sideArea()->isVisible(); }));
    };
    const QStringList problems =
        renderScreenshots(u"orders_filters_keyboard"_s, [&f] { return static_cast<QWidget *>(f.make()); }, options);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

namespace {

// Lets the database announce what was just written, and the screen react to it.
void settleDatabase(ZantoDatabase &database)
{
    // An empty job takes its turn behind the work already queued, so once it is done the earlier
    // writes are too. The two calls after it deliver what those writes announced, and then the
    // events posted in reply.
    await(database.run([](Connection &) {}));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

bool startUpEnded(ServiceContainer &services)
{
    return waitForBackgroundWork(services);
}

} // namespace

TEST(OrdersScreen, ASaleInsertsItsCardAndRebuildsNoneWhileFocusAndTicksStay)
{
    ScreenFixture f;
    f.cashierOnShift();
    OrdersScreen *screen = f.openWithMix();
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
    ASSERT_TRUE(startUpEnded(*f.services));
    // What the start-up wrote (the staff's and the tables' names the cards show) reaches the list
    // before its binds are counted: read late, it words every card again.
    settle(f.database);
    screen->list()->view()->updateNow();

    QCheckBox *box = ScreenFixture::card(screen, u"away-open"_s)->selectBox();
    box->click();
    // Until the card shows its tick as the list's own state.
    const WidgetListView *view = screen->list()->view();
    // The tick is expected to draw one card again, its own. The new count is awaited before the
    // baseline is taken, or this late bind would be blamed on the sale.
    const int ticked = view->bindCount() + 1;
    ASSERT_TRUE(waitUntil([&] { return view->bindCount() == ticked; }))
        << "binds " << view->bindCount() << " where " << ticked << " were awaited";
    // From here on the name settle means this button and hides the helper function called above.
    QToolButton *settle = ScreenFixture::card(screen, u"table-open"_s)->settleButton();
    settle->setFocus();
    ASSERT_TRUE(waitUntil([&] { return settle->hasFocus(); }));
    // Keeps the address of each card by uuid. Comparing addresses afterwards tells a card that
    // stayed from an equal one built anew.
    QHash<QString, OrderCard *> before;
    for (OrderCard *card : screen->cards())
        before.insert(card->order().clientUuid, card);
    const int made = view->createdCount();
    const int binds = view->bindCount();
    const int answers = screen->data().answers();

    auto sale = f.order(u"new-sale"_s, 0, 2500);
    // On table 4, so the sale joins the group of table-open. That group's header has to change,
    // which accounts for the second bind below.
    sale.tableId = std::optional<qint64>(4);
    f.add(sale);
    ASSERT_TRUE(waitUntil([&] { return screen->listedOrders() == 6; }));
    settleDatabase(f.database);
    screen->list()->view()->updateNow();

    EXPECT_EQ(screen->data().answers(), answers + 1) << "the list and its item counts come in one answer";
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(screen->list()->builtCardFor(it.key()), it.value()) << it.key().toStdString();
    // An upper bound, because the list may also reuse a widget it already has for the new card.
    EXPECT_LE(view->createdCount(), made + 1);
    // The new card, and its group's header (count and sum): nothing else is drawn again.
    EXPECT_EQ(view->bindCount(), binds + 2);
    EXPECT_EQ(screen->list()->builtCardFor(u"away-open"_s)->selectBox(), box);
    EXPECT_TRUE(box->isChecked());
    // Focus sits on a button inside a card. It would be lost if that card were taken down and
    // built again.
    EXPECT_TRUE(settle->hasFocus());
}

namespace {

// Counts the layout passes a widget is asked for.
class LayoutRequests final : public QObject
{
public:
    // The probe needs no clean-up: Qt drops an event filter when the filter object is destroyed.
    explicit LayoutRequests(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::LayoutRequest ? 1 : 0;
        // False passes the event on. Returning true would swallow the very layout pass being
        // counted and change what the test watches.
        return false;
    }
};

} // namespace

// A sale of the member's session changes the count and the total above the list, and offline, the
// count of operations waiting in the badge: each is drawn again in its place, and the screen around
// is not laid out again for it.
TEST(OrdersScreen, TheFiguresAboveTheListChangeWithoutLayingTheScreenOutAgain)
{
    struct Case
    {
        const char *name;
        bool operation; // an operation queued, else a sale of the session
    };
    for (const Case &c : {Case{"the session's count and total", false}, Case{"the operations waiting", true}}) {
        SCOPED_TRACE(c.name);
        ScreenFixture f;
        // Offline, nothing but the write below changes what the screen shows.
        writeSetting(f.database, u"zanto_offline_mode"_s, u"1"_s);
        f.cashierOnShift();
        OrdersScreen *screen = f.openWithMix();
        ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
        // The start-up work done (its sync step shows the reminder of the orders to be paid).
        ASSERT_TRUE(waitUntil([&] { return screen->backgroundWork().shared().isTimerActive(); }));
        ASSERT_TRUE(startUpEnded(*f.services));
        settleDatabase(f.database);
        auto *count = screen->findChild<QLabel *>(u"orders_total_count"_s);
        auto *amount = screen->findChild<QLabel *>(u"orders_total_amount"_s);
        auto *band = screen->findChild<QWidget *>(u"orders_total_bar"_s);
        auto *badge = screen->findChild<QLabel *>(u"orders_online_badge"_s);
        ASSERT_TRUE(count && amount && band && badge);
        const AppStrings fr = f.services->strings();
        // Four and not five: the merged order of the mix is left out of the session's count.
        ASSERT_TRUE(waitUntil([&] { return count->text() == u"4 "_s + fr.talons(); }));
        const QString waiting = fr.offline() + u" • "_s;
        ASSERT_TRUE(waitUntil([&] { return badge->text().startsWith(waiting); }));
        const QString badgeBefore = badge->text();
        const QRect bandBefore = band->geometry();
        // Installed once the start-up has settled, so its own layout passes are not counted.
        LayoutRequests screenLayouts(screen);
        LayoutRequests pageLayouts(screen->findChild<QWidget *>(u"orders_list_page"_s));

        if (c.operation) {
            OutboxCompanion operation;
            operation.operationUuid = u"op-queued-offline"_s;
            operation.type = u"order.paid"_s;
            operation.payloadJson = u"{}"_s;
            operation.createdAt = QDateTime::currentDateTimeUtc();
            await(f.database.insert(f.database.outbox(), operation));
            ASSERT_TRUE(waitUntil([&] { return badge->text() != badgeBefore; }));
            EXPECT_TRUE(badge->text().startsWith(waiting)) << badge->text().toStdString();
            // Compared with the number before and not with a fixed 1, so operations already
            // waiting do no harm. The number is what follows the "offline" prefix.
            EXPECT_EQ(badge->text().mid(waiting.size()).toInt(), badgeBefore.mid(waiting.size()).toInt() + 1);
        } else {
            // A very large amount makes the text much longer, which is when a label would ask for
            // a new layout. It is marked paid because an unpaid sale would change the count but
            // not the total, here 123456789 + 6000 cents.
            auto sale = f.order(u"a-large-sale"_s, 0, 123456789);
            sale.paymentStatus = u"paid"_s;
            f.add(sale);
            ASSERT_TRUE(waitUntil([&] { return count->text() == u"5 "_s + fr.talons(); }));
            ASSERT_TRUE(waitUntil([&] { return screen->listedOrders() == 6; }));
            EXPECT_EQ(amount->text(), fr.sessionTotal() + u" : "_s + moneyText(123456789 + 6000));
        }
        settleDatabase(f.database);
        // Layout requests are posted and not sent at once. They have to be delivered before the
        // counters are read, or a zero would only mean that they were still waiting.
        QCoreApplication::sendPostedEvents();

        EXPECT_EQ(screenLayouts.count, 0);
        EXPECT_EQ(pageLayouts.count, 0);
        EXPECT_EQ(band->geometry(), bandBefore);
        // Every text stands whole: the total at the band's trailing end, the badge in its chip.
        EXPECT_GE(amount->width(), amount->sizeHint().width());
        EXPECT_EQ(amount->geometry().right(), band->contentsRect().right() - 12);
        EXPECT_LE(count->geometry().right(), amount->geometry().left());
        EXPECT_GE(badge->width(), badge->sizeHint().width());
    }
}

namespace {

// Whether the screen's start-up work had begun when the screen was first painted.
class FirstPaintProbe final : public QObject
{
public:
    explicit FirstPaintProbe(OrdersScreen *screen) : _screen(screen) { screen->installEventFilter(this); }

    // Empty until the first paint, which keeps "never painted" apart from "painted before the work
    // began".
    std::optional<bool> workBeganBeforePaint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The negation asks whether a value is there, not whether it is true. The first paint is
        // recorded once, even when the answer is false, and later paints do not overwrite it.
        if (watched == _screen && event->type() == QEvent::Paint && !workBeganBeforePaint)
            workBeganBeforePaint = _screen->backgroundWork().shared().isTimerActive();
        return false;
    }

private:
    OrdersScreen *_screen;
};

} // namespace

// The start-up work (the network's first answers, the peer service) begins once the first frame
// is painted, not ahead of it; a screen covered before its first frame starts it all the same.
TEST(OrdersScreen, TheStartUpWorkBeginsAfterTheFirstFrameIsPainted)
{
    ScreenFixture f;
    f.cashierOnShift();
    OrdersScreen *screen = f.make();
    // The probe is in place before the push, so the first paint cannot slip by unseen.
    FirstPaintProbe probe(screen);
    f.window.navigator()->push(screen);
    f.window.show();
    ASSERT_TRUE(waitUntil([&] { return probe.workBeganBeforePaint.has_value(); }));
    EXPECT_FALSE(*probe.workBeganBeforePaint);
    EXPECT_TRUE(waitUntil([&] { return screen->backgroundWork().shared().isTimerActive(); }));
    EXPECT_TRUE(startUpEnded(*f.services));

    // Pushed and covered at once, as the sales screen is put back on top at start.
    OrdersScreen *covered = f.make();
    f.window.navigator()->push(covered);
    // Covered with no events run in between, so the screen had no chance to paint. Its work must
    // start without that signal.
    f.window.navigator()->push(new Page);
    EXPECT_TRUE(waitUntil([&] { return covered->backgroundWork().shared().isTimerActive(); }));
    EXPECT_TRUE(startUpEnded(*f.services));

    // Shown but never painted (a window minimised as the till starts): it starts all the same.
    OrdersScreen *unpainted = f.make();
    // With updates off, Qt sends the widget no paint events although it is shown. The second probe
    // confirms at the end that none came.
    unpainted->setUpdatesEnabled(false);
    FirstPaintProbe unpaintedProbe(unpainted);
    f.window.navigator()->push(unpainted);
    EXPECT_TRUE(waitUntil([&] { return unpainted->backgroundWork().shared().isTimerActive(); }));
    EXPECT_FALSE(unpaintedProbe.workBeganBeforePaint.has_value());
}

TEST(OrdersScreen, ACoveredScreenDoesNoListWorkAndRefreshesOnceWhenShownAgain)
{
    ScreenFixture f;
    f.cashierOnShift();
    OrdersScreen *screen = f.openWithMix();
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
    ASSERT_TRUE(startUpEnded(*f.services));
    settleDatabase(f.database);
    const int answers = screen->data().answers();
    const int binds = screen->list()->view()->bindCount();

    f.window.navigator()->push(new Page);
    // Three separate writes while the screen is covered. They must lead to one read on return, not
    // three.
    for (int i = 0; i < 3; ++i)
        f.add(f.order(u"covered-"_s + QString::number(i), 0, 1000));
    settleDatabase(f.database);
    EXPECT_EQ(screen->data().answers(), answers);
    EXPECT_EQ(screen->list()->view()->bindCount(), binds);
    // The screen still holds its old list of five, so the new orders are not even counted while it
    // is covered.
    EXPECT_EQ(screen->listedOrders(), 5);

    f.window.navigator()->pop();
    // The five of the mix and the three sold meanwhile.
    ASSERT_TRUE(waitUntil([&] { return screen->listedOrders() == 8; }));
    settleDatabase(f.database);
    EXPECT_EQ(screen->data().answers(), answers + 1);

    // Shown again with nothing written meanwhile, it asks nothing.
    f.window.navigator()->push(new Page);
    f.window.navigator()->pop();
    settleDatabase(f.database);
    EXPECT_EQ(screen->data().answers(), answers + 1);
}

TEST(OrdersScreen, OpensWithinTheSessionScopeAndAnEmptyAnswerSaysNoOrders)
{
    ScreenFixture f;
    f.cashierOnShift();
    // 525600 minutes are 365 days. The order belongs to the same member, so only the scope of the
    // open shift can keep it out, not the filter by waiter.
    auto lastYear = f.order(u"last-year"_s, 525600, 900);
    lastYear.staffSessionId = std::optional<qint64>(99);
    f.add(lastYear);
    f.add(f.order(u"today"_s, 5, 1200));

    // Made and pushed in separate steps, so that the connection below is there before the first
    // list arrives.
    OrdersScreen *screen = f.make(&f.calls);
    QStringList seen;
    QObject::connect(&screen->data(), &OrdersScreenData::listChanged, screen, [&] {
        // Collects the uuids of each list that was ever announced. An old order shown for a moment
        // and then removed would still be caught.
        for (const Order &order : *screen->data().orders())
            seen << order.clientUuid;
    });
    f.window.navigator()->push(screen);
    f.window.show();
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 1));
    ASSERT_TRUE(startUpEnded(*f.services));
    settleDatabase(f.database);
    EXPECT_FALSE(seen.contains(u"last-year"_s)) << "the member's older orders are never read into the list";
    // Exactly one answer: no wider list is read first and narrowed down later.
    EXPECT_EQ(screen->data().answers(), 1);

    // An answer without orders says so.
    screen->chooseStatus(u"paid"_s);
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QLabel *>(u"orders_empty"_s)->isVisible(); }));
    EXPECT_TRUE(screen->list()->showsEmpty());
}

// Nothing to list is what the list says, also while its first answer has not come and when the
// first reads fail: never a ring that turns until some later write.
TEST(OrdersScreen, NoOrdersShowsBeforeTheFirstAnswerAndAfterFailedFirstReads)
{
    const auto showsNoOrders = [](OrdersScreen *screen) {
        settleLayouts();
        auto *empty = screen->findChild<QLabel *>(u"orders_empty"_s);
        return empty->isVisible() && empty->text() == u"Aucune commande."_s && screen->list()->showsEmpty();
    };
    {
        ScreenFixture f;
        f.cashierOnShift();
        f.add(f.order(u"today"_s, 5, 1200));
        // The database answers nothing until the gate opens.
        QSemaphore gate;
        auto held = f.database.run([&gate](Connection &) { gate.acquire(); });
        // Nothing may be awaited from the database between here and the release: the held job
        // would never end and the test would hang.
        OrdersScreen *screen = f.open();
        EXPECT_TRUE(showsNoOrders(screen)) << "before the first answer";
        // No value means that no answer has come, which differs from an answer with no orders in
        // it.
        EXPECT_FALSE(screen->data().orders().has_value());
        gate.release();
        // The job holds a reference to the local semaphore, so it has to finish before this block
        // ends.
        await(std::move(held));
        ASSERT_TRUE(ScreenFixture::waitForCards(screen, 1));
        EXPECT_FALSE(screen->list()->showsEmpty());
    }
    {
        ScreenFixture f;
        f.cashierOnShift();
        f.add(f.order(u"today"_s, 5, 1200));
        // The list reads the item counts of its orders: both first reads fail.
        executeSql(f.database, u"DROP TABLE order_items"_s);
        OrdersScreen *screen = f.open();
        // The scoped read, then the unscoped one it falls back to, each answered in turn.
        settleDatabase(f.database);
        settleDatabase(f.database);
        ASSERT_TRUE(startUpEnded(*f.services));
        settleDatabase(f.database);
        // Guards the check that follows: had a read succeeded, an empty list would say nothing
        // about failed ones.
        EXPECT_FALSE(screen->data().orders().has_value()) << "a read succeeded";
        EXPECT_TRUE(showsNoOrders(screen)) << "after failed first reads";
    }
}

TEST(OrdersScreen, AMemberSignedInAtStartIsTheListsWaiterFromItsFirstAnswer)
{
    ScreenFixture f;
    // As start-up hands it over: the stored session read before the container was made.
    ServiceContainer::Overrides overrides;
    overrides.staff = std::optional<Json>(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}});
    // Makes the container again, this time with the member known from the start. What follows
    // reads the new one through f.services.
    f.makeServices(std::move(overrides));
    ASSERT_TRUE(f.services->staff().state().has_value()) << "known before anything was read";
    f.openShift(7);
    f.add(f.order(u"mine"_s, 5, 1200));
    // A colleague's order, which would show up in any list read without the member as its waiter.
    f.add(f.order(u"colleague"_s, 6, 1500, 8));

    OrdersScreen *screen = f.make(&f.calls);
    QList<QStringList> answers;
    QObject::connect(&screen->data(), &OrdersScreenData::listChanged, screen, [&] {
        QStringList uuids;
        for (const Order &order : *screen->data().orders())
            uuids << order.clientUuid;
        // Each announced list is kept whole and in order, so an early list with everybody's orders
        // would stand as an extra entry before the right one.
        answers << uuids;
    });
    f.window.navigator()->push(screen);
    f.window.show();
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 1));
    ASSERT_TRUE(startUpEnded(*f.services));
    settleDatabase(f.database);
    EXPECT_EQ(answers, QList<QStringList>{{u"mine"_s}}) << "no list of every waiter before the member's";
    EXPECT_EQ(screen->data().answers(), 1);
}

TEST(OrdersScreen, AnAssistiveToolTicksTwoBoxesFoundBeforeEitherWasTicked)
{
    ScreenFixture f;
    f.cashierOnShift();
    OrdersScreen *screen = f.openWithMix();
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
    // Both boxes are found first, as a tool reads the tree before it acts.
    QAccessibleInterface *first =
        QAccessible::queryAccessibleInterface(ScreenFixture::card(screen, u"table-open"_s)->selectBox());
    QAccessibleInterface *second =
        QAccessible::queryAccessibleInterface(ScreenFixture::card(screen, u"away-open"_s)->selectBox());
    ASSERT_TRUE(accessibility::toggle(first));
    ASSERT_TRUE(waitUntil([&] { return screen->selectedOrders().size() == 1; }));
    QCoreApplication::processEvents();
    // Carries out the redraw the first tick asked for before the second box is used. A card
    // replaced by that redraw would leave the second interface invalid.
    screen->list()->view()->updateNow();
    ASSERT_TRUE(second->isValid()) << "ticking one box replaced the other";
    ASSERT_TRUE(accessibility::toggle(second));
    ASSERT_TRUE(waitUntil([&] { return screen->selectedOrders().size() == 2; }));
    // The selection keeps the order of ticking here too, as it does for boxes that are clicked.
    EXPECT_EQ(screen->selectedOrders(), (QStringList{u"table-open"_s, u"away-open"_s}));
    EXPECT_TRUE(waitUntil([&] { return screen->findChild<QFrame *>(u"orders_merge_bar"_s)->isVisible(); }));
}

TEST(OrdersScreen, TheSearchIsTypedOnTheTillsOwnKeyboard)
{
    ScreenFixture f;
    f.cashierOnShift();
    OrdersScreen *screen = f.openWithMix();
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 5));
    auto *search = screen->findChild<QLineEdit *>(u"orders_search"_s);
    QTest::mouseClick(search, Qt::LeftButton);
    QWidget *keyboard = FieldKeyboard::keyboardOf(search);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(waitUntil([&] { return keyboard->isVisible(); }));
    EXPECT_TRUE(FieldKeyboard::isTarget(search));
    for (const QChar letter : u"amine"_s) {
        auto *key = keyboard->findChild<QWidget *>(KeyboardKeys::objectNameFor(QString(letter)));
        ASSERT_NE(key, nullptr) << QString(letter).toStdString();
        QTest::mouseClick(key, Qt::LeftButton);
    }
    // The search applies as the letters are typed. Unlike in the dialog, no button is pressed.
    EXPECT_EQ(screen->viewState().search(), u"amine"_s);
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 1));
    // The search matches the customer's name, "Amine Alaoui", although it was typed in small
    // letters. No other order of the mix has such a text.
    EXPECT_EQ(screen->cards().front()->order().clientUuid, u"delivery-open"_s);
}

// Covered before its first list came (the member went straight to the tables): the sale taken
// meanwhile is listed once the screen is back on top.
TEST(OrdersScreen, CoveredBeforeItsFirstListItShowsWhatWasSoldMeanwhile)
{
    ScreenFixture f;
    f.cashierOnShift();
    f.add(f.order(u"before"_s, 5, 1200));
    OrdersScreen *screen = f.open(&f.calls);
    f.window.navigator()->push(new Page);
    // The first list is still read while the screen is covered; it is the later change that has to
    // wait until it is back on top.
    ASSERT_TRUE(waitUntil([&] { return screen->data().answers() == 1; }));
    f.add(f.order(u"meanwhile"_s, 1, 800));
    // Lets the news of the sale reach the covered screen, so the test also fails if that news is
    // dropped and not remembered.
    settleDatabase(f.database);
    f.window.navigator()->pop();
    ASSERT_TRUE(ScreenFixture::waitForCards(screen, 2));
    EXPECT_NE(screen->cardFor(u"meanwhile"_s), nullptr);
}

// "Today" and the last week move with the clock: a list left open drops what fell out of its period
// at the next tick of the background work, or as the day turns, with nothing written meanwhile, and
// the card that stays is neither made nor drawn again. A covered screen reads nothing until shown
// again; a list of every period is never read again for the time.
TEST(OrdersScreen, AListByPeriodFollowsTheClockWithNothingWritten)
{
    using namespace std::chrono_literals;
    const QDate day(2026, 3, 14);
    const QDateTime lastSecond(day, QTime(23, 59, 59, 800), Qt::LocalTime);
    const QDateTime lateEvening(day, QTime(23, 50), Qt::LocalTime);
    struct Case
    {
        const char *name;
        const char *period;
        QDateTime start;
        QDateTime old;                 // listed at first, out of the period once the clock moved
        qint64 movedBy;                // seconds
        std::chrono::milliseconds tick;
        bool covered;                  // while the clock moves and the ticks pass
        bool dropped;
    };
    // The first row starts 200 ms before midnight with a tick of 10 minutes, so only the wait for
    // the day's turn can drop the order. The next goes from 23:50 to 00:10, which puts 23:40 on
    // yesterday. In the week row the order is 60 seconds inside the seven days, and 120 seconds
    // later it is 60 seconds outside. The last row moves a whole day, but its period has no limit.
    const Case cases[] = {
        {"the day turns between two ticks", "today", lastSecond, lastSecond.addSecs(-3600), 1, 10min, false, true},
        {"a tick after midnight", "today", lateEvening, lateEvening.addSecs(-600), 1200, 100ms, false, true},
        {"a tick past the week", "week", lateEvening, lateEvening.addSecs(-604800 + 60), 120, 100ms, false, true},
        {"covered while the day turns", "today", lateEvening, lateEvening.addSecs(-600), 1200, 100ms, true, true},
        {"every period", "all", lateEvening, lateEvening.addDays(-30), 86400, 100ms, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the fixture, so it is destroyed after it and can still be read while the
        // services shut down.
        FakeClock clock(c.start);
        ScreenFixture f(&clock);
        writeSetting(f.database, u"zanto_offline_mode"_s, u"1"_s);
        f.cashierOnShift();
        auto old = f.order(u"old"_s, 0, 1200);
        // Replaces the system time that order() put in, which has nothing to do with this test's
        // clock.
        old.createdAt = c.old.toUTC();
        f.add(old);
        // Stamped as the clock will read (another till's clock runs ahead): in either period.
        auto recent = f.order(u"recent"_s, 0, 800);
        recent.createdAt = c.start.addSecs(c.movedBy).toUTC();
        f.add(recent);

        OrdersScreen *screen = f.make();
        // Replaces the ten minutes set by make(), before the push starts the timer.
        screen->backgroundWork().setInterval(c.tick);
        int ticks = 0;
        QObject::connect(&screen->backgroundWork().shared(), &ScreenBackgroundWork::ticked, screen, [&] { ++ticks; });
        f.window.navigator()->push(screen);
        f.window.show();
        ASSERT_TRUE(ScreenFixture::waitForCards(screen, 2));
        ASSERT_TRUE(startUpEnded(*f.services));
        OrderFilters filters;
        filters.period = QString::fromLatin1(c.period);
        filters.waiterId = 7;
        screen->applyFilters(filters);
        ASSERT_TRUE(ScreenFixture::waitForCards(screen, 2));
        settleDatabase(f.database);
        WidgetListView *view = screen->list()->view();
        view->updateNow();
        // The address of the card that must survive. It is compared at the end to show that the
        // card was not built again.
        OrderCard *kept = screen->list()->builtCardFor(u"recent"_s);
        ASSERT_NE(kept, nullptr);
        const int made = view->createdCount();
        const int binds = view->bindCount();
        const int answers = screen->data().answers();
        const int ticksBefore = ticks;

        if (c.covered)
            f.window.navigator()->push(new Page);
        clock.advanceSeconds(c.movedBy);
        if (c.covered || !c.dropped) {
            // That nothing is read can only be shown after there was occasion to read, so three
            // more ticks are let through first.
            ASSERT_TRUE(waitUntil([&] { return ticks >= ticksBefore + 3; }));
            settleDatabase(f.database);
            EXPECT_EQ(screen->data().answers(), answers);
            EXPECT_EQ(screen->listedOrders(), 2);
        }
        if (c.covered)
            f.window.navigator()->pop();
        // With every period listed nothing falls out, and the checks for a dropped order do not
        // apply.
        if (!c.dropped)
            continue;
        EXPECT_TRUE(waitUntil([&] { return screen->listedOrders() == 1; }));
        view->updateNow();
        EXPECT_EQ(screen->list()->builtCardFor(u"old"_s), nullptr);
        EXPECT_EQ(screen->list()->builtCardFor(u"recent"_s), kept);
        // Dropping a card must not create a widget: the card that stays keeps its own.
        EXPECT_EQ(view->createdCount(), made);
        // The group's header (its count and sum), nothing else.
        EXPECT_EQ(view->bindCount(), binds + 1);
    }
}
