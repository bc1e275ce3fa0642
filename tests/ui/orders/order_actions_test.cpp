#include "core/signal_latch.h"
#include "session/staff_controller.h"
#include "data/local/app_state_repository.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "support/wait_until.h"
#include "support/background_work_settle.h"
#include "support/accessibility_driver.h"
#include "support/await.h"
#include "support/fake_prompter.h"
#include "support/fake_printer.h"
#include "support/orders_fixture.h"
#include "support/shell_fixture.h"
#include "support/screenshots.h"
#include "support/taps.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/orders/order_actions.h"
#include "ui/orders/order_card.h"
#include "ui/settlement/order_details_dialog.h"
#include "ui/orders/orders_background_work.h"
#include "ui/orders/orders_screen.h"
#include "ui/orders/split_order_dialog.h"
#include "ui/orders/table_pick_dialog.h"
#include "ui/settlement/order_settlement.h"
#include "ui/ticket_preview_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A settlement that waits until the test lets it answer.
struct FakeSettlement
{
    // Raised on entry, before the wait, so a count of 1 also tells a test that the settlement is
    // in flight.
    int calls = 0;
    // Read only after the release, so a test may change it while the settlement is waiting.
    bool answer = true;
    bool fail = false;
    // Checked before fail: with both set, OrderNotOpenError is the one thrown.
    bool notOpen = false;
    // Held by pointer because each settlement puts a new latch in its place once it has been let
    // through.
    std::unique_ptr<SignalLatch> released = std::make_unique<SignalLatch>();

    // The returned function keeps a pointer to this object, so the object has to outlive every
    // action set built from it.
    OrderActionDeps::Settle settle()
    {
        // A coroutine lambda reaches its captures through the closure, not through a copy in its
        // frame. The closure must therefore still exist when the wait ends, since the flags are
        // read after that.
        return [this](QPointer<Page>, ServiceContainer &, Json, QString, Order, AppStrings) -> QCoro::Task<bool> {
            ++calls;
            (void)co_await released->wait(std::chrono::milliseconds(-1));
            // The next settlement waits on a latch nobody has fired yet, so one release() lets one
            // settlement through.
            released = std::make_unique<SignalLatch>();
            if (notOpen)
                throw OrderNotOpenError();
            // A plain runtime_error stands for any unexpected failure; the screen answers it with
            // its general message, not with the text of OrderNotOpenError.
            if (fail)
                throw std::runtime_error("payment screen failed");
            co_return answer;
        };
    }
    // Fires the latch held at this moment, so it is to be called once for each settlement.
    void release() { released->fire(); }
};

// A plain struct built inside the test body, not a gtest fixture class, so that a test looping
// over cases gets a new window, database and printer for each one.
struct ActionsFixture : ShellFixture
{
    MainWindow window;
    FakePrinter printer;
    FakeSettlement settlement;
    // Null until one of the page factories has run, which is how a test proves that nothing was
    // opened. As a QPointer it also goes back to null when the page is deleted.
    QPointer<Page> lastPushed;
    // Set by open(); card() dereferences it, so the screen has to be opened first.
    OrdersScreen *screen = nullptr;

    ActionsFixture()
    {
        makeServices();
        window.resize(1366, 768);
        // Started before the settings are written, because they need the port it listens on.
        printer.start();
        await(services->settings().setPrinterConfig(
            Json{{"connection", "network"}, {"host", "127.0.0.1"}, {"port", printer.serverPort()}}));
        // A minute for both durations, so that a message is still on show when a test comes to
        // look for it.
        window.messenger()->setDefaultDurations(std::chrono::milliseconds(60000), std::chrono::milliseconds(60000));
    }
    ~ActionsFixture()
    {
        // The direction belongs to the whole application: left as it was, a right-to-left test
        // would turn the layouts of the tests after it.
        LanguageDirection::apply(Qt::LeftToRight);
        // A flush started by a sync step joins this one: none outlives the services.
        try {
            (void)waitForBackgroundWork(*services);
            // This runs in a destructor, where an escaping exception would end the process; the
            // empty catch keeps a failed wait or flush from hiding the test's own result.
            await(services->printService().flush());
        } catch (...) {
        }
    }

    // Replaces the signed-in member directly, with no login screen. A second call swaps the member
    // while the screen stays open.
    OrderActionDeps deps()
    {
        OrderActionDeps deps;
        deps.settle = settlement.settle();
        // A factory of factories: given a name, it returns the function that the action calls to
        // get its page. That page is empty, carries the name as its object name and is remembered
        // in lastPushed.
        const auto page = [this](const QString &name) {
            return [this, name](ServiceContainer &) -> Page * {
                auto *page = new Page;
                page->setObjectName(name);
                lastPushed = page;
                return page;
            };
        };
        deps.salesScreen = page(u"fake_sales"_s);
        deps.settingsScreen = page(u"fake_settings"_s);
        deps.loginScreen = page(u"fake_login"_s);
        return deps;
    }
    // Builds a new set at each call, bound to this fixture through deps(); the set must not be
    // used once the fixture is gone.
    OrdersScreenActions actions() { return OrdersScreenActions::defaults(deps()); }

