/*
 * Records what the terminal does to orders, sessions and business days in the local database,
 * together with the outbox operations that report it. A writing method usually fixes its time, and
 * a new uuid where it needs one, then hands a job to the database, which reads the current rows,
 * checks them, changes them and queues the operation. Orders, their lines and the ticket counter
 * are written here, while openings and closings of sessions and days are only queued and their
 * rows only read. Paying, splitting and merging go ahead only on open orders. Splitting and
 * merging also take the stored lines through OrderLines and make totals and line counts again from
 * them.
 */
#include "orders_repository.h"

#include "core/outside_json.h"
#include "data/local/app_state_repository.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/answered_row.h"
#include "data/local/order_lines.h"
#include "data/local/rows_by_key.h"
#include "data/local/zanto_database.h"
#include "data/sync/outbox_payloads.h"
#include "data/sync/outbox_repository.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/uuid_generator.h"
#include "data/local/row_statuses.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using RowStatus::kPending;
using RowStatus::kOpen;
using RowStatus::kPaid;
using RowStatus::kMerged;
using RowStatus::kCancelled;
using RowStatus::isOpen;

// Ids are written in the order given, so the same choice can be stored as [3,1] or [1,3]. Stored
// lists must therefore be compared through _sameOptions, never as text.
QString optionsJson(const QList<qint64> &options)
{
    Json list = Json::array();
    for (qint64 id : options)
        list.push_back(id);
    return fromStd(list.dump());
}

// The options of a stored line compared with a moved line's; a stored list holding anything but
// integers fails the split once it has to be compared element by element.
bool storedOptionsMatch(const QString &stored, const QList<qint64> &moved)
{
    // The sizes are compared first, so a damaged list throws only when its length fits: [3,"x"]
    // against one moved option is simply no match, against two it is an error.
    const Json decoded = OrdersRepository::_decodeOptions(stored);
    if (decoded.size() != std::size_t(moved.size()))
        return false;
    QList<qint64> ids;
    for (const Json &value : decoded) {
        if (!value.is_number_integer())
            throw InvalidDataError(u"An order line holds an option that is not an id: "_s + stored);
        ids.push_back(value.get<qint64>());
    }
    return OrdersRepository::_sameOptions(ids, moved);
}

// A line whose stored total is not its unit price times its count was priced by weight.
bool isWeighed(const OrderItem &line)
{
    // With a unit price of 400 and a count of 3, a stored total of 1200 is an ordinary line and
    // 1000 a weighed one. A line without a stored total never counts as weighed; a missing unit
    // price is taken as 0, so any other total than 0 then does.
    return line.lineTotalCents && *line.lineTotalCents != line.unitPriceCents.value_or(0) * line.quantity;
}

} // namespace

// The database, outbox, generator and clock are kept as references, and the jobs capture this
// object, so all of them must outlive the tasks started here.
OrdersRepository::OrdersRepository(ZantoDatabase &database, OutboxRepository &outbox, QString terminalUuid,
                                   UuidGenerator &uuidGenerator, const Clock &clock)
    : _database(database)
    , _outbox(outbox)
    , _terminalUuid(std::move(terminalUuid))
    , _uuidGenerator(uuidGenerator)
    , _clock(clock)
{
}

OrdersRepository::OrdersRepository(ZantoDatabase &database, OutboxRepository &outbox, QString terminalUuid)
    : OrdersRepository(database, outbox, std::move(terminalUuid), SystemUuidGenerator::instance(),
                       SystemClock::instance())
{
}

QString OrdersRepository::localSequenceKey() const
{
    // The terminal's uuid is part of the key, so each terminal counts its tickets on its own.
    return AnsweredRow::ticketCounterPrefix + _terminalUuid;
}

