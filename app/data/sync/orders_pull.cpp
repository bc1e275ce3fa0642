#include "data/sync/orders_pull.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/zanto_api.h"
#include "data/local/customer_repository.h"
#include "data/local/delivery_details.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/small_keyed_tables.h"
#include "data/local/rows_by_key.h"
#include "data/local/zanto_database.h"
#include "data/sync/server_json.h"

#include <QLoggingCategory>
#include <QStringList>

using namespace Qt::StringLiterals;
using namespace ServerJson;

namespace {

Q_LOGGING_CATEGORY(lcOrdersPull, "zanto.sync.pull")

const QString kResetKey = u"orders_reset_at"_s;
const QString kLastPullKey = u"last_pull_at"_s;

void requireObject(const Json &entry, const char *list)
{
    if (!entry.is_object())
        throw InvalidDataError(u"Server data: an entry of \""_s + QString::fromUtf8(list)
                               + u"\" is not an object."_s);
}

// The back office's reset covers what existed when it ran: rows created at or before `resetAt` go,
// later ones (sales made since, with their lines and queued operations) stay and are still pushed.
// Sessions and business days only come from the server; a session without an opening time and a
// day on or before the reset's date go unless a surviving order still refers to the day.
QCoro::Task<void> wipe(ZantoDatabase &db, QDateTime resetAt)
{
    return db.transaction([&db, resetAt](Connection &c) {
        const SqlValue cutoff = qint64(resetAt.toSecsSinceEpoch());
        const SqlValue resetDay = resetAt.toLocalTime().date().toString(Qt::ISODate);
        RowsByKey::removeOrdersCreatedUpTo(c, resetAt);
        c.execute(u"DELETE FROM sessions WHERE opened_at IS NULL OR opened_at <= ?"_s, {cutoff}, {u"sessions"_s});
        c.execute(u"DELETE FROM business_days WHERE date <= ? AND (business_days.client_uuid IS NULL OR"
                  u" business_days.client_uuid NOT IN"
                  u" (SELECT business_day_uuid FROM orders WHERE business_day_uuid IS NOT NULL))"_s,
                  {resetDay}, {u"business_days"_s});
        c.execute(u"DELETE FROM outbox WHERE created_at <= ?"_s, {cutoff}, {u"outbox"_s});
        c.execute(u"DELETE FROM print_outbox WHERE created_at <= ?"_s, {cutoff}, {u"print_outbox"_s});
        SmallKeyedTables::remove(c, db.appStateEntries(),
                          {u"active_cart"_s, u"active_category"_s, u"active_table"_s, u"active_menu"_s,
                           u"resume_screen"_s});
        SmallKeyedTables::remove(c, db.syncStateEntries(), {kLastPullKey});
    });
}

void readPulled(std::optional<qint64> &field, const Json &delivery, const char *key)
{
    field = lenientInteger(delivery, key);
}

void readPulled(std::optional<QString> &field, const Json &delivery, const char *key)
{
    field = text(delivery, key);
}

#define ZANTO_READ_PULLED(type, field) readPulled(fields.field, delivery, keys.field);

// The order's delivery as the back office sends it, every field of the list read by its name there;
// the customer is never pulled.
DeliveryFields deliveryOf(const Json &delivery)
{
    constexpr PulledDeliveryKeys keys;
    DeliveryFields fields;
    ZANTO_DELIVERY_FIELDS(ZANTO_READ_PULLED)
    return fields;
}

#undef ZANTO_READ_PULLED

// The columns that the pull writes on new and existing orders alike.
OrdersCompanion sharedOrderColumns(const Json &order)
{
    OrdersCompanion row;
    row.serverId = lenientInteger(order, "id");
    row.serverNumber = lenientInteger(order, "number");
    row.tableId = lenientInteger(order, "table_id");
    row.waiterId = lenientInteger(order, "waiter_id");
    row.staffSessionId = lenientInteger(order, "staff_session_id");
    row.status = text(order, "status").value_or(u"pending"_s);
    row.paymentStatus = text(order, "payment_status").value_or(u"unpaid"_s);
    row.paymentMethod = text(order, "payment_method");
    row.channel = text(order, "channel");
    const Json *delivery = member(order, "delivery");
    const Json empty = Json::object();
    const Json &d = delivery && delivery->is_object() ? *delivery : empty;
    DeliveryFields::copy(row, deliveryOf(d));
    row.deliveryFeeCents = lenientCents(d, "fee").value_or(0);
    row.businessDayUuid = text(order, "business_day_uuid");
    row.synced = true;
    return row;
}

OrderItemsCompanion lineOf(const Json &line, const QString &orderUuid)
{
    OrderItemsCompanion row;
    row.orderUuid = orderUuid;
    row.itemId = lenientInteger(line, "menu_item_id");
    row.name = text(line, "name").value_or(QString());
    row.unitPriceCents = lenientCents(line, "unit_price");
    row.quantity = lenientInteger(line, "quantity").value_or(1);
    row.lineTotalCents = lenientCents(line, "line_total");
    row.optionIdsJson = encoded(line, "option_ids", u"[]"_s);
    return row;
}

// Whether an operation about this order still waits in the outbox (created, paid, split, merged):
// the server's copy is then older than the terminal's. Rows that are not JSON count for nothing.
bool hasQueuedChange(Connection &c, const QString &uuid)
{
    const auto rows = c.query(
        u"SELECT 1 FROM outbox WHERE status = 'pending' AND type LIKE 'order.%' AND CASE WHEN json_valid(payload_json)"
        u" THEN json_extract(payload_json, '$.client_uuid') = ?1"
        u" OR json_extract(payload_json, '$.source_client_uuid') = ?1"
        u" OR json_extract(payload_json, '$.target_client_uuid') = ?1"
        u" OR EXISTS (SELECT 1 FROM json_each(payload_json, '$.source_client_uuids') WHERE value = ?1)"
        u" ELSE 0 END LIMIT 1"_s,
        {uuid});
    return !rows.empty();
}

// Inserts the order with its lines, or merges it into the local row; one transaction. An order is
// inserted only once it is known to have no row, its key entry lost or not (RowsByKey).
void upsertOrder(RowsByKey &keys, ZantoDatabase &db, const Json &order, const QString &uuid, const QDateTime &now)
{
    Connection &c = keys.connection();
    const auto &orders = db.orders();
    const auto found = keys.find(orders, uuid);
    const std::optional<Order> local = found ? std::optional<Order>(found->row) : std::nullopt;
    if (local && hasQueuedChange(c, uuid)) {
        // A payment, split or merge made here has not reached the server yet: writing its older
        // view back would reopen a paid order, and a second settlement would charge it twice. Only
        // the server's own id and number are taken; the next pull after the push brings the rest.
        OrdersCompanion numbers;
        const auto serverId = lenientInteger(order, "id");
        const auto serverNumber = lenientInteger(order, "number");
        if (serverId)
            numbers.serverId = serverId;
        if (serverNumber)
            numbers.serverNumber = serverNumber;
        if (serverId || serverNumber)
            keys.update(orders, *found, numbers);
        return;
    }
    OrdersCompanion row = sharedOrderColumns(order);
    const auto localReference = text(order, "local_reference");
    const auto prepCount = lenientInteger(order, "prep_print_count").value_or(0);
    const auto total = lenientCents(order, "total");
    if (!local) {
        row.clientUuid = uuid;
        row.localNumber = localReference;
        row.prepPrintCount = prepCount;
        row.totalCents = total.value_or(0);
        const auto created = [&]() -> std::optional<QDateTime> {
            const auto raw = text(order, "created_at");
            return raw ? parseTime(*raw) : std::nullopt;
        }();
        row.createdAt = created.value_or(now);
        const Json *lines = listMember(order, "items");
        std::vector<OrderItemsCompanion> items;
        if (lines) {
            for (const Json &line : *lines) {
                requireObject(line, "items");
                items.push_back(lineOf(line, uuid));
            }
        }
        // The order keeps the count of the lines it comes with; the server's total is no such
        // count (fees, rounding) and is never compared with them.
        row.lineCount = qint64(items.size());
        row.totalFromLines = false;
        insert(c, orders, row);
        for (const auto &item : items)
            insert(c, db.orderItems(), item);
        return;
    }
    // A number given on this terminal stays the order's number.
    if (!local->localNumber || local->localNumber->isEmpty())
        row.localNumber = localReference;
    row.prepPrintCount = std::max(local->prepPrintCount, prepCount);
    if (total)
        row.totalCents = *total;
    // A total the back office changed is its own, no longer one the till made from the lines.
    if (total && *total != local->totalCents)
        row.totalFromLines = false;
    keys.update(orders, *found, row);
}

QString shownNumber(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : u"none"_s;
}

QStringList clientUuidsOf(const Json &orders)
{
    QStringList uuids;
    for (const Json &order : orders) {
        if (!order.is_object())
            continue;
        const Json &uuid = jsonMember(order, "client_uuid");
        if (!uuid.is_string())
            continue;
        const QString key = fromStd(uuid.get<std::string>());
        if (!key.isEmpty() && RowsByKey::takesKey(key))
            uuids << key;
    }
    return uuids;
}

QCoro::Task<void> applyOrder(ZantoDatabase &db, const Json &order, const QDateTime &now,
                             const RowsByKey::Confirmed &confirmed)
{
    return RowsByKey::write(
        db,
        [&db, order, now](RowsByKey &keys) {
            const QString uuid = text(order, "client_uuid").value_or(QString());
            if (!uuid.isEmpty())
                upsertOrder(keys, db, order, uuid, now);
        },
        confirmed);
}

BusinessDaysCompanion dayOf(const Json &day)
{
    BusinessDaysCompanion row;
    row.id = requiredInteger(day, "id");
    row.clientUuid = text(day, "client_uuid");
    row.date = text(day, "date").value_or(QString());
    row.status = text(day, "status").value_or(u"open"_s);
    return row;
}

std::optional<QDateTime> timeOf(const Json &object, const char *key)
{
    const auto raw = text(object, key);
    return raw ? parseTime(*raw) : std::nullopt;
}

SessionsCompanion sessionOf(const Json &session)
{
    SessionsCompanion row;
    row.id = requiredInteger(session, "id");
    row.clientUuid = text(session, "client_uuid");
    row.number = lenientInteger(session, "number");
    row.waiterId = number(session, "waiter_id");
    row.openedAt = timeOf(session, "opened_at");
    row.closedAt = timeOf(session, "closed_at");
    row.ordersCount = lenientInteger(session, "orders_count");
    row.salesTotalCents = lenientCents(session, "sales_total");
    row.cashTotalCents = lenientCents(session, "cash_total");
    row.cardTotalCents = lenientCents(session, "card_total");
    row.onlineTotalCents = lenientCents(session, "online_total");
    row.unpaidTotalCents = lenientCents(session, "unpaid_total");
    row.status = text(session, "status").value_or(u"open"_s);
    return row;
}

// Days then sessions, one statement per entry; a malformed entry stops at that entry.
QCoro::Task<void> applyDaysAndSessions(ZantoDatabase &db, const Json &payload)
{
    return db.run([&db, payload](Connection &c) {
        if (const Json *days = listMember(payload, "days")) {
            for (const Json &day : *days) {
                requireObject(day, "days");
                insertOrReplace(c, db.businessDays(), dayOf(day));
            }
        }
        if (const Json *sessions = listMember(payload, "sessions")) {
            for (const Json &session : *sessions) {
                requireObject(session, "sessions");
                insertOrReplace(c, db.sessions(), sessionOf(session));
            }
        }
    });
}

} // namespace

