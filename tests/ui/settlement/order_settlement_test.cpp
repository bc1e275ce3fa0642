/*
 * Runs the settling of an open order from end to end: the payment screen, the write to the local
 * database, the queued order.paid operation, the receipt and preparation tickets, and the sync.
 * Settling is a coroutine that suspends while a screen or dialog waits for an answer, so the tests
 * start it, act on what it shows, and then await its result. True means the payment was recorded,
 * false that this call did not record one, and OrderNotOpenError that the order was already paid.
 * The order is read back from the database, because the copy passed in does not change.
 */
#include "ui/sales/checkout_rig.h"

#include "data/local/order_inputs.h"
#include "ui/settlement/order_settlement.h"
#include "till/paid_sale_keeper.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/ticket_preview_dialog.h"

#include "support/database_helpers.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// The 2500 paid by card equals the total of the order that openOrder creates, so the payment
// covers it exactly.
const PaymentOutcome kCard{PaymentMethod::card, 0, 2500, {}, {}, {}};

// An open order on a table, and the screen that settles it (the tables or orders screen).
class OrderSettlementTest : public ::testing::Test
{
protected:
    CheckoutRig rig;
    // The 7 among the currencies is not an object; it makes every settle in this fixture run with
    // a malformed entry beside the valid MAD one.
    Json config = Json{{"currency", "MAD"}, {"currencies", Json::array({{{"code", "MAD"}, {"rate", 1}}, 7})},
                       {"payment_currencies", Json::array({"MAD"})}};

    // Two units at 1250 make the total of 2500 that settleWith expects on the payment screen. No
    // preparation ticket is printed here, which leaves that to the settling under test.
    Order openOrder()
    {
        OrderInput input;
        CartLine line;
        line.menuItemId = 11;
        line.name = u"Tajine"_s;
        line.quantity = 2;
        line.unitPriceCents = 1250;
        input.items.push_back(line);
        input.tableId = 4;
        input.preparationPrintMode = u"local"_s;
        const QString uuid = await(rig.services->orders().createOrder(input));
        return order(uuid);
    }
    Order order(const QString &uuid)
    {
        return orderHeld(rig.db(), uuid);
    }
    // The calling screen goes in as a QPointer, which becomes null if the page is destroyed while
    // the coroutine is suspended. The configuration is a fixture member, so it outlives any task a
    // test still holds.
    QCoro::Task<bool> settle(const Order &toSettle)
    {
        return settleZantoOrder(QPointer<Page>(rig.screen.data()), *rig.services, config, u"MAD"_s, toSettle,
                                AppStrings::of(u"fr"_s));
    }
    // Settles with the given outcome, or leaves the payment screen without one when it is nullopt.
    // It suits the cases where no dialog follows the payment; otherwise the final await would wait
    // for an answer nobody gives.
    bool settleWith(const Order &toSettle, std::optional<PaymentOutcome> outcome)
    {
        auto task = settle(toSettle);
        PaymentScreen *payment = rig.waitForPayment();
        // An ASSERT cannot be used in a function that returns a value, so a missing screen is
        // reported here and the helper then returns before using the null pointer.
        EXPECT_NE(payment, nullptr);
        if (!payment)
            return false;
        EXPECT_EQ(payment->calculator().totalCents(), 2500);
        if (outcome)
            payment->finish(QVariant::fromValue(*outcome));
        else
            payment->finish();
        return await(std::move(task));
    }
};

TEST_F(OrderSettlementTest, LeavingThePaymentScreenRecordsNothing)
{
    const Order open = openOrder();
    EXPECT_FALSE(settleWith(open, std::nullopt));
    EXPECT_EQ(order(open.clientUuid).paymentStatus, u"unpaid"_s);
    EXPECT_TRUE(rig.operations(u"order.paid"_s).empty());
    EXPECT_EQ(rig.services->appActivity(), 0);
}

TEST_F(OrderSettlementTest, PaysPrintsTheMissingPreparationThenSyncsAndFlushes)
{
    const Order open = openOrder();
    QList<int> activity;
    // Collects each change of the activity count. The expected 1 then 0 shows that settling raises
    // it once and gives it back before the task ends.
    QObject::connect(rig.services, &ServiceContainer::appActivityChanged, [&](int value) { activity << value; });
    EXPECT_TRUE(settleWith(open, kCard));
    const Order paid = order(open.clientUuid);
    EXPECT_EQ(paid.paymentStatus, u"paid"_s);
    EXPECT_EQ(paid.cardCents, 2500);
    EXPECT_EQ(activity, (QList<int>{1, 0}));
    const Json payload = rig.payloadOf(u"order.paid"_s);
    EXPECT_EQ(payload["receipt_print_mode"], "direct");
    EXPECT_EQ(payload["payment_method"], "card");
    EXPECT_EQ(rig.printRows(u"receipt"_s).size(), 1u);
    EXPECT_EQ(rig.printRows(u"preparation"_s).size(), 1u);
    // Requests have already reached the back office when the task ends, so the payment did not
    // wait for a later sync.
    EXPECT_FALSE(rig.shell.backOffice.requests().isEmpty());
}

