/*
 * Drives the three ways a cart leaves the sales screen, which are paying, holding and sending to
 * preparation, and checks the orders, cart, print outbox, sync and activity count that result.
 * Where a payment screen or dialog has to be answered, the test keeps the task, gives the answer
 * and only then awaits it, since the task cannot end before. A trigger that refuses order inserts
 * stands for a failing database. A sale that is paid but cannot be recorded goes to the paid-sale
 * keeper, watched through its signal. Printing and syncing outlast the task, so tests wait for
 * background work before they claim that nothing more came.
 */
#include "support/wait_until.h"
#include "checkout_rig.h"

#include "session/staff_controller.h"
#include "ui/kit/confirm_dialog.h"
#include "till/paid_sale_keeper.h"
#include "ui/sales/hold_dialog.h"
#include "ui/settings/settings_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The two amounts are cash and card, in cents: 33,00 in cash here, which is the total of the cart
// that fillCart() makes.
const PaymentOutcome kCash{PaymentMethod::cash, 3300, 0, {}, {}, {}};

class SalesCheckoutTest : public ::testing::Test
{
protected:
    CheckoutRig rig;

    // The payment screen opens while the task is suspended, so the payment is given between the
    // call and the await.
    void checkoutWith(const PaymentOutcome &outcome)
    {
        auto task = rig.checkout().checkout();
        rig.pay(outcome);
        await(std::move(task));
    }
};

TEST_F(SalesCheckoutTest, WaiterWithoutTableGetsTheNoticeAndNoPaymentScreen)
{
    rig.signIn(Json{{"id", 7}, {"role", "waiter"}});
    rig.fillCart();
    // Awaited directly: a refused checkout opens nothing that needs an answer.
    await(rig.checkout().checkout());
    EXPECT_EQ(rig.record->tableRequired, 1);
    EXPECT_EQ(rig.navigator()->currentPage(), rig.screen.data());

    // A delivery cart for a member who may not sell off the premises.
    rig.signIn(Json{{"id", 7}, {"role", "waiter"}, {"can_order_without_table", true}, {"can_use_off_premise", false}});
    // The missing table is allowed for this member, so the delivery is what brings up the notice
    // this time.
    rig.cart().selectDelivery(1, u"coursier"_s, u"Coursier"_s, {}, {}, {});
    await(rig.checkout().checkout());
    EXPECT_EQ(rig.record->tableRequired, 2);

    // Send to preparation shows the notice too, then closes the screen all the same.
    await(rig.checkout().sendToPreparation());
    EXPECT_EQ(rig.record->tableRequired, 3);
    EXPECT_FALSE(rig.screenOpen());
    EXPECT_EQ(rig.navigator()->currentPage(), rig.below);
    EXPECT_TRUE(rig.orders().empty());
    // The screen closed without an order, and the cart still holds both its lines.
    EXPECT_EQ(rig.cart().state().lines.size(), 2);
}

TEST_F(SalesCheckoutTest, EmptyCartOrBusyScreenDoNothingSilently)
{
    // The cart is still empty here. It is filled before the busy flag is set, so that each of the
    // two conditions is tried without the other.
    await(rig.checkout().checkout());
    rig.fillCart();
    rig.screen->controller->setBusyFlag(true);
    await(rig.checkout().checkout());
    // If a busy screen still opened the hold dialog, this await would have nobody to answer it.
    await(rig.checkout().hold());
    EXPECT_EQ(rig.navigator()->currentPage(), rig.screen.data());
    EXPECT_EQ(rig.record->tableRequired, 0);
    EXPECT_TRUE(rig.snackText().isEmpty());
    EXPECT_TRUE(rig.orders().empty());
}