// Reads and advances the counter on the caller's connection. It must run inside the job that
// inserts the order, so that the number and the order are stored together or not at all.
QString OrdersRepository::_nextLocalNumber(Connection &connection)
{
    const QString key = localSequenceKey();
    const std::optional<QString> stored = readSyncState(connection, _database, key);
    qint64 last = 0;
    if (stored) {
        bool ok = false;
        last = stored->toLongLong(&ok, 10);
        // Text that is not a number, a negative value and the largest possible one all restart the
        // count at 1; adding 1 to the largest would overflow.
        if (!ok || last < 0 || last == LLONG_MAX)
            last = 0;
    }
    const qint64 next = last + 1;
    writeSyncState(connection, _database, key, QString::number(next));
    // With a uuid starting "ab12" and a stored 41 this gives "TAB12-42".
    return u"T"_s + _terminalUuid.left(4).toUpper() + u"-"_s + QString::number(next);
}

// The totals come from the caller, one for each line in the same order, and are not worked out
// here: a split passes amounts carried over from stored lines, which the line's own price would
// not give.
qint64 OrdersRepository::_insertLines(Connection &connection, const QString &orderUuid,
                                      const std::vector<CartLine> &lines, const std::vector<qint64> &totals)
{
    qint64 sum = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CartLine &line = lines[i];
        OrderItemsCompanion row;
        row.orderUuid = orderUuid;
        row.itemId = line.menuItemId;
        row.name = line.name;
        row.unitPriceCents = line.unitPriceCents;
        row.quantity = line.quantity;
        row.lineTotalCents = totals[i];
        row.optionIdsJson = optionsJson(line.options);
        row.comment = line.comment;
        insert(connection, _database.orderItems(), row);
        sum += totals[i];
    }
    return sum;
}

QString OrdersRepository::newClientUuid()
{
    return _uuidGenerator.next();
}

QCoro::Task<std::optional<qint64>> OrdersRepository::openSessionOf(qint64 waiterId)
{
    return _database.run([this, waiterId](Connection &c) { return _openSession(c, waiterId); });
}

// Takes the newest session by id when several are open. It works on a given connection so that
// createOrder can ask within its own job.
std::optional<qint64> OrdersRepository::_openSession(Connection &connection, qint64 waiterId) const
{
    const auto &sessions = _database.sessions();
    const auto rows = select(sessions)
                          .where(sessions.status == kOpen && sessions.waiterId == waiterId)
                          .orderBy(sessions.id.desc())
                          .limit(1)
                          .get(connection);
    if (rows.empty())
        return std::nullopt;
    return rows.front().id;
}