TEST_F(OrderSettlementTest, ReceiptSwitchedOffStillPreparesSyncsAndFlushes)
{
    await(rig.services->settings().setReceiptPrintingEnabled(false));
    const Order open = openOrder();
    EXPECT_TRUE(settleWith(open, kCard));
    EXPECT_EQ(rig.payloadOf(u"order.paid"_s)["receipt_print_mode"], "none");
    EXPECT_TRUE(rig.printRows(u"receipt"_s).empty());
    EXPECT_EQ(rig.printRows(u"preparation"_s).size(), 1u);
    EXPECT_FALSE(rig.shell.backOffice.requests().isEmpty());
}

TEST_F(OrderSettlementTest, AgentReceiptModeIsRecordedAndNothingPrintsHere)
{
    rig.setReceiptMode(u"agent"_s);
    const Order open = openOrder();
    EXPECT_TRUE(settleWith(open, kCard));
    EXPECT_EQ(rig.payloadOf(u"order.paid"_s)["receipt_print_mode"], "agent");
    // Whether a receipt row exists in agent mode is left open; if there is one, it must not be
    // marked done by this till.
    for (const PrintOutboxData &row : rig.printRows(u"receipt"_s))
        EXPECT_NE(row.status, u"done"_s);
    EXPECT_EQ(rig.printRows(u"preparation"_s).size(), 1u);
}

TEST_F(OrderSettlementTest, PreparationTicketOnlyWhenLocalAndNotYetPrinted)
{
    const Order sent = openOrder();
    // Printing the ticket beforehand gives settling something to find, so the count must stay at 1
    // instead of reaching 2.
    ASSERT_TRUE(await(rig.services->printService().printPreparation(sent.clientUuid, true)));
    EXPECT_TRUE(settleWith(sent, kCard));
    EXPECT_EQ(rig.printRows(u"preparation"_s).size(), 1u);

    // The rig is shared by the three modes, so the one row counted is still the first order's
    // ticket. openOrder keeps passing local with the order, which shows that the mode set on the
    // rig decides at settling time.
    for (const QString &mode : {u"direct"_s, u"auto"_s, u"agent"_s}) {
        SCOPED_TRACE(mode.toStdString());
        rig.setPreparationMode(mode);
        const Order open = openOrder();
        EXPECT_TRUE(settleWith(open, kCard));
        EXPECT_EQ(rig.printRows(u"preparation"_s).size(), 1u);
    }
}

TEST_F(OrderSettlementTest, DecliningThePreviewSkipsOnlyTheReceipt)
{
    await(rig.services->settings().setPrintPreviewEnabled(true));
    const Order open = openOrder();
    // The task is held here instead of going through settleWith, because the preview has to be
    // answered while settling is suspended on it.
    auto task = settle(open);
    rig.pay(kCard);
    ASSERT_NE(rig.waitForOverlay<TicketPreviewDialog>(), nullptr);
    ASSERT_TRUE(rig.tapInOverlay(u"ticketPreviewCancel"_s));
    EXPECT_TRUE(await(std::move(task)));
    EXPECT_EQ(order(open.clientUuid).paymentStatus, u"paid"_s);
    EXPECT_TRUE(rig.printRows(u"receipt"_s).empty());
    // The kitchen still learns of the order and the payment still goes out now.
    EXPECT_EQ(rig.printRows(u"preparation"_s).size(), 1u);
    EXPECT_FALSE(rig.shell.backOffice.requests().isEmpty());

    const Order other = openOrder();
    auto printing = settle(other);
    rig.pay(kCard);
    ASSERT_TRUE(rig.tapInOverlay(u"ticketPreviewPrint"_s));
    EXPECT_TRUE(await(std::move(printing)));
    EXPECT_EQ(rig.printRows(u"receipt"_s).size(), 1u);
}

TEST_F(OrderSettlementTest, AnOrderNoLongerOpenIsRefused)
{
    const Order open = openOrder();
    EXPECT_TRUE(settleWith(open, kCard));
    // The first payment has already queued an operation, so later counts are compared with this
    // number.
    const std::size_t queued = rig.operations(u"order.paid"_s).size();
    // The list still shows it unpaid: no payment screen, nothing queued, the caller is told.
    EXPECT_THROW(await(settle(open)), OrderNotOpenError);
    EXPECT_EQ(rig.navigator()->currentPage(), rig.screen.data());
    EXPECT_EQ(rig.operations(u"order.paid"_s).size(), queued);

    // Paid elsewhere while its payment screen was open.
    const Order raced = openOrder();
    auto task = settle(raced);
    PaymentScreen *payment = rig.waitForPayment();
    ASSERT_NE(payment, nullptr);
    // This pays the order directly and queues one operation. Finishing the screen afterwards must
    // add none, hence queued + 1 below, and the activity count must return to 0 even though
    // settling ends in an exception.
    await(rig.services->orders().payOrder(raced.clientUuid, OrderPayment::from(kCard, u"none"_s, u"local"_s)));
    payment->finish(QVariant::fromValue(kCard));
    EXPECT_THROW(await(std::move(task)), OrderNotOpenError);
    EXPECT_EQ(rig.operations(u"order.paid"_s).size(), queued + 1);
    EXPECT_EQ(rig.services->appActivity(), 0);
}

