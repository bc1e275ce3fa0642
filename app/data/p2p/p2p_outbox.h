#pragma once

#include "core/json.h"
#include "data/local/tables.h"

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// What the peer exchange needs of the outbox: the hub queues relayed operations, the client reads
// its due ones to relay them.
class P2POutbox
{
public:
    virtual ~P2POutbox() = default;
    // Queues an operation; a UUID already in the outbox leaves its row unchanged.
    [[nodiscard]] virtual QCoro::Task<bool> enqueueRaw(QString operationUuid, QString type,
                                                       Json payload,
                                                       std::optional<QDateTime> createdAt) = 0;
    // The due operations, oldest first, at most 50.
    [[nodiscard]] virtual QCoro::Task<std::vector<OutboxData>> pending() = 0;
};
