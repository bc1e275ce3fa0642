#include "demo/back_office_books.h"

#include "demo/fake_back_office.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

using namespace Qt::StringLiterals;

void BackOfficeBooks::attach(const std::shared_ptr<BackOfficeBooks> &books, FakeBackOffice &office)
{
    office.pushScript = [books](const Json &operation) { return books->record(operation); };
    office.setRoute("GET", u"/sync/pull"_s,
                    [books](const RecordedRequest &, const auto &) { return FakeReply::json(books->pullAnswer()); });
}

Json BackOfficeBooks::pullAnswer() const
{
    Json orders = Json::array();
    for (const Json &order : m_orders) {
        const Json uuid = order.value("client_uuid", Json());
        if (!uuid.is_string() || !m_leftToTerminal.contains(uuid.get<std::string>()))
            orders.push_back(order);
    }
    return Json{{"server_time", toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))},
                {"orders", orders},
                {"customers", Json::array()},
                {"days", m_days},
                {"sessions", m_sessions}};
}

Json BackOfficeBooks::state() const
{
    Json left = Json::array();
    for (const std::string &uuid : m_leftToTerminal)
        left.push_back(uuid);
    return Json{{"days", m_days},
                {"sessions", m_sessions},
                {"orders", m_orders},
                {"left_to_terminal", left},
                {"seats", m_seats},
                {"tables_revision", m_tablesRevision},
                {"next_id", m_nextId}};
}

bool BackOfficeBooks::restore(const Json &state)
{
    if (!state.is_object())
        return false;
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
    for (const auto &[uuid, seat] : seats.items()) {
        const Json table = seat.is_object() ? seat.value("table_id", Json()) : Json();
        if (!seat.is_object() || !seat.value("open", Json()).is_boolean()
            || !seat.value("units", Json()).is_number_integer() || !(table.is_null() || table.is_number_integer()))
            return false;
    }
    m_days = state["days"];
    m_sessions = state["sessions"];
    m_orders = state["orders"];
    m_leftToTerminal = std::move(uuids);
    m_seats = seats;
    m_tablesRevision = tablesRevision.get<qint64>();
    // Ids stay unique even when the file's counter lags behind its rows.
    m_nextId = next->get<qint64>();
    for (const Json *table : {&m_days, &m_sessions, &m_orders})
        for (const Json &row : *table)
            m_nextId = std::max(m_nextId, row["id"].get<qint64>());
    return true;
}

Json *BackOfficeBooks::find(Json &rows, const char *key, const Json &value)
{
    for (Json &row : rows)
        if (row.value(key, Json()) == value)
            return &row;
    return nullptr;
}

Json *BackOfficeBooks::openDay()
{
    return find(m_days, "status", "open");
}

Json *BackOfficeBooks::openSessionOf(const Json &waiterId)
{
    for (Json &session : m_sessions)
        if (session["status"] == "open" && session["waiter_id"] == waiterId)
            return &session;
    return nullptr;
}

void BackOfficeBooks::leaveToTerminal(const Json &clientUuid)
{
    if (clientUuid.is_string())
        m_leftToTerminal.insert(clientUuid.get<std::string>());
}

namespace {

// What the lines of an order or of a split add up to, in units of the menu.
qint64 unitsOf(const Json &lines)
{
    qint64 units = 0;
    if (lines.is_array())
        for (const Json &line : lines)
            if (line.is_object() && line.value("quantity", Json()).is_number_integer())
                units += line["quantity"].get<qint64>();
    return units;
}

} // namespace

std::set<qint64> BackOfficeBooks::occupiedTables() const
{
    std::set<qint64> tables;
    for (const auto &[uuid, seat] : m_seats.items())
        if (seat["open"].get<bool>() && seat["table_id"].is_number_integer())
            tables.insert(seat["table_id"].get<qint64>());
    return tables;
}

Json *BackOfficeBooks::seatOf(const Json &clientUuid)
{
    if (!clientUuid.is_string())
        return nullptr;
    const auto found = m_seats.find(clientUuid.get<std::string>());
    return found == m_seats.end() ? nullptr : &*found;
}

void BackOfficeBooks::seat(const Json &clientUuid, const Json &tableId, bool open, qint64 units)
{
    if (!clientUuid.is_string())
        return;
    m_seats[clientUuid.get<std::string>()] =
        Json{{"table_id", tableId.is_number_integer() ? tableId : Json()}, {"open", open}, {"units", units}};
    tableTouched(tableId);
}

void BackOfficeBooks::tableTouched(const Json &tableId)
{
    if (tableId.is_number_integer())
        ++m_tablesRevision;
}