QCoro::Task<QString> OrdersRepository::createOrder(OrderInput input)
{
    const QString clientUuid = input.clientUuid ? *input.clientUuid : _uuidGenerator.next();
    // The flag counts only together with a uuid from the caller; a uuid made just now cannot have
    // been recorded before.
    const bool earlierAttempt = input.clientUuid && input.earlierAttempt;
    // Each line is priced once, so the order's total, its line rows and the queued operation rest
    // on the same amounts.
    std::vector<qint64> totals;
    totals.reserve(input.items.size());
    qint64 total = 0;
    for (const CartLine &line : input.items) {
        totals.push_back(line.lineTotalCents());
        total += totals.back();
    }
    std::optional<qint64> menuId = input.menuId;
    // Without a menu of its own the order takes that of the first line that has one. It goes only
    // into the outbox payload, not into the order row.
    if (!menuId) {
        const auto withMenu = std::find_if(input.items.begin(), input.items.end(),
                                           [](const CartLine &line) { return line.menuId.has_value(); });
        if (withMenu != input.items.end())
            menuId = withMenu->menuId;
    }
    // One moment serves as the order's creation time, the payload's time and the time of the
    // stored cart. A given time is turned into UTC first.
    const QDateTime now = input.takenAt ? input.takenAt->toUTC() : _clock.nowUtc();

    // Everything the job needs travels by value: the job runs on the worker after this returns.
    auto record = [this, input = std::move(input), clientUuid, totals, total, menuId, now](Connection &c) {
        const QString localNumber = _nextLocalNumber(c);

        // A session named by the caller wins; otherwise the waiter's open one is looked up inside
        // the job. With neither, the order is stored without a session.
        std::optional<qint64> sessionId = input.staffSessionId;
        if (!sessionId && input.waiterId)
            sessionId = _openSession(c, *input.waiterId);

        if (input.tableId) {
            ZantoTablesCompanion occupied;
            occupied.status = u"occupied"_s;
            update(c, _database.zantoTables(), occupied, _database.zantoTables().id == *input.tableId);
        }

        OrdersCompanion order;
        order.clientUuid = clientUuid;
        order.localNumber = localNumber;
        order.tableId = input.tableId;
        order.waiterId = input.waiterId;
        order.staffSessionId = sessionId;
        order.paymentStatus = input.paymentStatus;
        order.paymentMethod = input.paymentMethod;
        order.note = std::nullopt;
        DeliveryFields::copy(order, input.delivery);
        CustomerFields::copy(order, input.customer);
        order.deliveryFeeCents = qint64(0);
        order.totalCents = total;
        order.cashCents = input.cashCents;
        order.cardCents = input.cardCents;
        order.businessDayUuid = std::nullopt;
        order.scheduledFor = input.scheduledFor ? std::optional<QDateTime>(input.scheduledFor->toUTC())
                                                : std::nullopt;
        order.createdAt = now;
        // The count and the mark that the total comes from the lines hold because those same lines
        // are inserted in this job. A change to the lines elsewhere has to keep both in step.
        order.lineCount = qint64(input.items.size());
        order.totalFromLines = true;
        insert(c, _database.orders(), order);

        _insertLines(c, clientUuid, input.items, totals);

        _outbox.enqueue(c, u"order.created"_s,
                         OutboxPayloads::orderCreated(input, {clientUuid, localNumber, menuId, total, now}));
        // The cart as it should stand after the sale is stored in the same job, so a stop in
        // between cannot leave the order recorded with its old cart still active.
        if (input.storedCartAfter)
            AppStateRepository::write(c, _database.appStateEntries(),
                                      QString::fromUtf16(AppStateRepository::activeCartKey),
                                      *input.storedCartAfter, now);
        return clientUuid;
    };
    // A first attempt has nothing to look for and skips the search by uuid.
    if (!earlierAttempt)
        return _database.transaction(std::move(record));
    return RowsByKey::write(_database, [this, record = std::move(record), clientUuid](RowsByKey &keys) {
        // Recorded by the attempt whose answer was lost: a second record would be a second sale.
        if (keys.find(_database.orders(), clientUuid))
            return clientUuid;
        // Runs on the connection that did the lookup, so the check and the insert belong to one
        // write.
        return record(keys.connection());
    });
}

QCoro::Task<PayOrderResult> OrdersRepository::payOrder(QString clientUuid, OrderPayment payment)
{
    const QDateTime now = _clock.nowUtc();
    // The order's state is read inside the write, not before it: of two payments for the same
    // order, the later one finds it paid and returns notOpen without queueing anything.
    return RowsByKey::write(_database, [this, clientUuid, payment = std::move(payment), now](RowsByKey &keys) {
        const auto &orders = _database.orders();
        const auto current = keys.find(orders, clientUuid);
        // A second settlement of the same order would charge the customer twice at the server; an
        // order that does not exist (a server reset took it) is paid nowhere.
        if (!current || !isOpen(current->row))
            return PayOrderResult::notOpen;
        OrdersCompanion paid;
        paid.paymentStatus = kPaid;
        paid.paymentMethod = payment.paymentMethod;
        paid.cashCents = payment.cashCents;
        paid.cardCents = payment.cardCents;
        paid.synced = false;
        keys.update(orders, *current, paid);
        _outbox.enqueue(keys.connection(), u"order.paid"_s, OutboxPayloads::orderPaid(clientUuid, payment, now));
        return PayOrderResult::paid;
    });
}

