#include "data/local/order_search_index.h"

#include "data/local/connection.h"

#include "core/errors.h"

#include <QLoggingCategory>
#include <QStringList>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrderSearch, "zanto.orders.search")

const QString OrderSearchIndex::tableName = u"orders_search"_s;

namespace {

const QString kColumns = u"local_number, delivery_customer_name, delivery_phone, delivery_address"_s;

const QStringList &triggerNames()
{
    static const QStringList names{u"orders_search_insert"_s, u"orders_search_update"_s,
                                   u"orders_search_delete"_s};
    return names;
}

QString rowValues(const QString &row)
{
    QStringList values{row + u".rowid"_s};
    for (const QString &column : kColumns.split(u", "_s))
        values << row + u"."_s + column;
    return values.join(u", "_s);
}

QString insertRow(const QString &row)
{
    return u"INSERT INTO orders_search (rowid, "_s + kColumns + u") VALUES ("_s + rowValues(row) + u");"_s;
}

void dropTriggers(Connection &c)
{
    for (const QString &name : triggerNames())
        c.executeScript(u"DROP TRIGGER IF EXISTS "_s + name);
}

void create(Connection &c)
{
    dropTriggers(c);
    c.executeScript(u"DROP TABLE IF EXISTS orders_search"_s);
    c.executeScript(u"CREATE VIRTUAL TABLE orders_search USING fts5("_s + kColumns + u", tokenize = 'trigram')"_s);
    c.executeScript(u"INSERT INTO orders_search (rowid, "_s + kColumns + u") SELECT rowid, "_s + kColumns
                    + u" FROM orders"_s);
    // The row is cleared before it is written: a piece left over under the same rowid can only
    // widen a search, never fail the order's own write.
    c.executeScript(u"CREATE TRIGGER orders_search_insert AFTER INSERT ON orders BEGIN "
                    "DELETE FROM orders_search WHERE rowid = new.rowid; "_s
                    + insertRow(u"new"_s) + u" END"_s);
    // Most writes to an order (status, payment, printing, sync) leave its searched texts alone.
    c.executeScript(u"CREATE TRIGGER orders_search_update AFTER UPDATE OF "_s + kColumns
                    + u" ON orders WHEN old.local_number IS NOT new.local_number"
                      " OR old.delivery_customer_name IS NOT new.delivery_customer_name"
                      " OR old.delivery_phone IS NOT new.delivery_phone"
                      " OR old.delivery_address IS NOT new.delivery_address BEGIN "
                      "DELETE FROM orders_search WHERE rowid = old.rowid; "_s
                    + insertRow(u"new"_s) + u" END"_s);
    c.executeScript(u"CREATE TRIGGER orders_search_delete AFTER DELETE ON orders BEGIN "
                    "DELETE FROM orders_search WHERE rowid = old.rowid; END"_s);
}

bool searchIndexPresent(Connection &c)
{
    QStringList names = triggerNames();
    names << OrderSearchIndex::tableName;
    const auto rows = c.query(u"SELECT count(*) FROM sqlite_master WHERE name IN (?, ?, ?, ?)"_s,
                              {names.at(0), names.at(1), names.at(2), names.at(3)});
    return !rows.empty() && std::get<qint64>(rows.front().at(0)) == names.size();
}

} // namespace

void OrderSearchIndex::ensure(Connection &c)
{
    try {
        if (searchIndexPresent(c)) {
            // A file made by a build whose SQLite had the module, opened by one without it.
            c.query(u"SELECT rowid FROM orders_search WHERE rowid = 0"_s);
            return;
        }
        c.transaction([](Connection &t) { create(t); });
    } catch (const DatabaseError &error) {
        qCWarning(lcOrderSearch).noquote() << "Searches will read every order: the search index cannot be made:"
                                           << error.message();
        dropTriggers(c);
        // An index no trigger keeps any more must not drive a search either. Without the module it
        // cannot be dropped, but then it cannot be read.
        try {
            c.executeScript(u"DROP TABLE IF EXISTS orders_search"_s);
        } catch (const DatabaseError &) {
        }
    }
}

QString OrderSearchIndex::matchFor(const QString &search)
{
    QStringList phrases;
    QString run;
    const auto endRun = [&] {
        // Characters, not UTF-16 units: the index cuts on characters.
        if (run.toUcs4().size() >= 3) {
            QString quoted = run;
            quoted.replace(u"\""_s, u"\"\""_s);
            phrases << u"\""_s + quoted + u"\""_s;
        }
        run.clear();
    };
    for (const QChar ch : search) {
        if (ch == u'%' || ch == u'_')
            endRun();
        else
            run += ch;
    }
    endRun();
    return phrases.join(u" AND "_s);
}
