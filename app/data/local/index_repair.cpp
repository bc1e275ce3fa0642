#include "data/local/index_repair.h"

#include "data/local/connection.h"
#include "data/local/schema.h"

#include "core/errors.h"
#include "core/json.h"

#include <QLoggingCategory>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

// SQLite's check stops after this many problems (its default).
constexpr qsizetype kCheckProblemLimit = 100;
// The name a table is made again under before it takes the old one's.
const QString kRebuilding = u"zanto_rebuilding"_s;
// The mark a repair leaves, in its own transaction, when it owes the file a rebuild.
const QString kRebuildOwed = u"database_rebuild_owed"_s;

QString jsonList(const QStringList &texts)
{
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(toStd(text));
    return fromStd(list.dump());
}

QString textAt(const ResultRow &row, int column)
{
    const auto *text = std::get_if<QString>(&row.at(column));
    return text ? *text : QString();
}

// The rows a statement gives, every column of each read; none when the file's damage stops it.
std::optional<qint64> rowsOf(Connection &c, const QString &sql)
{
    try {
        Statement statement = c.statement(sql);
        qint64 rows = 0;
        while (statement.step())
            ++rows;
        return rows;
    } catch (const DatabaseError &) {
        if (!c.lastFailureWasDamage())
            throw;
        return std::nullopt;
    }
}

// Walks the index alone, reading each entry whole (overflow included); its number of entries.
std::optional<qint64> entriesOf(Connection &c, const QString &table, const QString &index)
{
    QStringList columns;
    for (const ResultRow &row : c.query(u"SELECT name FROM pragma_index_info(?) ORDER BY seqno"_s, {index})) {
        // A column that is an expression has no name: the walk then only counts the entries.
        if (!std::holds_alternative<QString>(row.at(0))) {
            columns = {u"1"_s};
            break;
        }
        columns << quoteIdentifier(textAt(row, 0));
    }
    return rowsOf(c, u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + quoteIdentifier(table) + u" INDEXED BY "_s
                         + quoteIdentifier(index));
}

struct IndexOfTable
{
    QString name;
    bool partial = false;
};

// SQLite's own comparison of the table's indexes with its rows; only for a table whose pages all
// walk (it stops at the first damaged page, with no answer).
void compare(Connection &c, const QString &table, const std::vector<IndexOfTable> &indexes, IndexFindings &found)
{
    std::vector<ResultRow> lines;
    try {
        lines = c.query(u"SELECT * FROM pragma_integrity_check(?)"_s, {table});
    } catch (const DatabaseError &error) {
        if (!c.lastFailureWasDamage())
            throw;
        found.otherProblems << table + u": "_s + error.message();
        return;
    }
    const auto add = [&](const QString &index, const QString &problem) {
        for (const IndexFindings::Index &known : found.indexes)
            if (known.name == index)
                return;
        found.indexes.push_back({index, table, true, problem});
    };
    for (const ResultRow &row : lines) {
        for (const QString &line : textAt(row, 0).split(u'\n', Qt::SkipEmptyParts)) {
            if (line == u"ok"_s || line.startsWith(u"*** in database"_s))
                continue;
            bool named = false;
            for (const IndexOfTable &index : indexes) {
                if (line.endsWith(u" index "_s + index.name)) {
                    add(index.name, u"disagrees with its table ("_s + line + u")"_s);
                    named = true;
                }
            }
            if (!named)
                found.otherProblems << table + u": "_s + line;
        }
    }
    if (qsizetype(lines.size()) >= kCheckProblemLimit)
        for (const IndexOfTable &index : indexes)
            add(index.name, u"may disagree with its table (more problems than the check lists)"_s);
}

std::optional<QString> sqlOf(Connection &c, const QString &type, const QString &name)
{
    const auto rows = c.query(u"SELECT sql FROM sqlite_master WHERE type = ? AND name = ?"_s, {type, name});
    if (rows.empty() || !std::holds_alternative<QString>(rows.front().at(0)))
        return std::nullopt;
    return std::get<QString>(rows.front().at(0));
}

// Takes entries out of the schema without walking their pages, which are then used by nothing.
void takeOutOfSchema(Connection &c, const QString &condition, const QString &value)
{
    c.executeScript(u"PRAGMA writable_schema = ON"_s);
    try {
        c.execute(u"DELETE FROM sqlite_master WHERE "_s + condition, {value});
    } catch (...) {
        c.executeScript(u"PRAGMA writable_schema = RESET"_s);
        throw;
    }
    c.executeScript(u"PRAGMA writable_schema = RESET"_s);
}