TEST_F(SalesCheckoutTest, PassedScheduleIsClearedAndNothingIsRecorded)
{
    struct Case
    {
        const char *action;
        bool screenCloses;
    };
    // Only the send closes the screen although nothing was recorded. Each action gets a rig of its
    // own, so a cleared schedule or a closed screen does not carry over to the next.
    for (const Case &c : {Case{"checkout", false}, Case{"hold", false}, Case{"send", true}}) {
        SCOPED_TRACE(c.action);
        CheckoutRig local;
        local.fillCart();
        // Measured from the server's time as the services give it, not from the machine's clock:
        // one minute ago.
        const QDateTime passed = await(local.services->settings().serverNow()).addSecs(-60);
        local.cart().selectScheduledAt(passed);
        const QString action = QString::fromLatin1(c.action);
        if (action == u"checkout") {
            await(local.checkout().checkout());
        } else if (action == u"hold") {
            auto task = local.checkout().hold();
            // The dialog comes up despite the passed time, and the task goes on only once it is
            // confirmed.
            ASSERT_TRUE(local.tapInOverlay(u"holdConfirm"_s));
            await(std::move(task));
        } else {
            await(local.checkout().sendToPreparation());
        }
        EXPECT_FALSE(local.cart().state().scheduledAt.has_value());
        // Only the schedule is dropped; the dishes stay for another try.
        EXPECT_EQ(local.cart().state().lines.size(), 2);
        EXPECT_TRUE(local.orders().empty());
        EXPECT_EQ(local.screenOpen(), !c.screenCloses);
        EXPECT_FALSE(qobject_cast<PaymentScreen *>(local.navigator()->currentPage()));
        if (!c.screenCloses) {
            EXPECT_EQ(local.snackText(), SalesCheckout::kScheduleExpired);
        }
    }
}

TEST_F(SalesCheckoutTest, LeavingThePaymentScreenChangesNothing)
{
    rig.fillCart();
    const CartState before = rig.cart().state();
    auto task = rig.checkout().checkout();
    PaymentScreen *payment = rig.waitForPayment();
    ASSERT_NE(payment, nullptr);
    EXPECT_EQ(payment->calculator().totalCents(), 3300);
    // Finishing without an outcome is how the payment screen reports that nobody paid.
    payment->finish();
    await(std::move(task));
    EXPECT_EQ(rig.cart().state(), before);
    EXPECT_TRUE(rig.orders().empty());
    EXPECT_TRUE(rig.screenOpen());
    // The busy flag was not even raised for a moment, so it belongs to the recording and not to
    // the time spent on the payment screen.
    EXPECT_TRUE(rig.record->busyFlags.isEmpty());
    EXPECT_EQ(rig.services->appActivity(), 0);
}

TEST_F(SalesCheckoutTest, ASecondTapWhileCheckingOutOpensNothingMore)
{
    rig.fillCart();
    auto first = rig.checkout().checkout();
    ASSERT_NE(rig.waitForPayment(), nullptr);
    // The first checkout is still waiting for its payment, and this flag is what turns away the
    // three calls below. They return at once, so awaiting them does not block.
    EXPECT_TRUE(rig.checkout().isActionInFlight());
    await(rig.checkout().checkout());
    await(rig.checkout().sendToPreparation());
    await(rig.checkout().openSchedule());
    int paymentScreens = 0;
    // Counts over the whole stack, since a second payment screen would cover the first and
    // checking the current page alone would miss it.
    for (Page *page : rig.navigator()->pages())
        paymentScreens += qobject_cast<PaymentScreen *>(page) != nullptr;
    EXPECT_EQ(paymentScreens, 1);
    rig.pay(kCash);
    await(std::move(first));
    EXPECT_EQ(rig.orders().size(), 1u);
}

