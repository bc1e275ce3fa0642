#pragma once

#include "data/local/rows_by_key.h"
#include "data/local/tables.h"

#include "core/json.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class Clock;
class Connection;
class UuidGenerator;
class ZantoDatabase;

// The queue of operations the back office must learn of. The only code that adds entries to the
// `outbox` table and changes their state; the orders repository enqueues inside its own transactions.
class OutboxRepository final
{
public:
    static constexpr int pendingLimit = 50;
    static constexpr qint64 maxAttempts = 8;
    static constexpr qint64 maxDelaySeconds = 900;

    OutboxRepository(ZantoDatabase &database, UuidGenerator &uuidGenerator, const Clock &clock);
    // The production generator and clock.
    explicit OutboxRepository(ZantoDatabase &database);
    OutboxRepository(const OutboxRepository &) = delete;
    OutboxRepository &operator=(const OutboxRepository &) = delete;

    [[nodiscard]] ZantoDatabase &database() const { return _database; }

    // Inside the caller's transaction (on the database worker): commits or rolls back with it.
    // Returns the new operation UUID. The payload must be a JSON object.
    QString enqueue(Connection &connection, const QString &type, const Json &payload);
    // The same as a job of its own.
    [[nodiscard]] QCoro::Task<QString> enqueue(QString type, Json payload);

    // Stores an operation relayed by a peer; a repeat of a known operation UUID changes nothing, even
    // one whose key entry the index lost. Always true. `confirmed`: what confirmRelayed found for a
    // batch of them.
    [[nodiscard]] QCoro::Task<bool> enqueueRaw(QString operationUuid, QString type, Json payload,
                                               std::optional<QDateTime> createdAt = std::nullopt,
                                               RowsByKey::Confirmed confirmed = {});
    // Before a batch of relayed operations is stored: which of them the outbox does not hold, looked
    // for once for the batch (RowsByKey::confirmKeys).
    [[nodiscard]] QCoro::Task<RowsByKey::Confirmed> confirmRelayed(QStringList operationUuids);

    // The due entries, oldest first (rows of the same second in insertion order), at most 50.
    [[nodiscard]] QCoro::Task<std::vector<OutboxData>> pending();
    [[nodiscard]] std::vector<OutboxData> pending(Connection &connection) const;

    // The server's verdicts, each reaching the operation its UUID names (RowsByKey); a UUID that
    // names no entry changes nothing.
    [[nodiscard]] QCoro::Task<void> markApplied(QString operationUuid);
    // A refusal: retried after 2^n seconds (at most 900); the eighth refusal makes it "failed".
    [[nodiscard]] QCoro::Task<void> markFailed(QString operationUuid,
                                               std::optional<QString> error = std::nullopt);
    // The same two inside the caller's job (RowsByKey::write); `now` is the time of the refusal,
    // read on the caller's thread.
    void markApplied(RowsByKey &keys, const QString &operationUuid) const;
    void markFailed(RowsByKey &keys, const QString &operationUuid, const std::optional<QString> &error,
                    const QDateTime &now) const;
    [[nodiscard]] const Clock &clock() const { return _clock; }

    // Deletes "applied" entries created before `createdBefore`; pending and failed entries stay
    // until someone handles them. Returns how many went.
    [[nodiscard]] QCoro::Task<qint64> purgeApplied(QDateTime createdBefore);

    // True when an entry of this type is pending, whatever its payload.
    [[nodiscard]] bool hasPending(Connection &connection, const QString &type) const;
    // The text under "client_uuid" of the newest pending entry of this type; absent when there is
    // none or its payload does not hold a text there.
    [[nodiscard]] std::optional<QString> newestPendingClientUuid(Connection &connection,
                                                                 const QString &type) const;

    [[nodiscard]] static qint64 retryDelaySeconds(qint64 attempts);

private:
    ZantoDatabase &_database;
    UuidGenerator &_uuidGenerator;
    const Clock &_clock;
};
