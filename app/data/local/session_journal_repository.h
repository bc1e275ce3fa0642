#pragma once

#include "core/json.h"
#include "data/local/session_figures.h"
#include "data/local/table_rows.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class Clock;
class SettingsRepository;
class ZantoDatabase;

// One session line of the journal: the row, its waiter's name and its figures.
struct SessionJournalEntry
{
    Session session;
    QString waiterName;
    SessionTotals totals;
};

// One business-day line of the journal.
struct DayJournalEntry
{
    BusinessDay day;
    SessionTotals totals;
};

// Everything one load of the journal reads.
struct JournalSnapshot
{
    std::vector<SessionJournalEntry> closedEntries;
    std::vector<SessionJournalEntry> openEntries;
    std::vector<DayJournalEntry> dayEntries;
    std::vector<StaffData> staffRows;
    QHash<qint64, std::optional<QString>> staffRoles;
    bool showItems = true;
};

// The session journal's reads and its one write: the clean-up of empty history, the session and
// day lists with their limits, the waiters' names and every line's figures. A copy works on the
// same database and settings, so work that outlives the journal holds one of its own.
class SessionJournalRepository final
{
public:
    static constexpr int closedLimit = 50;
    static constexpr int openLimit = 200;
    static constexpr int dayLimit = 100;
    static constexpr qint64 purgeAgeSeconds = 604800;

    SessionJournalRepository(ZantoDatabase &database, SettingsRepository &settings, const Clock &clock);

    // Clean-up first, then every list for the signed-in member.
    [[nodiscard]] QCoro::Task<JournalSnapshot> load();
    // Deletes closed or merged sessions older than 7 days that hold no order and no server figures,
    // and closed days older than that without an order, in one transaction: a pull that brings an
    // order meanwhile waits, so no row is deleted under an order it has just been given.
    [[nodiscard]] QCoro::Task<> purgeEmptyHistory();
    // Figures of each business day by its client UUID.
    [[nodiscard]] QCoro::Task<std::map<QString, SessionTotals>> dayTotals();
    // Figures of the sessions without server figures, from their local orders, in one query.
    [[nodiscard]] QCoro::Task<QHash<qint64, SessionTotals>> computedTotals(QList<qint64> sessionIds);
    // The sold items of a day's paid orders; none without a client UUID.
    [[nodiscard]] QCoro::Task<SoldItems> itemsForBusinessDay(BusinessDay day);

    // The server's figures when the row carries them (orders or sales above 0).
    [[nodiscard]] static std::optional<SessionTotals> storedTotals(const Session &session);
    [[nodiscard]] static QString waiterName(const Session &session, const QHash<qint64, QString> &names,
                                            std::optional<qint64> ownId, const std::optional<Json> &staff);
    // The member may see every waiter's sessions.
    [[nodiscard]] static bool canViewAll(const std::optional<Json> &staff);

private:
    ZantoDatabase &_database;
    SettingsRepository &_settings;
    const Clock &_clock;
};