TEST_F(SalesCheckoutTest, PaidSaleIsRecordedThenPrintedSyncedAndFlushedInThatOrder)
{
    // A ticket already waiting in the print outbox: only the final flush prints it.
    PrintOutboxCompanion waiting;
    waiting.type = u"receipt"_s;
    waiting.payloadJson = u"{}"_s;
    waiting.status = u"pending"_s;
    waiting.createdAt = rig.clock.nowUtc();
    await(rig.db().insert(rig.db().printOutbox(), waiting));

    QStringList events;
    rig.printer.onJob = [&](const QByteArray &) { events << u"print"_s; };
    // One sync makes several requests, so answers that follow one another are folded into a single
    // entry.
    rig.shell.backOffice.onAnswered = [&](const RecordedRequest &, const FakeReply &) {
        if (events.isEmpty() || events.last() != u"sync")
            events << u"sync"_s;
    };
    // Each value is kept, so a count that rose twice or fell too early would show and not just the
    // final one.
    QList<int> activity;
    QObject::connect(rig.services, &ServiceContainer::appActivityChanged, [&](int value) { activity << value; });

    // Chosen before the sale to show that emptying the cart afterwards keeps the menu.
    rig.cart().selectMenu(9);
    rig.fillCart();
    checkoutWith(kCash);

    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].paymentStatus, u"paid"_s);
    EXPECT_EQ(orders[0].cashCents, 3300);
    EXPECT_EQ(orders[0].waiterId, 7);
    EXPECT_TRUE(rig.cart().state().isEmpty());
    EXPECT_EQ(rig.cart().state().menuId, 9);
    EXPECT_EQ(rig.snackText(), u"Vente enregistrée · vente en file d’attente"_s);
    EXPECT_FALSE(rig.screenOpen());
    EXPECT_EQ(rig.record->busyFlags, (QList<bool>{true, false}));
    EXPECT_EQ(activity, (QList<int>{1, 0}));

    // The task ends before the printing and syncing do, so the events are waited for.
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 4; })) << events.join(u' ').toStdString();
    // Once the work after the sale ended, nothing more reaches the printer or the back office.
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    // The kitchen ticket, the receipt, the sync, and last the ticket that was already waiting,
    // which only the flush after the sync sends.
    EXPECT_EQ(events, (QStringList{u"print"_s, u"print"_s, u"sync"_s, u"print"_s}));
    const auto preparations = rig.printRows(u"preparation"_s);
    ASSERT_EQ(preparations.size(), 1u);
    EXPECT_EQ(preparations[0].status, u"done"_s);
    // Two rows: the one inserted by hand above and the sale's own, read below as receipts[1].
    const auto receipts = rig.printRows(u"receipt"_s);
    ASSERT_EQ(receipts.size(), 2u);
    for (const PrintOutboxData &row : receipts)
        EXPECT_EQ(row.status, u"done"_s);
    // The kitchen's ticket goes out before the sale's receipt.
    EXPECT_LT(preparations[0].id, receipts[1].id);
}

TEST_F(SalesCheckoutTest, ReceiptSwitchedOffSendsNoneAndPrintsOnlyThePreparation)
{
    // Set before the checkout, because the choice is written into the order's payload when the
    // sale is recorded.
    rig.setReceiptPrinting(false);
    rig.fillCart();
    checkoutWith(kCash);
    // The mode is sent as "none" and not left out, so the back office is told explicitly.
    EXPECT_EQ(rig.payloadOf(u"order.created"_s)["receipt_print_mode"], "none");
    ASSERT_TRUE(rig.waitForSyncRequests());
    ASSERT_TRUE(waitUntil([&] { return rig.printRows(u"preparation"_s).size() == 1; }));
    // An empty receipt list proves something only once all the work after the sale is over.
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    EXPECT_TRUE(rig.printRows(u"receipt"_s).empty());
}

TEST_F(SalesCheckoutTest, PreparationTicketsOnlyInLocalMode)
{
    // In each of these modes both paths that could make a kitchen ticket are tried, a paid sale
    // and a cart sent to preparation, and neither may leave a preparation row.
    for (const QString &mode : {u"agent"_s, u"direct"_s, u"auto"_s}) {
        SCOPED_TRACE(mode.toStdString());
        CheckoutRig local;
        local.setPreparationMode(mode);
        local.fillCart();
        auto task = local.checkout().checkout();
        local.pay(kCash);
        await(std::move(task));
        // The receipt's row shows that the printing step of the first sale was reached, so the
        // missing kitchen ticket is not just late.
        ASSERT_TRUE(waitUntil([&] { return local.printRows(u"receipt"_s).size() == 1; }));
        local.fillCart();
        // The paid sale closed its screen. The send needs another one, stored in local.screen
        // before checkout() is used again.
        auto *again = new FakeSalesScreen(*local.services, local.record);
        local.screen = again;
        local.navigator()->push(again);
        await(local.checkout().sendToPreparation());
        ASSERT_TRUE(local.waitForSyncRequests(2));
        ASSERT_TRUE(waitForBackgroundWork(*local.services));
        EXPECT_EQ(local.orders().size(), 2u);
        EXPECT_TRUE(local.printRows(u"preparation"_s).empty());
    }
}

