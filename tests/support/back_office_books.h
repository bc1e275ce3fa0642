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

    [[nodiscard]] const Json &days() const { return m_days; }
    [[nodiscard]] const Json &sessions() const { return m_sessions; }
    [[nodiscard]] const Json &orders() const { return m_orders; }

private:
    static Json *find(Json &rows, const char *key, const Json &value);
    Json *openDay();
    Json *openSessionOf(const Json &waiterId);
    void leaveToTerminal(const Json &clientUuid);

    Json m_days = Json::array();
    Json m_sessions = Json::array();
    Json m_orders = Json::array();
    std::set<std::string> m_leftToTerminal; // client uuids of orders a split or a merge touched
    qint64 m_nextId = 300;
};
