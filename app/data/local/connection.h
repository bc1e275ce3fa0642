#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "connection.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/sql_value.h"

#include "core/errors.h"
#include "data/local/log_checkpointer.h"
#include "data/local/repair_ledger.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// One row of a result: values by position, with the shared column names of the result.
class ResultRow
{
public:
    ResultRow(std::shared_ptr<const QHash<QString, int>> names, SqlValues values)
        : _names(std::move(names)), _values(std::move(values))
    {
    }
    [[nodiscard]] const SqlValue &at(int index) const { return _values.at(std::size_t(index)); }
    [[nodiscard]] int size() const { return int(_values.size()); }
    // The value of a named result column; throws InvalidDataError when the result has no such column.
    [[nodiscard]] const SqlValue &value(const QString &name) const;
    [[nodiscard]] bool has(const QString &name) const { return _names->contains(name); }

private:
    std::shared_ptr<const QHash<QString, int>> _names;
    SqlValues _values;
};

// What tells one statement shape from another: the table (and joined table), the operation, some
// numbers (which columns are present, orderings' directions, counts of clauses) and the texts of
// the clauses made by our own code. Building a key allocates nothing: texts are held by address and
// compared only when the hashes match.
class ShapeKey
{
public:
    ShapeKey(const void *table, quint32 operation) : _table(table), _operation(operation)
    {
        _hash = qHashMulti(0, quintptr(table), operation);
    }
    ShapeKey &number(quint64 value)
    {
        _numbers.push_back(value);
        _hash = qHashMulti(_hash, value);
        return *this;
    }
    ShapeKey &text(const QString &value)
    {
        _texts.push_back(&value);
        _hash = qHash(value, _hash);
        return *this;
    }
    [[nodiscard]] size_t hash() const { return _hash; }

private:
    friend class Connection;
    const void *_table;
    quint32 _operation;
    size_t _hash = 0;
    QVarLengthArray<quint64, 4> _numbers;
    QVarLengthArray<const QString *, 6> _texts;
};

class Connection;

// A statement the connection keeps prepared, and whether a call is using it.
struct PreparedStatement
{
    QString sql;
    sqlite3_stmt *statement = nullptr;
    bool busy = false;
};

// A prepared statement lent to one call: bind by position (from 1), step, read columns by
// position (from 0). Given back (reset and unbound) when it goes out of scope.
class Statement final
{
public:
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, double value);
    // The UTF-8 text is kept by the statement until it is given back; no further copy is made.
    void bind(int index, const QString &value);
    void bind(int index, const SqlValue &value);
    // Binds `values` from position `first` on; returns the next free position.
    int bindAll(int first, const SqlValues &values);
    [[nodiscard]] int parameterCount() const;

    // True for a row, false when done; throws DatabaseError on failure.
    bool step();
    // Steps to the end; returns the number of changed rows.
    qint64 run();
    // Ready to be bound and run again, as a statement just lent.
    void reset();

    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    [[nodiscard]] int type(int column) const;
    [[nodiscard]] bool isNull(int column) const;
    [[nodiscard]] qint64 integer(int column) const;
    [[nodiscard]] double real(int column) const;
    [[nodiscard]] QString text(int column) const;
    [[nodiscard]] SqlValue value(int column) const;
    [[nodiscard]] int columnCount() const;
    [[nodiscard]] QString columnName(int column) const;
    [[nodiscard]] const QString &sql() const { return _kept ? _kept->sql : _ownSql; }

private:
    friend class Connection;
    // Lends a kept statement, busy until it is given back.
    Statement(Connection *owner, PreparedStatement *kept);
    // A statement of its own, finalised when it is given back.
    Statement(Connection *owner, sqlite3_stmt *statement, QString sql);
    void check(int rc, const char *what);

    Connection *_owner;
    sqlite3_stmt *_statement;
    PreparedStatement *_kept;  // null for a statement of its own
    QString _ownSql;
    QVarLengthArray<QByteArray, 12> _texts;
};

