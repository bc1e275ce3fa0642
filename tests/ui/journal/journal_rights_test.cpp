/*
 * Checks how staff data turns into journal rights, with a table of cases compared right by right.
 * Where a flag is set it decides, otherwise a permission list does, and otherwise the role.
 * Closing a session departs from this for managers and cashiers, and closing a day comes from a
 * flag or list entry, not from a role.
 */
#include "ui/journal/journal_rights.h"

#include <gtest/gtest.h>

TEST(JournalRights, FlagThenListThenRole)
{
    struct Case
    {
        const char *why;
        Json staff;
        // Filled by position with plain booleans, so reordering the members of JournalRights would
        // shift the meanings here without a compile error.
        JournalRights expected;
    };
    // The cashier with an empty list and can_close_session false is still expected to close a
    // session: flag and list can grant that right to a waiter but do not take it from a cashier.
    // Likewise, the manager whose list holds only print_sessions loses the journal and closing
    // others' sessions, yet keeps manageSessions.
    const std::vector<Case> cases = {
        {"manager defaults", Json{{"role", "manager"}}, {true, true, true, true, true, false}},
        {"cashier defaults", Json{{"role", "cashier"}}, {true, true, false, false, true, false}},
        {"waiter defaults", Json{{"role", "waiter"}}, {false, false, false, false, false, false}},
        {"list without the journal", Json{{"role", "manager"}, {"permissions", {"print_sessions"}}},
         {false, true, false, true, true, false}},
        {"flag false", Json{{"role", "manager"}, {"can_view_session_journal", false}}, {false, true, true, true, true, false}},
        {"null flag falls to the role", Json{{"role", "cashier"}, {"can_print_sessions", nullptr}},
         {true, true, false, false, true, false}},
        {"cashier whose list lacks close_session", Json{{"role", "cashier"}, {"permissions", Json::array()},
                                                        {"can_close_session", false}},
         {false, false, false, false, true, false}},
        {"close_day by flag", Json{{"role", "waiter"}, {"can_close_day", true}}, {false, false, false, false, false, true}},
        {"close_day by list", Json{{"role", "waiter"}, {"permissions", {"close_day", "close_session"}}},
         {false, false, false, false, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const JournalRights got = JournalRights::of(c.staff);
        EXPECT_EQ(got.viewJournal, c.expected.viewJournal);
        EXPECT_EQ(got.printSessions, c.expected.printSessions);
        EXPECT_EQ(got.closeOtherSessions, c.expected.closeOtherSessions);
        EXPECT_EQ(got.manageSessions, c.expected.manageSessions);
        EXPECT_EQ(got.closeSession, c.expected.closeSession);
        EXPECT_EQ(got.closeDay, c.expected.closeDay);
    }
    // With no staff member at all, these rights must come out false and the call must cope with
    // the empty optional.
    EXPECT_FALSE(JournalRights::of(std::nullopt).viewJournal);
    EXPECT_FALSE(JournalRights::of(std::nullopt).closeSession);
}