OrdersPull::OrdersPull(ZantoApi &api, ZantoDatabase &database, CustomerRepository &customers, const Clock &clock)
    : _api(api), _database(database), _customers(customers), _clock(clock)
{
}

QCoro::Task<bool> OrdersPull::applyServerReset(Json resetAt)
{
    const QString incoming = resetAt.is_string() ? fromStd(resetAt.get<std::string>()).trimmed() : QString();
    if (incoming.isEmpty())
        co_return false;
    const std::optional<QString> stored = co_await readSyncState(_database, kResetKey);
    if (stored && *stored == incoming)
        co_return false;
    const auto incomingTime = parseTime(incoming);
    if (!incomingTime) {
        // Without a time there is no telling what the reset covered: wiping could lose sales.
        qCWarning(lcOrdersPull) << "server reset time does not parse, nothing wiped:" << incoming;
        co_return false;
    }
    const auto storedTime = stored ? parseTime(*stored) : std::nullopt;
    const bool due = !storedTime || *incomingTime > *storedTime;
    if (!due)
        co_return false;
    co_await wipe(_database, *incomingTime);
    co_await writeSyncState(_database, kResetKey, incoming);
    co_return true;
}

QCoro::Task<void> OrdersPull::_pull(bool full)
{
    std::optional<QString> since;
    if (!full) {
        since = co_await readSyncState(_database, kLastPullKey);
    }
    Json answer = co_await _api.pull(since, full);
    co_await applyPullPayload(std::move(answer));
}

