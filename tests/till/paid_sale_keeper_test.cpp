#include "till/paid_sale_keeper.h"

#include "core/task_tracker.h"
#include "data/local/app_state_repository.h"
#include "data/local/order_inputs.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/outbox_payloads.h"
#include "providers.h"
#include "till/cart_controller.h"

#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"
#include "support/sample_cart.h"
#include "support/shell_fixture.h"
#include "support/till_services_rig.h"
#include "support/wait_until.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace keeper_test {

const QString kRefuseOrders = u"CREATE TRIGGER refuse_orders BEFORE INSERT ON orders "
                              u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s;
const QString kAllowOrders = u"DROP TRIGGER refuse_orders"_s;
const PaymentOutcome kCard{PaymentMethod::card, 0, 3300, {}, {}, {}};
// 3,00 EUR at 11.0 for the 33,00 of the sample cart, part of it in cash.
const PaymentOutcome kEuros{PaymentMethod::mixed, 1300, 2000, u"EUR"_s, 3.0, 11.0};
const SaleRecorder::Taker kCashier{9, false};

// Says no to every question: the payment is left to the keeper at its first refusal.
PaidSaleKeeper::Retry leaveIt()
{
    return [](std::exception_ptr) -> QCoro::Task<bool> { co_return false; };
}

// The till's services over a database refusing every order, and the keeper trying again every
// few milliseconds once alone. restart() ends the process as a kill does: the services go, the
// database and the data folder stay, and the next start's services open them again.
struct KeeperRig : TillServicesRig
{
    KeeperRig() : TillServicesRig(u"agent"_s, u"agent"_s)
    {
        EXPECT_TRUE(waitUntil([this] { return cart().isWritten(); }));
        fastRetries();
        executeSql(db(), kRefuseOrders);
    }
    ~KeeperRig() { (void)waitForBackgroundWork(*services); }

    void fastRetries() { keeper().setIntervals({std::chrono::milliseconds(10), std::chrono::milliseconds(40)}); }
    PaidSaleKeeper &keeper() { return services->paidSales(); }
    std::vector<Order> orders() { return await(db().select(db().orders()).get()); }
    std::vector<OutboxData> operations(const QString &type)
    {
        return await(db().select(db().outbox()).where(db().outbox().type == type).get());
    }
    std::vector<OutboxData> created() { return operations(u"order.created"_s); }
    std::optional<CartState> storedCart()
    {
        settle(db());
        const auto &table = db().appStateEntries();
        const auto row = await(
            db().select(table).where(table.key == QString::fromUtf16(AppStateRepository::activeCartKey)).getSingleOrNull());
        return row ? std::optional<CartState>(CartState::fromStoredText(row->value)) : std::nullopt;
    }
    std::shared_ptr<PaidSaleKeeper::Kept> takeSale(const PaymentOutcome &payment = kCard)
    {
        return await(keeper().takeSale(PaidSaleKeeper::Sale{cart().state(), kCashier, payment, true, {}}));
    }
    // A sale paid, refused and left to the keeper by the cashier.
    std::shared_ptr<PaidSaleKeeper::Kept> leaveRefusedSale(const PaymentOutcome &payment = kCard)
    {
        const auto sale = takeSale(payment);
        EXPECT_FALSE(await(keeper().record(sale, leaveIt())).has_value());
        return sale;
    }
    QStringList keptFiles() const
    {
        return QDir(shell.dir.filePath(u"kept_payments"_s)).entryList({u"*.json"_s}, QDir::Files);
    }
    // The stop: with storedCartAfterKill the stored cart as a kill leaves it (a quit writes the
    // cart on its way out).
    // whileStopped runs between the two processes: the old keeper can no longer take its chance.
    void restart(std::optional<CartState> storedCartAfterKill = std::nullopt,
                 const std::function<void()> &whileStopped = {})
    {
        (void)waitForBackgroundWork(*services);
        settle(db());
        if (keeper().pendingCount() > 0) {
            // The kill finds the keeper between two attempts, never inside one: an attempt in
            // flight would resume on the old services' repositories once they are gone, which a
            // real kill never lets it do. It is between two right after it logs a refusal.
            LogCapture log("zanto.paid_sales");
            EXPECT_TRUE(waitUntil([&] {
                return log.count(u"payment not recorded at attempt"_s) > 0 || keeper().pendingCount() == 0;
            }));
        }
        shell.services.reset();
        if (whileStopped)
            whileStopped();
        if (storedCartAfterKill)
            await(AppStateRepository(db()).put(QString::fromUtf16(AppStateRepository::activeCartKey),
                                               storedCartAfterKill->toStoredText()));
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        services = &shell.makeServices(overrides);
        // As the application does at its start.
        (void)keeper();
        fastRetries();
        EXPECT_TRUE(waitUntil([this] { return cart().isRestored(); }));
    }
    Json createdPayload()
    {
        const std::vector<OutboxData> rows = created();
        return rows.empty() ? Json() : Json::parse(rows.front().payloadJson.toStdString());
    }
};

} // namespace keeper_test
using namespace keeper_test;
} // namespace