// The one SQLite connection, used only on the database worker. Statements are prepared once and
// kept, found again by their text or by their shape; every value is bound. A kept statement that a
// call further up the stack is still stepping is never lent again: a nested call gets a statement
// of its own, prepared for it and finalised after it. Writes mark their tables, so that watched queries can
// be told once the change is committed.
class Connection final
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // SQL function like_any_length(pattern, value): value LIKE pattern (no escape character), for a
    // pattern of any length. SQLite's LIKE refuses a pattern over 50,000 bytes with an error.
    static constexpr qsizetype likePatternLimit = 50000;
    static const QString likeAnyLength;

    // Opens (creating when missing) the file; throws DatabaseError.
    void open(const QString &path);
    void close();
    [[nodiscard]] bool isOpen() const { return _db != nullptr; }
    [[nodiscard]] const QString &path() const { return _path; }

    // Runs one statement with bound values and returns its rows.
    std::vector<ResultRow> query(const QString &sql, const SqlValues &values = {});
    // Runs one statement with bound values and returns the number of changed rows. The tables named
    // in `changes` are marked as changed.
    qint64 execute(const QString &sql, const SqlValues &values = {}, const QSet<QString> &changes = {});
    // Runs SQL text without values (may hold several statements); not cached.
    void executeScript(const QString &sql);
    [[nodiscard]] qint64 lastInsertRowId() const;

    // Runs `action` atomically: BEGIN IMMEDIATE at depth 0, a savepoint below. When it throws,
    // everything it wrote is rolled back and the exception goes on.
    template<typename F>
    auto transaction(F &&action) -> std::invoke_result_t<F &, Connection &>
    {
        beginTransaction();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F &, Connection &>>) {
                action(*this);
                commitTransaction();
            } else {
                auto result = action(*this);
                commitTransaction();
                return result;
            }
        } catch (...) {
            rollbackTransaction();
            throw;
        }
    }
    [[nodiscard]] int transactionDepth() const { return _depth; }

    // Runs one job of the worker. When it fails because the file is damaged (SQLITE_CORRUPT) and
    // committed nothing, the indexes that cannot be read or disagree with their tables are made
    // again from the tables (IndexRepair), once, and the job runs again whole (a transaction is one
    // job, so it is retried as a whole). A job that committed part of its work is not run again:
    // its failure goes on, and the next jobs find the indexes made again. A job whose transaction a
    // walk of a small keyed table spoiled (SmallKeyedTables) runs again as it is, that table then
    // read through its key index. When a table itself
    // cannot be read (it is then left as it is, indexes included), when nothing can be made again,
    // or when the job fails so a second time, the failure says plainly that the file is damaged,
    // and no repair is tried again until the file is opened anew. IndexRepair decides and repairs;
    // RepairLedger keeps what this opening met.
    template<typename F>
    auto runRepairing(F &&job) -> std::invoke_result_t<F &, Connection &>
    {
        const quint64 commits = _commits;
        bool repaired = false;
        for (;;) {
            _repairs.jobStarts();
            try {
                return job(*this);
            } catch (const DatabaseError &error) {
                const bool damage = _repairs.takeDamageMet();
                // Each table is walked in vain once an opening: the reruns end.
                if (_repairs.takeJobSpoiledByWalk() && commits == _commits)
                    continue;
                if (!damage)
                    throw;
                if (repaired)
                    giveUpRepairing(error);
                if (!repairAfterDamage(error, commits != _commits))
                    throw;
                repaired = true;
            }
        }
    }

    // What this opening of the file has met of its damage and its repairs.
    [[nodiscard]] RepairLedger &repairLedger() { return _repairs; }

    void markChanged(const QString &table) { _changed.insert(table); }
    // Tables changed since the last call, once no transaction is open; empty while one is.
    QSet<QString> takeCommittedChanges();

    // The statement of this SQL text.
    Statement statement(const QString &sql);
    // The statement of one shape: `build` makes its SQL text the first time only; afterwards the
    // prepared statement is found by the key alone.
    template<typename Build>
    Statement shaped(const ShapeKey &key, Build &&build)
    {
        if (Shaped *found = findShape(key))
            return lend(*found);
        return keepShape(key, build());
    }

    [[nodiscard]] int cachedStatementCount() const { return int(_byText.size() + _byShape.size()); }
    // Steps the kept statements took through whole tables or indexes (reads that searched nothing).
    [[nodiscard]] qint64 fullScanSteps() const;
    // True when the last failure of a statement was the file's damage (SQLITE_CORRUPT).
    [[nodiscard]] bool lastFailureWasDamage() const { return _lastFailureWasDamage; }
    // True when the last failure of a statement was a second row under a unique key.
    [[nodiscard]] bool lastFailureWasDuplicateKey() const { return _lastFailureWasDuplicateKey; }
    // Fails the running job as the file's damage does: damage that no statement reports (a key
    // index found lacking a row of its table), so that runRepairing repairs the file and runs the
    // job again.
    [[noreturn]] void failAsDamaged(const QString &what);
    // Makes the statement running now on this connection fail soon; callable from any thread.
    void interrupt();

    // The write-ahead log is copied back into the file beside the writer once it holds
    // `besidePages` pages, and by the writer itself, as SQLite would, only once it holds
    // `writerPages`: a bound on the log should the copy beside it not keep up or not run at all.
    static constexpr int logCopyBesidePages = 1000;
    static constexpr int logCopyWriterPages = 8000;
    void setLogCopyThresholds(int besidePages, int writerPages);
    // Copies made beside the writer that reached the end of the log.
    [[nodiscard]] quint64 logCopiesBeside() const { return _checkpointer ? _checkpointer->completedCopies() : 0; }

private:
    friend class Statement;
    struct Shaped : PreparedStatement
    {
        const void *table = nullptr;
        quint32 operation = 0;
        std::vector<quint64> numbers;
        std::vector<QString> texts;
    };
    Shaped *findShape(const ShapeKey &key);
    Statement keepShape(const ShapeKey &key, QString sql);
    // The kept statement, or one of its own when a call further up the stack is using it.
    Statement lend(PreparedStatement &kept);
    sqlite3_stmt *prepareText(const QString &sql);
    // Binds every value of a whole statement, which must take exactly that many.
    static void bindEvery(Statement &statement, const SqlValues &values);
    [[noreturn]] void fail(const QString &what, const QString &sql);
    void noteFailure(int code);
    // IndexRepair's, kept out of this header.
    bool repairAfterDamage(const DatabaseError &error, bool committed);
    [[noreturn]] void giveUpRepairing(const DatabaseError &error);
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    static int logGrew(void *connection, sqlite3 *db, const char *name, int pages);

    sqlite3 *_db = nullptr;
    QString _path;
    // Elements of unordered maps keep their address, so a lent statement may point at its entry.
    std::unordered_map<QString, PreparedStatement> _byText;
    std::unordered_multimap<size_t, Shaped> _byShape;
    int _depth = 0;
    quint64 _commits = 0;
    RepairLedger _repairs;
    bool _lastFailureWasDamage = false;
    bool _lastFailureWasDuplicateKey = false;
    QSet<QString> _changed;
    std::vector<QSet<QString>> _changedAtBegin;
    int _logCopyBesidePages = logCopyBesidePages;
    int _logCopyWriterPages = logCopyWriterPages;
    std::unique_ptr<LogCheckpointer> _checkpointer;
};
