/*
 * Keeps the queue of operations in the outbox table and moves each entry through its states.
 * `enqueue` and `enqueueRaw` insert, `pending` picks what is due, and `markApplied` or
 * `markFailed` records the outcome; a refused entry becomes due again after a growing delay until
 * its attempts run out. Applied rows stay until `purgeApplied` deletes them. Several operations
 * come in two forms: one working inside the caller's job, and one returning a task that wraps the
 * first in a job of its own.
 */
#include "outbox_repository.h"

#include "core/outside_json.h"
#include "data/local/zanto_database.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/uuid_generator.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A null or array payload is refused before encoding. `dump` throws on text that is not valid
// UTF-8; converting that to `InvalidDataError` gives callers one error type for both cases.
QString compact(const Json &payload)
{
    if (!payload.is_object())
        throw InvalidDataError(u"An outbox payload must be a JSON object."_s);
    try {
        return fromStd(payload.dump());
    } catch (const Json::exception &error) {
        throw InvalidDataError(u"An outbox payload cannot be encoded: "_s + QString::fromUtf8(error.what()));
    }
}

} // namespace

// The database, generator and clock are held by reference, so they must outlive the repository.
OutboxRepository::OutboxRepository(ZantoDatabase &database, UuidGenerator &uuidGenerator, const Clock &clock)
    : _database(database), _uuidGenerator(uuidGenerator), _clock(clock)
{
}

OutboxRepository::OutboxRepository(ZantoDatabase &database)
    : OutboxRepository(database, SystemUuidGenerator::instance(), SystemClock::instance())
{
}

QString OutboxRepository::enqueue(Connection &connection, const QString &type, const Json &payload)
{
    OutboxCompanion entry;
    entry.operationUuid = _uuidGenerator.next();
    entry.type = type;
    // Encoding may throw, and it does so before the insert, so a bad payload leaves no row.
    entry.payloadJson = compact(payload);
    entry.createdAt = _clock.nowUtc();
    insert(connection, _database.outbox(), entry);
    return *entry.operationUuid;
}

// Type and payload are taken by value and moved into the job, which therefore does not depend on
// the caller's variables. It does capture `this`, so the repository must outlive it.
QCoro::Task<QString> OutboxRepository::enqueue(QString type, Json payload)
{
    return _database.run([this, type = std::move(type), payload = std::move(payload)](Connection &c) {
        return enqueue(c, type, payload);
    });
}

QCoro::Task<bool> OutboxRepository::enqueueRaw(QString operationUuid, QString type, Json payload,
                                               std::optional<QDateTime> createdAt, RowsByKey::Confirmed confirmed)
{
    // A missing or invalid creation time falls back to the current time; a valid one keeps its
    // moment and is converted to UTC.
    const QDateTime created = createdAt && createdAt->isValid() ? createdAt->toUTC() : _clock.nowUtc();
    return RowsByKey::write(
        _database,
        [this, operationUuid = std::move(operationUuid), type = std::move(type), payload = std::move(payload),
         created](RowsByKey &keys) {
            // The lookup shares the job with the insert. A repeat returns here, before its payload
            // is even encoded.
            if (keys.find(_database.outbox(), operationUuid))
                return true;
            OutboxCompanion entry;
            entry.operationUuid = operationUuid;
            entry.type = type;
            entry.payloadJson = compact(payload);
            entry.createdAt = created;
            insert(keys.connection(), _database.outbox(), entry);
            return true;
        },
        std::move(confirmed));
}

QCoro::Task<RowsByKey::Confirmed> OutboxRepository::confirmRelayed(QStringList operationUuids)
{
    return RowsByKey::confirmKeys(_database, OutboxTable::info(), std::move(operationUuids));
}

std::vector<OutboxData> OutboxRepository::pending(Connection &connection) const
{
    const auto &outbox = _database.outbox();
    // An entry without a next attempt time is due at once, and one whose time equals now is due
    // too. The row id settles equal creation times.
    return select(outbox)
        .where(outbox.status == u"pending"_s && (outbox.nextAttemptAt.isNull() || outbox.nextAttemptAt <= _clock.nowUtc()))
        .orderBy({outbox.createdAt.asc(), ascending(rowidOf(u"outbox"_s))})
        .limit(pendingLimit)
        .get(connection);
}

