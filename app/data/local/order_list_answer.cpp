#include "data/local/order_list_answer.h"

#include "core/clock.h"
#include "data/local/order_list_query.h"
#include "data/local/order_lines.h"
#include "data/local/zanto_database.h"

#include "core/detached.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Keys whose lines are being confirmed for a watch, and those confirmed since its last answer
// (UI thread). A run met an order in flight before its confirmation's write (the database's jobs
// run in turn and hand their answers back in turn), so only one met again once it is over
// disagrees with its count.
struct Confirmations
{
    QSet<QString> inFlight;
    QSet<QString> done;
};

QCoro::Task<void> confirmForWatch(QPointer<ZantoDatabase> database, QStringList keys,
                                  std::shared_ptr<Confirmations> confirmations)
{
    try {
        if (database)
            co_await OrderLines::confirm(*database, keys);
    } catch (...) {
        for (const QString &key : keys) {
            confirmations->inFlight.remove(key);
            // Not confirmed: the next run that meets it tries again.
            confirmations->done.remove(key);
        }
        throw;
    }
    for (const QString &key : keys)
        confirmations->inFlight.remove(key);
}

} // namespace

OrderListAnswer OrderListAnswers::read(OrderLines::Pass pass, Connection &c, const ZantoDatabase &database,
                                       const OrderListFilter &filter, const QDateTime &now)
{
    OrderListAnswer answer;
    std::vector<Order> listed = OrderListQuery::rows(c, database.orders(), filter, now);
    answer.orders = QList<Order>(std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
    if (answer.orders.empty())
        return answer;
    // Only the listed orders are counted: the whole table grouped would grow with every day kept.
    for (const OrderItem &line : OrderLines::of(pass, c, database, answer.orders))
        answer.itemCounts[line.orderUuid] += line.quantity;
    return answer;
}

OrderListWatchRun OrderListWatchRun::read(Connection &c, const ZantoDatabase &database, const OrderListFilter &filter,
                                          const QDateTime &now)
{
    OrderListWatchRun run;
    try {
        // This watch is a driver of its own: it confirms what a run met through its deliveries.
        run.answer = OrderListAnswers::read(OrderLines::Pass(), c, database, filter, now);
    } catch (const OrderLines::Unconfirmed &met) {
        run.unconfirmed = met.orderKeys;
    }
    return run;
}

QCoro::Task<ScopedOrderList> OrderListAnswers::readScoped(ZantoDatabase &database, OrderListFilter filter,
                                                          std::optional<qint64> memberId, QDateTime now)
{
    return OrderLines::run(database, [&database, filter = std::move(filter), memberId,
                                      now](Connection &c, OrderLines::Pass pass) {
        ScopedOrderList list;
        list.scope = OrderQueries::resolveScope(OrderQueries::sessionScopeRows(c, database), memberId);
        list.filter = filter;
        list.filter.scope = list.scope.scope;
        list.answer = read(pass, c, database, list.filter, now);
        return list;
    });
}

WatchHandle OrderListAnswers::watch(ZantoDatabase &database, const OrderListFilter &filter, const Clock &clock,
                                    std::function<void(const OrderListAnswer &)> listener,
                                    std::function<void(const QString &)> onError, bool runNow)
{
    // The last answer's orders by UUID, touched by the runs alone, one after the other on the
    // database's thread.
    auto last = std::make_shared<QHash<QString, Order>>();
    auto confirmations = std::make_shared<Confirmations>();
    QPointer<ZantoDatabase> guarded(&database);
    auto deliver = [listener = std::move(listener), onError, confirmations, guarded](const OrderListWatchRun &run) {
        if (run.unconfirmed.isEmpty()) {
            confirmations->done.clear();
            listener(run.answer);
            return;
        }
        QStringList fresh;
        for (const QString &key : run.unconfirmed) {
            if (confirmations->inFlight.contains(key))
                continue;  // the write that keeps its count runs the watch again
            if (confirmations->done.contains(key)) {
                if (onError)
                    onError(u"The lines of the order "_s + key + u" disagree with their count once confirmed."_s);
                return;
            }
            fresh << key;
        }
        if (fresh.isEmpty())
            return;
        confirmations->done.unite(QSet<QString>(fresh.begin(), fresh.end()));
        confirmations->inFlight.unite(QSet<QString>(fresh.begin(), fresh.end()));
        // The confirmation writes the orders' counts, and that write runs the watch again.
        runDetached(confirmForWatch(guarded, fresh, confirmations), onError);
    };
    return database.connection().watchWith<OrderListWatchRun, QDateTime>(
        {OrdersTable::info().name, OrderItemsTable::info().name}, [&clock] { return clock.nowUtc(); },
        [database = &database, filter, last](Connection &c, const QDateTime &now) {
            OrderListWatchRun run = OrderListWatchRun::read(c, *database, filter, now);
            if (!run.unconfirmed.isEmpty())
                return run;
            QHash<QString, Order> listed;
            listed.reserve(run.answer.orders.size());
            for (Order &order : run.answer.orders) {
                if (const auto before = last->constFind(order.clientUuid); before != last->cend() && *before == order)
                    order = *before;
                listed.insert(order.clientUuid, order);
            }
            *last = std::move(listed);
            return run;
        },
        std::move(deliver), std::move(onError), runNow);
}
