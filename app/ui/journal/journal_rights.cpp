/*
 * Works out from the staff map what a member may do in the journal. of() fills the rights once,
 * partly through hasPermission(), where the first source that is present decides, and partly by
 * joining sources with "or", where one grant is enough. closesSession() then applies the stored
 * rights to a single session.
 */
#include "journal_rights.h"

#include "data/local/row_statuses.h"
#include "data/local/table_rows.h"

using namespace Qt::StringLiterals;

namespace {

// A missing or non-text role gives an empty string, which matches none of the role names used
// below.
QString roleOf(const Json &staff)
{
    const auto role = staff.find("role");
    if (role != staff.end() && role->is_string())
        return fromStd(role->get<std::string>());
    return {};
}

bool listHolds(const Json &staff, const char *right)
{
    const auto permissions = staff.find("permissions");
    if (permissions == staff.end() || !permissions->is_array())
        return false;
    for (const Json &entry : *permissions) {
        if (entry.is_string() && entry.get<std::string>() == right)
            return true;
    }
    return false;
}

bool flagIsTrue(const Json &staff, const char *flag)
{
    const auto value = staff.find(flag);
    return value != staff.end() && value->is_boolean() && value->get<bool>();
}

} // namespace

bool JournalRights::hasPermission(const Json &staff, const QString &right, const QStringList &roles)
{
    const std::string name = toStd(right);
    const auto flag = staff.find("can_" + name);
    // A flag that is present settles the matter, even against the role: "can_print_sessions":
    // false refuses a manager. A value that is neither null nor boolean also refuses.
    if (flag != staff.end() && !flag->is_null())
        return flag->is_boolean() && flag->get<bool>();
    const auto permissions = staff.find("permissions");
    // A list decides even when it is empty, so a cashier with "permissions": [] is refused here
    // and the role is not looked at.
    if (permissions != staff.end() && permissions->is_array())
        return listHolds(staff, name.c_str());
    return roles.contains(roleOf(staff));
}

JournalRights JournalRights::of(const std::optional<Json> &staff)
{
    JournalRights rights;
    if (!staff || !staff->is_object())
        return rights;
    const Json &map = *staff;
    const QString role = roleOf(map);
    rights.viewJournal = hasPermission(map, u"view_session_journal"_s, {u"cashier"_s, u"manager"_s});
    rights.printSessions = hasPermission(map, u"print_sessions"_s, {u"cashier"_s, u"manager"_s});
    rights.closeOtherSessions = hasPermission(map, u"close_other_sessions"_s, {u"manager"_s});
    rights.manageSessions = role == u"manager"_s;
    // Here the sources add up: a false flag does not take the right from a cashier or manager.
    rights.closeSession = flagIsTrue(map, "can_close_session") || listHolds(map, "close_session")
                          || role == u"cashier"_s || role == u"manager"_s;
    // No role brings this right by itself; a manager needs the flag or the list entry too.
    rights.closeDay = flagIsTrue(map, "can_close_day") || listHolds(map, "close_day");
    return rights;
}

bool JournalRights::closesSession(const Session &session, std::optional<qint64> ownId) const
{
    if (session.status != RowStatus::kOpen || !closeSession)
        return false;
    // Without the right to close others, both ids must be known and equal; a missing one on either
    // side refuses.
    return closeOtherSessions || (ownId && session.waiterId && *session.waiterId == *ownId);
}