TEST_F(SalesCheckoutTest, FailedRecordingAfterPaymentOffersToRetryWithTheSamePayment)
{
    // The trigger aborts inserts into orders only, so the rest of the database keeps working and
    // just the recording fails.
    executeSql(rig.db(), u"CREATE TRIGGER refuse_orders BEFORE INSERT ON orders "
                         u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
    rig.fillCart();
    const CartState before = rig.cart().state();
    auto task = rig.checkout().checkout();
    // A card payment this time, to see that the retry records the method and amount that were
    // taken.
    rig.pay(PaymentOutcome{PaymentMethod::card, 0, 3300, {}, {}, {}});
    auto *question = rig.waitForOverlay<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    // It says the payment was taken, its amount and what "Annuler" does; the database's own
    // words are for the log.
    const QString message = question->messageLabel()->text();
    EXPECT_TRUE(message.startsWith(u"Paiement encaissé : "_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"33,00"_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(u"« Annuler » le laisse à la caisse"_s)) << message.toStdString();
    // Still paid and not recorded: the terminal counts as busy and the cart is untouched.
    EXPECT_EQ(rig.services->appActivity(), 1);
    // The flag stays up while the question is open, so no other action can start on this cart.
    EXPECT_TRUE(rig.screen->controller->isBusy());
    EXPECT_EQ(rig.cart().state(), before);

    // Dropped before the button is tapped, so the retry behind it succeeds.
    executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
    ASSERT_TRUE(rig.tapInOverlay(u"confirmButton"_s));
    await(std::move(task));
    const std::vector<Order> orders = rig.orders();
    // Exactly one: the refused attempt left no order behind, and the retry used the first payment
    // without opening a second payment screen.
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].cardCents, 3300);
    EXPECT_EQ(orders[0].paymentMethod, u"card"_s);
    EXPECT_TRUE(rig.cart().state().isEmpty());
    EXPECT_EQ(rig.services->appActivity(), 0);
    EXPECT_FALSE(rig.screenOpen());
}

