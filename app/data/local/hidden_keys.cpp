#include "data/local/hidden_keys.h"

#include "data/local/connection.h"
#include "data/local/index_repair.h"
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
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(toStd(text));
    return fromStd(list.dump());
}

QStringList textsOf(const std::vector<ResultRow> &rows)
{
    QStringList texts;
    for (const ResultRow &row : rows)
        if (const auto *text = std::get_if<QString>(&row.at(0)))
            texts << *text;
    return texts;
}

// The keys the table's key index does not find: one look-up each, never a read of the table.
QStringList unfound(Connection &c, const QString &table, const QString &column, const QStringList &keys)
{
    const QString index = IndexRepair::keyIndexOf(c, table, column);
    // Without a key index (or a table) the statement fails with what is missing.
    const QString through = index.isEmpty() ? QString() : u" INDEXED BY "_s + quoteIdentifier(index);
    return textsOf(c.query(u"SELECT value FROM json_each(?) WHERE NOT EXISTS (SELECT 1 FROM "_s + quoteIdentifier(table)
                               + through + u" WHERE "_s + quoteIdentifier(column) + u" = json_each.value)"_s,
                           {jsonList(keys)}));
}

// The keys the table holds, read without any index on a read-only connection of its own; a text
// when the read failed.
std::variant<QStringList, QString> heldBeside(const QString &path, const QString &table, const QString &column,
                                              const QStringList &keys)
{
    try {
        Connection c;
        c.open(path);
        c.executeScript(u"PRAGMA query_only = ON"_s);
        return textsOf(c.query(u"SELECT DISTINCT "_s + quoteIdentifier(column) + u" FROM "_s + quoteIdentifier(table)
                                   + u" NOT INDEXED WHERE "_s + quoteIdentifier(column)
                                   + u" IN (SELECT value FROM json_each(?))"_s,
                               {jsonList(keys)}));
    } catch (const ZantoError &error) {
        return error.message();
    }
}

} // namespace

QCoro::Task<QSet<QString>> HiddenKeys::absent(ZantoDatabase &database, QString table, QString column, QStringList keys)
{
    keys.removeAll(QString());
    keys.removeDuplicates();
    if (keys.isEmpty())
        co_return {};
    const QStringList unknown =
        co_await database.run([table, column, keys](Connection &c) { return unfound(c, table, column, keys); });
    if (unknown.isEmpty())
        co_return {};
    const QString path = database.connection().openPath();
    const std::variant<QStringList, QString> read = co_await QtConcurrent::run(
        [path, table, column, unknown] { return heldBeside(path, table, column, unknown); });
    if (const auto *failure = std::get_if<QString>(&read))
        throw DatabaseError(u"The keys of the table "_s + table + u" cannot be checked: "_s + *failure);
    const QStringList held = std::get<QStringList>(read);
    if (!held.isEmpty()) {
        co_await database.run([table, column, held](Connection &c) {
            if (!unfound(c, table, column, held).isEmpty())
                c.failAsDamaged(u"the key index of the table "_s + table + u" lacks rows the table holds."_s);
        });
    }
    QSet<QString> absent(unknown.begin(), unknown.end());
    for (const QString &key : held)
        absent.remove(key);
    co_return absent;
}

void HiddenKeys::requireOneChanged(Connection &c, qint64 changed, const QString &what)
{
    if (changed != 1)
        c.failAsDamaged(what + u" changed %1 rows."_s.arg(changed));
}

void HiddenKeys::failWhenIndexMisses(Connection &c, const QString &table, const QString &column, const QString &key)
{
    if (!c.query(u"SELECT 1 FROM "_s + quoteIdentifier(table) + u" NOT INDEXED WHERE "_s + quoteIdentifier(column)
                     + u" = ? LIMIT 1"_s,
                 {key})
             .empty())
        c.failAsDamaged(u"the key index of the table "_s + table + u" lacks a row the table holds."_s);
}