    OrdersScreen *open()
    {
        screen = new OrdersScreen(*services, {actions()});
        // Ten minutes, longer than a test lasts, so the periodic work does not add a sync step of
        // its own to the heartbeats a test counts.
        screen->backgroundWork().setInterval(std::chrono::milliseconds(600000));
        window.navigator()->push(screen);
        window.show();
        // The start-up work (its sync step included) is over before the test acts.
        EXPECT_TRUE(waitForBackgroundWork(*services, ioWait(15000)));
        return screen;
    }

    void signIn(Json staff) { await(services->staff().set(std::move(staff))); }
    // Writes the row straight into the local table list. The code follows from the id: 4 gives
    // "T4".
    void addTable(qint64 id, const QString &name)
    {
        ZantoTablesCompanion table;
        table.id = id;
        table.code = u"T"_s + QString::number(id);
        table.name = name;
        await(database.insert(database.zantoTables(), table));
    }
    // Goes through the orders service, unlike addListed(), so the order has real lines that can be
    // split or printed. Returns the uuid by which the other helpers find it.
    QString createOrder(std::vector<CartLine> lines, std::optional<qint64> tableId = std::nullopt, bool paid = false)
    {
        OrderInput input;
        input.items = std::move(lines);
        input.tableId = tableId;
        // The id of kCashier, so the order belongs to the member the tests sign in.
        input.waiterId = 7;
        input.preparationPrintMode = u"local"_s;
        input.paymentStatus = u"unpaid"_s;
        // Applied last, over the unpaid status set just above.
        if (paid)
            input.applyPayment({PaymentMethod::cash, 0, 0, {}, {}, {}});
        return await(services->orders().createOrder(input));
    }
    Order order(const QString &uuid)
    {
        return orderHeld(database, uuid);
    }
    std::vector<Order> orders()
    {
        // By row id, so in order of insertion: after a split the source comes first and the new
        // order is at the back.
        return await(database.select(database.orders()).orderBy(ascending(rowidOf(u"orders"_s))).get());
    }
    std::optional<QString> resumeScreen()
    {
        const auto rows = await(database.select(database.appStateEntries())
                                    .where(database.appStateEntries().key == u"resume_screen"_s)
                                    .get());
        // No row gives nullopt, which keeps "never recorded" apart from a recorded empty value.
        return rows.empty() ? std::nullopt : std::optional<QString>(rows.front().value);
    }
    // Holds one text at most, that of the bar on show; messages that were replaced or are still to
    // come are not in it.
    QStringList snackTexts()
    {
        QStringList texts;
        if (SnackBar *bar = window.messenger()->current())
            texts << bar->message();
        return texts;
    }
    // Polls until the text is on show and returns false when the time runs out. A bar left by an
    // earlier step matches as well, so a step that has to prove its own message needs a text not
    // already showing.
    bool waitForSnack(const QString &text, int timeoutMs = patientWaitMs)
    {
        return waitUntil([&] { return snackTexts().contains(text); }, ioWait(timeoutMs));
    }
    template<typename T>
    T *waitFor(int timeoutMs = patientWaitMs)
    {
        // Stays null when the time runs out, hence the ASSERT_NE in the callers. The search also
        // finds a closed dialog that is not deleted yet; where the same type opens twice, the test
        // flushes deletions or checks isOpen().
        T *found = nullptr;
        (void)waitUntil([&] { return (found = window.findChild<T *>()) != nullptr; }, ioWait(timeoutMs));
        return found;
    }
    // Serves as a counter of sync steps: a test takes it before an action and expects more
    // afterwards.
    int heartbeats() const { return int(backOffice.requestsTo("POST", u"/heartbeat"_s).size()); }

    // Orders shown as cards: an open session of member 7 and rows in it.
    void openShift()
    {
        SessionsCompanion session;
        session.id = 1;
        session.number = std::optional<qint64>(12);
        session.waiterId = std::optional<qint64>(7);
        // Opened an hour ago, so that orders added as a few minutes old fall inside the session.
        session.openedAt = std::optional<QDateTime>(QDateTime::currentDateTimeUtc().addSecs(-3600));
        session.status = u"open"_s;
        await(database.insert(database.sessions(), session));
    }
    // Writes the row directly, with no lines and no outbox entry: enough for a card that can be
    // ticked, merged or handed to the fake settlement. It points at session 1, which openShift()
    // creates.
    void addListed(const QString &uuid, int minutesAgo, std::optional<qint64> tableId)
    {
        OrdersCompanion row;
        row.clientUuid = uuid;
        // Older orders get lower numbers: 5 minutes ago gives T3F9A-95, 3 minutes ago T3F9A-97.
        row.localNumber = std::optional<QString>(u"T3F9A-"_s + QString::number(100 - minutesAgo));
        row.totalCents = qint64(1000);
        row.waiterId = std::optional<qint64>(7);
        row.staffSessionId = std::optional<qint64>(1);
        row.tableId = tableId;
        row.paymentStatus = u"unpaid"_s;
        row.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo);
        await(database.insert(database.orders(), row));
    }
    // Cards appear some time after the rows are read, so this waits for one; null means it never
    // came.
    OrderCard *card(const QString &uuid)
    {
        OrderCard *found = nullptr;
        (void)waitUntil([&] { return (found = screen->cardFor(uuid)) != nullptr; });
        return found;
    }
};

// Has no can_access_settings entry, which the settings test relies on. Its id 7 is the one written
// into the orders and the session.
const Json kCashier{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}};

} // namespace