TEST(PaidSaleKeeper, ProductionWaitsBetweenAttempts)
{
    const PaidSaleKeeper::Intervals defaults;
    EXPECT_EQ(defaults.first, std::chrono::milliseconds(2000));
    EXPECT_EQ(defaults.longest, std::chrono::milliseconds(30000));
}

TEST(PaidSaleKeeper, ASaleLeftToTheKeeperIsRecordedOnceAsSoonAsTheDatabaseTakesIt)
{
    KeeperRig rig;
    const CartState sold = rig.cart().state();
    QSignalSpy recorded(&rig.keeper(), &PaidSaleKeeper::recordedInBackground);
    const auto sale = rig.leaveRefusedSale();
    // Its lines are no longer offered for charging, the stored cart keeps them until the order
    // holds them, and no update may restart the terminal meanwhile.
    EXPECT_TRUE(rig.cart().state().isEmpty());
    EXPECT_EQ(rig.services->appActivity(), 1);
    EXPECT_EQ(rig.storedCart()->lines.size(), sold.lines.size());
    EXPECT_TRUE(rig.orders().empty());
    ASSERT_EQ(rig.keeper().waiting().size(), 1u);
    EXPECT_EQ(rig.keeper().waiting()[0].totalCents, 3300);

    executeSql(rig.db(), kAllowOrders);
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].clientUuid, recorded.at(0).at(0).toString());
    EXPECT_EQ(orders[0].paymentStatus, u"paid"_s);
    EXPECT_EQ(orders[0].paymentMethod, u"card"_s);
    EXPECT_EQ(orders[0].cardCents, 3300);
    EXPECT_EQ(orders[0].totalCents, 3300);
    EXPECT_EQ(rig.created().size(), 1u);
    EXPECT_TRUE(rig.storedCart()->lines.isEmpty());
    EXPECT_EQ(rig.services->appActivity(), 0);
    EXPECT_EQ(rig.keeper().pendingCount(), 0);
    EXPECT_TRUE(rig.keptFiles().isEmpty());

    // Recorded once: asked again, it answers the same order and writes nothing.
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    EXPECT_EQ(await(rig.keeper().record(sale))->uuid, orders[0].clientUuid);
    EXPECT_EQ(rig.orders().size(), 1u);
    EXPECT_EQ(recorded.count(), 1);
}

TEST(PaidSaleKeeper, ACartBuiltWhileAPaidSaleWaitsIsKeptWhenItIsRecorded)
{
    KeeperRig rig;
    QSignalSpy recorded(&rig.keeper(), &PaidSaleKeeper::recordedInBackground);
    (void)rig.leaveRefusedSale();
    ASSERT_TRUE(rig.cart().state().isEmpty());
    // The next member starts another order meanwhile.
    addSampleLines(rig.cart());
    const CartState next = rig.cart().state();

    executeSql(rig.db(), kAllowOrders);
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
    EXPECT_EQ(rig.orders().size(), 1u);
    EXPECT_EQ(rig.cart().state(), next);
    ASSERT_TRUE(waitUntil([&] { return rig.cart().isWritten(); }));
    EXPECT_EQ(rig.storedCart()->lines.size(), next.lines.size());
}

TEST(PaidSaleKeeper, TryingAgainAtOnceRecordsThePaymentOnceWhateverTheAnswersLost)
{
    KeeperRig rig;
    const auto sale = rig.takeSale();
    int asked = 0;
    // The cashier tries again twice; the database takes the sale at the third attempt.
    const std::optional<AfterSale::RecordedOrder> order =
        await(rig.keeper().record(sale, [&](std::exception_ptr failure) -> QCoro::Task<bool> {
            EXPECT_TRUE(failure);
            if (++asked == 2)
                executeSql(rig.db(), kAllowOrders);
            co_return true;
        }));
    ASSERT_TRUE(order.has_value());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(rig.orders().size(), 1u);
    EXPECT_EQ(rig.created().size(), 1u);
    EXPECT_TRUE(rig.cart().state().isEmpty());
    EXPECT_EQ(rig.services->appActivity(), 0);
    EXPECT_TRUE(rig.keptFiles().isEmpty());
}

