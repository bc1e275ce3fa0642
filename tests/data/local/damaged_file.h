#pragma once

#include "data/local/connection.h"

#include "support/database_helpers.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

#include <QFile>
#include <QSignalSpy>
#include <QStringList>

#include <chrono>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

// Texts as they read in a failure's message.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Files damaged the way a failing disk leaves them, made while the till is stopped.

// Lines the database logs while the object lives (from whatever thread).
struct DatabaseLog : LogCapture
{
    DatabaseLog() : LogCapture("zanto.database") {}
};

constexpr int kSoldOrders = 2000;
constexpr int kStateEntries = 300;

// A till that sold for a while, closed (so everything is in the main file): orders of waiter 7 in
// session 1, two lines each.
inline void sellForAWhile(const QString &path)
{
    using namespace Qt::StringLiterals;
    openOnce();
    Connection c;
    c.open(path);
    c.transaction([](Connection &t) {
        for (int i = 0; i < kSoldOrders; ++i) {
            const QString uuid = u"earlier-"_s + QString::number(i);
            t.execute(u"INSERT INTO orders (client_uuid, local_number, waiter_id, staff_session_id, total_cents, created_at)"
                      " VALUES (?, ?, 7, 1, 1000, ?)"_s,
                      {uuid, u"T3F9A-"_s + QString::number(i + 1), qint64(1773400000 + i)});
            for (int line = 0; line < 2; ++line)
                t.execute(u"INSERT INTO order_items (order_uuid, name, quantity) VALUES (?, 'Harira', 1)"_s, {uuid});
        }
    });
}

// Besides: the operations those orders sent (acknowledged), a few hundred settings and screen
// states.
inline void keepForAWhile(const QString &path)
{
    using namespace Qt::StringLiterals;
    Connection c;
    c.open(path);
    c.transaction([](Connection &t) {
        for (int i = 0; i < kSoldOrders; ++i)
            t.execute(u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at, status)"
                      " VALUES (?, 'order.created', '{}', ?, 'applied')"_s,
                      {u"operation-"_s + QString::number(i), qint64(1773400000 + i)});
        for (int i = 0; i < kStateEntries; ++i) {
            t.execute(u"INSERT INTO sync_state_entries (key, value) VALUES (?, 'x')"_s, {u"setting-"_s + QString::number(i)});
            t.execute(u"INSERT INTO app_state_entries (key, value, updated_at) VALUES (?, 'x', 1773400000)"_s,
                      {u"state-"_s + QString::number(i)});
        }
    });
}

// The pages of one table or index of a closed file, as SQLite walks them; `leavesOnly` keeps its
// leaf pages.
inline QList<qint64> pagesOf(const QString &path, const QString &name, bool leavesOnly = false)
{
    using namespace Qt::StringLiterals;
    Connection c;
    c.open(path);
    QList<qint64> pages;
    for (const ResultRow &row : c.query(u"SELECT pageno, pagetype FROM dbstat WHERE name = ? ORDER BY pageno"_s, {name}))
        if (!leavesOnly || std::get<QString>(row.at(1)) == u"leaf"_s)
            pages << std::get<qint64>(row.at(0));
    return pages;
}

