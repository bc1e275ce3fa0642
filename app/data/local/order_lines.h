#pragma once

#include "data/local/order_lines_pass.h"
#include "data/local/table_rows.h"
#include "data/local/zanto_database.h"

#include <QCoro/QCoroTask>

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <vector>

// Every line of an order, at the cost of that order. The lines' index (order_items_order) can lose
// an entry with no read failing: SQLite then answers without that line, and a ticket, a receipt or
// a total would go out short. So each order keeps the count of its lines (orders.line_count),
// written in the same transaction as every write of its lines, and every read of lines compares
// what the index found with it: each line read by its id beside its entry and its order compared
// on the row (one holding another order fails the job as damage), and each order's count of lines
// found held against its kept count.
//
// An order whose count disagrees, or was written before counts were kept (NULL), ends the job,
// writing nothing (Unconfirmed); its lines are then counted without the index on a read-only
// connection beside the writer, and a job on the writer compares that count with the index's: an
// index that lacks lines the table holds fails that job as damage (Connection::failAsDamaged: the
// index is made again and the job runs once more), and the count the table gives is kept. The job
// that met the order then runs once more (confirming). So the table is read whole once for an
// order, never at each read.
//
// A kept count that disagrees with the lines is either one an older build left stale (it wrote
// lines without counting them, but made the order's total from them as this build does) or damage
// (a line lost, or the order's row older than its lines). An order whose total the till made from
// its lines (orders.total_from_lines) is also confirmed when its count agrees but its lines do not
// make its total: a line lost from the lines' index and from the order's count alike. An order
// whose total is neither what its lines sum to nor that sum with its delivery fee (a merged order:
// holding a line; LinesAndTotal) has its lines logged at error level as damaged, naming the order,
// and keeps the mark (orders.lines_damaged) that its tickets print. A total the back office set is
// never judged so: it says nothing of the lines.
//
// A read of lines can end Unconfirmed, so only a driver that confirms and runs the job again may
// read them: `confirming`, `run`, and the watched orders list, which confirms through its watch.
// Each hands its job the Pass that `of` asks for.
class OrderLines final
{
public:
    OrderLines() = delete;

    using Pass = OrderLinesPass;

    // Thrown by `of`, past its job and its transaction, to whoever drives it (confirming): the
    // orders whose lines must be counted beside the writer first.
    struct Unconfirmed
    {
        QStringList orderKeys;
    };

    // The lines of the orders, in id order. The orders must have been read in the same job: their
    // kept counts are compared with the lines found. Throws Unconfirmed for orders whose count is
    // not kept or disagrees, and fails the job as damage for an entry pointing at a line of another
    // order or at none.
    [[nodiscard]] static std::vector<OrderItem> of(Pass, Connection &connection, const ZantoDatabase &database,
                                                   const Order &order);
    template<typename Orders>
    [[nodiscard]] static std::vector<OrderItem> of(Pass, Connection &connection, const ZantoDatabase &database,
                                                   const Orders &orders)
    {
        std::vector<const Order *> kept;
        for (const Order &order : orders)
            kept.push_back(&order);
        return read(connection, database, kept);
    }

    // Counts the lines of the orders without the index on a read-only connection beside the writer,
    // then, on the writer, keeps each count where the order's own disagrees with its index (an index
    // lacking lines fails that job as damage first), marking and logging the orders whose lines are
    // damaged. Throws DatabaseError when the lines cannot be read.
    [[nodiscard]] static QCoro::Task<void> confirm(ZantoDatabase &database, QStringList orderKeys);

    // Awaits the task `start(Pass)` makes, and, when it meets orders whose lines are not confirmed,
    // confirms them and awaits a new one. An order met again once confirmed fails with
    // DatabaseError.
    template<typename Start>
    static auto confirming(ZantoDatabase &database, Start start) -> std::invoke_result_t<Start &, Pass>
    {
        QSet<QString> confirmed;
        for (;;) {
            QStringList unconfirmed;
            try {
                co_return co_await start(Pass());
            } catch (const Unconfirmed &met) {
                unconfirmed = met.orderKeys;
            }
            for (const QString &key : unconfirmed)
                if (confirmed.contains(key))
                    confirmedAgain(key);
            confirmed.unite(QSet<QString>(unconfirmed.begin(), unconfirmed.end()));
            co_await confirm(database, std::move(unconfirmed));
        }
    }

    // Runs `job(Connection &, Pass)` on the database's worker as `confirming` drives a job: once
    // more after the orders whose lines it met unconfirmed are confirmed.
    template<typename Job>
    static auto run(ZantoDatabase &database, Job job)
    {
        return confirming(database, [&database, job = std::move(job)](Pass pass) {
            return database.run([job, pass](Connection &c) { return job(c, pass); });
        });
    }

private:
    static std::vector<OrderItem> read(Connection &connection, const ZantoDatabase &database,
                                       const std::vector<const Order *> &orders);
    [[noreturn]] static void confirmedAgain(const QString &orderKey);
};
