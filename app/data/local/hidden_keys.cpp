/*
 * Reads the line ids of given orders from the lines' table itself, passing by its indexes.
 * linesBeside builds the SQL and groups the rows by order, beside moves the read to a pool thread,
 * and readBeside opens a connection there that lives for this one query. A ZantoError comes back
 * as text and is thrown again as a DatabaseError in the awaiting coroutine.
 */
#include "data/local/hidden_keys.h"

#include "data/local/connection.h"
#include "data/local/rows_by_key.h"
#include "data/local/schema.h"
#include "data/local/zanto_database.h"

#include "core/errors.h"
#include "core/json.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <variant>

using namespace Qt::StringLiterals;

namespace {

QString jsonList(const QStringList &texts)
{
    // One JSON array is bound as a single parameter, which json_each unfolds in the query, so the
    // SQL stays the same however many keys there are.
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(toStd(text));
    return fromStd(list.dump());
}

// The rows a read without any index gives, on a read-only connection of its own; a text when the
// read failed.
std::variant<std::vector<ResultRow>, QString> readBeside(const QString &path, const QString &sql,
                                                         const QStringList &keys)
{
    try {
        Connection c;
        c.open(path);
        c.executeScript(u"PRAGMA query_only = ON"_s);
        return c.query(sql, {jsonList(keys)});
    } catch (const ZantoError &error) {
        return error.message();
    }
}

QCoro::Task<std::vector<ResultRow>> beside(ZantoDatabase &database, QString sql, QStringList keys, QString what)
{
    const QString path = database.connection().openPath();
    // The lambda copies its three strings, so the pool thread uses neither the coroutine's
    // variables nor the database's own connection.
    const std::variant<std::vector<ResultRow>, QString> read =
        co_await QtConcurrent::run([path, sql, keys] { return readBeside(path, sql, keys); });
    if (const auto *failure = std::get_if<QString>(&read))
        throw DatabaseError(what + u" cannot be checked: "_s + *failure);
    co_return std::get<std::vector<ResultRow>>(read);
}

} // namespace

QCoro::Task<QHash<QString, QList<qint64>>> HiddenKeys::linesBeside(ZantoDatabase &database, QStringList orderKeys)
{
    orderKeys.removeDuplicates();
    QHash<QString, QList<qint64>> lines;
    for (const QString &key : orderKeys)
        lines.insert(key, {});
    if (orderKeys.isEmpty())
        co_return lines;
    const TableInfo &items = OrderItemsTable::info();
    const QString order = quoteIdentifier(RowsByKey::lineOrderColumn());
    const std::vector<ResultRow> rows = co_await beside(
        database,
        u"SELECT "_s + order + u", "_s + quoteIdentifier(items.key) + u" FROM "_s + quoteIdentifier(items.name)
            + u" NOT INDEXED WHERE "_s + order + u" IN (SELECT value FROM json_each(?))"_s,
        orderKeys, u"The lines of the orders"_s);
    for (const ResultRow &row : rows) {
        const auto *key = std::get_if<QString>(&row.at(0));
        const auto *id = std::get_if<qint64>(&row.at(1));
        // Rows with a key that is not text or an id that is not an integer are skipped; contains
        // keeps operator[] from adding an order nobody asked for.
        if (key && id && lines.contains(*key))
            lines[*key].push_back(*id);
    }
    co_return lines;
}