// Writes garbage over pages of a closed file. Answers how many pages were overwritten.
inline int overwrite(const QString &path, const QList<qint64> &pages)
{
    using namespace Qt::StringLiterals;
    qint64 pageSize = 0;
    {
        Connection c;
        c.open(path);
        pageSize = std::get<qint64>(c.query(u"PRAGMA page_size"_s).front().at(0));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return 0;
    const QByteArray garbage(qsizetype(pageSize), char(0x5A));
    for (qint64 page : pages) {
        file.seek((page - 1) * pageSize);
        file.write(garbage);
    }
    return int(pages.size());
}

// Every page of one index or table.
inline int overwritePages(const QString &path, const QString &name)
{
    return overwrite(path, pagesOf(path, name));
}

// Gives `index` the pages of `copy` (an index of the table zanto_kept, a copy of its table) and the
// copy the index's, then drops the copy and, with it, the old pages: SQLite reads the index from
// its new pages as if they were its own.
inline void takePagesOfCopy(Connection &c, const QString &index, const QString &copy)
{
    using namespace Qt::StringLiterals;
    const auto rootOf = [&c](const QString &name) {
        return std::get<qint64>(c.query(u"SELECT rootpage FROM sqlite_master WHERE name = ?"_s, {name}).front().at(0));
    };
    const qint64 ours = rootOf(index);
    const qint64 theirs = rootOf(copy);
    const qint64 version = std::get<qint64>(c.query(u"PRAGMA schema_version"_s).front().at(0));
    c.executeScript(u"PRAGMA writable_schema = ON"_s);
    c.execute(u"UPDATE sqlite_master SET rootpage = ? WHERE name = ?"_s, {theirs, index});
    c.execute(u"UPDATE sqlite_master SET rootpage = ? WHERE name = ?"_s, {ours, copy});
    c.executeScript(u"PRAGMA schema_version = "_s + QString::number(version + 1));
    c.executeScript(u"PRAGMA writable_schema = RESET"_s);
    c.executeScript(u"DROP TABLE zanto_kept"_s);
}

// Leaves the index of a closed file with the entries of the rows `kept` selects only (an SQL
// condition on its table), while SQLite takes it for whole, as entries lost from pages that still
// read: no read fails, a look-up through it misses the other rows, and a unique key lets a second
// row in beside one it misses. An index with SQL is made over the kept rows and given its SQL back;
// a table's key (an index SQLite made for it) is swapped for the key of a copy of the kept rows.
inline void keepIndexEntries(const QString &path, const QString &index, const QString &kept)
{
    using namespace Qt::StringLiterals;
    Connection c;
    c.open(path);
    const ResultRow entry =
        c.query(u"SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index' AND name = ?"_s, {index}).front();
    const QString table = std::get<QString>(entry.at(0));
    const auto schemaVersion = [&c] { return std::get<qint64>(c.query(u"PRAGMA schema_version"_s).front().at(0)); };
    if (const auto *sql = std::get_if<QString>(&entry.at(1))) {
        c.executeScript(u"DROP INDEX \""_s + index + u"\""_s);
        c.executeScript(*sql + u" WHERE "_s + kept);
        const qint64 version = schemaVersion();
        c.executeScript(u"PRAGMA writable_schema = ON"_s);
        c.execute(u"UPDATE sqlite_master SET sql = ? WHERE name = ?"_s, {*sql, index});
        c.executeScript(u"PRAGMA schema_version = "_s + QString::number(version + 1));
        c.executeScript(u"PRAGMA writable_schema = RESET"_s);
        return;
    }
    const QString create = std::get<QString>(
        c.query(u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {table}).front().at(0));
    QStringList columns{u"rowid"_s};
    for (const ResultRow &row : c.query(u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {table}))
        columns << u"\""_s + std::get<QString>(row.at(0)) + u"\""_s;
    c.executeScript(u"CREATE TABLE zanto_kept "_s + create.mid(create.indexOf(u'(')));
    c.executeScript(u"INSERT INTO zanto_kept ("_s + columns.join(u", "_s) + u") SELECT "_s + columns.join(u", "_s)
                    + u" FROM \""_s + table + u"\" WHERE "_s + kept);
    // Nothing but the missing entries is wrong.
    takePagesOfCopy(c, index, u"sqlite_autoindex_zanto_kept"_s + index.mid(index.lastIndexOf(u'_')));
}

// A copy of the table of `index` (zanto_kept) with the values `a` and `b` of the index's column
// trading places, and an index of the copy like `index`; answers that index's name.
inline QString copyWithIndex(Connection &c, const QString &index, const QString &a, const QString &b)
{
    using namespace Qt::StringLiterals;
    const ResultRow entry =
        c.query(u"SELECT tbl_name, sql FROM sqlite_master WHERE type = 'index' AND name = ?"_s, {index}).front();
    const QString table = std::get<QString>(entry.at(0));
    const QString column = std::get<QString>(c.query(u"SELECT name FROM pragma_index_info(?)"_s, {index}).front().at(0));
    const QString create = std::get<QString>(
        c.query(u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"_s, {table}).front().at(0));
    QStringList columns;
    QStringList values;
    bool integerKey = false;
    for (const ResultRow &row : c.query(u"SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid"_s, {table})) {
        const QString name = std::get<QString>(row.at(0));
        integerKey = integerKey || (std::get<qint64>(row.at(2)) == 1 && std::get<QString>(row.at(1)) == u"INTEGER"_s);
        const QString quoted = u"\""_s + name + u"\""_s;
        values << (name == column ? QString(u"CASE "_s + quoted + u" WHEN ?1 THEN ?2 WHEN ?2 THEN ?1 ELSE "_s + quoted + u" END"_s)
                                  : quoted);
        columns << quoted;
    }
    if (!integerKey) {
        columns.prepend(u"rowid"_s);
        values.prepend(u"rowid"_s);
    }
    c.executeScript(u"CREATE TABLE zanto_kept "_s + create.mid(create.indexOf(u'(')));
    c.execute(u"INSERT INTO zanto_kept ("_s + columns.join(u", "_s) + u") SELECT "_s + values.join(u", "_s) + u" FROM \""_s
                  + table + u"\""_s,
              {a, b});
    if (std::holds_alternative<QString>(entry.at(1))) {
        c.executeScript(u"CREATE INDEX zanto_kept_index ON zanto_kept (\""_s + column + u"\")"_s);
        return u"zanto_kept_index"_s;
    }
    return u"sqlite_autoindex_zanto_kept"_s + index.mid(index.lastIndexOf(u'_'));
}

// Leaves the index of a file (the till may be running on it) with the entries of the rows holding
// `a` and those holding `b` under its column pointing at each other's rows, as a stale or torn page
// of it would: no read fails, and a look-up of `a` through the index finds a row that holds `b`.
// The index is swapped for the index of a copy of the table in which the two values trade places.
inline void swapIndexEntries(const QString &path, const QString &index, const QString &a, const QString &b)
{
    Connection c;
    c.open(path);
    takePagesOfCopy(c, index, copyWithIndex(c, index, a, b));
}

// An older copy of an index's pages put back, as a disk that lost its latest writes leaves it: the
// index (of a file the till may be running on) is kept as it is now (keepIndexAsItIs), then, later,
// given those pages back (putBackIndexKept). No read fails; the rows written between the two are
// missing from it.
inline void keepIndexAsItIs(const QString &path, const QString &index)
{
    using namespace Qt::StringLiterals;
    Connection c;
    c.open(path);
    (void)copyWithIndex(c, index, QString(), QString());
}

inline void putBackIndexKept(const QString &path, const QString &index)
{
    using namespace Qt::StringLiterals;
    Connection c;
    c.open(path);
    takePagesOfCopy(c, index, u"zanto_kept_index"_s);
}

// The first column of every row a statement gives on a closed file.
inline QStringList textsOf(const QString &path, const QString &sql)
{
    Connection c;
    c.open(path);
    QStringList texts;
    for (const ResultRow &row : c.query(sql))
        texts << std::get<QString>(row.at(0));
    return texts;
}

// What SQLite's own check of the whole file says: {"ok"} for a sound file.
inline QStringList integrityOf(const QString &path)
{
    using namespace Qt::StringLiterals;
    return textsOf(path, u"PRAGMA integrity_check"_s).join(u'\n').split(u'\n');
}

// The rows of a closed file's table, read without any index: row id and key, in row id order.
inline std::vector<std::pair<qint64, QString>> rowsOf(const QString &path, const QString &table, const QString &key)
{
    using namespace Qt::StringLiterals;
    Connection c;
    c.open(path);
    std::vector<std::pair<qint64, QString>> rows;
    for (const ResultRow &row :
         c.query(u"SELECT rowid, \""_s + key + u"\" FROM \""_s + table + u"\" NOT INDEXED ORDER BY rowid"_s))
        rows.emplace_back(std::get<qint64>(row.at(0)), std::get<QString>(row.at(1)));
    return rows;
}

// The names of the indexes of a closed file, sorted.
inline QStringList indexesOf(const QString &path)
{
    using namespace Qt::StringLiterals;
    return textsOf(path, u"SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"_s);
}

// The daily check run now, as the quiet timer runs it: every index compared with its table beside
// the writer, and what disagrees made again on the writer. Answers the indexes made again.
inline QStringList runTheDailyCheck(ZantoDatabase &db)
{
    DatabaseConnection &connection = db.connection();
    connection.setIndexCheckTimes(std::chrono::hours(1), std::chrono::milliseconds(0));
    (void)await(db.run([](Connection &) {}));
    QSignalSpy checked(&connection, &DatabaseConnection::indexesChecked);
    // A first tick after an order was written only notes it.
    if (!connection.checkIndexesWhenQuiet() && !connection.checkIndexesWhenQuiet())
        throw std::runtime_error("the daily check did not start");
    if (!waitUntil([&] { return checked.count() > 0; }))
        throw std::runtime_error("the daily check did not end");
    return checked.at(0).at(0).toStringList();
}
