#pragma once

#include "data/local/table_rows.h"
#include "data/local/watch_handle.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class ZantoDatabase;

// The till's work in hand as its screens read it: the operations still waiting for the server, the
// open business day, a member's open session, the unpaid orders standing at the tables, and one
// order read again before it is acted on. A watch answers now and after every committed write to
// its tables, until its handle is dropped.
class TillQueries final
{
public:
    using OnError = std::function<void(const QString &)>;

    explicit TillQueries(ZantoDatabase &database) : _db(database) {}

    // Outbox operations whose status is "pending".
    [[nodiscard]] WatchHandle watchPendingOperations(std::function<void(qint64)> listener, OnError onError) const;
    // The date of the newest open business day; none when the day is closed.
    [[nodiscard]] WatchHandle watchOpenBusinessDay(std::function<void(const std::optional<QString> &)> listener,
                                                   OnError onError) const;
    // The number of the member's newest open session; none without one.
    [[nodiscard]] WatchHandle watchOpenSessionNumber(qint64 waiterId,
                                                     std::function<void(std::optional<qint64>)> listener,
                                                     OnError onError) const;
    // The unpaid orders standing at a table (neither cancelled nor merged), oldest first; only the
    // waiter's own when one is given.
    [[nodiscard]] WatchHandle watchUnpaidTableOrders(std::optional<qint64> waiterId,
                                                     std::function<void(const std::vector<Order> &)> listener,
                                                     OnError onError) const;
    [[nodiscard]] QCoro::Task<std::optional<Order>> order(QString clientUuid) const;

private:
    ZantoDatabase &_db;
};
