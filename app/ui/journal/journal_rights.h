#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

struct Session;

// What the signed-in member may do in the session journal, decided from the staff map at the
// moment it is asked. Without a staff map nothing is granted.
struct JournalRights
{
    bool viewJournal = false;
    bool printSessions = false;
    bool closeOtherSessions = false;
    bool manageSessions = false;
    bool closeSession = false;
    bool closeDay = false;

    [[nodiscard]] bool selectSessions() const { return manageSessions || closeOtherSessions || printSessions; }
    // The close button of an open session's line or sheet: the member's own session, or any with
    // the right to close others.
    [[nodiscard]] bool closesSession(const Session &session, std::optional<qint64> ownId) const;

    [[nodiscard]] static JournalRights of(const std::optional<Json> &staff);
    // The member's "can_" flag when present and not null, else the "permissions" list when it is
    // one, else the role.
    [[nodiscard]] static bool hasPermission(const Json &staff, const QString &right, const QStringList &roles);
};
