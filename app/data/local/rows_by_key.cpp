#include "data/local/rows_by_key.h"

#include "data/local/hidden_keys.h"

#include "core/json.h"

using namespace Qt::StringLiterals;

namespace {

// The column of a line that names its order, as the lines' table declares it.
const QString &lineOrder()
{
    static const OrderItemsTable items(nullptr);
    return items.orderUuid.name();
}

int columnIndex(const TableInfo &table, const QString &name)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].name == name)
            return int(i);
    throw DatabaseError(u"The table "_s + table.name + u" has no column "_s + name + u"."_s);
}

QString rowColumns(const TableInfo &table, const QString &alias)
{
    QStringList columns;
    for (const ColumnInfo &column : table.columns)
        columns << alias + u'.' + quoteIdentifier(column.name);
    return columns.join(u", "_s);
}

// The lines of the orders in a JSON list, each read by its id beside the entry that found it (a
// left join, so that an entry pointing at no row shows as one), with the order key it was found
// under first.
QString selectLines()
{
    const TableInfo &items = OrderItemsTable::info();
    const QString table = quoteIdentifier(items.name);
    const QString id = quoteIdentifier(items.key);
    const QString order = quoteIdentifier(lineOrder());
    return u"SELECT k."_s + order + u", "_s + rowColumns(items, u"r"_s) + u" FROM "_s + table + u" AS k LEFT JOIN "_s
           + table + u" AS r NOT INDEXED ON r."_s + id + u" = k."_s + id + u" WHERE k."_s + order
           + u" IN (SELECT value FROM json_each(?)) ORDER BY k."_s + id;
}

} // namespace

const QString &RowsByKey::lineOrderColumn()
{
    return lineOrder();
}

QString RowsByKey::keyList(const QStringList &keys)
{
    Json list = Json::array();
    for (const QString &key : keys)
        list.push_back(toStd(key));
    return fromStd(list.dump());
}

QString RowsByKey::selectByKey(const TableInfo &table)
{
    return selectThroughKeyIndex(table, u"IN (SELECT value FROM json_each(?))"_s);
}

QString RowsByKey::updateKeyedRowStatement(const TableInfo &table, const std::vector<ColumnValue> &values,
                                           const QString &compared)
{
    SqlValues ignored;
    const QString update = updateStatement(table, values, {}, ignored);
    const QString target = u"UPDATE "_s + quoteIdentifier(table.name);
    return target + u" NOT INDEXED"_s + update.mid(target.size()) + u" WHERE rowid = ? AND "_s
           + quoteIdentifier(compared) + u" = ?"_s;
}

void RowsByKey::pointsElsewhere(const TableInfo &table)
{
    _connection.failAsDamaged(u"an entry of an index of the table "_s + table.name
                              + u" points at a row that does not hold its key."_s);
}

void RowsByKey::requireFoundOrAbsent(const TableInfo &table, const QStringList &keys, const QSet<QString> &found) const
{
    const QSet<QString> absent = _confirmed.absent.value(table.name);
    QStringList unconfirmed;
    for (const QString &key : keys)
        if (!key.isEmpty() && !found.contains(key) && !absent.contains(key) && !unconfirmed.contains(key))
            unconfirmed << key;
    if (!unconfirmed.isEmpty())
        throw Unconfirmed{&table, unconfirmed, false};
}

void RowsByKey::requireOneChanged(const TableInfo &table, qint64 changed)
{
    if (changed != 1)
        _connection.failAsDamaged(u"a change of one row of the table "_s + table.name + u" found by its key changed "_s
                                  + QString::number(changed) + u" rows."_s);
}

QCoro::Task<void> RowsByKey::lookBeside(ZantoDatabase &database, Unconfirmed missing, Confirmed &confirmed)
{
    if (missing.lines) {
        QStringList asked;
        for (const QString &key : missing.keys)
            if (!confirmed.linesBeside.contains(key))
                asked << key;
        if (asked.isEmpty())
            throw DatabaseError(u"The lines of the orders were looked for beside the writer, and are asked for again."_s);
        const QHash<QString, QList<qint64>> found = co_await HiddenKeys::linesBeside(database, asked);
        confirmed.linesBeside.insert(found);
        co_return;
    }
    const QString table = missing.table->name;
    QSet<QString> &looked = confirmed.looked[table];
    QStringList fresh;
    for (const QString &key : missing.keys)
        if (!looked.contains(key))
            fresh << key;
    if (fresh.isEmpty())
        throw DatabaseError(u"The key index of the table "_s + table + u" still misses a row after its repair."_s);
    const QSet<QString> absent = co_await HiddenKeys::absent(database, *missing.table, fresh);
    for (const QString &key : fresh)
        looked.insert(key);
    confirmed.absent[table].unite(absent);
}

