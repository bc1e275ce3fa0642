#include "data/local/index_repair.h"

#include "data/local/connection.h"
#include "data/local/duplicate_keys.h"
#include "data/local/schema.h"

#include "core/errors.h"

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

// The columns of the table's key: never a value is logged, only the names rows are kept under.
QStringList keyColumnsOf(Connection &c, const QString &table)
{
    QStringList columns;
    for (const ResultRow &row : c.query(u"SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"_s, {table}))
        columns << textAt(row, 0);
    return columns;
}

// Rows the copy left out that DuplicateKeys did not choose to (a key of several columns, another
// unique value): the copy takes rows in the order they were written, so the first of each stays.
// Their keys are logged; values never are (a setting may be sensitive).
void logDropped(Connection &c, const QString &table)
{
    QStringList key;
    for (const QString &column : keyColumnsOf(c, table))
        key << quoteIdentifier(column);
    const QString named = key.isEmpty() ? u"rowid"_s : key.join(u" || '/' || "_s);
    const auto rows = c.query(u"SELECT "_s + named + u" FROM "_s + quoteIdentifier(table)
                              + u" NOT INDEXED WHERE rowid NOT IN (SELECT rowid FROM "_s + quoteIdentifier(kRebuilding)
                              + u") AND rowid NOT IN (SELECT r FROM temp.zanto_left_out) ORDER BY rowid"_s);
    if (rows.empty())
        return;
    constexpr std::size_t kNamed = 20;
    QStringList keys;
    for (std::size_t i = 0; i < rows.size() && i < kNamed; ++i)
        keys << sqlValueToText(rows[i].at(0));
    if (rows.size() > kNamed)
        keys << u"and %1 more"_s.arg(rows.size() - kNamed);
    qCWarning(lcDatabase).noquote()
        << u"The table %1 held %2 rows under a key or unique value that no rule of the repair settles; the first"
           " written of each is kept, the later ones are left out: %3."_s.arg(table)
               .arg(rows.size())
               .arg(keys.join(u", "_s));
}

// The table made again under its own name from its rows, read without any index, row ids kept
// (they order rows written in the same second); then its indexes and triggers from their SQL. Rows
// under one key keep what DuplicateKeys chooses (`walkable`: an index of the table that can be
// walked; when it is the key, it tells the row the till answered). The old table is dropped when
// its pages can all be walked; otherwise it is taken out of the schema by hand, and its pages are
// left to nothing until the file is rebuilt. Returns the rows left out.
qint64 rebuildTable(Connection &c, const QString &table, bool drop, const std::optional<QString> &walkable)
{
    const std::optional<QString> create = sqlOf(c, u"table"_s, table);
    if (!create || !create->contains(u'('))
        throw DatabaseError(u"The table "_s + table + u" has no definition to make it again from."_s);
    QStringList others;
    for (const ResultRow &row : c.query(u"SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger')"
                                        " AND sql IS NOT NULL ORDER BY type, name"_s,
                                        {table}))
        others << textAt(row, 0);
    const QStringList key = keyColumnsOf(c, table);
    const QString from = quoteIdentifier(table);
    QStringList columns;
    QStringList values;
    for (const ResultRow &row : c.query(u"SELECT name FROM pragma_table_info(?) ORDER BY cid"_s, {table})) {
        const QString name = textAt(row, 0);
        columns << quoteIdentifier(name);
        values << DuplicateKeys::copied(table, name, key.size() == 1 && name == key.front(), from);
    }
    // The key index tells the row the till answered when it is the one that can be walked.
    std::optional<QString> answering;
    if (walkable && key.size() == 1 && IndexRepair::keyIndexOf(c, table, key.front()) == *walkable)
        answering = walkable;
    const qint64 leftOut = DuplicateKeys::settle(c, table, key.size() == 1 ? key.front() : QString(), answering);

    c.executeScript(u"CREATE TABLE "_s + quoteIdentifier(kRebuilding) + u" "_s + create->mid(create->indexOf(u'(')));
    c.executeScript(u"INSERT INTO "_s + quoteIdentifier(kRebuilding) + u" (rowid, "_s + columns.join(u", "_s)
                    + u") SELECT rowid, "_s + values.join(u", "_s) + u" FROM "_s + from
                    + u" NOT INDEXED WHERE rowid NOT IN (SELECT r FROM temp.zanto_left_out) ORDER BY rowid"
                      " ON CONFLICT DO NOTHING"_s);
    logDropped(c, table);
    DuplicateKeys::forget(c);
    if (drop)
        c.executeScript(u"DROP TABLE "_s + from);
    else
        takeOutOfSchema(c, u"tbl_name = ?"_s, table);  // dropping it would walk its damaged pages
    c.executeScript(u"ALTER TABLE "_s + quoteIdentifier(kRebuilding) + u" RENAME TO "_s + from);
    for (const QString &sql : others)
        c.executeScript(sql);
    return leftOut;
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
    IndexFindings found;
    for (const QString &table : tables) {
        // Each table with its indexes as of one moment: the till may sell meanwhile.
        const ReadSnapshot snapshot(c);
        examineTable(c, table, found);
    }
    return found;
}