// Runs the preview both ways: rejected, it must leave no job and no message, neither of success
// nor of failure; accepted, it must give both a job and the message.
TEST(OrderActions, ADeclinedReceiptPreviewPrintsNothingAndSaysNothing)
{
    ActionsFixture f;
    f.signIn(kCashier);
    const QString uuid = f.createOrder({cartLine(1, u"Thé"_s, 2, 600)}, std::nullopt, true);
    await(f.services->settings().setPrintPreviewEnabled(true));
    OrdersScreen *screen = f.open();

    auto printing = f.actions().printOrder(*screen, uuid);
    auto *preview = f.waitFor<TicketPreviewDialog>();
    ASSERT_NE(preview, nullptr);
    preview->reject();
    await(std::move(printing));
    // Finding no job proves something only once the background work is over; before that a job
    // could still be on its way.
    ASSERT_TRUE(waitForBackgroundWork(*f.services));
    EXPECT_TRUE(f.printer.jobs().isEmpty());
    EXPECT_FALSE(f.snackTexts().contains(u"Ticket envoyé à l’imprimante."_s));
    EXPECT_FALSE(f.snackTexts().contains(u"Imprimante injoignable."_s));

    // Accepted, the receipt goes to the printer.
    auto again = f.actions().printOrder(*screen, uuid);
    preview = nullptr;
    // The rejected dialog may still be a child of the window, so being open is what tells the new
    // one from it.
    ASSERT_TRUE(waitUntil([&] { return (preview = f.window.findChild<TicketPreviewDialog *>()) && preview->isOpen(); }));
    preview->accept();
    await(std::move(again));
    EXPECT_TRUE(f.printer.waitForJobs(1));
    EXPECT_TRUE(f.waitForSnack(u"Ticket envoyé à l’imprimante."_s));
}

// The mode set here names the agent, yet the job has to reach the local printer. When that printer
// refuses, the action still ends normally and only the snack bar tells of it.
TEST(OrderActions, TheReceiptPrintsHereEvenInAgentModeAndAFailureSaysSo)
{
    ActionsFixture f;
    f.signIn(kCashier);
    const QString uuid = f.createOrder({cartLine(1, u"Thé"_s, 1, 600)}, std::nullopt, true);
    await(f.services->settings().setReceiptPrintMode(u"agent"_s));
    OrdersScreen *screen = f.open();

    await(f.actions().printOrder(*screen, uuid));
    EXPECT_TRUE(f.printer.waitForJobs(1));
    EXPECT_TRUE(f.waitForSnack(u"Ticket envoyé à l’imprimante."_s));

    f.printer.refuse();
    await(f.actions().printOrder(*screen, uuid));
    EXPECT_TRUE(f.waitForSnack(u"Imprimante injoignable."_s));
}

// Two orders that differ in one thing, the server id 42 given to the second, so the visibility of
// the labels button can hang on nothing else.
TEST(OrderActions, LabelsAreOfferedOnlyWithAServerIdAndFallBackToTheBackOffice)
{
    ActionsFixture f;
    f.signIn(kCashier);
    const QString local = f.createOrder({cartLine(1, u"Thé"_s, 1, 600)});
    const QString known = f.createOrder({cartLine(1, u"Thé"_s, 1, 600)});
    OrdersCompanion acknowledged;
    acknowledged.serverId = std::optional<qint64>(42);
    updateStoredOrder(f.database, known, acknowledged);
    OrdersScreen *screen = f.open();
    // Answers for any order id; which order was really asked for is checked on the recorded
    // request below.
    f.backOffice.overrideRoute("POST", u"/orders/:id/labels"_s, FakeReply::json(Json::object()));
    // Labels that this terminal cannot print go to the back office's agent.
    f.printer.refuse();

    for (const auto &[uuid, offered] : {std::pair{local, false}, std::pair{known, true}}) {
        auto details = f.actions().openDetails(*screen, f.order(uuid));
        auto *dialog = f.waitFor<ZantoOrderDetailsDialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return dialog->isLoaded(); }));
        auto *labels = dialog->findChild<QPushButton *>(u"details_print_labels"_s);
        // The button exists in both cases and is only hidden in one, so its visibility is
        // compared, not its presence.
        EXPECT_EQ(labels->isVisible(), offered) << uuid.toStdString();
        if (offered) {
            labels->click();
        } else {
            dialog->findChild<QPushButton *>(u"details_close"_s)->click();
        }
        await(std::move(details));
        // Removes the dialog just closed; otherwise the search in the next round could return it
        // instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The path carries the server's id 42 and not the local uuid, which is why an order without
    // one cannot be sent there.
    ASSERT_TRUE(waitUntil([&] { return !f.backOffice.requestsTo("POST", u"/orders/42/labels"_s).isEmpty(); }));
    EXPECT_TRUE(f.waitForSnack(u"Ticket envoyé à l’imprimante."_s));
}

TEST(OrderActions, ANewOrderWithoutAMemberShowsTheFixedMessageAndOpensNothing)
{
    ActionsFixture f;
    OrdersScreen *screen = f.open();
    // Awaited at once: with nobody signed in the action ends by itself, with no page to close.
    await(f.actions().newOrder(*screen));
    EXPECT_TRUE(f.waitForSnack(u"Connectez-vous avec un compte de caisse avant de créer une commande."_s));
    EXPECT_FALSE(screen->isBusy());
    // Depth 1 is the orders screen alone.
    EXPECT_EQ(f.window.navigator()->depth(), 1);
    EXPECT_EQ(f.lastPushed, nullptr);
}