// The columns of the table's key, for the log: never a value, only the names rows are kept under.
QStringList keyColumnsOf(Connection &c, const QString &table)
{
    QStringList columns;
    for (const ResultRow &row : c.query(u"SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"_s, {table}))
        columns << quoteIdentifier(textAt(row, 0));
    return columns;
}

// Rows the copy left out, each a second row under a key an older row already holds: a write that a
// damaged index let through. Their keys are logged; values never are (a setting may be sensitive).
void logDropped(Connection &c, const QString &table)
{
    const QStringList key = keyColumnsOf(c, table);
    const QString named = key.isEmpty() ? u"rowid"_s : key.join(u" || '/' || "_s);
    const auto rows = c.query(u"SELECT "_s + named + u" FROM "_s + quoteIdentifier(table)
                              + u" NOT INDEXED WHERE rowid NOT IN (SELECT rowid FROM "_s + quoteIdentifier(kRebuilding)
                              + u") ORDER BY rowid"_s);
    if (rows.empty())
        return;
    constexpr std::size_t kNamed = 20;
    QStringList keys;
    for (std::size_t i = 0; i < rows.size() && i < kNamed; ++i)
        keys << sqlValueToText(rows[i].at(0));
    if (rows.size() > kNamed)
        keys << u"and %1 more"_s.arg(rows.size() - kNamed);
    qCWarning(lcDatabase).noquote()
        << u"The table %1 held %2 later rows under keys an older row already holds; the oldest row of each key is"
           " kept, the later ones are left out: %3."_s.arg(table)
               .arg(rows.size())
               .arg(keys.join(u", "_s));
}

// The table made again under its own name from its rows, read without any index, row ids kept
// (they order rows written in the same second); then its indexes and triggers from their SQL. A
// key held by more than one row keeps its oldest row (the lowest row id), the till's first value:
// the later rows are writes a damaged index let through. The old table is dropped when its pages
// can all be walked; otherwise it is taken out of the schema by hand, and its pages are left to
// nothing until the file is rebuilt.
void rebuildTable(Connection &c, const QString &table, bool drop)
{
    const std::optional<QString> create = sqlOf(c, u"table"_s, table);
    if (!create || !create->contains(u'('))
        throw DatabaseError(u"The table "_s + table + u" has no definition to make it again from."_s);
    QStringList others;
    for (const ResultRow &row : c.query(u"SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger')"
                                        " AND sql IS NOT NULL ORDER BY type, name"_s,
                                        {table}))
        others << textAt(row, 0);
    QStringList columns;
    for (const ResultRow &row : c.query(u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {table}))
        columns << quoteIdentifier(textAt(row, 0));
    const QString list = u"rowid, "_s + columns.join(u", "_s);

    c.executeScript(u"CREATE TABLE "_s + quoteIdentifier(kRebuilding) + u" "_s + create->mid(create->indexOf(u'(')));
    c.executeScript(u"INSERT INTO "_s + quoteIdentifier(kRebuilding) + u" ("_s + list + u") SELECT "_s + list + u" FROM "_s
                    + quoteIdentifier(table) + u" NOT INDEXED WHERE true ORDER BY rowid ON CONFLICT DO NOTHING"_s);
    logDropped(c, table);
    if (drop)
        c.executeScript(u"DROP TABLE "_s + quoteIdentifier(table));
    else
        takeOutOfSchema(c, u"tbl_name = ?"_s, table);  // dropping it would walk its damaged pages
    c.executeScript(u"ALTER TABLE "_s + quoteIdentifier(kRebuilding) + u" RENAME TO "_s + quoteIdentifier(table));
    for (const QString &sql : others)
        c.executeScript(sql);
}

// REINDEX in a savepoint of its own; false, having changed nothing, when a unique index meets two
// rows under one key.
bool reindex(Connection &c, const QString &index)
{
    try {
        c.transaction([&index](Connection &s) { s.executeScript(u"REINDEX "_s + quoteIdentifier(index)); });
        return true;
    } catch (const DatabaseError &) {
        if (!c.lastFailureWasDuplicateKey())
            throw;
        return false;
    }
}

