/*
 * Hands two till watches, the pending operation count and the open business day, to a TillQueries
 * created for the call, moving both callbacks on and returning its handle to the caller.
 */
#include "ui/till_status_watches.h"

#include "data/local/till_queries.h"

WatchHandle watchPendingOutboxCount(ZantoDatabase &db, std::function<void(qint64)> onCount,
                                    std::function<void(const QString &)> onError)
{
    return TillQueries(db).watchPendingOperations(std::move(onCount), std::move(onError));
}

WatchHandle watchOpenBusinessDay(ZantoDatabase &db, std::function<void(const std::optional<QString> &)> onDate,
                                 std::function<void(const QString &)> onError)
{
    return TillQueries(db).watchOpenBusinessDay(std::move(onDate), std::move(onError));
}