// The action's task spans the whole visit to the sales screen: it stays pending while that page is
// open and does its last steps, the resume record and the sync, after the page finishes.
TEST(OrderActions, ANewOrderOpensTheSalesScreenThenResumesHereAndSyncs)
{
    ActionsFixture f;
    f.signIn(kCashier);
    OrdersScreen *screen = f.open();
    auto starting = f.actions().newOrder(*screen);
    // A second tap while it starts does nothing.
    await(f.actions().newOrder(*screen));
    // The factory having run is not enough: the page must also have become the current one before
    // the depth is read.
    ASSERT_TRUE(waitUntil([&] { return f.lastPushed && f.window.navigator()->currentPage() == f.lastPushed; }));
    EXPECT_EQ(f.window.navigator()->depth(), 2);
    EXPECT_FALSE(screen->isBusy());
    // The member's shift was queued for opening first.
    const auto opened = await(f.database.select(f.database.outbox())
                                  .where(f.database.outbox().type == u"session.opened"_s)
                                  .get());
    // One row although the action was called twice: the second call queued nothing.
    EXPECT_EQ(opened.size(), 1u);

    // The sales screen records itself as the screen to resume while it is open.
    await(f.services->appState().put(u"resume_screen"_s, u"sales"_s));
    // Any cycle still running would take the step's place.
    ASSERT_TRUE(waitUntil([&] { return !f.services->syncWorker().isRunning(); }));
    // Taken after the worker has come to rest and before the page closes, so the increase can only
    // come from the closing.
    const int before = f.heartbeats();
    f.lastPushed->finish();
    await(std::move(starting));
    EXPECT_EQ(f.resumeScreen(), u"orders"_s);
    EXPECT_GT(f.heartbeats(), before) << "one sync step after the sales screen closed";
}

TEST(OrderActions, SigningOutLeavesTheLoginScreenAloneAndResumesOnOrders)
{
    ActionsFixture f;
    f.signIn(kCashier);
    // A page beneath the orders screen: sign-out must bring a depth of 2 down to 1, which shows
    // that the whole stack was replaced and not just its top page.
    f.window.navigator()->push(new Page);
    OrdersScreen *screen = f.open();
    await(f.services->appState().put(u"resume_screen"_s, u"sales"_s));
    ASSERT_TRUE(waitUntil([&] { return !f.services->syncWorker().isRunning(); }));
    await(f.actions().logout(*screen));
    EXPECT_EQ(f.resumeScreen(), u"orders"_s);
    EXPECT_FALSE(f.services->staff().state().has_value());
    Navigator *navigator = f.window.navigator();
    EXPECT_EQ(navigator->depth(), 1);
    ASSERT_NE(navigator->currentPage(), nullptr);
    EXPECT_EQ(navigator->currentPage()->objectName(), u"fake_login"_s);
}

TEST(OrderActions, SettingsOpenOnlyWithTheRightAndSyncWhenClosed)
{
    ActionsFixture f;
    f.signIn(kCashier);
    OrdersScreen *screen = f.open();
    // Ends without pushing anything, so it can be awaited directly; the allowed call further down
    // has to be held until its page closes.
    await(f.actions().openSettings(*screen));
    EXPECT_EQ(f.lastPushed, nullptr) << "a cashier has no settings right by default";

    // The same member and role with the right granted outright, so the right alone makes the
    // difference.
    f.signIn(Json{{"id", 7}, {"role", "cashier"}, {"can_access_settings", true}});
    auto opening = f.actions().openSettings(*screen);
    ASSERT_TRUE(waitUntil([&] { return f.lastPushed && f.window.navigator()->currentPage() == f.lastPushed; }));
    // Any cycle still running would take the step's place.
    ASSERT_TRUE(waitUntil([&] { return !f.services->syncWorker().isRunning(); }));
    const int before = f.heartbeats();
    f.lastPushed->finish();
    await(std::move(opening));
    EXPECT_GT(f.heartbeats(), before);
}