TEST(PaidSaleKeeper, AnAttemptAfterOneWhoseAnswerWasLostWritesNothingMore)
{
    KeeperRig rig;
    executeSql(rig.db(), kAllowOrders);
    SaleRecorder recorder(rig.services->orders(), rig.services->settings(), rig.cart());
    const CartState sold = rig.cart().state();
    const QString uuid = rig.services->orders().newClientUuid();
    const QString emptied = CartState().toStoredText();
    // The first attempt was committed; its caller never heard so and tries again.
    (void)await(recorder.recordKeptPaid(sold, kCashier, kCard, true, {uuid, false, emptied, {}, {}}));
    const AfterSale::RecordedOrder again =
        await(recorder.recordKeptPaid(sold, kCashier, kCard, true, {uuid, true, emptied, {}, {}}));
    EXPECT_EQ(again.uuid, uuid);
    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].clientUuid, uuid);
    EXPECT_EQ(rig.created().size(), 1u);
}

// A sale paid while the database refuses it outlives the process: after a kill (the stored cart
// still holding its lines) the next start records it once, with its whole payment, and never
// offers its lines again; whether the database takes writes again before or after that start.
TEST(PaidSaleKeeper, AKeptSaleOutlivesTheProcessAndIsRecordedOnceWithItsWholePayment)
{
    for (const bool allowBeforeStart : {true, false}) {
        SCOPED_TRACE(allowBeforeStart ? "taken again before the start" : "taken again after the start");
        KeeperRig rig;
        const CartState sold = rig.cart().state();
        (void)rig.leaveRefusedSale(kEuros);
        EXPECT_EQ(rig.keptFiles().size(), 1);

        rig.restart(sold, [&] {
            if (allowBeforeStart)
                executeSql(rig.db(), kAllowOrders);
        });
        EXPECT_TRUE(rig.cart().state().isEmpty()) << "the paid lines are offered for charging again";
        if (!allowBeforeStart) {
            EXPECT_EQ(rig.services->appActivity(), 1);
            EXPECT_EQ(rig.keeper().pendingCount(), 1);
            executeSql(rig.db(), kAllowOrders);
        }
        ASSERT_TRUE(waitUntil([&] { return rig.orders().size() == 1u && rig.keeper().pendingCount() == 0; }));
        const Order order = rig.orders()[0];
        EXPECT_EQ(order.paymentStatus, u"paid"_s);
        EXPECT_EQ(order.paymentMethod, u"mixed"_s);
        EXPECT_EQ(order.cashCents, 1300);
        EXPECT_EQ(order.cardCents, 2000);
        EXPECT_EQ(order.totalCents, 3300);
        EXPECT_EQ(order.waiterId, 9);
        const Json created = rig.createdPayload();
        EXPECT_EQ(created["paid_currency"], "EUR");
        EXPECT_EQ(created["paid_amount"], 3.0);
        EXPECT_EQ(created["exchange_rate"], 11.0);
        EXPECT_EQ(rig.services->appActivity(), 0);
        EXPECT_TRUE(rig.keptFiles().isEmpty());
        ASSERT_TRUE(waitUntil([&] { return rig.cart().isWritten(); }));
        EXPECT_TRUE(rig.storedCart()->lines.isEmpty());

        // Another start finds nothing left to record or to charge.
        rig.restart();
        ASSERT_TRUE(waitForBackgroundWork(*rig.services));
        EXPECT_EQ(rig.orders().size(), 1u);
        EXPECT_EQ(rig.created().size(), 1u);
        EXPECT_TRUE(rig.cart().state().isEmpty());
    }
}