QString IndexRepair::keyIndexOf(Connection &c, const QString &table, const QString &column)
{
    for (const ResultRow &row :
         c.query(u"SELECT name FROM pragma_index_list(?) WHERE \"unique\" AND NOT partial"_s, {table})) {
        const auto parts = c.query(u"SELECT name FROM pragma_index_info(?)"_s, {textAt(row, 0)});
        if (parts.size() == 1 && textAt(parts.front(), 0) == column)
            return textAt(row, 0);
    }
    return {};
}

namespace {

// Written with the repair, so that a stop before the file is rebuilt leaves the rebuild owed
// rather than forgotten: nothing else would find the pages nothing uses. In a savepoint of its own,
// and without the settings' key index: the repair of the other tables lands whatever befalls it.
void markRebuildOwed(Connection &c)
{
    try {
        c.transaction([](Connection &t) {
            t.execute(u"DELETE FROM sync_state_entries NOT INDEXED WHERE key = ?"_s, {kRebuildOwed});
            t.execute(u"INSERT INTO sync_state_entries (key, value) VALUES (?, '1')"_s, {kRebuildOwed});
        });
    } catch (const DatabaseError &error) {
        qCWarning(lcDatabase).noquote()
            << "The rebuild the repair owes the file is made at once, unmarked (a stop before it ends leaves pages"
               " nothing uses until another repair):"
            << error.message();
    }
}

void rebuildFile(Connection &c)
{
    try {
        qCInfo(lcDatabase) << "The file is rebuilt after a repair of its indexes";
        c.executeScript(u"VACUUM"_s);
        c.execute(u"DELETE FROM sync_state_entries NOT INDEXED WHERE key = ?"_s, {kRebuildOwed});
    } catch (const DatabaseError &error) {
        // The file works as it is; only its unused pages stay until the next opening tries again.
        qCWarning(lcDatabase).noquote() << "The file could not be rebuilt after its repair:" << error.message();
    }
}

} // namespace