// Holds one settlement open and tries to start others, by the details' checkout and by a direct
// call, then goes through the ways a settlement can end: paid, left unpaid, failed and refused.
// After each the screen must be free again.
TEST(OrderActions, ASettlementInFlightIsNeverStartedTwice)
{
    ActionsFixture f;
    f.signIn(kCashier);
    f.openShift();
    f.addListed(u"a"_s, 5, std::nullopt);
    f.addListed(u"b"_s, 3, std::nullopt);
    OrdersScreen *screen = f.open();
    f.card(u"a"_s)->selectBox()->click();
    f.card(u"b"_s)->selectBox()->click();
    ASSERT_TRUE(waitUntil([&] { return screen->selectedOrders().size() == 2; }));

    OrdersScreenActions actions = f.actions();
    auto first = actions.settle(*screen, u"a"_s);
    // The calls below mean something only if the first settlement is already waiting.
    ASSERT_TRUE(waitUntil([&] { return f.settlement.calls == 1; }));
    EXPECT_TRUE(screen->isBusy());

    // A tap on the card while busy opens the details; their checkout must not start another one.
    auto details = actions.openDetails(*screen, f.order(u"a"_s));
    auto *dialog = f.waitFor<ZantoOrderDetailsDialog>();
    ASSERT_NE(dialog, nullptr);
    auto *checkout = dialog->findChild<QPushButton *>(u"details_checkout"_s);
    ASSERT_TRUE(checkout->isVisible());
    checkout->click();
    await(std::move(details));
    await(actions.settle(*screen, u"b"_s));
    // Neither the checkout of the first order nor the direct call for the second reached the
    // settlement while the first was in flight.
    EXPECT_EQ(f.settlement.calls, 1);

    f.settlement.release();
    await(std::move(first));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(screen->selectedOrders(), QStringList{u"b"_s}) << "the paid order leaves the selection";

    // Left without paying: still selected. A failure: the screen is usable again.
    f.settlement.answer = false;
    auto unpaid = actions.settle(*screen, u"b"_s);
    f.settlement.release();
    await(std::move(unpaid));
    EXPECT_EQ(screen->selectedOrders(), QStringList{u"b"_s});
    f.settlement.fail = true;
    auto failing = actions.settle(*screen, u"b"_s);
    f.settlement.release();
    await(std::move(failing));
    EXPECT_FALSE(screen->isBusy());
    // One for the paid order, one for the order left unpaid, one for the failure; the two blocked
    // attempts add nothing.
    EXPECT_EQ(f.settlement.calls, 3);
    EXPECT_TRUE(f.waitForSnack(u"L’opération n’a pas abouti. Réessayez."_s));
    // Paid meanwhile elsewhere: the settlement's own words.
    f.settlement.notOpen = true;
    // fail is still set from the step before, but notOpen is checked first, so the refusal is what
    // the screen sees.
    auto refused = actions.settle(*screen, u"b"_s);
    f.settlement.release();
    await(std::move(refused));
    EXPECT_TRUE(f.waitForSnack(OrderNotOpenError::kMessage));
    EXPECT_FALSE(screen->isBusy());
}

// Moves all of both lines, which leaves the source empty and therefore cancelled. The new order
// takes its table and the full sum.
TEST(OrderActions, SplittingEveryLineCancelsTheSourceAtTheSameTable)
{
    ActionsFixture f;
    f.signIn(kCashier);
    f.addTable(4, u"Terrasse 4"_s);
    const QString source = f.createOrder({cartLine(1, u"Thé"_s, 2, 600, {5, 6}), cartLine(2, u"Café"_s, 1, 300)}, 4);
    OrdersScreen *screen = f.open();

    auto splitting = f.actions().split(*screen, source);
    auto *dialog = f.waitFor<SplitOrderDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading(); }));
    // Two entries: take-away and the one stored table.
    ASSERT_TRUE(waitUntil([&] { return dialog->tablePicker()->count() == 2; }));
    EXPECT_EQ(dialog->tablePicker()->currentText(), u"Terrasse 4"_s);

    // Nothing chosen: the dialog stays with its message.
    dialog->findChild<QPushButton *>(u"split_submit"_s)->click();
    EXPECT_TRUE(f.waitForSnack(u"Sélectionnez au moins un article."_s));
    EXPECT_TRUE(dialog->isOpen());

    const std::vector<OrderItem> &items = dialog->selection().items();
    ASSERT_EQ(items.size(), 2u);
    const QString first = QString::number(items[0].id);
    auto *title = dialog->findChild<QLabel *>(u"split_title_"_s + first);
    // The line was made with the two ids 5 and 6, which the title sums up as (+2).
    EXPECT_EQ(title->text(), u"Thé (+2)"_s);
    for (const OrderItem &item : items) {
        auto *tick = dialog->findChild<QCheckBox *>(u"split_tick_"_s + QString::number(item.id));
        ASSERT_NE(tick, nullptr);
        tick->click();
        // A tick draws the lines again. Flushing drops the old widgets, so that the next search by
        // name returns a live one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto *plus = dialog->findChild<QPushButton *>(u"split_plus_"_s + first);
    auto *minus = dialog->findChild<QPushButton *>(u"split_minus_"_s + first);
    // The tick already moves the whole quantity, 2 of 2, so there is nothing left to add and only
    // the way down is open.
    EXPECT_FALSE(plus->isEnabled());
    EXPECT_TRUE(minus->isEnabled());
    // Icon-only steps, named for what they do to which line.
    for (QPushButton *step : {plus, minus}) {
        EXPECT_TRUE(step->text().isEmpty());
        EXPECT_FALSE(step->icon().isNull());
    }
    EXPECT_EQ(plus->accessibleName(), u"Un de plus, Thé (+2)"_s);
    EXPECT_EQ(minus->accessibleName(), u"Un de moins, Thé (+2)"_s);
    // The text may carry left-to-right marks (U+200E) that keep the count in order in a
    // right-to-left layout; they are removed before comparing.
    EXPECT_EQ(dialog->findChild<QLabel *>(u"split_count_"_s + first)->text().remove(QChar(0x200E)), u"2 / 2"_s);
    dialog->findChild<QPushButton *>(u"split_submit"_s)->click();
    await(std::move(splitting));

    EXPECT_EQ(f.order(source).status, u"cancelled"_s);
    const std::vector<Order> all = f.orders();
    ASSERT_EQ(all.size(), 2u);
    const Order &created = all.back();
    EXPECT_EQ(created.splitFromUuid, source);
    EXPECT_EQ(created.tableId, 4);
    // 2 × 600 + 1 × 300 = 1500.
    EXPECT_EQ(created.totalCents, 1500);
    EXPECT_TRUE(f.waitForSnack(u"Talon créé."_s));
    EXPECT_FALSE(screen->isBusy());
}

