/*
 * Records sales made from a sample cart and reads the local database back to see what was stored.
 * A held sale goes straight through the recorder, while a paid one is first taken by the keeper of
 * payments and recorded from there. Both paths must end in one order row, one outbox event and an
 * emptied cart, so each test copies the cart's state before recording and compares against that
 * copy. The remaining tests cover a recording that fails and is repeated, and a schedule that has
 * run out.
 */
#include "till/sale_recorder.h"

#include "data/local/app_state_repository.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "core/staff_rights.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "till/cart_controller.h"
#include "till/order_taking_rules.h"
#include "till/paid_sale_keeper.h"

#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/sample_cart.h"
#include "support/shell_fixture.h"
#include "support/till_services_rig.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct RecorderRig : TillServicesRig
{
    // The first mode comes back as the preparation print mode and the second as the receipt print
    // mode; as they differ, swapping them would fail the checks.
    RecorderRig() : TillServicesRig(u"local"_s, u"agent"_s) {}

    SaleRecorder recorder() { return SaleRecorder(services->orders(), services->settings(), cart()); }
    // A sale paid at checkout goes to its order through the keeper of payments.
    std::optional<AfterSale::RecordedOrder> recordPaid(const CartState &cart, const SaleRecorder::Taker &taker,
                                                       const PaymentOutcome &payment, bool receiptPrinting)
    {
        PaidSaleKeeper &keeper = services->paidSales();
        // Taking the sale and recording it are two awaited steps, and record() needs what
        // takeSale() returned.
        const auto kept = await(keeper.takeSale(PaidSaleKeeper::Sale{cart, taker, payment, receiptPrinting, {}}));
        return await(keeper.record(kept, [](std::exception_ptr) -> QCoro::Task<bool> { co_return false; }));
    }
    std::vector<Order> orders() { return await(db().select(db().orders()).get()); }
    // Gives the payload of the first order.created row, or a null Json when there is none, so
    // callers check is_object() before indexing. With several such rows it would show just one of
    // them.
    Json created()
    {
        const auto rows = await(db().select(db().outbox()).where(db().outbox().type == u"order.created"_s).get());
        return rows.empty() ? Json() : Json::parse(rows.front().payloadJson.toStdString());
    }
    // An empty result means no row exists under the active cart's key, which is different from a
    // row that holds an empty cart.
    std::optional<QString> storedCart()
    {
        // Database work still under way has to finish first, or the row read below could be older
        // than the cart.
        settle(db());
        const auto &table = db().appStateEntries();
        const auto row = await(
            db().select(table).where(table.key == QString::fromUtf16(AppStateRepository::activeCartKey)).getSingleOrNull());
        return row ? std::optional<QString>(row->value) : std::nullopt;
    }
};

} // namespace

