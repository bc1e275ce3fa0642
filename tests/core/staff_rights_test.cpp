/*
 * Checks how a staff member's rights and id are read from loosely typed JSON. The first test sends
 * each table row through both right checks, and the second covers the sources of an id. In these
 * cases wrongly typed input ends in a fallback, a refusal or no id.
 */
#include "core/staff_rights.h"

#include <gtest/gtest.h>

namespace {

struct RightsCase
{
    const char *name;
    std::optional<Json> staff;
    bool settings;
    bool printQueue;
};

} // namespace

// A flag counts only when it is a JSON boolean. For a manager, the number 1 is passed over and the
// role gives true; for a cashier, the text "true" is passed over and the role gives false.
TEST(StaffRights, FlagWhenBooleanElseManagerRole)
{
    const std::vector<RightsCase> cases = {
        {"no staff member", std::nullopt, false, false},
        {"manager without flags", Json{{"role", "manager"}}, true, true},
        {"cashier without flags", Json{{"role", "cashier"}}, false, false},
        {"manager refused by flags",
         Json{{"role", "manager"}, {"can_access_settings", false}, {"show_print_queue", false}}, false, false},
        {"cashier granted by flags",
         Json{{"role", "cashier"}, {"can_access_settings", true}, {"show_print_queue", true}}, true, true},
        {"flags given as text fall back to the role",
         Json{{"role", "cashier"}, {"can_access_settings", "true"}, {"show_print_queue", "true"}}, false, false},
        {"null and numeric flags fall back to the role",
         Json{{"role", "manager"}, {"can_access_settings", nullptr}, {"show_print_queue", 1}}, true, true},
        {"each right reads its own flag",
         Json{{"role", "waiter"}, {"can_access_settings", true}}, true, false},
        {"no role, no flags", Json::object(), false, false},
        {"not an object", Json::array({"manager"}), false, false},
    };
    for (const RightsCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staffCanAccessSettings(c.staff), c.settings);
        EXPECT_EQ(staffCanSeePrintQueue(c.staff), c.printQueue);
    }
}

TEST(StaffRights, StaffIdFromTheMapOrItsNestedStaff)
{
    EXPECT_EQ(staffIdOf(Json{{"id", 5}}), 5);
    EXPECT_EQ(staffIdOf(Json{{"id", 7.0}}), 7);
    // Fractions are cut off, not rounded.
    EXPECT_EQ(staffIdOf(Json{{"id", 7.9}}), 7);
    // An unusable outer id doesn't end the search; the nested staff object is tried next.
    EXPECT_EQ(staffIdOf(Json{{"id", "x"}, {"staff", {{"id", 9}}}}), 9);
    EXPECT_EQ(staffIdOf(Json{{"staff", "9"}}), std::nullopt);
    // 1e300 fits no 64-bit integer, so there is no id to return.
    EXPECT_EQ(staffIdOf(Json{{"id", 1e300}}), std::nullopt);
    EXPECT_EQ(staffIdOf(std::nullopt), std::nullopt);
}
