/*
 * Turns two table queries into live watches; the caller must keep the returned handle, because
 * destroying it ends the query. The outbox count reaches the listener as it is, while the business
 * day is reduced from a list of rows to an optional date.
 */
#include "data/local/till_status_queries.h"

#include "data/local/zanto_database.h"

using namespace Qt::StringLiterals;

WatchHandle watchPendingOutboxCount(ZantoDatabase &db, std::function<void(qint64)> onCount,
                                    std::function<void(const QString &)> onError)
{
    return db.select(db.outbox())
        .where(db.outbox().status == u"pending"_s)
        .watchCount([onCount = std::move(onCount)](const qint64 &count) { onCount(count); }, std::move(onError));
}

WatchHandle watchOpenBusinessDay(ZantoDatabase &db, std::function<void(const std::optional<QString> &)> onDate,
                                 std::function<void(const QString &)> onError)
{
    // Should several days be open, the one with the highest id wins.
    return db.select(db.businessDays())
        .where(db.businessDays().status == u"open"_s)
        .orderBy(db.businessDays().id.desc())
        .limit(1)
        .watch(
            [onDate = std::move(onDate)](const std::vector<BusinessDay> &rows) {
                onDate(rows.empty() ? std::nullopt : std::optional<QString>(rows.front().date));
            },
            std::move(onError));
}