QCoro::Task<std::vector<OutboxData>> OutboxRepository::pending()
{
    return _database.run([this](Connection &c) { return pending(c); });
}

// Attempts and next attempt time are not touched; the changed status alone takes the entry out of
// `pending`.
void OutboxRepository::markApplied(RowsByKey &keys, const QString &operationUuid) const
{
    OutboxCompanion applied;
    applied.status = u"applied"_s;
    applied.lastError = std::nullopt;
    (void)keys.update(_database.outbox(), operationUuid, applied);
}

QCoro::Task<void> OutboxRepository::markApplied(QString operationUuid)
{
    return RowsByKey::write(_database, [this, operationUuid = std::move(operationUuid)](RowsByKey &keys) {
        markApplied(keys, operationUuid);
    });
}

qint64 OutboxRepository::retryDelaySeconds(qint64 attempts)
{
    // Returning early keeps the shift small for large counts. It starts at ten because 2^10 is
    // 1024, already above the cap of 900.
    if (attempts >= 10)
        return maxDelaySeconds;
    // Three attempts give 8 seconds and nine give 512; a negative count is treated as zero and
    // gives 1.
    return std::min(qint64(1) << std::max<qint64>(attempts, 0), maxDelaySeconds);
}

void OutboxRepository::markFailed(RowsByKey &keys, const QString &operationUuid, const std::optional<QString> &error,
                                  const QDateTime &now) const
{
    const auto &outbox = _database.outbox();
    const auto row = keys.find(outbox, operationUuid);
    if (!row)
        return;
    // Status and delay both use the count including this refusal: the first one stores 1 and waits
    // 2 seconds.
    const qint64 attempts = row->row.attempts + 1;
    OutboxCompanion failed;
    failed.attempts = attempts;
    // The seventh refusal stays pending for 128 seconds. The eighth becomes "failed", which
    // `pending` does not select, whatever its next attempt time.
    failed.status = attempts < maxAttempts ? u"pending"_s : u"failed"_s;
    failed.lastError = error;
    failed.nextAttemptAt = now.addSecs(retryDelaySeconds(attempts));
    keys.update(outbox, *row, failed);
}

QCoro::Task<void> OutboxRepository::markFailed(QString operationUuid, std::optional<QString> error)
{
    // Read before the job is handed over, so time spent waiting for the database does not lengthen
    // the delay.
    const QDateTime now = _clock.nowUtc();
    return RowsByKey::write(_database, [this, operationUuid = std::move(operationUuid), error = std::move(error),
                                        now](RowsByKey &keys) { markFailed(keys, operationUuid, error, now); });
}

QCoro::Task<qint64> OutboxRepository::purgeApplied(QDateTime createdBefore)
{
    return _database.run([this, createdBefore](Connection &c) {
        const auto &outbox = _database.outbox();
        // The comparison is strict: an entry created exactly at `createdBefore` stays.
        return deleteWhere(c, outbox, outbox.status == u"applied"_s && outbox.createdAt < createdBefore);
    });
}

bool OutboxRepository::hasPending(Connection &connection, const QString &type) const
{
    const auto &outbox = _database.outbox();
    // The next attempt time is ignored, so an entry waiting for its retry counts as pending.
    return select(outbox).where(outbox.type == type && outbox.status == u"pending"_s).count(connection) > 0;
}

std::optional<QString> OutboxRepository::newestPendingClientUuid(Connection &connection, const QString &type) const
{
    const auto &outbox = _database.outbox();
    // The reverse of the order in `pending`: among equal creation times the row inserted last
    // wins.
    const auto rows = select(outbox)
                          .where(outbox.type == type && outbox.status == u"pending"_s)
                          .orderBy({outbox.createdAt.desc(), descending(rowidOf(u"outbox"_s))})
                          .limit(1)
                          .get(connection);
    if (rows.empty())
        return std::nullopt;
    return jsonString(parseOutsideJson(rows.front().payloadJson), "client_uuid");
}