// Works in three stages: match the moved lines against the source's lines in memory, insert the
// new order with the amounts found, then delete or reduce the source's lines and make its total
// again.
QCoro::Task<QString> OrdersRepository::splitOrder(QString sourceClientUuid, std::vector<CartLine> lines,
                                                  std::optional<qint64> tableId, QString preparationPrintMode)
{
    // The uuid and time are fixed outside the job, so each pass that runs it uses the same ones.
    const QString targetUuid = _uuidGenerator.next();
    const QDateTime now = _clock.nowUtc();

    auto split = [this, sourceClientUuid, lines = std::move(lines), tableId,
                  preparationPrintMode = std::move(preparationPrintMode), targetUuid,
                  now](OrderLines::Pass pass, RowsByKey &keys) {
        Connection &c = keys.connection();
        const auto &orders = _database.orders();
        const auto found = keys.find(orders, sourceClientUuid);
        // Thrown before the first write, so a source that is missing or closed leaves no trace,
        // not even a used ticket number.
        if (!found || !isOpen(found->row))
            throw OrderNotOpenError();
        const Order &source = found->row;

        // Match each moved line to the source line it comes from before writing anything, so that
        // a line priced by weight carries its stored amount across: a split never makes or loses money.
        struct SourceLine
        {
            // Holds the line as it stands after the moves matched so far: quantity and total
            // shrink here first, and the flags tell the later loop what to write.
            OrderItem row;
            bool deleted = false;
            bool changed = false;
        };
        // Every line of the source, so that none is left under an order the split cancels.
        std::vector<SourceLine> remaining;
        for (OrderItem &row : OrderLines::of(pass, c, _database, source))
            remaining.push_back({std::move(row)});
        const QString localNumber = _nextLocalNumber(c);

        std::vector<qint64> movedTotals;
        movedTotals.reserve(lines.size());
        for (const CartLine &line : lines) {
            // Takes the first line with the same item and the same options in any order. A reduced
            // line can be matched again: from a count of 5, moving 2 and then 3 first leaves 3 and
            // then deletes it. Deleted lines are passed over, so a second equal moved line finds
            // the next one.
            auto match = std::find_if(remaining.begin(), remaining.end(), [&](const SourceLine &candidate) {
                return !candidate.deleted && candidate.row.itemId == line.menuItemId
                       && storedOptionsMatch(candidate.row.optionIdsJson, line.options);
            });
            if (match == remaining.end()) {
                // A moved line with no counterpart gets its cart price, and the source gives up
                // nothing for it.
                movedTotals.push_back(line.lineTotalCents());
                continue;
            }
            OrderItem &row = match->row;
            // Asked before the quantity or total changes, since the answer compares the two.
            const bool weighed = isWeighed(row);
            if (line.quantity >= row.quantity) {
                // A line moved whole takes its stored amount along, whatever the cart says; the
                // cart's price is used only when none is stored.
                movedTotals.push_back(row.lineTotalCents ? *row.lineTotalCents : line.lineTotalCents());
                match->deleted = true;
                continue;
            }
            const qint64 left = row.quantity - line.quantity;
            if (weighed) {
                const qint64 stored = *row.lineTotalCents;
                // The weighed amount is shared by count: of 1000 for 3, moving 1 gives 333. The
                // rest is found by subtraction, 667, and not by rounding again, so the two parts
                // always add up to the stored amount.
                const qint64 moved = std::llround(double(stored) * double(line.quantity) / double(row.quantity));
                movedTotals.push_back(moved);
                row.lineTotalCents = stored - moved;
            } else {
                movedTotals.push_back(line.lineTotalCents());
                // What stays is priced afresh from the stored unit price: at 450 each, moving 1 of
                // 3 leaves 900.
                row.lineTotalCents = row.unitPriceCents.value_or(0) * left;
            }
            row.quantity = left;
            match->changed = true;
        }
        qint64 movedTotal = 0;
        for (qint64 amount : movedTotals)
            movedTotal += amount;

        // The new order keeps the source's waiter, session, business day, delivery and customer
        // details, but takes the table passed in, which may be none, and starts unpaid.
        OrdersCompanion target;
        target.clientUuid = targetUuid;
        target.localNumber = localNumber;
        target.tableId = tableId;
        target.waiterId = source.waiterId;
        target.staffSessionId = source.staffSessionId;
        target.paymentStatus = RowStatus::kUnpaid;
        DeliveryFields::copy(target, source);
        CustomerFields::copy(target, source);
        target.deliveryFeeCents = source.deliveryFeeCents;
        target.totalCents = source.deliveryFeeCents + movedTotal;
        target.splitFromUuid = sourceClientUuid;
        target.businessDayUuid = source.businessDayUuid;
        target.createdAt = now;
        target.lineCount = qint64(lines.size());
        target.totalFromLines = true;
        insert(c, orders, target);
        _insertLines(c, targetUuid, lines, movedTotals);

        qint64 sourceTotal = 0;
        qint64 left = 0;
        // Writes the matching's outcome to the source: lines moved whole are removed, reduced ones
        // updated, and untouched ones only counted and summed.
        for (const SourceLine &line : remaining) {
            if (line.deleted) {
                keys.remove(line.row);
                continue;
            }
            ++left;
            sourceTotal += line.row.lineTotalCents.value_or(0);
            if (line.changed) {
                OrderItemsCompanion reduced;
                reduced.quantity = line.row.quantity;
                reduced.lineTotalCents = line.row.lineTotalCents;
                keys.update(line.row, reduced);
            }
        }
        OrdersCompanion rest;
        rest.totalCents = sourceTotal;
        rest.lineCount = left;
        // The total is made again from the lines: they agree with it from now on.
        rest.linesDamaged = false;
        rest.totalFromLines = true;
        // With every line moved, the source is cancelled rather than left open and empty.
        // Otherwise its status is not set here.
        if (left == 0)
            rest.status = kCancelled;
        rest.synced = false;
        keys.update(orders, *found, rest);

        // The payload is built from the source as it was read, before the changes above.
        _outbox.enqueue(c, u"order.split"_s,
                         OutboxPayloads::orderSplit(source, targetUuid, localNumber, tableId, preparationPrintMode,
                                                    lines, now));
        return targetUuid;
    };
    return OrderLines::confirming(_database, [this, split = std::move(split)](OrderLines::Pass pass) {
        // The job is copied into each pass, so it must not use up what it captured: moving the
        // lines out of it would leave a later pass with none.
        return RowsByKey::write(_database, std::bind_front(split, pass));
    });
}