// A read transaction, so that a table and its indexes are read as of one moment; ended by a
// rollback, nothing having been written.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(Connection &c) : _c(c) { _c.executeScript(u"BEGIN"_s); }
    ~ReadSnapshot()
    {
        try {
            _c.executeScript(u"ROLLBACK"_s);
        } catch (const DatabaseError &) {
            // No transaction left to end: SQLite ended it with the read that failed.
        }
    }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Connection &_c;
};

void examineTable(Connection &c, const QString &table, IndexFindings &found)
{
    const std::optional<qint64> rows = rowsOf(c, u"SELECT * FROM "_s + quoteIdentifier(table) + u" NOT INDEXED"_s);
    if (!rows) {
        found.unreadableTables << table;
        return;
    }
    std::vector<IndexOfTable> indexes;
    for (const ResultRow &row : c.query(u"SELECT name, partial FROM pragma_index_list(?)"_s, {table}))
        indexes.push_back({textAt(row, 0), std::get<qint64>(row.at(1)) != 0});
    const std::size_t before = found.indexes.size();
    for (const IndexOfTable &index : indexes) {
        const std::optional<qint64> entries = entriesOf(c, table, index.name);
        if (!entries)
            found.indexes.push_back({index.name, table, false, u"cannot be read"_s});
        else if (!index.partial && *entries != *rows)
            found.indexes.push_back({index.name, table, true, u"holds %1 entries for %2 rows"_s.arg(*entries).arg(*rows)});
    }
    // An index found wanting already would fill the check's list; the others wait for the next.
    if (found.indexes.size() == before && !indexes.empty())
        compare(c, table, indexes, found);
}

} // namespace

IndexFindings IndexRepair::examine(Connection &c)
{
    QStringList tables;
    for (const ResultRow &row : c.query(u"SELECT name FROM sqlite_master WHERE type = 'table' AND rootpage > 0"
                                        " AND name NOT LIKE 'sqlite%' ORDER BY name"_s))
        tables << textAt(row, 0);
    return examineTables(c, tables);
}

IndexFindings IndexRepair::examineTables(Connection &c, const QStringList &tables)
{
    IndexFindings found;
    for (const QString &table : tables) {
        // Each table with its indexes as of one moment: the till may sell meanwhile.
        const ReadSnapshot snapshot(c);
        examineTable(c, table, found);
    }
    return found;
}

bool IndexRepair::makeAgain(Connection &c, const std::vector<IndexFindings::Index> &indexes)
{
    if (indexes.empty())
        return false;
    const IndexFindings::Index *current = nullptr;
    bool byHand = false;
    // A table whose pages all walk can be dropped once copied; else it leaves the schema by hand.
    const auto walksWhole = [&indexes](const QString &table) {
        return std::none_of(indexes.begin(), indexes.end(), [&table](const IndexFindings::Index &index) {
            return index.table == table && !index.walks;
        });
    };
    try {
        c.transaction([&](Connection &t) {
            QStringList rebuilt;
            for (const IndexFindings::Index &index : indexes) {
                current = &index;
                if (index.walks || rebuilt.contains(index.table) || sqlOf(t, u"index"_s, index.name))
                    continue;
                // A table's key (an index SQLite made for it) cannot be made but with its table.
                rebuildTable(t, index.table, false);
                rebuilt << index.table;
                byHand = true;
            }
            for (const IndexFindings::Index &index : indexes) {
                current = &index;
                t.markChanged(index.table);
                if (rebuilt.contains(index.table))
                    continue;
                if (index.walks) {
                    if (!reindex(t, index.name)) {
                        const bool drop = walksWhole(index.table);
                        rebuildTable(t, index.table, drop);
                        rebuilt << index.table;
                        byHand = byHand || !drop;
                    }
                    continue;
                }
                const std::optional<QString> sql = sqlOf(t, u"index"_s, index.name);
                if (!sql)
                    throw DatabaseError(u"It has no definition to make it again from."_s);
                takeOutOfSchema(t, u"type = 'index' AND name = ?"_s, index.name);
                t.executeScript(*sql);
                byHand = true;
            }
            // Written with the repair, so that a stop before the file is rebuilt leaves the rebuild
            // owed rather than forgotten: nothing else would find the pages nothing uses.
            if (byHand)
                t.execute(u"INSERT OR REPLACE INTO sync_state_entries (key, value) VALUES (?, '1')"_s, {kRebuildOwed});
        });
    } catch (const DatabaseError &error) {
        throw DatabaseError(u"The database is damaged: the index "_s + current->name + u" of the table "_s
                            + current->table
                            + u" cannot be made again, and the till cannot repair it. Nothing was deleted; what can"
                              " still be read is kept. ("_s
                            + error.message() + u")"_s);
    }
    return byHand;
}

