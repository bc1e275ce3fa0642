/*
 * Checks what a staff member may sell, worked out from the role, the work mode and two optional
 * flags. The first test reads the three resulting rights from the staff record; the second applies
 * them to carts at a table, without one, and for delivery.
 */
#include "till/order_taking_rules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(OrderTakingRules, ForCashiersAndWaiters)
{
    struct Case
    {
        const char *what;
        std::optional<Json> staff;
        bool offPremise;
        bool withoutTable;
        bool dineIn;
    };
    // A flag that is a real boolean overrides what the role gives: the cashier loses off premise
    // by a false. "yes" and 1 are not booleans, so that waiter keeps the role's refusals. An
    // unusable staff record gets the same rights as a cashier.
    const Case cases[] = {
        {"nobody signed in", std::nullopt, true, true, false},
        {"a staff map that is not an object", Json::array({"waiter"}), true, true, false},
        {"cashier without flags", Json{{"role", "cashier"}}, true, true, false},
        {"waiter without flags", Json{{"role", "waiter"}}, false, false, false},
        {"direct waiter", Json{{"role", "waiter"}, {"work_mode", "direct"}}, false, true, true},
        {"waiter allowed off premise but not without table",
         Json{{"role", "waiter"}, {"can_use_off_premise", true}, {"can_order_without_table", false}}, true, false, false},
        {"cashier refused off premise", Json{{"role", "cashier"}, {"can_use_off_premise", false}}, false, true, false},
        {"flags that are not booleans are ignored",
         Json{{"role", "waiter"}, {"can_use_off_premise", "yes"}, {"can_order_without_table", 1}}, false, false, false},
    };
    for (const Case &c : cases) {
        const OrderTakingRules rules(c.staff);
        EXPECT_EQ(rules.canUseOffPremise(), c.offPremise) << c.what;
        EXPECT_EQ(rules.canOrderWithoutTable(), c.withoutTable) << c.what;
        EXPECT_EQ(rules.marksDineInWithoutTable(), c.dineIn) << c.what;
    }
}

TEST(OrderTakingRules, AllowsACartOnlyWhereTheMemberMaySell)
{
    CartState atTable;
    atTable.tableId = 4;
    // Left as constructed: no table and no delivery method is what makes it a take-away.
    const CartState takeAway;
    CartState delivery;
    delivery.delivery.deliveryMethodId = 2;
    struct Case
    {
        const char *what;
        Json staff;
        bool atTable;
        bool takeAway;
        bool delivery;
    };
    // Take-away follows the right to order without a table. Delivery needs the off-premise right
    // too, so the direct waiter may do the first but not the second, and the cashier bound to
    // tables neither.
    const Case cases[] = {
        {"cashier", Json{{"role", "cashier"}}, true, true, true},
        {"waiter", Json{{"role", "waiter"}}, true, false, false},
        {"direct waiter, never off the premises", Json{{"role", "waiter"}, {"work_mode", "direct"}}, true, true, false},
        {"waiter sent off the premises without a table",
         Json{{"role", "waiter"}, {"can_order_without_table", true}, {"can_use_off_premise", true}}, true, true, true},
        {"cashier bound to tables", Json{{"role", "cashier"}, {"can_order_without_table", false}}, true, false, false},
    };
    for (const Case &c : cases) {
        const OrderTakingRules rules(c.staff);
        EXPECT_EQ(rules.allows(atTable), c.atTable) << c.what;
        EXPECT_EQ(rules.allows(takeAway), c.takeAway) << c.what;
        EXPECT_EQ(rules.allows(delivery), c.delivery) << c.what;
    }
}
