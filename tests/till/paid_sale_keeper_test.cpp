#include "till/paid_sale_keeper.h"

#include "core/task_tracker.h"
#include "data/local/app_state_repository.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "till/cart_controller.h"

#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/sample_cart.h"
#include "support/shell_fixture.h"
#include "support/till_services_rig.h"
#include "support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRefuseOrders = u"CREATE TRIGGER refuse_orders BEFORE INSERT ON orders "
                              u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s;
const PaymentOutcome kCard{PaymentMethod::card, 0, 3300, {}, {}, {}};

// The till's services over a database refusing every order, and the keeper trying again every
// few milliseconds.
struct KeeperRig : TillServicesRig
{
    KeeperRig() : TillServicesRig(u"agent"_s, u"agent"_s)
    {
        EXPECT_TRUE(waitUntil([this] { return cart().isWritten(); }));
        keeper().setIntervals({std::chrono::milliseconds(10), std::chrono::milliseconds(40)});
        executeSql(db(), kRefuseOrders);
    }
    ~KeeperRig() { (void)waitForBackgroundWork(*services); }

    PaidSaleKeeper &keeper() { return services->paidSales(); }
    std::vector<Order> orders() { return await(db().select(db().orders()).get()); }
    std::vector<OutboxData> created()
    {
        return await(db().select(db().outbox()).where(db().outbox().type == u"order.created"_s).get());
    }
    std::optional<CartState> storedCart()
    {
        settle(db());
        const auto &table = db().appStateEntries();
        const auto row = await(
            db().select(table).where(table.key == QString::fromUtf16(AppStateRepository::activeCartKey)).getSingleOrNull());
        return row ? std::optional<CartState>(CartState::fromStoredText(row->value)) : std::nullopt;
    }
    std::shared_ptr<PaidSaleKeeper::Kept> takeSale()
    {
        return keeper().take(PaidSaleKeeper::Sale{cart().state(),
                                                  SaleRecorder::Taker{9, OrderTakingRules(Json{{"role", "cashier"}})},
                                                  kCard, true, {}});
    }
};

} // namespace

TEST(PaidSaleKeeper, ProductionWaitsBetweenAttempts)
{
    const PaidSaleKeeper::Intervals defaults;
    EXPECT_EQ(defaults.first, std::chrono::milliseconds(2000));
    EXPECT_EQ(defaults.longest, std::chrono::milliseconds(30000));
}

TEST(PaidSaleKeeper, ASaleNobodyCanAskAboutAnyMoreIsRecordedOnceAsSoonAsTheDatabaseTakesIt)
{
    KeeperRig rig;
    const CartState sold = rig.cart().state();
    const auto sale = rig.takeSale();
    EXPECT_ANY_THROW(await(rig.keeper().record(sale)));
    EXPECT_EQ(rig.cart().state(), sold);

    QSignalSpy recorded(&rig.keeper(), &PaidSaleKeeper::recordedInBackground);
    rig.keeper().keepTrying(sale);
    // Its lines are no longer offered for charging, the stored cart keeps them until the order
    // holds them, and no update may restart the terminal meanwhile.
    EXPECT_TRUE(rig.cart().state().isEmpty());
    EXPECT_EQ(rig.services->appActivity(), 1);
    EXPECT_EQ(rig.storedCart()->lines.size(), sold.lines.size());
    EXPECT_TRUE(rig.orders().empty());

    executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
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

    // Recorded once: asked again, it answers the same order and writes nothing.
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    EXPECT_EQ(await(rig.keeper().record(sale)).uuid, orders[0].clientUuid);
    EXPECT_EQ(rig.orders().size(), 1u);
    EXPECT_EQ(recorded.count(), 1);
}

TEST(PaidSaleKeeper, ACartBuiltWhileAPaidSaleWaitsIsKeptWhenItIsRecorded)
{
    KeeperRig rig;
    const auto sale = rig.takeSale();
    EXPECT_ANY_THROW(await(rig.keeper().record(sale)));
    QSignalSpy recorded(&rig.keeper(), &PaidSaleKeeper::recordedInBackground);
    rig.keeper().keepTrying(sale);
    ASSERT_TRUE(rig.cart().state().isEmpty());
    // The next member starts another order meanwhile.
    addSampleLines(rig.cart());
    const CartState next = rig.cart().state();

    executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
    ASSERT_TRUE(waitUntil([&] { return recorded.count() == 1; }));
    EXPECT_EQ(rig.orders().size(), 1u);
    EXPECT_EQ(rig.cart().state(), next);
    ASSERT_TRUE(waitUntil([&] { return rig.cart().isWritten(); }));
    EXPECT_EQ(rig.storedCart()->lines.size(), next.lines.size());
}

TEST(PaidSaleKeeper, ASaleTheCashierGaveUpIsNeverRecordedAndLeavesTheCart)
{
    KeeperRig rig;
    const CartState sold = rig.cart().state();
    const auto sale = rig.takeSale();
    EXPECT_ANY_THROW(await(rig.keeper().record(sale)));
    rig.keeper().giveUp(sale);
    rig.keeper().keepTrying(sale);
    executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
    ASSERT_TRUE(waitForBackgroundWork(*rig.services));
    EXPECT_TRUE(rig.orders().empty());
    EXPECT_EQ(rig.cart().state(), sold);
    EXPECT_EQ(rig.keeper().pendingCount(), 0);
    EXPECT_EQ(rig.services->appActivity(), 0);
}

TEST(PaidSaleKeeper, AnAttemptAfterOneWhoseAnswerWasLostWritesNothingMore)
{
    KeeperRig rig;
    executeSql(rig.db(), u"DROP TRIGGER refuse_orders"_s);
    SaleRecorder recorder(rig.services->orders(), rig.services->settings(), rig.cart());
    const CartState sold = rig.cart().state();
    const SaleRecorder::Taker taker{9, OrderTakingRules(Json{{"role", "cashier"}})};
    const QString uuid = rig.services->orders().newClientUuid();
    const QString emptied = CartState().toStoredText();
    // The first attempt was committed; its caller never heard so and tries again.
    (void)await(recorder.recordKeptPaid(sold, taker, kCard, true, {uuid, false, emptied}));
    const AfterSale::RecordedOrder again =
        await(recorder.recordKeptPaid(sold, taker, kCard, true, {uuid, true, emptied}));
    EXPECT_EQ(again.uuid, uuid);
    const std::vector<Order> orders = rig.orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].clientUuid, uuid);
    EXPECT_EQ(rig.created().size(), 1u);
}