// A line's tick box answers a tap anywhere on its finger-sized target, in either direction: a tap
// a little beside its small square did nothing. The line's name is no part of it: the line itself
// is not a toggle, only its box and its steps change what moves.
TEST(OrderActions, ALinesTickBoxAnswersATapAnywhereOnItsTarget)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        ActionsFixture f;
        // Set before the screen and the dialog exist, so both are built in that direction; the
        // fixture's destructor turns it back.
        LanguageDirection::apply(direction);
        f.signIn(kCashier);
        const QString source = f.createOrder({cartLine(1, u"Thé à la menthe"_s, 2, 600)});
        OrdersScreen *screen = f.open();
        auto splitting = f.actions().split(*screen, source);
        auto *dialog = f.waitFor<SplitOrderDialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading(); }));
        ASSERT_EQ(dialog->selection().items().size(), 1u);
        const qint64 line = dialog->selection().items().front().id;
        const QString suffix = QString::number(line);
        settleLayouts();

        // The prefix of the widget's name, the offset of the tap, and how many of the line's two
        // pieces are to be moving after it.
        struct Case
        {
            QString at;
            QPoint offset;
            qint64 moved;
        };
        // The cases share one dialog and build on each other: each tap on the box flips the count
        // between 2 and 0, and the last tap, on the title, must leave the 0 before it. Adding or
        // removing a case changes what the later ones expect.
        const Case cases[] = {
            {u"split_tick_"_s, {0, 0}, 2},   {u"split_tick_"_s, {14, 0}, 0},   {u"split_tick_"_s, {-14, 0}, 2},
            {u"split_tick_"_s, {20, 20}, 0}, {u"split_tick_"_s, {-20, -20}, 2}, {u"split_tick_"_s, {0, 20}, 0},
            {u"split_title_"_s, {0, 0}, 0},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(QString(c.at + u" %1, %2"_s.arg(c.offset.x()).arg(c.offset.y())).toStdString());
            // Each change draws the lines again: the widgets are found afresh.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settleLayouts();
            auto *target = dialog->findChild<QWidget *>(c.at + suffix);
            ASSERT_NE(target, nullptr);
            taps::beside(target, c.offset);
            EXPECT_EQ(dialog->selection().count(line), c.moved);
        }
        // Closing the dialog lets the action's task end before the fixture it works on is
        // destroyed.
        dialog->reject();
        await(std::move(splitting));
    }
}

// Splits one piece out of three from an order whose table is unknown here, once with take-away
// chosen and once with the picker left alone.
TEST(OrderActions, SplitTakeAwayGivesNoTableAndAnUnlistedTableIsKept)
{
    for (const bool takeAway : {true, false}) {
        ActionsFixture f;
        f.signIn(kCashier);
        f.addTable(4, u"Terrasse 4"_s);
        // Table 9 has left the local list.
        const QString source = f.createOrder({cartLine(1, u"Thé"_s, 3, 600)}, 9);
        OrdersScreen *screen = f.open();
        auto splitting = f.actions().split(*screen, source);
        auto *dialog = f.waitFor<SplitOrderDialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading() && dialog->tablePicker()->count() == 2; }));
        QComboBox *picker = dialog->tablePicker();
        EXPECT_EQ(picker->currentIndex(), -1) << "the hint shows for a table that is not listed";
        EXPECT_EQ(picker->placeholderText(), u"Choisir une table"_s);
        if (takeAway) {
            picker->setCurrentIndex(0);
            // QComboBox sends activated() only for a choice made by the user; setCurrentIndex()
            // does not, so the signal is sent by hand.
            Q_EMIT picker->activated(0);
        }
        const QString id = QString::number(dialog->selection().items().front().id);
        // One step moves one piece of three: 3 × 600 = 1800 becomes 1200 in the source, which
        // keeps lines and so stays pending.
        dialog->findChild<QPushButton *>(u"split_plus_"_s + id)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dialog->findChild<QPushButton *>(u"split_submit"_s)->click();
        await(std::move(splitting));
        const Order created = f.orders().back();
        // An untouched picker does not mean "no table": the source's own table 9 goes over to the
        // new order, and only an explicit take-away clears it.
        EXPECT_EQ(created.tableId, takeAway ? std::nullopt : std::optional<qint64>(9));
        EXPECT_EQ(f.order(source).status, u"pending"_s);
        EXPECT_EQ(f.order(source).totalCents, 1200);
    }
}