TEST_F(SalesCheckoutTest, CancelAfterAFailedRecordingLeavesThePaidSaleToTheKeeperNeverToTheCart)
{
    // Short intervals, so that the keeper's retries fall within the test's waiting time.
    rig.services->paidSales().setIntervals({std::chrono::milliseconds(20), std::chrono::milliseconds(100)});
    executeSql(rig.db(), u"CREATE TRIGGER refuse_orders BEFORE INSERT ON orders "
                         u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
    rig.fillCart();
    // Connected before the sale starts, so that no recording by the keeper can go unnoticed.
    QSignalSpy recorded(&rig.services->paidSales(), &PaidSaleKeeper::recordedInBackground);
    auto task = rig.checkout().checkout();
    rig.pay(kCash);
    // Cancelling does not undo the payment. It ends the question and hands the sale to the keeper.
    ASSERT_TRUE(rig.tapInOverlay(u"cancelButton"_s));
    await(std::move(task));
    // The paid lines are not put back up for charging; staff are told the payment waits, with its
    // amount; the till stays busy while it does.
    EXPECT_TRUE(rig.cart().state().isEmpty());
    // The screen is free for the next customer while the activity count stays at 1: that count now
    // stands for the kept payment, not for the screen.
    EXPECT_TRUE(rig.screenOpen());
    EXPECT_FALSE(rig.screen->controller->isBusy());
    EXPECT_EQ(rig.services->appActivity(), 1);
    EXPECT_TRUE(rig.snackText().contains(u"33,00"_s)) << rig.snackText().toStdString();
    EXPECT_TRUE(rig.snackText().startsWith(u"Paiement encaissé en attente"_s)) << rig.snackText().toStdString();
    EXPECT_TRUE(rig.orders().empty());
    // Cleared so that the next text read from the snack bar can only come from the action that
    // follows.
    rig.window->messenger()->hideCurrent();
    // The screen says so for as long as it waits.
    EXPECT_TRUE(rig.screen->controller->keptPaymentText().contains(u"33,00"_s));

    // Hold and send of the next cart say so in the fixed text, keep that cart, and the send leaves
    // the screen open.
    rig.fillCart();
    // Compared twice below: after the failed hold and send, and again once the keeper has recorded
    // the earlier sale.
    const CartState next = rig.cart().state();
    // The fixed French text. The trigger's own message, "disque plein", must not reach the staff.
    const QString failed = AppStrings::of(u"fr"_s).actionFailed();
    auto holding = rig.checkout().hold();
    ASSERT_TRUE(rig.tapInOverlay(u"holdConfirm"_s));
    await(std::move(holding));
    EXPECT_EQ(rig.snackText(), failed);
    rig.window->messenger()->hideCurrent();
    await(rig.checkout().sendToPreparation());
    EXPECT_EQ(rig.snackText(), failed);
    EXPECT_TRUE(rig.screenOpen());
    EXPECT_EQ(rig.cart().state(), next);
    EXPECT_TRUE(rig.orders().empty());

    // Recorded once, paid in cash, as soon as the database takes it.
    executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
    // The signal comes from the keeper's own retry; nobody taps anything after the trigger is
    // gone.
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].cashCents, 3300);
    EXPECT_EQ(orders[0].paymentStatus, u"paid"_s);
    // One operation for the back office, however many attempts were refused before.
    EXPECT_EQ(rig.operations(u"order.created"_s).size(), 1u);
    // The keeper records the lines it was given, so the cart filled in the meantime is neither
    // sold nor emptied.
    EXPECT_EQ(rig.cart().state(), next);
    EXPECT_EQ(rig.services->appActivity(), 0);
    EXPECT_TRUE(rig.screen->controller->keptPaymentText().isEmpty());
}

// Every page replaced while the question of a paid sale is up: by the terminal-revoked screen,
// or by a sign-out's login screen.
void replaceEveryPage(CheckoutRig &rig, bool signOut)
{
    // Awaited before the pages go, so nobody is signed in when the question disappears. The order
    // must nevertheless carry the member who took the payment.
    if (signOut)
        await(rig.services->staff().signOut());
    rig.navigator()->replaceAll(new Page);
}