QCoro::Task<RowsByKey::Confirmed> RowsByKey::confirmKeys(ZantoDatabase &database, const TableInfo &table,
                                                         QStringList keys)
{
    Confirmed confirmed;
    keys.removeAll(QString());
    keys.removeDuplicates();
    if (!keys.isEmpty())
        co_await lookBeside(database, Unconfirmed{&table, keys, false}, confirmed);
    co_return confirmed;
}

std::vector<OrderItem> RowsByKey::linesOf(Connection &connection, const ZantoDatabase &database,
                                          const QStringList &orderKeys)
{
    std::vector<OrderItem> lines;
    if (orderKeys.isEmpty())
        return lines;
    const OrderItemsTable &items = database.orderItems();
    static const QString sql = selectLines();
    Statement statement = connection.statement(sql);
    statement.bind(1, keyList(orderKeys));
    static const int order = 1 + columnIndex(OrderItemsTable::info(), lineOrder());
    while (statement.step()) {
        if (statement.isNull(1) || statement.text(order) != statement.text(0))
            connection.failAsDamaged(u"an entry of the index of the orders' lines points at a line of another order."_s);
        lines.push_back(items.map(statement, 1));
    }
    return lines;
}

std::vector<OrderItem> RowsByKey::lines(const QStringList &orderKeys)
{
    return linesOf(_connection, _database, orderKeys);
}

std::vector<OrderItem> RowsByKey::everyLine(const QStringList &orderKeys)
{
    std::vector<OrderItem> found = lines(orderKeys);
    QStringList unlooked;
    for (const QString &key : orderKeys)
        if (!_confirmed.linesBeside.contains(key))
            unlooked << key;
    if (!unlooked.isEmpty())
        throw Unconfirmed{&OrderItemsTable::info(), unlooked, true};
    QSet<qint64> ids;
    for (const OrderItem &line : found)
        ids.insert(line.id);
    const QSet<QString> orders(orderKeys.begin(), orderKeys.end());
    for (const QString &key : orderKeys) {
        for (const qint64 id : _confirmed.linesBeside.value(key)) {
            if (ids.contains(id))
                continue;
            // Found beside the writer a moment ago: moved or deleted since, or hidden by the index.
            const auto rows = _connection.query(u"SELECT "_s + quoteIdentifier(lineOrder()) + u" FROM "_s
                                                    + quoteIdentifier(OrderItemsTable::info().name)
                                                    + u" NOT INDEXED WHERE rowid = ?"_s,
                                                {id});
            if (!rows.empty()) {
                const auto *order = std::get_if<QString>(&rows.front().at(0));
                if (order && orders.contains(*order))
                    _connection.failAsDamaged(u"the index of the orders' lines lacks a line the table holds."_s);
            }
        }
    }
    return found;
}

void RowsByKey::update(const OrderItem &line, const OrderItemsCompanion &values)
{
    updateRow(_database.orderItems(), values, line.id, lineOrder(), line.orderUuid);
}

void RowsByKey::remove(const OrderItem &line)
{
    const TableInfo &info = OrderItemsTable::info();
    static const QString sql = u"DELETE FROM "_s + quoteIdentifier(info.name) + u" NOT INDEXED WHERE rowid = ? AND "_s
                               + quoteIdentifier(lineOrder()) + u" = ?"_s;
    requireOneChanged(info, _connection.execute(sql, {line.id, line.orderUuid}, {info.name}));
}

void RowsByKey::removeOrdersCreatedUpTo(Connection &connection, const QDateTime &createdUpTo)
{
    const TableInfo &orders = OrdersTable::info();
    const TableInfo &items = OrderItemsTable::info();
    const SqlValue cutoff = qint64(createdUpTo.toSecsSinceEpoch());
    connection.execute(u"DELETE FROM "_s + quoteIdentifier(items.name) + u" NOT INDEXED WHERE "_s
                           + quoteIdentifier(lineOrder()) + u" IN (SELECT "_s + quoteIdentifier(orders.key) + u" FROM "_s
                           + quoteIdentifier(orders.name) + u" NOT INDEXED WHERE created_at <= ?)"_s,
                       {cutoff}, {items.name});
    connection.execute(u"DELETE FROM "_s + quoteIdentifier(orders.name) + u" NOT INDEXED WHERE created_at <= ?"_s,
                       {cutoff}, {orders.name});
}