// The order of the ticks decides the target, not age or number: the older order is ticked second
// and must be the one that disappears.
TEST(OrderActions, MergeGathersIntoTheOrderTickedFirst)
{
    for (const bool takeAway : {true, false}) {
        ActionsFixture f;
        f.signIn(kCashier);
        f.addTable(4, u"Terrasse 4"_s);
        f.addTable(6, u"Salle 6"_s);
        f.openShift();
        f.addListed(u"a"_s, 5, 6);
        f.addListed(u"b"_s, 3, 4);
        OrdersScreen *screen = f.open();
        // B ticked before A: A is merged into B.
        f.card(u"b"_s)->selectBox()->click();
        f.card(u"a"_s)->selectBox()->click();
        auto *merge = screen->findChild<QPushButton *>(u"orders_merge"_s);
        ASSERT_TRUE(waitUntil([&] { return merge->isVisible(); }));
        merge->click();
        auto *picker = f.waitFor<TablePickDialog>();
        ASSERT_NE(picker, nullptr);
        QPushButton *choice = nullptr;
        // The choices are named after the table's id, so this is the one for Salle 6.
        const QString name = takeAway ? u"table_pick_takeaway"_s : u"table_pick_6"_s;
        ASSERT_TRUE(waitUntil([&] { return (choice = picker->findChild<QPushButton *>(name)) != nullptr; }));
        choice->click();
        // The click started the merge inside the screen, so there is no task to await here; the
        // stored status and the end of the busy state mark its completion.
        ASSERT_TRUE(waitUntil([&] { return f.order(u"a"_s).status == u"merged"_s && !screen->isBusy(); }));
        EXPECT_EQ(f.order(u"a"_s).mergedIntoUuid, u"b"_s);
        // Take-away leaves the target at its own table 4; picking a table moves it to 6.
        EXPECT_EQ(f.order(u"b"_s).tableId, takeAway ? 4 : 6);
        EXPECT_TRUE(screen->selectedOrders().isEmpty());
        const auto merged = await(f.database.select(f.database.outbox())
                                      .where(f.database.outbox().type == u"order.merged"_s)
                                      .get());
        ASSERT_EQ(merged.size(), 1u);
        const Json payload = Json::parse(toStd(merged.front().payloadJson));
        EXPECT_EQ(payload["target_client_uuid"], "b");
        // The key is left out for take-away, not sent as null, so the message tells "no table
        // chosen" apart from a table.
        EXPECT_EQ(payload.contains("table_id"), !takeAway);
    }
}

// Three ways in which a merge writes nothing: too few orders, a cancelled picker, and an order
// that was paid before the table was chosen.
TEST(OrderActions, AMergeNeedsTwoOrdersAndACancelledPickChangesNothing)
{
    ActionsFixture f;
    f.signIn(kCashier);
    OrdersScreen *screen = f.open();
    // No order named "a" is stored, and the message is still about the number of orders.
    await(f.actions().merge(*screen, {u"a"_s}));
    EXPECT_TRUE(f.waitForSnack(u"Sélectionnez au moins deux commandes."_s));

    const QString a = f.createOrder({cartLine(1, u"Thé"_s, 1, 600)});
    const QString b = f.createOrder({cartLine(2, u"Café"_s, 1, 300)});
    auto merging = f.actions().merge(*screen, {a, b});
    auto *picker = f.waitFor<TablePickDialog>();
    ASSERT_NE(picker, nullptr);
    picker->findChild<QPushButton *>(u"table_pick_cancel"_s)->click();
    await(std::move(merging));
    EXPECT_EQ(f.order(b).status, u"pending"_s);
    EXPECT_FALSE(screen->isBusy());

    // An order paid meanwhile: refused, and said so in the words every refused action uses.
    OrderPayment payment;
    payment.paymentMethod = u"cash"_s;
    ASSERT_EQ(await(f.services->orders().payOrder(b, payment)), PayOrderResult::paid);
    // Clears away the cancelled picker, so that the search below meets the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto refused = f.actions().merge(*screen, {a, b});
    ASSERT_TRUE(waitUntil([&] { return (picker = f.window.findChild<TablePickDialog *>()) && picker->isOpen(); }));
    picker->findChild<QPushButton *>(u"table_pick_takeaway"_s)->click();
    await(std::move(refused));
    EXPECT_TRUE(f.waitForSnack(f.services->strings().orderNotOpen()));
    // Payment leaves the order's status at pending, so this shows only that the order was not
    // merged.
    EXPECT_EQ(f.order(b).status, u"pending"_s);
    EXPECT_EQ(f.order(a).status, u"pending"_s);
    EXPECT_FALSE(screen->isBusy());
}

// The merge's table is asked through the prompter handed in: a test answers it without a dialog.
TEST(OrderActions, AMergeAsksItsTableThroughThePrompter)
{
    ActionsFixture f;
    f.signIn(kCashier);
    f.addTable(6, u"Salle 6"_s);
    OrdersScreen *screen = f.open();
    const QString a = f.createOrder({cartLine(1, u"Thé"_s, 1, 600)});
    const QString b = f.createOrder({cartLine(2, u"Café"_s, 1, 300)});
    FakePrompter prompter;
    OrderActionDeps deps = f.deps();
    // Only a pointer is handed over: the prompter has to live as long as the actions that use it.
    deps.prompter = &prompter;
    const OrdersScreenActions actions = OrdersScreenActions::defaults(deps);

    // No answer has been queued yet, which the action must treat as a cancelled pick.
    await(actions.merge(*screen, {a, b}));
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].title, f.services->strings().chooseTable());
    EXPECT_EQ(f.order(b).status, u"pending"_s) << "no answer: nothing merged";
    EXPECT_EQ(f.window.findChild<TablePickDialog *>(), nullptr);

    // The answer is the table's id, so the merged order lands at table 6.
    prompter.dialogAnswers = {6};
    await(actions.merge(*screen, {a, b}));
    ASSERT_TRUE(waitUntil([&] { return f.order(b).status == u"merged"_s && !screen->isBusy(); }));
    EXPECT_EQ(f.order(b).mergedIntoUuid, a);
    EXPECT_EQ(f.order(a).tableId, 6);
}

