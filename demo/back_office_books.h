#pragma once

#include "core/json.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

class FakeBackOffice;

// What a back office keeps of the terminals' work: the business days and shifts it opened, the
// orders with the day and the shift they belong to, and their closings. It answers the push with
// its own ids (a closing names the row it closed) and hands its rows back on the pull: a terminal
// learns of days and shifts only from there. Closing a day closes its open shifts.
//
// Operations it does not keep get the fake's ordinary answer. An order that a split or a merge
// touched is no longer handed back: the books do not follow its lines, and a stale status or total
// on the pull would overwrite what the terminal knows.
//
// The books also know which dining tables are taken: a table is occupied while an order that is
// neither paid, merged nor emptied by a split stands at it, and free again once it is settled.
class BackOfficeBooks
{
public:
    // Makes `office` answer the push from `books` and serve them on GET /sync/pull; the office
    // keeps `books` alive.
    static void attach(const std::shared_ptr<BackOfficeBooks> &books, FakeBackOffice &office);

    // The answer entry of one operation seen for the first time, or none for the fake's default.
    [[nodiscard]] std::optional<Json> record(const Json &operation);
    // The pull answer: every day, shift and order kept, with the server's time.
    [[nodiscard]] Json pullAnswer() const;

    // The delivery methods of the catalogue ("id", "key", "name"): an order's delivery on the pull
    // names its method as the back office does.
    void setDeliveryMethods(Json methods) { m_deliveryMethods = std::move(methods); }

    // Everything the books hold, for a back office that outlives one run; restore() takes it back
    // and refuses (changing nothing) what state() could not have written.
    [[nodiscard]] Json state() const;
    [[nodiscard]] bool restore(const Json &state);

    // The tables an open order stands at.
    [[nodiscard]] std::set<qint64> occupiedTables() const;
    // Counts the operations that named a table: the catalogue's revision follows it, so a terminal
    // rewrites its tables (their status included) whenever one may have changed.
    [[nodiscard]] qint64 tablesRevision() const { return m_tablesRevision; }

    [[nodiscard]] const Json &days() const { return m_days; }
    [[nodiscard]] const Json &sessions() const { return m_sessions; }
    [[nodiscard]] const Json &orders() const { return m_orders; }

private:
    static Json *find(Json &rows, const char *key, const Json &value);
    Json *openDay();
    Json *openSessionOf(const Json &waiterId);
    void leaveToTerminal(const Json &clientUuid);
    [[nodiscard]] Json delivery(const Json &payload) const;
    void seat(const Json &clientUuid, const Json &tableId, bool open, qint64 units);
    Json *seatOf(const Json &clientUuid);
    void tableTouched(const Json &tableId);

    Json m_days = Json::array();
    Json m_sessions = Json::array();
    Json m_orders = Json::array();
    Json m_deliveryMethods = Json::array();
    std::set<std::string> m_leftToTerminal; // client uuids of orders a split or a merge touched
    // By order client uuid: "table_id", "open" and "units" (the quantities its lines add up to,
    // so a split that moves them all leaves the source empty).
    Json m_seats = Json::object();
    qint64 m_tablesRevision = 0;
    qint64 m_nextId = 300;
};
