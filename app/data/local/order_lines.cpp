#include "data/local/order_lines.h"

#include "data/local/connection.h"
#include "data/local/lines_and_total.h"
#include "data/local/read_beside.h"
#include "data/local/rows_by_key.h"
#include "data/local/schema.h"
#include "data/local/zanto_database.h"

#include "core/errors.h"

#include <QHash>
#include <QLoggingCategory>

#include <algorithm>
#include <variant>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// Keys go to SQLite one bound parameter each, in statements of a few sizes (the rest bound to
// NULL, which matches no line), so that a handful of statements serves every count of orders.
constexpr int kKeysPerRead = 256;
// SQLite's own bound on the parameters of one statement.
constexpr int kKeysBeside = 32000;

QString keyMarks(int count)
{
    QStringList each;
    for (int i = 0; i < count; ++i)
        each << u"?"_s;
    return each.join(u',');
}

int statementSize(qsizetype keys)
{
    for (const int size : {16, 64})
        if (keys <= size)
            return size;
    return kKeysPerRead;
}

// Where a line's order stands among the columns a line read maps.
int orderColumnOfLines()
{
    const TableInfo &items = OrderItemsTable::info();
    for (std::size_t i = 0; i < items.columns.size(); ++i)
        if (items.columns[i].name == RowsByKey::lineOrderColumn())
            return int(i);
    throw DatabaseError(u"The table "_s + items.name + u" has no column "_s + RowsByKey::lineOrderColumn() + u"."_s);
}

// The lines of `keys` orders found through the lines' index, each read by its id beside the entry
// that found it (a left join, so that an entry pointing at no line shows as one), with the order
// key it was found under first.
QString selectLinesOf(int keys)
{
    const TableInfo &items = OrderItemsTable::info();
    const QString table = quoteIdentifier(items.name);
    const QString id = quoteIdentifier(items.key);
    const QString order = quoteIdentifier(RowsByKey::lineOrderColumn());
    QStringList columns;
    for (const ColumnInfo &column : items.columns)
        columns << u"r."_s + quoteIdentifier(column.name);
    return u"SELECT k."_s + order + u", "_s + columns.join(u", "_s) + u" FROM "_s + table + u" AS k LEFT JOIN "_s
           + table + u" AS r NOT INDEXED ON r."_s + id + u" = k."_s + id + u" WHERE k."_s + order + u" IN ("_s
           + keyMarks(keys) + u")"_s;
}

struct Found
{
    std::vector<OrderItem> lines;
    QHash<QString, qint64> counts;
    // What the lines found sum to by order, a line without a total counting 0.
    QHash<QString, qint64> sums;
};

// The lines the index finds under the orders, each checked on its row.
Found throughIndex(Connection &c, const ZantoDatabase &database, const QStringList &keys)
{
    Found found;
    QSet<qint64> ids;
    static const int order = 1 + orderColumnOfLines();
    for (qsizetype first = 0; first < keys.size(); first += kKeysPerRead) {
        const QStringList some = keys.mid(first, kKeysPerRead);
        const int size = statementSize(some.size());
        Statement statement = c.statement(selectLinesOf(size));
        for (int i = 0; i < size; ++i) {
            if (i < some.size())
                statement.bind(i + 1, some[i]);
            else
                statement.bindNull(i + 1);
        }
        while (statement.step()) {
            const QString asked = statement.text(0);
            if (statement.isNull(1) || statement.text(order) != asked)
                c.failAsDamaged(u"an entry of the index of the orders' lines points at a line of another order."_s);
            OrderItem line = database.orderItems().map(statement, 1);
            if (ids.contains(line.id))
                c.failAsDamaged(u"the index of the orders' lines holds a line twice."_s);
            ids.insert(line.id);
            ++found.counts[asked];
            found.sums[asked] += line.lineTotalCents.value_or(0);
            found.lines.push_back(std::move(line));
        }
    }
    return found;
}

// The lines each order holds, counted without any index (readBeside).
QHash<QString, qint64> countWithoutIndex(Connection &c, const QStringList &keys)
{
    const QString order = quoteIdentifier(RowsByKey::lineOrderColumn());
    QHash<QString, qint64> counts;
    for (qsizetype first = 0; first < keys.size(); first += kKeysBeside) {
        const QStringList some = keys.mid(first, kKeysBeside);
        SqlValues values;
        for (const QString &key : some)
            values.push_back(key);
        const auto rows = c.query(u"SELECT "_s + order + u", count(*) FROM "_s
                                      + quoteIdentifier(OrderItemsTable::info().name) + u" NOT INDEXED WHERE "_s
                                      + order + u" IN ("_s + keyMarks(int(some.size())) + u") GROUP BY "_s + order,
                                  values);
        for (const ResultRow &row : rows)
            if (const auto *key = std::get_if<QString>(&row.at(0)))
                counts.insert(*key, std::get<qint64>(row.at(1)));
    }
    return counts;
}