void IndexRepair::remake(Connection &c, const std::vector<IndexFindings::Index> &indexes)
{
    if (makeAgain(c, indexes))
        finishOwedRebuild(c);
}

void IndexRepair::finishOwedRebuild(Connection &c)
{
    try {
        if (c.query(u"SELECT 1 FROM sync_state_entries WHERE key = ?"_s, {kRebuildOwed}).empty())
            return;
        qCInfo(lcDatabase) << "The file is rebuilt after a repair of its indexes";
        c.executeScript(u"VACUUM"_s);
        c.execute(u"DELETE FROM sync_state_entries WHERE key = ?"_s, {kRebuildOwed});
    } catch (const DatabaseError &error) {
        // The file works as it is; only its unused pages stay until the next opening tries again.
        qCWarning(lcDatabase).noquote() << "The file could not be rebuilt after its repair:" << error.message();
    }
}

void IndexRepair::failWhenIndexHidesKeys(Connection &c, const QString &table, const QString &column,
                                         const QStringList &keys)
{
    if (keys.isEmpty() || c.keyIndexVerified(table))
        return;
    const QString from = quoteIdentifier(table);
    const QString key = quoteIdentifier(column);
    const auto unknown = c.query(u"SELECT 1 FROM json_each(?) WHERE NOT EXISTS (SELECT 1 FROM "_s + from + u" WHERE "_s
                                     + key + u" = json_each.value) LIMIT 1"_s,
                                 {jsonList(keys)});
    if (unknown.empty())
        return;  // nothing will be inserted
    QString index;
    const auto unique = c.query(u"SELECT name FROM pragma_index_list(?) WHERE \"unique\" AND NOT partial"_s, {table});
    for (const ResultRow &row : unique) {
        const auto first = c.query(u"SELECT name FROM pragma_index_info(?) WHERE seqno = 0"_s, {textAt(row, 0)});
        if (!first.empty() && textAt(first.front(), 0) == column)
            index = textAt(row, 0);
    }
    if (index.isEmpty())
        throw DatabaseError(u"The table "_s + table + u" has no key index on "_s + column + u"."_s);
    // The index's entries in row id order beside the table's rows read without it (in that order
    // already), compared one by one: two passes, where a look-up per row would wander the index.
    Statement entries = c.statement(u"SELECT rowid, "_s + key + u" FROM "_s + from + u" INDEXED BY "_s
                                    + quoteIdentifier(index) + u" ORDER BY rowid"_s);
    Statement rows = c.statement(u"SELECT rowid, "_s + key + u" FROM "_s + from + u" NOT INDEXED"_s);
    for (;;) {
        const bool row = rows.step();
        const bool entry = entries.step();
        if (row != entry || (row && (rows.integer(0) != entries.integer(0) || rows.text(1) != entries.text(1))))
            c.failAsDamaged(u"the key index of the table "_s + table + u" lacks rows the table holds."_s);
        if (!row)
            break;
    }
    c.setKeyIndexVerified(table);
}

void IndexRepair::log(const IndexFindings &findings)
{
    for (const QString &table : findings.unreadableTables)
        qCWarning(lcDatabase).noquote() << u"The table %1 cannot be read whole; it is left as it is, with its indexes."_s.arg(table);
    for (const IndexFindings::Index &index : findings.indexes) {
        QString text = u"The index %1 of the table %2 %3; "_s.arg(index.name, index.table, index.problem);
        if (index.walks)
            text += u"it is made again."_s;
        else if (index.name.startsWith(u"sqlite_autoindex_"_s))
            text += u"it is the table's key, so the table is made again from its rows."_s;
        else
            text += u"it is made again from its table."_s;
        qCWarning(lcDatabase).noquote() << text;
    }
    for (const QString &problem : findings.otherProblems)
        qCWarning(lcDatabase).noquote() << u"The check of the file found: "_s + problem;
}