// A card payment of 33,00 taken while the database refuses every order, its question up. The
// keeper tries again every few milliseconds once it is alone.
[[nodiscard]] QCoro::Task<> payWhileOrdersAreRefused(CheckoutRig &rig)
{
    rig.services->paidSales().setIntervals({std::chrono::milliseconds(20), std::chrono::milliseconds(100)});
    executeSql(rig.db(), u"CREATE TRIGGER refuse_orders BEFORE INSERT ON orders "
                         u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
    rig.fillCart();
    auto task = rig.checkout().checkout();
    rig.pay(PaymentOutcome{PaymentMethod::card, 0, 3300, {}, {}, {}});
    // Handed back unfinished, suspended on the question. The caller awaits it once the question is
    // answered or its page is gone.
    return task;
}

TEST(SalesCheckoutPaidSale, AQuestionWhosePageLeftLeavesTheSaleToBeRecordedOnceAlone)
{
    // Both ways of losing the page must end alike, and each runs on a fresh rig.
    for (const bool signOut : {false, true}) {
        SCOPED_TRACE(signOut ? "signed out" : "terminal refused");
        CheckoutRig rig;
        QSignalSpy recorded(&rig.services->paidSales(), &PaidSaleKeeper::recordedInBackground);
        auto task = payWhileOrdersAreRefused(rig);
        ASSERT_NE(rig.waitForOverlay<ConfirmDialog>(), nullptr);
        // Orders are accepted again before the page leaves, so the keeper can succeed without
        // further help.
        executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
        replaceEveryPage(rig, signOut);
        // Nobody answered the question, yet the task has to end when its page goes; otherwise this
        // await would hang.
        await(std::move(task));

        ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
        ASSERT_TRUE(waitForBackgroundWork(*rig.services));
        const std::vector<Order> orders = rig.orders();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].paymentStatus, u"paid"_s);
        EXPECT_EQ(orders[0].paymentMethod, u"card"_s);
        EXPECT_EQ(orders[0].cardCents, 3300);
        EXPECT_EQ(orders[0].waiterId, 7);
        EXPECT_EQ(rig.operations(u"order.created"_s).size(), 1u);
        EXPECT_TRUE(rig.cart().state().isEmpty());
        // The saved copy must be empty as well as the one in memory, or the paid dishes could come
        // back from it.
        EXPECT_TRUE(rig.storedCart().lines.isEmpty());
        EXPECT_EQ(rig.services->appActivity(), 0);
        // What follows a sale ran for it: the kitchen's ticket.
        EXPECT_EQ(rig.printRows(u"preparation"_s).size(), 1u);
        // A closed dialog may still exist as a child of the window, so it is asked whether it is
        // open, not whether it is there.
        for (OverlayDialog *dialog : rig.window->findChildren<OverlayDialog *>())
            EXPECT_FALSE(dialog->isOpen());
    }
}

TEST(SalesCheckoutPaidSale, APaidSaleStillRefusedIsNotOfferedAgainAfterTheNextSignIn)
{
    CheckoutRig rig;
    QSignalSpy recorded(&rig.services->paidSales(), &PaidSaleKeeper::recordedInBackground);
    auto task = payWhileOrdersAreRefused(rig);
    ASSERT_NE(rig.waitForOverlay<ConfirmDialog>(), nullptr);
    // The trigger is left in place, unlike in the test above, so the sale stays unrecorded through
    // the sign-out and the next sign-in.
    replaceEveryPage(rig, true);
    await(std::move(task));
    // Still refused: the till counts as busy and the dishes left the cart.
    EXPECT_TRUE(rig.cart().state().isEmpty());
    EXPECT_EQ(rig.services->appActivity(), 1);

    // The next sign-in's sales screen has nothing to charge.
    rig.signIn(Json{{"id", 8}, {"name", "Badr"}, {"role", "cashier"}});
    auto *again = new FakeSalesScreen(*rig.services, rig.record);
    rig.navigator()->push(again);
    // Returns without a payment because the cart is empty. If the paid dishes were back in it, a
    // payment screen would open and the page check below would fail.
    await(again->checkout->checkout());
    EXPECT_EQ(rig.navigator()->currentPage(), again);
    EXPECT_TRUE(rig.orders().empty());

    executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    const std::vector<Order> orders = rig.orders();
    // The second member's checkout added no order of its own.
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].cardCents, 3300);
    // Recorded for the member who took the payment.
    EXPECT_EQ(orders[0].waiterId, 7);
    EXPECT_TRUE(rig.cart().state().isEmpty());
    EXPECT_EQ(rig.services->appActivity(), 0);
}