QCoro::Task<void> OrdersRepository::mergeOrders(QString targetClientUuid, QStringList sourceClientUuids,
                                                std::optional<qint64> tableId)
{
    // The target cannot be its own source. A request that names nothing else ends here, with
    // nothing written or queued.
    sourceClientUuids.removeAll(targetClientUuid);
    if (sourceClientUuids.isEmpty())
        co_return;
    const QDateTime now = _clock.nowUtc();
    // The target and its sources are looked up together, each uuid once, so no order's lines are
    // counted twice.
    QStringList involved = sourceClientUuids;
    involved.prepend(targetClientUuid);
    involved.removeDuplicates();
    auto merge = [this, targetClientUuid, sourceClientUuids, involved, tableId, now](OrderLines::Pass pass,
                                                                                      RowsByKey &keys) {
        const auto &orders = _database.orders();
        const auto rows = keys.findEach(orders, involved);
        // Points into the rows found above, which must stay unchanged while it is used; it also
        // tells the target from the sources further down.
        const FoundRow<Order> *target = nullptr;
        for (const FoundRow<Order> &row : rows) {
            if (row.row.clientUuid == targetClientUuid)
                target = &row;
        }
        // Lines moved under an order that does not exist would be lost with it. A source without
        // a row simply matches nothing.
        if (!target)
            throw OrderNotOpenError();
        // All orders are checked before any line moves, so one closed source stops the whole
        // merge.
        if (!std::all_of(rows.begin(), rows.end(), [](const FoundRow<Order> &row) { return isOpen(row.row); }))
            throw OrderNotOpenError();
        // Every line of the orders: one left under a merged source would never be billed.
        std::vector<Order> involvedRows;
        for (const FoundRow<Order> &row : rows)
            involvedRows.push_back(row.row);
        // Sets only the owning order, so a moved line keeps its quantity, price and stored total.
        OrderItemsCompanion moved;
        moved.orderUuid = targetClientUuid;
        qint64 total = 0;
        qint64 count = 0;
        // The target's own lines are summed but not rewritten. A target with two lines worth 1200
        // and a source with one worth 800 end as three lines and 2000.
        for (const OrderItem &line : OrderLines::of(pass, keys.connection(), _database, involvedRows)) {
            if (line.orderUuid != targetClientUuid)
                keys.update(line, moved);
            total += line.lineTotalCents.value_or(0);
            ++count;
        }

        // A merged source is kept as a row that points to the target, with no lines left to count.
        OrdersCompanion merged;
        merged.status = kMerged;
        merged.mergedIntoUuid = targetClientUuid;
        merged.lineCount = qint64(0);
        for (const FoundRow<Order> &row : rows)
            if (&row != target)
                keys.update(orders, row, merged);

        OrdersCompanion targetValues;
        targetValues.totalCents = total;
        targetValues.lineCount = count;
        targetValues.linesDamaged = false;
        targetValues.totalFromLines = true;
        // Without a given table the target stays at the one it has.
        if (tableId)
            targetValues.tableId = tableId;
        keys.update(orders, *target, targetValues);

        _outbox.enqueue(keys.connection(), u"order.merged"_s,
                         OutboxPayloads::orderMerged(targetClientUuid, sourceClientUuids, tableId, now));
    };
    co_await OrderLines::confirming(_database, [this, merge = std::move(merge)](OrderLines::Pass pass) {
        return RowsByKey::write(_database, std::bind_front(merge, pass));
    });
}

