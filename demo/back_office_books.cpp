/*
 * Plays the server side of a terminal sync in memory: pushed operations enter through record(),
 * change JSON rows, and leave again on the pull or as a saved state. Two accounts of the orders
 * run side by side. The order rows carry lines and totals, while the seats carry only a table, an
 * open flag and a unit count, so table occupancy can be followed even for orders whose totals are
 * in doubt. Amounts are summed as whole cents and become decimal numbers only when written to a
 * row. Lines are priced when they are recorded, so the menus and delivery methods must be set
 * before the orders that need them arrive.
 */
#include "demo/back_office_books.h"

#include "demo/fake_back_office.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// Push and pull work on the same books, so what one push records is already in the next pull
// answer.
void BackOfficeBooks::attach(const std::shared_ptr<BackOfficeBooks> &books, FakeBackOffice &office)
{
    office.pushScript = [books](const Json &operation) { return books->record(operation); };
    office.setRoute("GET", u"/sync/pull"_s,
                    [books](const RecordedRequest &, const auto &) { return FakeReply::json(books->pullAnswer()); });
}

// Order rows are filtered while being copied out and stay in the books. An order whose client uuid
// is not a string is handed back regardless, because the withheld set holds strings only.
Json BackOfficeBooks::pullAnswer() const
{
    Json orders = Json::array();
    for (const Json &order : _orders) {
        const Json uuid = order.value("client_uuid", Json());
        if (!uuid.is_string() || !_leftToTerminal.contains(uuid.get<std::string>()))
            orders.push_back(order);
    }
    return Json{{"server_time", toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
                {"orders", orders},
                {"customers", Json::array()},
                {"days", _days},
                {"sessions", _sessions}};
}

// Menus, option prices and delivery methods are not part of the state: after a restore() into new
// books they must be set again, or new lines stay without a price.
Json BackOfficeBooks::state() const
{
    Json left = Json::array();
    for (const std::string &uuid : _leftToTerminal)
        left.push_back(uuid);
    return Json{{"days", _days},
                {"sessions", _sessions},
                {"orders", _orders},
                {"left_to_terminal", left},
                {"seats", _seats},
                {"tables_revision", _tablesRevision},
                {"next_id", _nextId}};
}

// Works in two stages: first the whole state is checked and the uuids are gathered in a local set,
// then the members are assigned. A new check belongs before the first assignment, or a refusal
// would leave the books half replaced.
bool BackOfficeBooks::restore(const Json &state)
{
    if (!state.is_object())
        return false;
    // The integer id is demanded here because the counter loop at the end reads it from each row
    // without a further check.
    const auto rows = [&state](const char *key) {
        const auto found = state.find(key);
        if (found == state.end() || !found->is_array())
            return false;
        for (const Json &row : *found)
            if (!row.is_object() || !row.contains("id") || !row["id"].is_number_integer())
                return false;
        return true;
    };
    const auto next = state.find("next_id");
    const auto left = state.find("left_to_terminal");
    if (!rows("days") || !rows("sessions") || !rows("orders") || next == state.end()
        || !next->is_number_integer() || left == state.end() || !left->is_array())
        return false;
    // Collected aside, since a later entry or a bad seat can still cause a refusal.
    std::set<std::string> uuids;
    for (const Json &uuid : *left) {
        if (!uuid.is_string())
            return false;
        uuids.insert(uuid.get<std::string>());
    }
    // Books kept before the tables were followed have neither: every table counts as free.
    const Json seats = state.value("seats", Json::object());
    const Json tablesRevision = state.value("tables_revision", Json(0));
    if (!seats.is_object() || !tablesRevision.is_number_integer())
        return false;
    // Other methods read "open" as a boolean and "units" as an integer without testing them, so a
    // seat of another shape has to be turned away here. A null table is fine: it is what seat()
    // writes for an order without one.
    for (const auto &[uuid, seat] : seats.items()) {
        const Json table = seat.is_object() ? seat.value("table_id", Json()) : Json();
        if (!seat.is_object() || !seat.value("open", Json()).is_boolean()
            || !seat.value("units", Json()).is_number_integer() || !(table.is_null() || table.is_number_integer()))
            return false;
    }
    _days = state["days"];
    _sessions = state["sessions"];
    _orders = state["orders"];
    _leftToTerminal = std::move(uuids);
    _seats = seats;
    _tablesRevision = tablesRevision.get<qint64>();
    // Ids stay unique even when the file's counter lags behind its rows.
    _nextId = next->get<qint64>();
    // With a stored counter of 300 and a row with id 312, the counter becomes 312 and the next row
    // gets 313.
    for (const Json *table : {&_days, &_sessions, &_orders})
        for (const Json &row : *table)
            _nextId = std::max(_nextId, row["id"].get<qint64>());
    return true;
}

// Gives the first match as a pointer into the array, so it must not be used after a row is added
// to or erased from that array. A missing key reads as null, which means that searching for null
// also finds rows without the key.
Json *BackOfficeBooks::find(Json &rows, const char *key, const Json &value)
{
    for (Json &row : rows)
        if (row.value(key, Json()) == value)
            return &row;
    return nullptr;
}

// Rows are appended in order of arrival, so with several open days the earliest recorded one is
// taken.
Json *BackOfficeBooks::openDay()
{
    return find(_days, "status", "open");
}

// Closed shifts stay in the list, so the waiter alone is not enough to pick the current one.
Json *BackOfficeBooks::openSessionOf(const Json &waiterId)
{
    for (Json &session : _sessions)
        if (session["status"] == "open" && session["waiter_id"] == waiterId)
            return &session;
    return nullptr;
}

// The mark is lasting: nothing takes a single uuid out again, and only restore() replaces the set.
// The uuid need not belong to a kept order.
void BackOfficeBooks::leaveToTerminal(const Json &clientUuid)
{
    if (clientUuid.is_string())
        _leftToTerminal.insert(clientUuid.get<std::string>());
}

bool BackOfficeBooks::leftToTerminal(const Json &clientUuid) const
{
    return clientUuid.is_string() && _leftToTerminal.contains(clientUuid.get<std::string>());
}

namespace {

// An amount of the push or the books in cents; none when it is no number a till could hold.
std::optional<qint64> centsOf(const Json &value)
{
    if (!value.is_number())
        return std::nullopt;
    // Rounding, not truncating, is essential: 0.29 times 100 is slightly below 29 as a double, and
    // a plain cast would lose a cent.
    const double amount = value.get<double>() * 100.0;
    // The bound lies just under 2 to the power of 53, so whole cents within it are exact as a
    // double and fit the 64-bit result.
    if (!std::isfinite(amount) || std::fabs(amount) > 9.0e15)
        return std::nullopt;
    return std::llround(amount);
}

// The way back from centsOf(): 1234 cents become 12.34.
Json money(qint64 cents)
{
    return Json(double(cents) / 100.0);
}

// A missing, null or fractional quantity counts as one piece; zero and negative integers pass
// through unchanged.
qint64 quantityOf(const Json &line)
{
    const Json quantity = line.value("quantity", Json(1));
    return quantity.is_number_integer() ? quantity.get<qint64>() : 1;
}

// A list member of an object; anything else reads as an empty list.
Json listOf(const Json &object, const char *key)
{
    const Json list = object.is_object() ? object.value(key, Json::array()) : Json::array();
    return list.is_array() ? list : Json::array();
}

// The same option ids with the same repeats, in any order.
bool sameOptions(Json a, Json b)
{
    // Both lists are copies, so sorting leaves the rows' own order alone. [2,1,1] equals [1,2,1]
    // but not [1,2], because repeats count.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

// What an order's lines add up to, when every line has a total.
std::optional<qint64> linesTotal(const Json &order)
{
    // One line without a readable total makes the whole sum unknown, so a partial sum is not
    // mistaken for the order's price. An empty list is known and adds up to 0.
    const Json items = order.value("items", Json());
    if (!items.is_array())
        return std::nullopt;
    qint64 total = 0;
    for (const Json &line : items) {
        const auto cents = line.is_object() ? centsOf(line.value("line_total", Json())) : std::nullopt;
        if (!cents)
            return std::nullopt;
        total += *cents;
    }
    return total;
}

// The books know an order's lines when they add up to the total the terminal sent.
bool linesKnown(const Json &order)
{
    const auto lines = linesTotal(order);
    // Compared in cents to avoid decimal noise: lines of 10.00 and 5.00 match a total of 15.00 but
    // not 16.00. An unreadable total matches nothing, since the left side holds a value at this
    // point.
    return lines && lines == centsOf(order.value("total", Json(0)));
}

// What the lines of an order or of a split add up to, in units of the menu.
qint64 unitsOf(const Json &lines)
{
    // Only integer quantities are added; other lines contribute nothing.
    qint64 units = 0;
    if (lines.is_array())
        for (const Json &line : lines)
            if (line.is_object() && line.value("quantity", Json()).is_number_integer())
                units += line["quantity"].get<qint64>();
    return units;
}

} // namespace

// Several open orders may share a table. The set lists it once, and it drops out only when the
// last of them is closed.
std::set<qint64> BackOfficeBooks::occupiedTables() const
{
    std::set<qint64> tables;
    for (const auto &[uuid, seat] : _seats.items())
        if (seat["open"].get<bool>() && seat["table_id"].is_number_integer())
            tables.insert(seat["table_id"].get<qint64>());
    return tables;
}

// Null means the order was never seated here or its uuid is not a string; callers then skip the
// seat and still deal with the order row.
Json *BackOfficeBooks::seatOf(const Json &clientUuid)
{
    if (!clientUuid.is_string())
        return nullptr;
    const auto found = _seats.find(clientUuid.get<std::string>());
    return found == _seats.end() ? nullptr : &*found;
}

// Replaces an earlier seat of the same uuid. A table id that is not an integer is stored as null,
// so the order occupies nothing and the revision stays put.
void BackOfficeBooks::seat(const Json &clientUuid, const Json &tableId, bool open, qint64 units)
{
    if (!clientUuid.is_string())
        return;
    _seats[clientUuid.get<std::string>()] =
        Json{{"table_id", tableId.is_number_integer() ? tableId : Json()}, {"open", open}, {"units", units}};
    tableTouched(tableId);
}

// One operation can raise the counter more than once: a merge of two seated sources into a seated
// target, all at tables, adds 3. Readers should rely on the value changing, not on the size of the
// step.
void BackOfficeBooks::tableTouched(const Json &tableId)
{
    if (tableId.is_number_integer())
        ++_tablesRevision;
}

Json BackOfficeBooks::delivery(const Json &payload) const
{
    // The pull writes every delivery column of an order it hands back, so an order sent with a
    // delivery must come back with all of it.
    const Json methodId = payload.value("delivery_method_id", Json());
    const Json methodKey = payload.value("delivery_method_key", Json());
    // Stays empty when the payload names neither a method nor an address detail; record() takes
    // that as an order without delivery.
    Json delivery = Json::object();
    if (!methodId.is_null())
        delivery["method_id"] = methodId;
    if (!methodKey.is_null())
        delivery["method_key"] = methodKey;
    if (_deliveryMethods.is_array()) {
        for (const Json &method : _deliveryMethods) {
            if (!method.is_object())
                continue;
            // Either the id or the key is enough for a match, and nulls are excluded so that two
            // absent values do not count as equal.
            const bool same = (!methodId.is_null() && method.value("id", Json()) == methodId)
                || (!methodKey.is_null() && method.value("key", Json()) == methodKey);
            // A matching method without a name is passed over and the search goes on. The key from
            // the catalogue only fills a gap; one sent by the terminal is kept.
            if (same && method.contains("name")) {
                delivery["method_name"] = method["name"];
                if (methodKey.is_null() && method.contains("key"))
                    delivery["method_key"] = method["key"];
                break;
            }
        }
    }
    // Tested by presence, not by value: a field sent as null comes back as null, while one not
    // sent is left out.
    for (const auto &[from, to] : {std::pair{"delivery_customer_name", "customer_name"},
                                   std::pair{"delivery_phone", "phone"}, std::pair{"delivery_address", "address"}}) {
        if (payload.contains(from))
            delivery[to] = payload[from];
    }
    return delivery;
}

void BackOfficeBooks::setMenus(const Json &menus)
{
    // The new menus replace the old ones completely, so a value that is no list leaves the books
    // without prices. Lines already recorded keep theirs.
    _menuItems.clear();
    _optionDeltas.clear();
    if (!menus.is_array())
        return;
    for (const Json &menu : menus) {
        if (!menu.is_object())
            continue;
        // Option prices are kept by id across all menus, so a later menu overwrites an id it
        // repeats. An unreadable price counts as 0.
        for (const Json &option : listOf(menu, "options"))
            if (option.is_object() && option.value("id", Json()).is_number_integer())
                _optionDeltas[option["id"].get<qint64>()] = centsOf(option.value("price_delta", Json(0))).value_or(0);
        for (const Json &item : listOf(menu, "items")) {
            if (!item.is_object() || !item.value("id", Json()).is_number_integer())
                continue;
            MenuItem entry;
            entry.priceCents = centsOf(item.value("price", Json(0))).value_or(0);
            entry.name = item.value("name", Json());
            // These ids decide which chosen options may change the dish's price; pricedLine()
            // ignores the others.
            for (const Json &id : listOf(item, "option_ids"))
                if (id.is_number_integer())
                    entry.options.insert(id.get<qint64>());
            _menuItems[item["id"].get<qint64>()] = std::move(entry);
        }
    }
}

Json BackOfficeBooks::pricedLine(const Json &line) const
{
    const Json itemId = line.value("menu_item_id", Json());
    const Json options = listOf(line, "options");
    const qint64 quantity = quantityOf(line);
    // Begins as an unpriced line and is returned like that for an unknown dish. The null line
    // total then makes linesTotal() fail, which is how split() learns that the order cannot be
    // divided reliably.
    Json priced = {{"menu_item_id", itemId}, {"name", nullptr}, {"unit_price", nullptr},
                   {"quantity", quantity}, {"line_total", nullptr}, {"option_ids", options}};
    const Json weight = line.value("weight", Json());
    if (weight.is_number())
        priced["weight"] = weight;
    const auto item = itemId.is_number_integer() ? _menuItems.find(itemId.get<qint64>()) : _menuItems.end();
    if (item == _menuItems.end())
        return priced;
    // As the till prices its cart: the dish's price and, once each, the offered options chosen.
    qint64 unit = item->second.priceCents;
    std::set<qint64> chosen;
    for (const Json &id : options)
        if (id.is_number_integer())
            chosen.insert(id.get<qint64>());
    // With a dish at 900 cents offering options at 50 and 70, choosing the first twice and the
    // second once gives 900 + 50 + 70 = 1020 per unit.
    for (const qint64 id : chosen)
        if (item->second.options.contains(id))
            if (const auto delta = _optionDeltas.find(id); delta != _optionDeltas.end())
                unit += delta->second;
    // A weight takes the place of the quantity: 1000 cents at weight 0.25 costs 250 whatever the
    // quantity says. Without a weight, 1020 cents at quantity 2 costs 2040.
    double total = double(unit) * (weight.is_number() ? weight.get<double>() : double(quantity));
    if (!std::isfinite(total) || std::fabs(total) > 9.0e15)
        return priced;
    priced["name"] = item->second.name;
    priced["unit_price"] = money(unit);
    priced["line_total"] = money(std::llround(total));
    return priced;
}

Json BackOfficeBooks::split(const Json &payload)
{
    const Json sourceUuid = payload.value("source_client_uuid", Json());
    const Json targetUuid = payload.value("target_client_uuid", Json());
    Json *source = sourceUuid.is_string() ? find(_orders, "client_uuid", sourceUuid) : nullptr;
    // Settled before anything is changed, because the answer decides at the end whether the source
    // row may be rewritten.
    const bool known = source && linesKnown(*source) && !leftToTerminal(sourceUuid);
    // A working copy: the lines are taken from here, and the source keeps its own list unless the
    // split turns out to be known.
    Json remaining = source ? source->value("items", Json::array()) : Json::array();
    if (!remaining.is_array())
        remaining = Json::array();

    // Each moved line takes from the first line of the source with the same dish and options, at
    // that line's price. A line it empties goes with its amount; part of a line priced by weight
    // takes its share of that line's amount, so a split never makes or loses money.
    Json moved = Json::array();
    for (const Json &line : listOf(payload, "lines")) {
        if (!line.is_object())
            continue;
        const Json itemId = line.value("menu_item_id", Json());
        const Json options = listOf(line, "options");
        const qint64 quantity = quantityOf(line);
        const auto from = std::find_if(remaining.begin(), remaining.end(), [&](const Json &candidate) {
            return candidate.is_object() && candidate.value("menu_item_id", Json()) == itemId
                && sameOptions(listOf(candidate, "option_ids"), options);
        });
        // Nothing in the source fits, or there is no source at all, so the menu has to supply the
        // price.
        if (from == remaining.end()) {
            moved.push_back(pricedLine(Json{{"menu_item_id", itemId}, {"quantity", quantity}, {"options", options}}));
            continue;
        }
        const auto unit = centsOf(from->value("unit_price", Json()));
        const auto stored = centsOf(from->value("line_total", Json()));
        const qint64 had = quantityOf(*from);
        // Weight is recognised by its effect: the stored amount differs from unit price times
        // quantity. A unit price of 1000 with quantity 3 and 750 stored is such a line.
        const bool weighed = stored && *stored != unit.value_or(0) * had;
        std::optional<qint64> amount = unit ? std::optional(*unit * quantity) : std::nullopt;
        // Taking the whole line takes its stored amount as it is, so no rounding can creep in.
        if (quantity >= had) {
            amount = stored ? stored : amount;
        } else if (weighed) {
            // The rest is found by subtraction, not by a second rounding, so both parts add up to
            // the old amount: 1 of 3 from 750 moves 250 and leaves 500.
            amount = std::llround(double(*stored) * double(quantity) / double(had));
            (*from)["line_total"] = money(*stored - *amount);
        } else {
            (*from)["line_total"] = unit ? money(*unit * (had - quantity)) : Json();
        }
        // Must come before the erase below, which invalidates the iterator the name and unit price
        // are read from.
        moved.push_back({{"menu_item_id", itemId}, {"name", from->value("name", Json())},
                         {"unit_price", from->value("unit_price", Json())}, {"quantity", quantity},
                         {"line_total", amount ? money(*amount) : Json()}, {"option_ids", options}});
        if (quantity >= had)
            remaining.erase(from);
        else
            (*from)["quantity"] = had - quantity;
    }

    // Waiter, shift and day come from the source, not from whatever is open now, so the new order
    // stays in the shift of the one it was split from. The number follows the list size, which
    // works because orders are never removed.
    Json order = {{"id", ++_nextId},
                  {"number", _orders.size() + 1},
                  {"client_uuid", targetUuid},
                  {"local_reference", payload.value("local_reference", Json())},
                  {"table_id", payload.value("table_id", Json())},
                  {"waiter_id", source ? source->value("waiter_id", Json()) : Json()},
                  {"staff_session_id", source ? source->value("staff_session_id", Json()) : Json()},
                  {"business_day_uuid", source ? source->value("business_day_uuid", Json()) : Json()},
                  {"status", "pending"},
                  {"payment_status", "unpaid"},
                  {"payment_method", nullptr},
                  {"total", money(0)},
                  {"created_at", payload.value("occurred_at", Json())}};
    const Json fee = source ? source->value("delivery", Json::object()).value("fee", Json(0)) : Json(0);
    // The sum starts with the delivery fee, read as 0 when there is none; lines without an amount
    // add nothing.
    qint64 total = centsOf(fee).value_or(0);
    for (const Json &line : moved)
        total += centsOf(line.value("line_total", Json())).value_or(0);
    order["total"] = money(total);
    if (source && source->contains("delivery"))
        order["delivery"] = (*source)["delivery"];
    order["items"] = std::move(moved);
    order["split_from_uuid"] = sourceUuid;

    // In the unknown case the source row keeps its old lines and total, and both uuids are
    // withheld from the pull.
    if (known) {
        (*source)["items"] = remaining;
        (*source)["total"] = money(linesTotal(*source).value_or(0));
        if (remaining.empty())
            (*source)["status"] = "cancelled";
    } else {
        leaveToTerminal(sourceUuid);
        leaveToTerminal(targetUuid);
    }
    _orders.push_back(order); // `source` points into the list: last
    return order;
}

std::optional<Json> BackOfficeBooks::merge(const Json &payload)
{
    const Json targetUuid = payload.value("target_client_uuid", Json());
    Json *target = targetUuid.is_string() ? find(_orders, "client_uuid", targetUuid) : nullptr;
    // Doubt is contagious: a missing or withheld target, or one such source, makes the combined
    // total a guess, and the target is then withheld too.
    bool guessed = !target || leftToTerminal(targetUuid);
    // Starting with the target keeps it from being merged into itself, and a source listed twice
    // is added once.
    std::set<Json> done{targetUuid};
    for (const Json &sourceUuid : listOf(payload, "source_client_uuids")) {
        if (!done.insert(sourceUuid).second)
            continue;
        Json *source = find(_orders, "client_uuid", sourceUuid);
        if (!source) {
            guessed = true;
            continue;
        }
        guessed = guessed || leftToTerminal(sourceUuid);
        // A merged or emptied order has no lines left to give.
        const Json status = source->value("status", Json());
        // A merged row keeps its old total, so without the status test a repeated merge would
        // charge that amount again.
        if (target && status != "merged" && status != "cancelled") {
            (*target)["total"] = money(centsOf((*target).value("total", Json(0))).value_or(0)
                                       + centsOf(source->value("total", Json(0))).value_or(0));
            Json &lines = (*target)["items"];
            if (!lines.is_array())
                lines = Json::array();
            for (const Json &line : listOf(*source, "items"))
                lines.push_back(line);
        }
        (*source)["status"] = "merged";
        (*source)["merged_into_uuid"] = targetUuid;
        (*source)["items"] = Json::array();
    }
    if (guessed)
        leaveToTerminal(targetUuid);
    // Sources that were found are already marked as merged by now, even though there is no order
    // to name in the answer.
    if (!target)
        return std::nullopt;
    if (payload.value("table_id", Json()).is_number_integer())
        (*target)["table_id"] = payload["table_id"];
    return (*target)["id"];
}

// Dispatches on the operation type. The seats are updated separately from the order rows, and
// before split() or merge() runs, so a table changes hands even when the rows cannot follow. An
// empty result leaves the answer to the caller's default.
std::optional<Json> BackOfficeBooks::record(const Json &operation)
{
    if (!operation.is_object())
        return std::nullopt;
    const std::string type = operation.value("type", std::string());
    Json payload = operation.value("payload", Json::object());
    if (!payload.is_object())
        payload = Json::object();
    const Json clientUuid = payload.value("client_uuid", Json());
    const auto applied = [&](const Json &id) {
        return Json{{"uuid", operation.value("uuid", Json())}, {"status", "applied"}, {"subject_id", id}};
    };
    const auto refused = [&](const char *why) {
        return Json{{"uuid", operation.value("uuid", Json())}, {"status", "failed"}, {"error", why}};
    };
    if (type == "day.opened") {
        _days.push_back({{"id", ++_nextId},
                          {"client_uuid", clientUuid},
                          {"date", toStd(QDate::currentDate().toString(Qt::ISODate))},
                          {"status", "open"}});
        return applied(_nextId);
    }
    // Closed shifts remain in the list, so the running number taken from its size does not repeat.
    if (type == "session.opened") {
        _sessions.push_back({{"id", ++_nextId},
                              {"client_uuid", clientUuid},
                              {"number", _sessions.size() + 1},
                              {"waiter_id", payload.value("waiter_id", Json())},
                              {"opened_at", payload.value("occurred_at", Json())},
                              {"status", "open"}});
        return applied(_nextId);
    }
    if (type == "order.created") {
        // Neither an open shift nor an open day is required; the order is kept with null in their
        // place.
        const Json *session = openSessionOf(payload.value("waiter_id", Json()));
        const Json *day = openDay();
        Json order = {{"id", ++_nextId},
                      {"number", _orders.size() + 1},
                      {"client_uuid", clientUuid},
                      {"local_reference", payload.value("local_reference", Json())},
                      {"table_id", payload.value("table_id", Json())},
                      {"waiter_id", payload.value("waiter_id", Json())},
                      {"staff_session_id", session ? (*session)["id"] : Json()},
                      {"business_day_uuid", day ? (*day)["client_uuid"] : Json()},
                      {"status", "pending"},
                      {"payment_status", payload.value("payment_status", Json("unpaid"))},
                      {"payment_method", payload.value("payment_method", Json())},
                      {"total", payload.value("total", Json(0))},
                      {"created_at", payload.value("occurred_at", Json())}};
        if (Json sent = delivery(payload); !sent.empty())
            order["delivery"] = std::move(sent);
        Json lines = Json::array();
        for (const Json &line : listOf(payload, "items"))
            if (line.is_object())
                lines.push_back(pricedLine(line));
        order["items"] = std::move(lines);
        // An order that arrives already paid is seated as closed and so never occupies its table.
        // The units come from the lines as sent, whether or not the menu could price them.
        seat(clientUuid, order["table_id"], order["payment_status"] != "paid", unitsOf(payload.value("items", Json())));
        _orders.push_back(order);
        Json entry = applied(order["id"]);
        entry["number"] = order["number"];
        return entry;
    }
    if (type == "order.split") {
        const Json source = payload.value("source_client_uuid", Json());
        const qint64 moved = unitsOf(payload.value("lines", Json()));
        // A split that moves every line leaves its source cancelled, and its table with it.
        if (Json *from = seatOf(source)) {
            (*from)["units"] = (*from)["units"].get<qint64>() - moved;
            // From 5 units, moving 2 leaves 3 and the seat open; moving all 5 leaves 0 and closes
            // it.
            if ((*from)["units"].get<qint64>() <= 0)
                (*from)["open"] = false;
            // Counted even when the source stays open, and seat() counts the target's table as
            // well.
            tableTouched((*from)["table_id"]);
        }
        seat(payload.value("target_client_uuid", Json()), payload.value("table_id", Json()), true, moved);
        const Json order = split(payload);
        Json entry = applied(order["id"]);
        entry["number"] = order["number"];
        return entry;
    }
    if (type == "order.merged") {
        const Json target = payload.value("target_client_uuid", Json());
        qint64 units = 0;
        const Json sources = payload.value("source_client_uuids", Json::array());
        if (sources.is_array())
            for (const Json &source : sources) {
                if (Json *from = seatOf(source)) {
                    // The sources' units go over to the target, so a later split of the merged
                    // order can tell when all of it has moved.
                    units += (*from)["units"].get<qint64>();
                    (*from)["open"] = false;
                    tableTouched((*from)["table_id"]);
                }
            }
        if (Json *into = seatOf(target)) {
            (*into)["units"] = (*into)["units"].get<qint64>() + units;
            if (payload.value("table_id", Json()).is_number_integer())
                (*into)["table_id"] = payload["table_id"];
            tableTouched((*into)["table_id"]);
        }
        if (const auto id = merge(payload))
            return applied(*id);
        return std::nullopt;
    }
    if (type == "order.paid") {
        // The seat is released before the order is looked up, so a payment frees the table even if
        // the row is not in the books.
        if (Json *settled = seatOf(clientUuid)) {
            (*settled)["open"] = false;
            tableTouched((*settled)["table_id"]);
        }
        Json *order = find(_orders, "client_uuid", clientUuid);
        // A missing order that an earlier split or merge marked as left to the terminal is not an
        // error, so it gets the default answer instead of a failure.
        if (!order)
            return leftToTerminal(clientUuid) ? std::nullopt : std::optional(refused("unknown order"));
        (*order)["payment_status"] = "paid";
        (*order)["payment_method"] = payload.value("payment_method", Json());
        return applied((*order)["id"]);
    }
    if (type == "session.closed") {
        Json *session = find(_sessions, "client_uuid", clientUuid);
        // A shift closed from the journal may be named by the back office's id alone.
        if (!session && clientUuid.is_null() && payload.contains("session_id"))
            session = find(_sessions, "id", payload["session_id"]);
        // Closing the same shift twice is refused, which also protects its first closing time.
        if (!session || (*session)["status"] != "open")
            return refused("no open session");
        (*session)["status"] = "closed";
        (*session)["closed_at"] = payload.value("occurred_at", Json());
        return applied((*session)["id"]);
    }
    if (type == "day.closed") {
        Json *day = find(_days, "client_uuid", clientUuid);
        if (!day || (*day)["status"] != "open")
            return refused("no open day");
        (*day)["status"] = "closed";
        // Only shifts still open receive the day's closing time; those closed earlier keep their
        // own.
        for (Json &session : _sessions) {
            if (session["status"] == "open") {
                session["status"] = "closed";
                session["closed_at"] = payload.value("occurred_at", Json());
            }
        }
        return applied((*day)["id"]);
    }
    // Types not handled above change neither rows nor seats.
    return std::nullopt;
}