QCoro::Task<void> OrdersPull::applyPullPayload(Json payload)
{
    const Json answer = std::move(payload);
    if (!answer.is_object())
        throw InvalidDataError(u"Server data: the pull answer is not an object."_s);
    const QDateTime now = _clock.nowUtc();
    if (const Json *orders = listMember(answer, "orders")) {
        // The orders this till does not hold are looked for once for the whole pull, not order by order.
        const RowsByKey::Confirmed confirmed =
            co_await RowsByKey::confirmKeys(_database, OrdersTable::info(), clientUuidsOf(*orders));
        for (const Json &order : *orders) {
            requireObject(order, "orders");
            // Malformed input, left out alone: the rest of the pull is applied and the cursor moves on.
            if (!RowsByKey::takesKey(text(order, "client_uuid").value_or(QString()))) {
                // Named by what the back office shows of it; the key itself could break the log line.
                qCWarning(lcOrdersPull).noquote()
                    << u"an order (server id %1, number %2) is left out: its \"client_uuid\" holds a control character"_s
                           .arg(shownNumber(lenientInteger(order, "id")), shownNumber(lenientInteger(order, "number")));
                continue;
            }
            co_await applyOrder(_database, order, now, confirmed);
        }
    }
    const Json *customers = member(answer, "customers");
    co_await _customers.applyCustomers(customers ? *customers : Json());
    co_await applyDaysAndSessions(_database, answer);
    const QString cursor = text(answer, "server_time").value_or(isoUtc(now));
    if (!cursor.isEmpty()) {
        co_await writeSyncState(_database, kLastPullKey, cursor);
    }
}