TEST(SaleRecorder, RecordsWhatTheCartTheMemberAndThePaymentSay)
{
    const Json directWaiter{{"id", 7}, {"role", "waiter"}, {"work_mode", "direct"}};
    const Json cashier{{"id", 9}, {"role", "cashier"}};
    // The cash and card parts, 1000 and 2300, add up to the 3300 cents expected as the order's
    // total.
    const PaymentOutcome mixed{PaymentMethod::mixed, 1000, 2300, u"EUR"_s, 330.0, 10.0};
    struct Case
    {
        const char *what;
        Json staff;
        // Chooses the path: with a value the case goes through the keeper, without one through
        // recordOpen().
        std::optional<PaymentOutcome> payment;
        // Counts only for paid cases, where false turns the receipt mode into "none". A held order
        // carries no receipt mode even when this is true.
        bool receiptPrinting;
        // What order.created carries: absent keys are null here.
        Json expected;
    };
    // The service mode follows the staff member and not the payment: the direct waiter gives
    // dine_in both paid and held, the cashier gives null both times.
    const Case cases[] = {
        {"paid by a direct waiter without a table", directWaiter, mixed, true,
         Json{{"payment_status", "paid"}, {"payment_method", "mixed"}, {"paid_currency", "EUR"}, {"paid_amount", 330.0},
              {"exchange_rate", 10.0}, {"receipt_print_mode", "agent"}, {"service_mode", "dine_in"}}},
        {"paid with receipts switched off", cashier, mixed, false,
         Json{{"payment_status", "paid"}, {"payment_method", "mixed"}, {"paid_currency", "EUR"}, {"paid_amount", 330.0},
              {"exchange_rate", 10.0}, {"receipt_print_mode", "none"}, {"service_mode", nullptr}}},
        {"held by a direct waiter", directWaiter, std::nullopt, true,
         Json{{"payment_status", "unpaid"}, {"payment_method", nullptr}, {"paid_currency", nullptr},
              {"paid_amount", nullptr}, {"exchange_rate", nullptr}, {"receipt_print_mode", nullptr},
              {"service_mode", "dine_in"}}},
        {"held by a cashier", cashier, std::nullopt, true,
         Json{{"payment_status", "unpaid"}, {"payment_method", nullptr}, {"paid_currency", nullptr},
              {"paid_amount", nullptr}, {"exchange_rate", nullptr}, {"receipt_print_mode", nullptr},
              {"service_mode", nullptr}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh rig for each case keeps the count of one order and the first outbox row
        // meaningful.
        RecorderRig rig;
        rig.cart().selectCustomer(5, u"212600000001"_s, u"Salma"_s, true);
        // The schedule is measured from the time the settings report as the server's, not from the
        // machine's clock.
        const QDateTime later = await(rig.services->settings().serverNow()).addSecs(3600);
        rig.cart().selectScheduledAt(later);
        const CartState snapshot = rig.cart().state();
        const SaleRecorder::Taker taker{staffIdOf(c.staff), OrderTakingRules(c.staff).marksDineInWithoutTable()};
        SaleRecorder recorder = rig.recorder();
        const std::optional<AfterSale::RecordedOrder> paid =
            c.payment ? rig.recordPaid(snapshot, taker, *c.payment, c.receiptPrinting) : std::nullopt;
        // Without this stop, a paid case that came back empty would fall through to recordOpen()
        // below and be stored as unpaid.
        ASSERT_EQ(paid.has_value(), c.payment.has_value());
        const AfterSale::RecordedOrder recorded = paid ? *paid : await(recorder.recordOpen(snapshot, taker));

        const std::vector<Order> orders = rig.orders();
        ASSERT_EQ(orders.size(), 1u);
        const Order &order = orders.front();
        EXPECT_EQ(recorded.uuid, order.clientUuid);
        EXPECT_EQ(recorded.preparationPrintMode, u"local"_s);
        EXPECT_EQ(recorded.scheduledFor, later);
        EXPECT_EQ(order.totalCents, 3300);
        EXPECT_EQ(order.waiterId, staffIdOf(c.staff));
        EXPECT_EQ(order.customerId, 5);
        EXPECT_EQ(order.customerName, u"Salma"_s);
        // QDateTime equality compares instants, so this checks the moment stored and not the zone
        // it is written in.
        EXPECT_EQ(order.scheduledFor, later.toUTC());
        // An unpaid order stores zero amounts, although its payment method is null in the event.
        EXPECT_EQ(order.cashCents, c.payment ? 1000 : 0);
        EXPECT_EQ(order.cardCents, c.payment ? 2300 : 0);

        const Json created = rig.created();
        ASSERT_TRUE(created.is_object());
        for (const auto &[key, value] : c.expected.items())
            EXPECT_EQ(created.contains(key) ? created[key] : Json(), value) << key;
        EXPECT_EQ(created["preparation_print_mode"], "local");
        EXPECT_EQ(created["menu_id"], 3) << "the cart has none: the first line that has one";

        // The cart is emptied, and the order's own transaction stored it so.
        EXPECT_TRUE(rig.cart().state().isEmpty());
        EXPECT_EQ(rig.storedCart(), rig.cart().state().toStoredText());
    }
}

TEST(SaleRecorder, AFailedRecordingKeepsTheCartAndTheSameSaleCanBeRecordedAgain)
{
    RecorderRig rig;
    const std::optional<QString> storedBefore = rig.storedCart();
    const CartState before = rig.cart().state();
    // SQLite itself refuses the insert, so the failure arises inside the database work. ABORT
    // undoes only the failing statement; earlier changes in the same transaction go only if that
    // is rolled back.
    executeSql(rig.db(), u"CREATE TRIGGER refuse_orders BEFORE INSERT ON orders "
                         u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
    const SaleRecorder::Taker taker{9, false};
    SaleRecorder recorder = rig.recorder();
    EXPECT_ANY_THROW(await(recorder.recordOpen(before, taker)));
    EXPECT_EQ(rig.cart().state(), before);
    EXPECT_EQ(rig.storedCart(), storedBefore);
    EXPECT_TRUE(rig.orders().empty());

    // With the trigger gone, the same recorder, snapshot and taker are used again, so the failed
    // attempt must have left nothing behind that blocks a second one.
    executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
    (void)await(recorder.recordOpen(before, taker));
    // Exactly one row shows that the first attempt stored no order.
    ASSERT_EQ(rig.orders().size(), 1u);
    EXPECT_TRUE(rig.cart().state().isEmpty());
}

TEST(SaleRecorder, APassedScheduleLeavesTheCart)
{
    struct Case
    {
        const char *what;
        // Empty means the cart has no schedule at all, which counts as still ahead because nothing
        // has run out.
        std::optional<qint64> secondsFromNow;
        bool ahead;
    };
    const Case cases[] = {
        {"no schedule", std::nullopt, true},
        {"an hour ahead", 3600, true},
        {"now", 0, false},
        {"a minute ago", -60, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecorderRig rig;
        std::optional<QDateTime> scheduled;
        if (c.secondsFromNow)
            scheduled = await(rig.services->settings().serverNow()).addSecs(*c.secondsFromNow);
        rig.cart().selectScheduledAt(scheduled);
        // The call both answers and acts: when it says false it has also cleared the schedule from
        // the cart. A time equal to the present already counts as passed, as the 0 case shows.
        EXPECT_EQ(await(rig.recorder().scheduleStillAhead(rig.cart().state())), c.ahead);
        EXPECT_EQ(rig.cart().state().scheduledAt, c.ahead ? scheduled : std::nullopt);
        // Only the schedule goes; the sample cart's two lines stay.
        EXPECT_EQ(rig.cart().state().lines.size(), 2);
    }
}