TEST_F(SalesCheckoutTest, HoldDialogFollowsTheTableAndTheSendSwitch)
{
    struct Case
    {
        bool table;
        bool sendShown;
        QString title;
        QString message;
        bool hasSend;
        QString holdText;
    };
    const AppStrings fr = AppStrings::of(u"fr"_s);
    // The send switch matters only with a table. Without one, the dialog is a plain confirmation
    // with no send button, even though the switch is on.
    const QList<Case> cases{
        {true, true, u"Commande non envoyée en cuisine"_s, HoldDialog::kWarningWithSend, true, u"Mettre en attente"_s},
        {true, false, u"Commande non envoyée en cuisine"_s, HoldDialog::kWarningWithoutSend, false, u"Mettre en attente"_s},
        {false, true, fr.hold(), HoldDialog::kConfirmQuestion, false, u"Confirmer"_s},
    };
    // Filled once for all cases: each round is cancelled, and cancelling must leave the cart as it
    // was.
    rig.fillCart();
    for (const Case &c : cases) {
        rig.cart().selectTable(c.table ? std::optional<qint64>(4) : std::nullopt);
        // Set before hold() is called, since the dialog's text and buttons are checked as soon as
        // it is up.
        rig.setSettings(Json{{"show_send_to_kitchen", c.sendShown}});
        auto task = rig.checkout().hold();
        auto *dialog = rig.waitForOverlay<HoldDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), c.title);
        EXPECT_EQ(dialog->messageLabel()->text(), c.message);
        // sendButton() is null when the dialog offers no send, so presence is read from the
        // pointer.
        EXPECT_EQ(dialog->sendButton() != nullptr, c.hasSend);
        EXPECT_EQ(dialog->holdButton()->accessibleName(), c.holdText);
        // The hold answer is the outlined last button, the send answer a filled one before it.
        EXPECT_EQ(dialog->holdButton()->property("variant").toString(), u"outlined"_s);
        if (dialog->sendButton())
            EXPECT_EQ(dialog->sendButton()->property("variant").toString(), u"filled"_s);
        ASSERT_TRUE(rig.tapInOverlay(u"holdCancel"_s));
        await(std::move(task));
    }
    EXPECT_TRUE(rig.orders().empty());
    EXPECT_EQ(rig.cart().state().lines.size(), 2);
}

TEST_F(SalesCheckoutTest, HeldOrderStaysOpenUnpaidAndPrintsNothing)
{
    rig.fillCart();
    rig.cart().selectTable(4);
    auto task = rig.checkout().hold();
    ASSERT_TRUE(rig.tapInOverlay(u"holdConfirm"_s));
    await(std::move(task));
    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].paymentStatus, u"unpaid"_s);
    EXPECT_EQ(orders[0].tableId, 4);
    const Json created = rig.payloadOf(u"order.created"_s);
    // A held order leaves the field out, whereas a paid sale with receipts switched off sends
    // "none".
    EXPECT_FALSE(created.contains("receipt_print_mode"));
    // The field may be absent or null, and both count as unpaid. The presence check comes first,
    // so an absent key is not read.
    EXPECT_FALSE(created.contains("payment_method") && !created["payment_method"].is_null());
    EXPECT_EQ(rig.snackText(), AppStrings::of(u"fr"_s).orderHeld());
    // Holding keeps the screen open for the next customer, unlike paying or sending.
    EXPECT_TRUE(rig.screenOpen());
    EXPECT_TRUE(rig.cart().state().isEmpty());
    EXPECT_EQ(rig.record->busyFlags, (QList<bool>{true, false}));
    // The screen is still there, so the sync goes through it and is counted in its record.
    ASSERT_TRUE(waitUntil([&] { return rig.record->syncs == 1; }));
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    EXPECT_TRUE(rig.printRows(u"preparation"_s).empty());
}

TEST_F(SalesCheckoutTest, HoldDialogCanSendToPreparationInstead)
{
    rig.fillCart();
    rig.cart().selectTable(4);
    auto task = rig.checkout().hold();
    // From here the hold runs as a send to preparation: one order, a closed screen and a ticket
    // for the kitchen.
    ASSERT_TRUE(rig.tapInOverlay(u"holdSend"_s));
    await(std::move(task));
    ASSERT_EQ(rig.orders().size(), 1u);
    EXPECT_FALSE(rig.screenOpen());
    ASSERT_TRUE(waitUntil([&] { return rig.printRows(u"preparation"_s).size() == 1; }));
}