// Another sale recorded while the first waits stores its own emptied cart: the first must live on
// all the same, and a kill then loses nothing.
TEST(PaidSaleKeeper, ASecondSaleRecordedMeanwhileDropsNoKeptSale)
{
    KeeperRig rig;
    executeSql(rig.db(), kAllowOrders);
    executeSql(rig.db(), u"CREATE TRIGGER refuse_orders BEFORE INSERT ON orders WHEN NEW.total_cents = 3300 "
                         u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
    (void)rig.leaveRefusedSale();
    CartLineModel coffee;
    coffee.itemId = 13;
    coffee.name = u"Café"_s;
    coffee.unitPriceCents = 1500;
    rig.cart().addItem(coffee);
    const auto second = rig.takeSale(PaymentOutcome{PaymentMethod::cash, 1500, 0, {}, {}, {}});
    ASSERT_TRUE(await(rig.keeper().record(second, leaveIt())).has_value());
    ASSERT_EQ(rig.orders().size(), 1u);
    // The stored cart is the second sale's emptied one: the kill finds the first sale only in its file.
    const std::optional<CartState> stored = rig.storedCart();
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->lines.isEmpty());

    rig.restart(*stored);
    executeSql(rig.db(), kAllowOrders);
    ASSERT_TRUE(waitUntil([&] { return rig.orders().size() == 2u && rig.keeper().pendingCount() == 0; }));
    std::vector<qint64> totals;
    for (const Order &order : rig.orders())
        totals.push_back(order.totalCents);
    std::sort(totals.begin(), totals.end());
    EXPECT_EQ(totals, (std::vector<qint64>{1500, 3300}));
}

// A kept sale belongs to the moment and the session of its payment, wherever its record lands:
// here its session was closed and the member's next one opened before the database took it.
TEST(PaidSaleKeeper, AKeptSaleIsRecordedAtTheMomentAndInTheSessionOfItsPayment)
{
    KeeperRig rig;
    executeSql(rig.db(), u"INSERT INTO sessions (id, waiter_id, status) VALUES (41, 9, 'open')"_s);
    const QDateTime paidAt = rig.clock.nowUtc();
    QSignalSpy recorded(&rig.keeper(), &PaidSaleKeeper::recordedInBackground);
    (void)rig.leaveRefusedSale();

    executeSql(rig.db(), u"UPDATE sessions SET status = 'closed' WHERE id = 41"_s);
    executeSql(rig.db(), u"INSERT INTO sessions (id, waiter_id, status) VALUES (42, 9, 'open')"_s);
    rig.clock.advanceSeconds(3600);
    executeSql(rig.db(), kAllowOrders);
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
    const Order order = rig.orders().at(0);
    EXPECT_EQ(order.staffSessionId, 41);
    EXPECT_EQ(order.createdAt, paidAt);
    EXPECT_EQ(rig.createdPayload()["occurred_at"], toStd(OutboxPayloads::isoUtc(paidAt)));
}

// The payment of an open order refused by the database, then the process's end: the next start
// records it once, and order.paid is queued once.
TEST(PaidSaleKeeper, ASettlementRefusedThenRestartedIsRecordedOnce)
{
    KeeperRig rig;
    executeSql(rig.db(), kAllowOrders);
    OrderInput open;
    CartLine line;
    line.menuItemId = 11;
    line.name = u"Tajine"_s;
    line.quantity = 2;
    line.unitPriceCents = 1250;
    open.items.push_back(line);
    open.tableId = 4;
    const QString uuid = await(rig.services->orders().createOrder(open));
    executeSql(rig.db(), u"CREATE TRIGGER refuse_payments BEFORE UPDATE ON orders WHEN NEW.payment_status = 'paid' "
                         u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
    const auto kept = await(rig.keeper().takeSettlement(PaidSaleKeeper::Settlement{
        uuid, 2500, PaymentOutcome{PaymentMethod::card, 0, 2500, {}, {}, {}}, true, u"agent"_s, u"agent"_s, {}}));
    EXPECT_FALSE(await(rig.keeper().record(kept, leaveIt())).has_value());
    EXPECT_TRUE(rig.keeper().holdsSettlementOf(uuid));

    rig.restart();
    EXPECT_TRUE(rig.keeper().holdsSettlementOf(uuid));
    executeSql(rig.db(), u"DROP TRIGGER refuse_payments"_s);
    ASSERT_TRUE(waitUntil([&] { return rig.keeper().pendingCount() == 0; }));
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].paymentStatus, u"paid"_s);
    EXPECT_EQ(orders[0].cardCents, 2500);
    EXPECT_EQ(rig.operations(u"order.paid"_s).size(), 1u);
    EXPECT_TRUE(rig.keptFiles().isEmpty());

    rig.restart();
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    EXPECT_EQ(rig.operations(u"order.paid"_s).size(), 1u);
}
