/*
 * Checks what a staff map and the terminal's config allow on the orders screen, as tables of input
 * and expected answers. For printing and the journal, a flag that is set comes first, then the
 * permissions list if there is one, then the role; a waiter is refused order printing whatever the
 * flag says. The rows share no state, so one can be added or moved freely.
 */
#include "core/staff_rights.h"
#include "ui/orders/orders_rights.h"

#include <gtest/gtest.h>

namespace {

struct RightsCase
{
    const char *name;
    // Empty means that nobody is signed in, which is a different case from a map without rights.
    std::optional<Json> staff;
    bool view, print, labels, journal, total;
};

} // namespace

TEST(OrdersRights, TheRightsTable)
{
    // An empty config hides nothing, so the session total is expected in each row of this table.
    const Json config = Json::object();
    // Take the cashier whose label flag is false while the list names print_labels: the flag
    // settles the labels as refused. Order printing and the journal have no flag, the list lacks
    // them, and so the cashier's role is not asked.
    const std::vector<RightsCase> cases = {
        {"no member", std::nullopt, true, false, false, false, true},
        {"cashier by role", Json{{"role", "cashier"}}, true, true, true, true, true},
        {"manager by role", Json{{"role", "manager"}}, true, true, true, true, true},
        {"cook by role", Json{{"role", "cook"}}, true, false, false, false, true},
        {"a waiter never prints orders", Json{{"role", "waiter"}, {"can_print_orders", true}, {"can_print_labels", true}},
         true, false, true, false, true},
        {"the flag wins over the list",
         Json{{"role", "cashier"}, {"can_print_labels", false}, {"permissions", {"print_labels"}}}, true, false, false,
         false, true},
        {"a list without the right refuses it even to a manager",
         Json{{"role", "manager"}, {"permissions", {"print_orders"}}}, true, true, false, false, true},
        {"a null flag falls back to the list",
         Json{{"role", "cook"}, {"can_view_session_journal", nullptr}, {"permissions", {"view_session_journal"}}},
         true, false, false, true, true},
        {"a flag that is not true refuses", Json{{"role", "manager"}, {"can_print_orders", "yes"}}, true, false, true,
         true, true},
        {"orders refused only by false", Json{{"role", "cashier"}, {"can_view_orders", false}}, false, true, true, true,
         true},
        {"any other value allows the list", Json{{"role", "cashier"}, {"can_view_orders", 0}}, true, true, true, true,
         true},
    };
    for (const RightsCase &c : cases) {
        SCOPED_TRACE(c.name);
        const OrdersRights rights(c.staff, config);
        EXPECT_EQ(rights.canViewOrders(), c.view);
        EXPECT_EQ(rights.canPrintOrders(), c.print);
        EXPECT_EQ(rights.canPrintLabels(), c.labels);
        EXPECT_EQ(rights.canViewSessionJournal(), c.journal);
        EXPECT_EQ(rights.showsSessionTotal(), c.total);
    }
}

TEST(OrdersRights, SessionTotalHintAndPlaceOfAWaiter)
{
    const Json waiter{{"role", "waiter"}};
    // The setting concerns waiters alone, and only a real false hides the total. The text "no"
    // further down leaves it shown.
    const Json hidden{{"settings", {{"waiters_can_view_session_total", false}}}};
    EXPECT_FALSE(OrdersRights(waiter, hidden).showsSessionTotal());
    EXPECT_TRUE(OrdersRights(Json{{"role", "cashier"}}, hidden).showsSessionTotal());
    EXPECT_TRUE(OrdersRights(std::nullopt, hidden).showsSessionTotal());
    EXPECT_TRUE(OrdersRights(waiter, Json{{"settings", {{"waiters_can_view_session_total", "no"}}}}).showsSessionTotal());

    EXPECT_TRUE(OrdersRights(Json{{"role", "manager"}}, Json::object()).showsOwnOrdersHint(0));
    EXPECT_FALSE(OrdersRights(Json{{"role", "manager"}}, Json::object()).showsOwnOrdersHint(1));
    EXPECT_FALSE(OrdersRights(waiter, Json::object()).showsOwnOrdersHint(0));

    // The role comes first: a cashier in direct mode gets false. For a waiter
    // can_order_without_table outranks work_mode both ways, and without it only direct gives true.
    const std::pair<Json, bool> places[] = {
        {Json{{"role", "waiter"}, {"work_mode", "direct"}}, true},
        {Json{{"role", "waiter"}, {"work_mode", "table"}}, false},
        {Json{{"role", "waiter"}}, false},
        {Json{{"role", "waiter"}, {"work_mode", "direct"}, {"can_order_without_table", false}}, false},
        {Json{{"role", "waiter"}, {"work_mode", "table"}, {"can_order_without_table", true}}, true},
        {Json{{"role", "cashier"}, {"work_mode", "direct"}}, false},
    };
    for (const auto &[staff, direct] : places)
        EXPECT_EQ(OrdersRights::directWaiterWithoutTable(staff), direct) << staff.dump();
}

TEST(OrdersRights, StaffIdFromTheMapOrItsNestedStaff)
{
    // Only a number is an id, and its fraction is cut, so 12.9 gives 12. A null or text id at the
    // top gives way to the nested one. 1e300 fits no qint64 and must give nothing, as C++ does not
    // define that conversion.
    const std::pair<std::optional<Json>, std::optional<qint64>> cases[] = {
        {std::nullopt, std::nullopt},
        {Json{{"id", 7}}, 7},
        {Json{{"id", 12.0}}, 12},
        {Json{{"id", 12.9}}, 12},
        {Json{{"id", "7"}}, std::nullopt},
        {Json{{"staff", {{"id", 7}}}}, 7},
        {Json{{"id", nullptr}, {"staff", {{"id", 8.0}}}}, 8},
        {Json{{"id", "7"}, {"staff", "7"}}, std::nullopt},
        {Json{{"id", 1e300}}, std::nullopt},
    };
    for (const auto &[staff, id] : cases)
        EXPECT_EQ(staffIdOf(staff), id) << (staff ? staff->dump() : std::string("none"));
}