TEST_F(SalesCheckoutTest, SendToPreparationPrintsClosesAndSyncsWithoutTheScreen)
{
    rig.fillCart();
    await(rig.checkout().sendToPreparation());
    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].paymentStatus, u"unpaid"_s);
    EXPECT_EQ(rig.snackText(), AppStrings::of(u"fr"_s).sentToKitchen());
    EXPECT_FALSE(rig.screenOpen());
    // The screen is gone for good: its sync is not reached, the services run the cycle.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rig.screen.isNull());
    ASSERT_TRUE(rig.waitForSyncRequests());
    ASSERT_TRUE(waitUntil([&] { return rig.printRows(u"preparation"_s).size() == 1; }));
    // This counts syncs asked of the screen. It stays at 0 while the back office does get
    // requests, so the cycle ran elsewhere.
    EXPECT_EQ(rig.record->syncs, 0);
    EXPECT_EQ(rig.services->appActivity(), 0);
}

TEST_F(SalesCheckoutTest, ScheduledOrderKeepsItsPreparationTicketUntilItsPrintTime)
{
    rig.fillCart();
    // Three hours ahead of the server's time, far enough for the print time to lie in the future
    // as well.
    const QDateTime later = await(rig.services->settings().serverNow()).addSecs(3 * 3600);
    rig.cart().selectScheduledAt(later);
    await(rig.checkout().sendToPreparation());
    EXPECT_EQ(rig.payloadOf(u"order.created"_s)["payment_status"], "unpaid");
    ASSERT_TRUE(waitUntil([&] { return rig.printRows(u"preparation"_s).size() == 1; }));
    const PrintOutboxData ticket = rig.printRows(u"preparation"_s).front();
    // The row exists at once but waits. Its print time has to fall after now and before the
    // scheduled hour; the exact lead is left open here.
    EXPECT_EQ(ticket.status, u"pending"_s);
    ASSERT_TRUE(ticket.notBefore.has_value());
    EXPECT_LT(*ticket.notBefore, later.toUTC());
    EXPECT_GT(*ticket.notBefore, rig.clock.nowUtc());
}

TEST_F(SalesCheckoutTest, SettingsActionOpensTheHubOnlyForMembersWhoMayOpenIt)
{
    // A guarded pointer turns null when the navigator is destroyed, which is the case the last
    // call tries with nullptr.
    const QPointer<Navigator> navigator = rig.navigator();
    const int depth = navigator->depth();
    await(rig.services->staff().set(Json{{"id", 2}, {"name", "Amal"}, {"role", "cashier"}}));
    // settingsAction returns a callable, and the second pair of parentheses runs it. A cashier's
    // tap leaves the page stack as it was.
    SalesCheckout::settingsAction(*rig.services, navigator)();
    EXPECT_EQ(navigator->depth(), depth);
    await(rig.services->staff().set(Json{{"id", 1}, {"name", "Nadia"}, {"role", "manager"}}));
    SalesCheckout::settingsAction(*rig.services, navigator)();
    EXPECT_EQ(navigator->depth(), depth + 1);
    EXPECT_TRUE(qobject_cast<SettingsScreen *>(navigator->currentPage()));
    SalesCheckout::settingsAction(*rig.services, nullptr)(); // the window is gone: nothing
}

TEST_F(SalesCheckoutTest, PrinterProblemAfterTheScreenClosedIsStillReported)
{
    // Refusing starts before the sale, so the kitchen ticket and the receipt both meet it.
    rig.printer.refuse();
    rig.fillCart();
    checkoutWith(kCash);
    // Destroys the closed screen before the failures are awaited, so the report cannot depend on
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rig.screen.isNull());
    // Preparation and receipt both failed; each asks the notifier, which throttles on its own.
    ASSERT_TRUE(waitUntil([&] { return rig.record->printerIssues == 2; }));
    ASSERT_TRUE(rig.waitForSyncRequests());
    ASSERT_TRUE(waitUntil([&] { return rig.printRows(u"receipt"_s).size() == 1; }));
    // A refused receipt stays in the outbox as pending and is not lost.
    EXPECT_EQ(rig.printRows(u"receipt"_s)[0].status, u"pending"_s);
}

} // namespace