// Whether the lines found must be confirmed beside the writer before they are read under the order:
// they disagree with its kept count, or the till made its total and they do not make it (an order
// already marked damaged says so).
bool unconfirmedUnder(const Order &order, qint64 lines, qint64 sum)
{
    if (order.lineCount != lines)
        return true;
    return LinesAndTotal::madeByTheTill(order) && !order.linesDamaged && !LinesAndTotal::agree(order, lines, sum);
}

// Whether lines that disagree with the order are damage rather than a count an older build left
// stale: a total the till made from them says so; a total the back office set says nothing; an
// order of an older build is judged by its total once its count was kept.
bool damagedUnder(const Order &order, qint64 lines, qint64 sum)
{
    if (LinesAndTotal::agree(order, lines, sum) || order.totalFromLines == false)
        return false;
    return LinesAndTotal::madeByTheTill(order) || order.lineCount.has_value();
}

QString orderNumber(const Order &order)
{
    if (order.localNumber && !order.localNumber->isEmpty())
        return *order.localNumber;
    if (order.serverNumber)
        return QString::number(*order.serverNumber);
    return u"(none)"_s;
}

} // namespace

std::vector<OrderItem> OrderLines::of(Pass, Connection &connection, const ZantoDatabase &database,
                                      const Order &order)
{
    return read(connection, database, {&order});
}

std::vector<OrderItem> OrderLines::read(Connection &connection, const ZantoDatabase &database,
                                        const std::vector<const Order *> &orders)
{
    QStringList keys;
    QSet<QString> asked;
    for (const Order *order : orders)
        if (!asked.contains(order->clientUuid)) {
            asked.insert(order->clientUuid);
            keys << order->clientUuid;
        }
    Found found = throughIndex(connection, database, keys);
    QStringList unconfirmed;
    for (const Order *order : orders) {
        const QString &key = order->clientUuid;
        if (unconfirmedUnder(*order, found.counts.value(key), found.sums.value(key)) && !unconfirmed.contains(key))
            unconfirmed << key;
    }
    if (!unconfirmed.isEmpty())
        throw Unconfirmed{unconfirmed};
    std::sort(found.lines.begin(), found.lines.end(),
              [](const OrderItem &a, const OrderItem &b) { return a.id < b.id; });
    return std::move(found.lines);
}

QCoro::Task<void> OrderLines::confirm(ZantoDatabase &database, QStringList orderKeys)
{
    orderKeys.removeAll(QString());
    orderKeys.removeDuplicates();
    if (orderKeys.isEmpty())
        co_return;
    const QString path = database.connection().openPath();
    const QHash<QString, qint64> held = co_await readBeside(
        path, [orderKeys](Connection &c) { return countWithoutIndex(c, orderKeys); },
        u"The lines of the orders cannot be counted"_s);
    co_await RowsByKey::write(database, [orderKeys, held](RowsByKey &keys) {
        Connection &c = keys.connection();
        const auto &orders = keys.database().orders();
        const Found found = throughIndex(c, keys.database(), orderKeys);
        for (const FoundRow<Order> &order : keys.findEach(orders, orderKeys)) {
            const QString &key = order.row.clientUuid;
            const qint64 indexed = found.counts.value(key);
            const qint64 sum = found.sums.value(key);
            // Confirmed since by another read: the lines may have moved on from the count beside.
            if (!unconfirmedUnder(order.row, indexed, sum))
                continue;
            if (indexed != held.value(key))
                c.failAsDamaged(u"the index of the orders' lines disagrees with the lines the table holds."_s);
            OrdersCompanion kept;
            kept.lineCount = indexed;
            // A count never kept (the last version's) says nothing the lines could disagree with.
            if (damagedUnder(order.row, indexed, sum)) {
                qCCritical(lcDatabase).noquote()
                    << u"The lines of the order %1 (key %2) disagree with it: %3 lines summing to %4 cents are found"
                       " where it counted %5 for a total of %6 cents (status %7). The lines found are kept and the"
                       " order is marked damaged: its tickets say so."_s
                           .arg(orderNumber(order.row), key, QString::number(indexed),
                                QString::number(sum), QString::number(order.row.lineCount.value_or(indexed)),
                                QString::number(order.row.totalCents), order.row.status);
                kept.linesDamaged = true;
            }
            keys.update(orders, order, kept);
        }
        // A watched read that met these orders runs again, whether or not this kept a count.
        c.markChanged(OrdersTable::info().name);
    });
}

void OrderLines::confirmedAgain(const QString &orderKey)
{
    throw DatabaseError(u"The lines of the order "_s + orderKey
                        + u" disagree with their count again once confirmed beside the writer."_s);
}