// The same merge driven only through the accessibility tree: the boxes read as the orders they
// tick, and "À emporter" in the table picker answers its accessible action as a tap does.
TEST(OrderActions, AMergeDrivenThroughTheAccessibilityTree)
{
    ActionsFixture f;
    f.signIn(kCashier);
    f.addTable(4, u"Terrasse 4"_s);
    f.openShift();
    f.addListed(u"a"_s, 5, std::nullopt);
    f.addListed(u"b"_s, 3, 4);
    OrdersScreen *screen = f.open();
    const AppStrings strings = f.services->strings();

    // The second order is ticked first, which makes it the target of the merge.
    for (const QString &uuid : {u"b"_s, u"a"_s}) {
        // The box is searched for by the title its card shows, so the test fails if the two ever
        // differ.
        const QString title = f.card(uuid)->findChild<QLabel *>(u"order_title"_s)->text();
        QAccessibleInterface *box = accessibility::find(f.card(uuid), title, QAccessible::CheckBox);
        ASSERT_NE(box, nullptr) << title.toStdString();
        ASSERT_TRUE(accessibility::toggle(box));
        ASSERT_TRUE(waitUntil([&] { return screen->selectedOrders().contains(uuid); }));
    }
    auto *merge = screen->findChild<QPushButton *>(u"orders_merge"_s);
    ASSERT_TRUE(waitUntil([&] { return merge->isVisible(); }));
    ASSERT_TRUE(accessibility::press(QAccessible::queryAccessibleInterface(merge)));
    auto *picker = f.waitFor<TablePickDialog>();
    ASSERT_NE(picker, nullptr);
    QAccessibleInterface *takeAway = nullptr;
    // The picker can be there before its choices are, so the entry is polled for.
    ASSERT_TRUE(waitUntil([&] { return (takeAway = accessibility::find(picker, strings.takeAway())) != nullptr; }));
    ASSERT_TRUE(accessibility::activate(takeAway));
    ASSERT_TRUE(waitUntil([&] { return f.order(u"a"_s).status == u"merged"_s && !screen->isBusy(); }));
    EXPECT_EQ(f.order(u"a"_s).mergedIntoUuid, u"b"_s);
    EXPECT_EQ(f.order(u"b"_s).tableId, 4) << "take-away keeps the target's table";

    // The status chips filter as a tap on them does, whatever their marked state was.
    struct Case
    {
        QString chip;
        QString status;
    };
    // Unpaid comes twice on purpose: using a chip that is already marked must keep its filter and
    // not switch it off.
    const Case cases[] = {{strings.filterPaid(), u"paid"_s},
                          {strings.filterUnpaid(), u"unpaid"_s},
                          {strings.filterUnpaid(), u"unpaid"_s},
                          {strings.all(), u"all"_s}};
    for (const Case &c : cases) {
        QAccessibleInterface *chip = accessibility::find(screen, c.chip, QAccessible::CheckBox);
        ASSERT_NE(chip, nullptr) << c.chip.toStdString();
        ASSERT_TRUE(accessibility::toggle(chip));
        EXPECT_EQ(screen->viewState().status(), c.status) << c.chip.toStdString();
        // The filter is set at once, while the chip's own mark may follow later, so that is waited
        // for.
        ASSERT_TRUE(waitUntil([&] { return chip->state().checked; })) << c.chip.toStdString();
    }
}

// Paid on another till while the dialog was open: the split says the order is no longer open, as
// the settlement and the merge do, and writes nothing.
TEST(OrderActions, ASplitOfAnOrderPaidMeanwhileSaysItIsNoLongerOpen)
{
    // The payment goes through the orders service while the dialog still shows the lines it
    // loaded, so the split has to look at the stored order again when it is submitted.
    ActionsFixture f;
    f.signIn(kCashier);
    f.addTable(4, u"Terrasse 4"_s);
    const QString source = f.createOrder({cartLine(1, u"Thé"_s, 2, 600)}, 4);
    OrdersScreen *screen = f.open();

    auto splitting = f.actions().split(*screen, source);
    auto *dialog = f.waitFor<SplitOrderDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !dialog->isLoading(); }));
    const std::vector<OrderItem> &items = dialog->selection().items();
    ASSERT_EQ(items.size(), 1u);
    dialog->findChild<QCheckBox *>(u"split_tick_"_s + QString::number(items[0].id))->click();
    OrderPayment payment;
    payment.paymentMethod = u"cash"_s;
    ASSERT_EQ(await(f.services->orders().payOrder(source, payment)), PayOrderResult::paid);
    dialog->findChild<QPushButton *>(u"split_submit"_s)->click();
    await(std::move(splitting));
    EXPECT_TRUE(f.waitForSnack(f.services->strings().orderNotOpen()));
    // Still the source alone: the refused split left no new order behind.
    EXPECT_EQ(f.orders().size(), 1u);
    EXPECT_FALSE(screen->isBusy());
}