bool OrdersRepository::_hasPending(Connection &connection, const QString &type) const
{
    return _outbox.hasPending(connection, type);
}

// Queues the missing openings, the day before the session, and writes no day or session row
// itself. An opening still waiting in the outbox counts as done, so calling this again before it
// is sent does not queue a second one.
QCoro::Task<void> OrdersRepository::ensureShiftOpen(qint64 staffId)
{
    const QDateTime now = _clock.nowUtc();
    return _database.transaction([this, staffId, now](Connection &c) {
        const auto &days = _database.businessDays();
        const auto &sessions = _database.sessions();
        if (select(days).where(days.status == kOpen).count(c) == 0 && !_hasPending(c, u"day.opened"_s))
            _outbox.enqueue(c, u"day.opened"_s, OutboxPayloads::dayOpened(_uuidGenerator.next(), now));
        if (select(sessions).where(sessions.status == kOpen && sessions.waiterId == staffId).count(c) == 0
            && !_hasPending(c, u"session.opened"_s))
            _outbox.enqueue(c, u"session.opened"_s,
                             OutboxPayloads::sessionOpened(_uuidGenerator.next(), staffId, now));
    });
}

// Finds the session by its client uuid and queues the closing; the session row itself is not
// changed.
QCoro::Task<bool> OrdersRepository::closeShift(bool printReport, qint64 waiterId, std::optional<double> countedCash,
                                               std::optional<QString> closeNote)
{
    const QDateTime now = _clock.nowUtc();
    return _database.transaction([this, printReport, waiterId, countedCash, closeNote = std::move(closeNote),
                                   now](Connection &c) {
        const auto &sessions = _database.sessions();
        const auto rows = select(sessions)
                              .where(sessions.status == kOpen && sessions.waiterId == waiterId)
                              .orderBy(sessions.id.desc())
                              .limit(1)
                              .get(c);
        std::optional<QString> clientUuid;
        if (!rows.empty() && rows.front().clientUuid && !rows.front().clientUuid->isEmpty())
            clientUuid = rows.front().clientUuid;
        else
            clientUuid = _outbox.newestPendingClientUuid(c, u"session.opened"_s);
        // Nothing to name in the operation, so nothing is queued and the caller gets false.
        if (!clientUuid || clientUuid->isEmpty())
            return false;
        _outbox.enqueue(c, u"session.closed"_s,
                         OutboxPayloads::sessionClosed(*clientUuid, waiterId, printReport, countedCash, closeNote, now));
        return true;
    });
}

QCoro::Task<void> OrdersRepository::closeSessionById(qint64 sessionId, qint64 closingStaffId, bool printReport)
{
    const QDateTime now = _clock.nowUtc();
    return _database.transaction([this, sessionId, closingStaffId, printReport, now](Connection &c) {
        const auto &sessions = _database.sessions();
        const auto row = select(sessions).where(sessions.id == sessionId).getSingleOrNull(c);
        // The operation is queued even when the session is not stored here or has no client uuid;
        // the session id then identifies it alone.
        const std::optional<QString> clientUuid = row ? row->clientUuid : std::nullopt;
        _outbox.enqueue(c, u"session.closed"_s,
                         OutboxPayloads::sessionClosedById(clientUuid, sessionId, closingStaffId, printReport, now));
    });
}