IndexRepair::Outcome IndexRepair::makeIndexesAgain(Connection &c, const IndexFindings &found)
{
    const std::vector<IndexFindings::Index> &indexes = found.indexes;
    Outcome outcome;
    if (indexes.empty())
        return outcome;
    bool begun = false;
    const IndexFindings::Index *current = nullptr;
    // A table whose pages all walk can be dropped once copied; else it leaves the schema by hand.
    const auto walksWhole = [&indexes](const QString &table) {
        return std::none_of(indexes.begin(), indexes.end(), [&table](const IndexFindings::Index &index) {
            return index.table == table && !index.walks;
        });
    };
    try {
        c.transaction([&](Connection &t) {
            begun = true;
            QStringList rebuilt;
            for (const IndexFindings::Index &index : indexes) {
                current = &index;
                if (index.walks || rebuilt.contains(index.table) || sqlOf(t, u"index"_s, index.name))
                    continue;
                // A table's key (an index SQLite made for it) cannot be made but with its table.
                outcome.rowsLeftOut += rebuildTable(t, index.table, false, std::nullopt);
                rebuilt << index.table;
                outcome.owesRebuild = true;
            }
            for (const IndexFindings::Index &index : indexes) {
                current = &index;
                t.markChanged(index.table);
                if (rebuilt.contains(index.table))
                    continue;
                if (index.walks) {
                    if (!reindex(t, index.name)) {
                        const bool drop = walksWhole(index.table);
                        outcome.rowsLeftOut += rebuildTable(t, index.table, drop, index.name);
                        rebuilt << index.table;
                        outcome.owesRebuild = outcome.owesRebuild || !drop;
                    }
                    continue;
                }
                const std::optional<QString> sql = sqlOf(t, u"index"_s, index.name);
                if (!sql)
                    throw DatabaseError(u"It has no definition to make it again from."_s);
                takeOutOfSchema(t, u"type = 'index' AND name = ?"_s, index.name);
                t.executeScript(*sql);
                outcome.owesRebuild = true;
            }
            current = nullptr;
            // A statement that meets damage leaves the transaction unable to commit: the mark goes
            // only into a settings table found readable.
            if (outcome.owesRebuild && !found.unreadableTables.contains(u"sync_state_entries"_s))
                markRebuildOwed(t);
            else if (outcome.owesRebuild)
                qCWarning(lcDatabase) << "The rebuild the repair owes the file is made at once, unmarked: the settings"
                                         " table cannot be read";
        });
    } catch (const DatabaseError &error) {
        if (!begun)
            throw RepairNotBegunError(u"The indexes of the database cannot be made again now: the repair could not"
                                      " begin. Nothing was changed; the next use of the file tries again. ("_s
                                      + error.message() + u")"_s);
        const QString what = current ? u"the index "_s + current->name + u" of the table "_s + current->table
                                           + u" cannot be made again"_s
                                     : u"the repair of its indexes could not be written"_s;
        throw DatabaseError(u"The database is damaged: "_s + what
                            + u", and the till cannot repair it. The repair changed nothing; what can still be read"
                              " is kept. ("_s
                            + error.message() + u")"_s);
    }
    return outcome;
}

void IndexRepair::repair(Connection &c, const IndexFindings &found)
{
    const Outcome outcome = makeIndexesAgain(c, found);
    c.repairLedger().rowsLeftOut(outcome.rowsLeftOut);
    if (outcome.owesRebuild)
        rebuildFile(c);
}

bool IndexRepair::repairAfterDamage(Connection &c, const DatabaseError &error, bool committed)
{
    RepairLedger &ledger = c.repairLedger();
    if (c.transactionDepth() != 0)
        return false;
    if (ledger.givenUp())
        giveUp(c, error);
    qCWarning(lcDatabase).noquote() << "The database file is damaged; its indexes are made again:" << error.message();
    const IndexFindings found = examine(c);
    log(found);
    try {
        repair(c, found);
    } catch (const RepairNotBegunError &failure) {
        throw DatabaseError(failure.message() + u" ("_s + error.message() + u")"_s);
    } catch (const DatabaseError &failure) {
        ledger.giveUp();
        throw DatabaseError(failure.message() + u" ("_s + error.message() + u")"_s);
    }
    (void)ledger.takeDamageMet();
    if (!found.unreadableTables.isEmpty()) {
        ledger.giveUp();
        throw DatabaseError(u"The database is damaged: the table "_s + found.unreadableTables.join(u", "_s)
                            + u" cannot be read whole, and the till cannot repair it. "_s + ledger.whatWasDeleted()
                            + u"; what can still be read is kept. ("_s + error.message() + u")"_s);
    }
    if (found.indexes.empty())
        giveUp(c, error);
    qCWarning(lcDatabase) << "The indexes were made again";
    // What it committed would be written twice.
    return !committed;
}

void IndexRepair::giveUp(Connection &c, const DatabaseError &error)
{
    RepairLedger &ledger = c.repairLedger();
    ledger.giveUp();
    throw DatabaseError(u"The database is damaged, and making its indexes again did not repair it. "_s
                        + ledger.whatWasDeleted() + u"; what can still be read is kept. ("_s + error.message() + u")"_s);
}

void IndexRepair::finishOwedRebuild(Connection &c)
{
    try {
        if (c.query(u"SELECT 1 FROM sync_state_entries NOT INDEXED WHERE key = ?"_s, {kRebuildOwed}).empty())
            return;
    } catch (const DatabaseError &error) {
        qCWarning(lcDatabase).noquote() << "Whether the file owes a rebuild cannot be read:" << error.message();
        return;
    }
    rebuildFile(c);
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
