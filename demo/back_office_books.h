#pragma once

#include "core/json.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class FakeBackOffice;

// What a back office keeps of the terminals' work: the business days and shifts it opened, the
// orders with the day and the shift they belong to, their lines priced from its menu, and their
// closings. It answers the push with its own ids (a closing names the row it closed) and hands its
// rows back on the pull: a terminal learns of days and shifts only from there. Closing a day closes
// its open shifts.
//
// Splits and merges are applied as the terminal applies them: a merge moves the sources' lines to
// the target, which then costs what its lines cost, and marks the sources merged; a split makes
// the new order from the lines it names (each at the price of the source's line it comes from),
// takes them from the source, and cancels a source left without lines. An order whose lines the
// books could not price to its total (a menu the books do not know) is still kept, but a split of
// it, and the new order, are no longer handed back: their totals would be guesses, and the pull
// would write them over the terminal's.
//
// Operations it does not keep get the fake's ordinary answer. The books also know which dining
// tables are taken: a table is occupied while an order that is neither paid, merged nor emptied by
// a split stands at it, and free again once it is settled.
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
    void setDeliveryMethods(Json methods) { _deliveryMethods = std::move(methods); }
    // The menus of the catalogue ("items" with "price", "unit" and "option_ids", "options" with
    // "price_delta"): the lines of an order are priced from them as the terminal prices its cart.
    void setMenus(const Json &menus);

    // Everything the books hold, for a back office that outlives one run; restore() takes it back
    // and refuses (changing nothing) what state() could not have written.
    [[nodiscard]] Json state() const;
    [[nodiscard]] bool restore(const Json &state);

    // The tables an open order stands at.
    [[nodiscard]] std::set<qint64> occupiedTables() const;
    // Counts the operations that named a table: the catalogue's revision follows it, so a terminal
    // rewrites its tables (their status included) whenever one may have changed.
    [[nodiscard]] qint64 tablesRevision() const { return _tablesRevision; }

    [[nodiscard]] const Json &days() const { return _days; }
    [[nodiscard]] const Json &sessions() const { return _sessions; }
    [[nodiscard]] const Json &orders() const { return _orders; }

private:
    static Json *find(Json &rows, const char *key, const Json &value);
    Json *openDay();
    Json *openSessionOf(const Json &waiterId);
    void leaveToTerminal(const Json &clientUuid);
    [[nodiscard]] bool leftToTerminal(const Json &clientUuid) const;
    [[nodiscard]] Json pricedLine(const Json &line) const;
    [[nodiscard]] Json split(const Json &payload);
    [[nodiscard]] std::optional<Json> merge(const Json &payload);
    [[nodiscard]] Json delivery(const Json &payload) const;
    void seat(const Json &clientUuid, const Json &tableId, bool open, qint64 units);
    Json *seatOf(const Json &clientUuid);
    void tableTouched(const Json &tableId);

    Json _days = Json::array();
    Json _sessions = Json::array();
    Json _orders = Json::array();
    Json _deliveryMethods = Json::array();
    struct MenuItem
    {
        qint64 priceCents = 0;
        Json name;
        std::set<qint64> options; // the options it offers
    };
    std::map<qint64, MenuItem> _menuItems;
    std::map<qint64, qint64> _optionDeltas; // cents, by option id
    // Client uuids of orders whose totals the books could only guess: not handed back on the pull.
    std::set<std::string> _leftToTerminal;
    // By order client uuid: "table_id", "open" and "units" (the quantities its lines add up to,
    // so a split that moves them all leaves the source empty).
    Json _seats = Json::object();
    qint64 _tablesRevision = 0;
    qint64 _nextId = 300;
};