// Shared by openDayClientUuid and closeDay, so the day shown to a caller and the day closed are
// chosen alike: the newest open row with a client uuid that is not empty, else the newest opening
// still pending.
std::optional<QString> OrdersRepository::_openDayClientUuid(Connection &connection) const
{
    const auto &days = _database.businessDays();
    const auto rows = select(days).where(days.status == kOpen).orderBy(days.id.desc()).limit(1).get(connection);
    if (!rows.empty() && rows.front().clientUuid && !rows.front().clientUuid->isEmpty())
        return rows.front().clientUuid;
    return _outbox.newestPendingClientUuid(connection, u"day.opened"_s);
}

QCoro::Task<std::optional<QString>> OrdersRepository::openDayClientUuid()
{
    return _database.run([this](Connection &c) { return _openDayClientUuid(c); });
}

QCoro::Task<bool> OrdersRepository::closeDay(bool printReport)
{
    const QDateTime now = _clock.nowUtc();
    return _database.transaction([this, printReport, now](Connection &c) {
        // Looked up inside the transaction that queues the closing, so the day cannot change
        // between the two.
        const std::optional<QString> clientUuid = _openDayClientUuid(c);
        if (!clientUuid || clientUuid->isEmpty())
            return false;
        _outbox.enqueue(c, u"day.closed"_s, OutboxPayloads::dayClosed(*clientUuid, printReport, now));
        return true;
    });
}

// Takes the caller's word for the day: its state is not looked up, and an empty uuid does nothing.
QCoro::Task<void> OrdersRepository::closeDayByUuid(QString clientUuid, bool printReport)
{
    const QDateTime now = _clock.nowUtc();
    return _database.transaction([this, clientUuid = std::move(clientUuid), printReport, now](Connection &c) {
        if (!clientUuid.isEmpty())
            _outbox.enqueue(c, u"day.closed"_s, OutboxPayloads::dayClosed(clientUuid, printReport, now));
    });
}

std::vector<Order> OrdersRepository::_sessionOrders(Connection &connection, qint64 sessionId) const
{
    const auto &orders = _database.orders();
    // Orders created at the same moment are put in row id order, so repeated reads list them
    // alike.
    return select(orders)
        .where(orders.staffSessionId == sessionId && RowStatus::counted(orders))
        .orderBy({orders.createdAt.asc(), ascending(rowidOf(u"orders"_s))})
        .get(connection);
}

QCoro::Task<std::vector<Order>> OrdersRepository::ordersForSession(qint64 sessionId)
{
    return _database.run([this, sessionId](Connection &c) { return _sessionOrders(c, sessionId); });
}

QCoro::Task<SessionTotals> OrdersRepository::totalsForSession(qint64 sessionId)
{
    return _database.run([this, sessionId](Connection &c) { return sessionTotalsOf(c, _database, sessionId); });
}

QCoro::Task<SoldItems> OrdersRepository::soldItemsForSession(qint64 sessionId)
{
    // The session's orders and their lines are read on the same connection within one job.
    return OrderLines::run(_database, [this, sessionId](Connection &c, OrderLines::Pass pass) {
        return soldItemsOf(pass, c, _database, _sessionOrders(c, sessionId));
    });
}

// The lists are taken by value because they are sorted here. Repeats count: {1,1,2} equals {2,1,1}
// but not {1,2,2}.
bool OrdersRepository::_sameOptions(QList<qint64> a, QList<qint64> b)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

Json OrdersRepository::_decodeOptions(const QString &json)
{
    Json decoded = parseOutsideJson(json);
    // Valid JSON of another kind, such as an object or a number, is read as no options, so a line
    // stored that way matches a moved line without options.
    if (!decoded.is_array())
        return Json::array();
    return decoded;
}