Json BackOfficeBooks::delivery(const Json &payload) const
{
    // The pull writes every delivery column of an order it hands back, so an order sent with a
    // delivery must come back with all of it.
    const Json methodId = payload.value("delivery_method_id", Json());
    const Json methodKey = payload.value("delivery_method_key", Json());
    Json delivery = Json::object();
    if (!methodId.is_null())
        delivery["method_id"] = methodId;
    if (!methodKey.is_null())
        delivery["method_key"] = methodKey;
    if (m_deliveryMethods.is_array()) {
        for (const Json &method : m_deliveryMethods) {
            if (!method.is_object())
                continue;
            const bool same = (!methodId.is_null() && method.value("id", Json()) == methodId)
                || (!methodKey.is_null() && method.value("key", Json()) == methodKey);
            if (same && method.contains("name")) {
                delivery["method_name"] = method["name"];
                if (methodKey.is_null() && method.contains("key"))
                    delivery["method_key"] = method["key"];
                break;
            }
        }
    }
    for (const auto &[from, to] : {std::pair{"delivery_customer_name", "customer_name"},
                                   std::pair{"delivery_phone", "phone"}, std::pair{"delivery_address", "address"}}) {
        if (payload.contains(from))
            delivery[to] = payload[from];
    }
    return delivery;
}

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
        m_days.push_back({{"id", ++m_nextId},
                          {"client_uuid", clientUuid},
                          {"date", toStd(QDate::currentDate().toString(Qt::ISODate))},
                          {"status", "open"}});
        return applied(m_nextId);
    }
    if (type == "session.opened") {
        m_sessions.push_back({{"id", ++m_nextId},
                              {"client_uuid", clientUuid},
                              {"number", m_sessions.size() + 1},
                              {"waiter_id", payload.value("waiter_id", Json())},
                              {"opened_at", payload.value("occurred_at", Json())},
                              {"status", "open"}});
        return applied(m_nextId);
    }
    if (type == "order.created") {
        const Json *session = openSessionOf(payload.value("waiter_id", Json()));
        const Json *day = openDay();
        Json order = {{"id", ++m_nextId},
                      {"number", m_orders.size() + 1},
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
        seat(clientUuid, order["table_id"], order["payment_status"] != "paid", unitsOf(payload.value("items", Json())));
        m_orders.push_back(order);
        Json entry = applied(order["id"]);
        entry["number"] = order["number"];
        return entry;
    }
    if (type == "order.split") {
        const Json source = payload.value("source_client_uuid", Json());
        const qint64 moved = unitsOf(payload.value("lines", Json()));
        leaveToTerminal(source);
        leaveToTerminal(payload.value("target_client_uuid", Json()));
        // A split that moves every line leaves its source cancelled, and its table with it.
        if (Json *from = seatOf(source)) {
            (*from)["units"] = (*from)["units"].get<qint64>() - moved;
            if ((*from)["units"].get<qint64>() <= 0)
                (*from)["open"] = false;
            tableTouched((*from)["table_id"]);
        }
        seat(payload.value("target_client_uuid", Json()), payload.value("table_id", Json()), true, moved);
        return std::nullopt;
    }
    if (type == "order.merged") {
        const Json target = payload.value("target_client_uuid", Json());
        leaveToTerminal(target);
        qint64 units = 0;
        const Json sources = payload.value("source_client_uuids", Json::array());
        if (sources.is_array())
            for (const Json &source : sources) {
                leaveToTerminal(source);
                if (Json *from = seatOf(source)) {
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
        return std::nullopt;
    }
    if (type == "order.paid") {
        if (Json *settled = seatOf(clientUuid)) {
            (*settled)["open"] = false;
            tableTouched((*settled)["table_id"]);
        }
        if (clientUuid.is_string() && m_leftToTerminal.contains(clientUuid.get<std::string>()))
            return std::nullopt;
        Json *order = find(m_orders, "client_uuid", clientUuid);
        if (!order)
            return refused("unknown order");
        (*order)["payment_status"] = "paid";
        (*order)["payment_method"] = payload.value("payment_method", Json());
        return applied((*order)["id"]);
    }
    if (type == "session.closed") {
        Json *session = find(m_sessions, "client_uuid", clientUuid);
        // A shift closed from the journal may be named by the back office's id alone.
        if (!session && clientUuid.is_null() && payload.contains("session_id"))
            session = find(m_sessions, "id", payload["session_id"]);
        if (!session || (*session)["status"] != "open")
            return refused("no open session");
        (*session)["status"] = "closed";
        (*session)["closed_at"] = payload.value("occurred_at", Json());
        return applied((*session)["id"]);
    }
    if (type == "day.closed") {
        Json *day = find(m_days, "client_uuid", clientUuid);
        if (!day || (*day)["status"] != "open")
            return refused("no open day");
        (*day)["status"] = "closed";
        for (Json &session : m_sessions) {
            if (session["status"] == "open") {
                session["status"] = "closed";
                session["closed_at"] = payload.value("occurred_at", Json());
            }
        }
        return applied((*day)["id"]);
    }
    return std::nullopt;
}