TEST_F(OrderSettlementTest, ASecondSettleOfTheSameOrderDoesNothing)
{
    const Order open = openOrder();
    auto first = settle(open);
    ASSERT_NE(rig.waitForPayment(), nullptr);
    // The first settle is still suspended on its payment screen. The second must return false
    // without opening another, since nobody would answer that one and this await would not end.
    EXPECT_FALSE(await(settle(open)));
    int paymentScreens = 0;
    for (Page *page : rig.navigator()->pages())
        paymentScreens += qobject_cast<PaymentScreen *>(page) != nullptr;
    EXPECT_EQ(paymentScreens, 1);
    rig.pay(kCard);
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_EQ(rig.operations(u"order.paid"_s).size(), 1u);
}

TEST_F(OrderSettlementTest, ClosingTheCallingScreenDuringPaymentRecordsNothing)
{
    const Order open = openOrder();
    auto task = settle(open);
    PaymentScreen *payment = rig.waitForPayment();
    ASSERT_NE(payment, nullptr);
    // The calling page goes away while the payment screen is still open, and a full card outcome
    // is delivered after that. Settling has to check the page when it resumes and drop the outcome
    // without writing.
    rig.navigator()->removePage(rig.screen);
    payment->finish(QVariant::fromValue(kCard));
    EXPECT_FALSE(await(std::move(task)));
    EXPECT_EQ(order(open.clientUuid).paymentStatus, u"unpaid"_s);
}

// The payment taken, the database refusing its write: the cashier is told the payment was taken
// and may try again at once, or leave it to the till, which records it as soon as the database
// takes it; the list never charges it a second time meanwhile. Recorded once either way.
TEST_F(OrderSettlementTest, APaymentTheDatabaseRefusesIsKeptAndRecordedOnce)
{
    // Both passes use the same rig and database. That is why the paid operations are counted from
    // a baseline, and why each pass drops the trigger before the next one creates it under the
    // same name.
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "tried again" : "left to the till");
        // Short intervals let the background attempts come round within the time the test waits.
        rig.services->paidSales().setIntervals({std::chrono::milliseconds(20), std::chrono::milliseconds(100)});
        const Order open = openOrder();
        const std::size_t paidBefore = rig.operations(u"order.paid"_s).size();
        // The trigger aborts just those updates that set the status to paid, so SQLite undoes the
        // statement and reports an error, while reads and other writes go on working.
        executeSql(rig.db(), u"CREATE TRIGGER refuse_payments BEFORE UPDATE ON orders "
                             u"WHEN NEW.payment_status = 'paid' BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
        // The spy is connected before settling starts, so a recording in the background cannot be
        // missed.
        QSignalSpy recorded(&rig.services->paidSales(), &PaidSaleKeeper::recordedInBackground);
        auto task = settle(open);
        rig.pay(kCard);
        auto *question = rig.waitForOverlay<ConfirmDialog>();
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->messageLabel()->text().startsWith(u"Paiement encaissé : "_s));
        if (retry) {
            // The trigger goes before the button is tapped, because the retry writes at once and
            // would otherwise be refused again.
            executeSql(rig.db(), u"DROP TRIGGER refuse_payments"_s);
            ASSERT_TRUE(rig.tapInOverlay(u"confirmButton"_s));
            EXPECT_TRUE(await(std::move(task)));
        } else {
            ASSERT_TRUE(rig.tapInOverlay(u"cancelButton"_s));
            // False here means not recorded yet, although the money was taken; the sale is now
            // held by the keeper.
            EXPECT_FALSE(await(std::move(task)));
            EXPECT_EQ(order(open.clientUuid).paymentStatus, u"unpaid"_s);
            // The list still shows it unpaid: no payment screen opens for it.
            EXPECT_FALSE(await(settle(open)));
            EXPECT_EQ(rig.navigator()->currentPage(), rig.screen.data());
            // With the trigger gone, the next background attempt succeeds and emits the signal
            // once, without anyone settling the order again.
            executeSql(rig.db(), u"DROP TRIGGER refuse_payments"_s);
            ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
        }
        // Background work has to finish before the final checks, and before the next pass changes
        // the same database. Both ways must end alike: one more operation, no sale pending and an
        // activity count of 0.
        ASSERT_TRUE(waitForBackgroundWork(*rig.services));
        EXPECT_EQ(order(open.clientUuid).paymentStatus, u"paid"_s);
        EXPECT_EQ(order(open.clientUuid).cardCents, 2500);
        EXPECT_EQ(rig.operations(u"order.paid"_s).size(), paidBefore + 1);
        EXPECT_EQ(rig.services->paidSales().pendingCount(), 0);
        EXPECT_EQ(rig.services->appActivity(), 0);
    }
}

} // namespace
