/*
 * Wraps one SQLite connection: opening and setting it up, lending prepared statements, nesting
 * transactions and recording which tables were written. Statements are kept in two caches, by SQL
 * text and by shape, and a Statement object borrows one until it is destroyed. SQLite failures are
 * classified by noteFailure and leave as DatabaseError. The set of changed tables grows with
 * successful writes, is put back by a rollback and can be taken only outside a transaction, so
 * each successful begin needs exactly one commit or rollback.
 */
#include "data/local/connection.h"

#include "data/local/index_repair.h"

#include "core/errors.h"

#include <QLoggingCategory>

#include <sqlite3.h>

#include <algorithm>
#include <string>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDatabase, "zanto.database")

QString sqlValueToText(const SqlValue &value)
{
    if (std::holds_alternative<qint64>(value))
        return QString::number(std::get<qint64>(value));
    if (std::holds_alternative<double>(value))
        return QString::number(std::get<double>(value));
    if (std::holds_alternative<QString>(value))
        return u"'"_s + std::get<QString>(value) + u"'"_s;
    return u"NULL"_s;
}

const SqlValue &ResultRow::value(const QString &name) const
{
    const auto found = _names->constFind(name);
    if (found == _names->constEnd())
        throw InvalidDataError(u"The result has no column "_s + name + u"."_s);
    return _values.at(std::size_t(*found));
}

namespace {

// Only A to Z are folded: "Ä" and "ä" stay different characters.
char32_t folded(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// What SQLite's LIKE answers without an escape character: '%' any run of characters, '_' one
// character, ASCII letters in either case, other characters as they are. The pattern's last '%'
// is where a mismatch resumes, so the work is at most the product of the two lengths.
bool likeMatches(const std::u32string &pattern, const std::u32string &value)
{
    // p and v walk the pattern and the value; star remembers the last '%' and resume where its run
    // currently ends. With "%ab" against "aab", the first 'a' matches, then 'b' meets 'a'; p goes
    // back to just after the '%', v to 1, and "ab" matches from there.
    std::size_t p = 0, v = 0, star = std::u32string::npos, resume = 0;
    while (v < value.size()) {
        // A '%' in the pattern is excluded here, or a '%' in the value would match it as an
        // ordinary character and the wildcard would be lost.
        if (p < pattern.size() && pattern[p] != U'%' && (pattern[p] == U'_' || folded(pattern[p]) == folded(value[v]))) {
            ++p;
            ++v;
        } else if (p < pattern.size() && pattern[p] == U'%') {
            star = p++;
            resume = v;
        } else if (star != std::u32string::npos) {
            p = star + 1;
            // The last '%' swallows one more character and the rest of the pattern is tried again.
            v = ++resume;
        } else {
            return false;
        }
    }
    // The value is used up, so whatever is left of the pattern must be able to match nothing,
    // which only '%' can.
    while (p < pattern.size() && pattern[p] == U'%')
        ++p;
    return p == pattern.size();
}

// Text up to its first NUL, as SQLite's LIKE reads it.
std::u32string codePoints(sqlite3_value *value)
{
    // The text becomes whole code points, so '_' stands for one character even where UTF-16 needs
    // two units.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? QString::fromUtf8(text).toStdU32String() : std::u32string();
}

// The pattern is the first argument and the value the second, as in SQLite's own like() function.
// NULL on either side gives NULL, not false.
void sqlLikeAnyLength(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, likeMatches(codePoints(arguments[0]), codePoints(arguments[1])) ? 1 : 0);
}

} // namespace

const QString Connection::likeAnyLength = u"like_any_length"_s;

Connection::~Connection()
{
    close();
}

void Connection::open(const QString &path)
{
    // Reopening drops the previous connection with its statements first. The new handle stays
    // local until it is fully set up, so a failed open leaves this object closed.
    close();
    sqlite3 *db = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must never use it
    // at the same time.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    // SQLite usually hands out a handle even when opening fails. It carries the message and still
    // has to be closed, so the message is copied first.
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DatabaseError(u"Cannot open the database "_s + path + u": "_s + message);
    }
    // Extended codes let noteFailure tell a duplicate key from other broken constraints.
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another connection is waited for up to five seconds before a statement fails
    // as busy.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_create_function_v2(db, likeAnyLength.toUtf8().constData(), 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &sqlLikeAnyLength,
                               nullptr, nullptr, nullptr);
    // Counts the transactions that reached the file, so that a failed job is known to have
    // committed nothing before it is run again.
    sqlite3_commit_hook(
        db,
        [](void *commits) {
            // Returning 0 lets the commit go on; any other value would turn it into a rollback.
            // SQLite holds the address of the counter, so this object must stay in place while
            // open.
            ++*static_cast<quint64 *>(commits);
            return 0;
        },
        &_commits);
    // Replaces SQLite's own copying of the log back at each commit past its threshold.
    sqlite3_wal_hook(db, &Connection::logGrew, this);
    _db = db;
    _path = path;
    _repairs.fileOpened();
}

void Connection::close()
{
    // Kept statements are finalized before the connection, because sqlite3_close refuses to close
    // while any remain. A Statement still lent out would point into the emptied caches, so none
    // may outlive this call.
    for (auto &[sql, kept] : _byText)
        sqlite3_finalize(kept.statement);
    _byText.clear();
    for (auto &[hash, kept] : _byShape)
        sqlite3_finalize(kept.statement);
    _byShape.clear();
    // The copy beside the writer ends first, so that closing the writer, the last connection,
    // copies what is left and removes the log as before.
    _checkpointer.reset();
    if (_db) {
        sqlite3_close(_db);
        _db = nullptr;
    }
    _depth = 0;
    _changedAtBegin.clear();
}

// Both limits are log sizes in pages, compared after a commit. With 1000 and 4000, a log of 1500
// pages asks only for the copy beside the writer; one of 4200 is also copied by the writer itself.
void Connection::setLogCopyThresholds(int besidePages, int writerPages)
{
    _logCopyBesidePages = besidePages;
    _logCopyWriterPages = writerPages;
}

// SQLite calls this after a commit has been written to the log, on the thread that committed.
int Connection::logGrew(void *connection, sqlite3 *db, const char *name, int pages)
{
    auto *self = static_cast<Connection *>(connection);
    if (pages >= self->_logCopyBesidePages) {
        // Created on first need, so a log that stays small never starts a checkpointer.
        if (!self->_checkpointer)
            self->_checkpointer = std::make_unique<LogCheckpointer>(self->_path);
        self->_checkpointer->request();
    }
    // A passive checkpoint copies what it can without waiting for readers or writers; pages still
    // needed are left for a later commit.
    if (pages >= self->_logCopyWriterPages)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Any other result would be reported as a failure of the statement that committed, although
    // the commit stands.
    return SQLITE_OK;
}

// Both flags are overwritten each time, so they describe the latest failure only.
void Connection::noteFailure(int code)
{
    _lastFailureWasDuplicateKey = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY;
    // The low byte of an extended code is the primary code: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, SQLITE_CORRUPT.
    _lastFailureWasDamage = (code & 0xff) == SQLITE_CORRUPT;
    if (_lastFailureWasDamage)
        _repairs.damageMet();
}

// For damage that the caller noticed itself: it is recorded just as if SQLite had reported it.
void Connection::failAsDamaged(const QString &what)
{
    noteFailure(SQLITE_CORRUPT);
    throw DatabaseError(u"The database is damaged: "_s + what);
}

void Connection::interrupt()
{
    // Makes a running statement stop with an error. SQLite allows this call from another thread,
    // provided the connection is not closed meanwhile.
    if (_db)
        sqlite3_interrupt(_db);
}

void Connection::fail(const QString &what, const QString &sql)
{
    // The message and code belong to the latest call on the connection, so they are read before
    // anything else uses it.
    const QString message = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : u"not open"_s;
    if (_db)
        noteFailure(sqlite3_extended_errcode(_db));
    throw DatabaseError(what + u" failed: "_s + message + u" ("_s + sql + u")"_s);
}

sqlite3_stmt *Connection::prepareText(const QString &sql)
{
    if (!_db)
        throw DatabaseError(u"The database is not open."_s);
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // PERSISTENT tells SQLite that the statement will be kept for long. Just the first statement
    // of the text is compiled; several at once belong in executeScript.
    if (sqlite3_prepare_v3(_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &statement, nullptr)
        != SQLITE_OK)
        fail(u"Preparing a statement"_s, sql);
    // Blank text or a mere comment prepares without an error but yields no statement.
    if (!statement)
        throw DatabaseError(u"The statement is empty ("_s + sql + u")"_s);
    return statement;
}

Connection::Shaped *Connection::findShape(const ShapeKey &key)
{
    // The hash only narrows the search. Different shapes may share one, so table, operation,
    // numbers and texts are all compared before a statement is reused.
    const auto [first, last] = _byShape.equal_range(key._hash);
    for (auto it = first; it != last; ++it) {
        Shaped &shaped = it->second;
        // The sizes are compared first, so the element comparisons below cannot run past the end
        // of the key.
        if (shaped.table != key._table || shaped.operation != key._operation
            || shaped.numbers.size() != std::size_t(key._numbers.size())
            || shaped.texts.size() != std::size_t(key._texts.size()))
            continue;
        if (!std::equal(shaped.numbers.begin(), shaped.numbers.end(), key._numbers.begin()))
            continue;
        bool same = true;
        for (std::size_t i = 0; same && i < shaped.texts.size(); ++i)
            same = shaped.texts[i] == *key._texts[qsizetype(i)];
        if (same)
            return &shaped;
    }
    return nullptr;
}

// Adds without looking: a caller that did not try findShape first would keep the same shape twice.
Statement Connection::keepShape(const ShapeKey &key, QString sql)
{
    sqlite3_stmt *statement = prepareText(sql);
    Shaped shaped;
    shaped.table = key._table;
    shaped.operation = key._operation;
    shaped.numbers.assign(key._numbers.begin(), key._numbers.end());
    // The key merely points at its texts, so they are copied to outlive it.
    for (const QString *text : key._texts)
        shaped.texts.push_back(*text);
    shaped.sql = std::move(sql);
    shaped.statement = statement;
    return Statement(this, &_byShape.emplace(key._hash, std::move(shaped))->second);
}

// Sums SQLite's counters without resetting them. Statements prepared for a single use are not in
// the caches and so are not counted.
qint64 Connection::fullScanSteps() const
{
    qint64 steps = 0;
    for (const auto &[sql, kept] : _byText)
        steps += sqlite3_stmt_status(kept.statement, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
    for (const auto &[hash, kept] : _byShape)
        steps += sqlite3_stmt_status(kept.statement, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
    return steps;
}

Statement Connection::statement(const QString &sql)
{
    if (const auto found = _byText.find(sql); found != _byText.end())
        return lend(found->second);
    // Prepared before the cache entry is made, so that SQL which fails to compile leaves no entry
    // without a statement.
    sqlite3_stmt *statement = prepareText(sql);
    // The Statement keeps a pointer to this entry, so the container must not move its elements as
    // it grows.
    PreparedStatement &kept = _byText[sql];
    kept.sql = sql;
    kept.statement = statement;
    return Statement(this, &kept);
}

// A kept statement is busy when the same SQL runs again inside a loop over its rows. Sharing it
// would disturb the outer loop, so the inner user gets one of its own, finalized after use.
Statement Connection::lend(PreparedStatement &kept)
{
    if (!kept.busy)
        return Statement(this, &kept);
    return Statement(this, prepareText(kept.sql), kept.sql);
}

Statement::Statement(Connection *owner, PreparedStatement *kept)
    : _owner(owner), _statement(kept->statement), _kept(kept)
{
    kept->busy = true;
}

Statement::Statement(Connection *owner, sqlite3_stmt *statement, QString sql)
    : _owner(owner), _statement(statement), _kept(nullptr), _ownSql(std::move(sql))
{
}

Statement::~Statement()
{
    // Resetting ends a half-read result, so an abandoned loop holds no read open. The bindings go
    // too, since bound texts point into this object's memory.
    sqlite3_reset(_statement);
    sqlite3_clear_bindings(_statement);
    if (_kept)
        _kept->busy = false;
    else
        sqlite3_finalize(_statement);
}

void Statement::check(int rc, const char *what)
{
    if (rc != SQLITE_OK)
        _owner->fail(QString::fromUtf8(what), sql());
}

void Statement::bindNull(int index)
{
    check(sqlite3_bind_null(_statement, index), "Binding a value");
}

void Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(_statement, index, value), "Binding a value");
}

void Statement::bind(int index, double value)
{
    check(sqlite3_bind_double(_statement, index, value), "Binding a value");
}

void Statement::bind(int index, const QString &value)
{
    // SQLITE_STATIC means that SQLite keeps the pointer and makes no copy, so the bytes are stored
    // here until reset() or destruction. The length is passed along, so a NUL inside the text does
    // not end it.
    _texts.push_back(value.toUtf8());
    const QByteArray &utf8 = _texts.back();
    // QVarLengthArray may move its elements when it grows; the bytes of a QByteArray stay put.
    check(sqlite3_bind_text64(_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                              SQLITE_STATIC, SQLITE_UTF8),
          "Binding a value");
}

void Statement::bind(int index, const SqlValue &value)
{
    if (const auto *integer = std::get_if<qint64>(&value))
        bind(index, *integer);
    else if (const auto *real = std::get_if<double>(&value))
        bind(index, *real);
    else if (const auto *text = std::get_if<QString>(&value))
        bind(index, *text);
    else
        bindNull(index);
}

// Returns the next free index so that lists can be chained: three values bound from 1 return 4.
int Statement::bindAll(int first, const SqlValues &values)
{
    for (const SqlValue &value : values)
        bind(first++, value);
    return first;
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(_statement);
}

// True means that a row is ready to read, false that the statement has finished.
bool Statement::step()
{
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        _owner->fail(u"Running a statement"_s, sql());
    return false;
}

// Rows are stepped through and dropped, because a statement takes full effect only once it is
// done. The count is SQLite's for the latest INSERT, UPDATE or DELETE, so after other statements,
// such as BEGIN, it is an older number.
qint64 Statement::run()
{
    while (step()) {
    }
    return sqlite3_changes64(_owner->_db);
}

void Statement::reset()
{
    sqlite3_reset(_statement);
    // The bindings are cleared before the texts they point to are released.
    sqlite3_clear_bindings(_statement);
    _texts.clear();
}

int Statement::type(int column) const
{
    return sqlite3_column_type(_statement, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(_statement, column) == SQLITE_NULL;
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(_statement, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(_statement, column);
}

QString Statement::text(int column) const
{
    // The text is fetched first: that call may convert the value to UTF-8, and the byte count must
    // be that of the converted form. NULL reads as empty text; isNull tells them apart.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(_statement, column));
}

SqlValue Statement::value(int column) const
{
    // Goes by the type stored in this row, not the column's declared one. A blob takes the default
    // branch and is read as text.
    switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(_statement, column);
    case SQLITE_NULL:
        return {};
    default:
        return text(column);
    }
}

int Statement::columnCount() const
{
    return sqlite3_column_count(_statement);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(_statement, column));
}

void Connection::bindEvery(Statement &statement, const SqlValues &values)
{
    // SQLite treats an unbound parameter as NULL, so too few values would otherwise run unnoticed.
    if (int(values.size()) != statement.parameterCount())
        throw DatabaseError(u"Wrong number of values for the statement ("_s + statement.sql() + u")"_s);
    statement.bindAll(1, values);
}

std::vector<ResultRow> Connection::query(const QString &sql, const SqlValues &values)
{
    Statement statement = this->statement(sql);
    bindEvery(statement, values);
    const int columns = statement.columnCount();
    // One name map is shared by all rows of the result. If two columns have the same name, the
    // later one answers to it.
    auto names = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < columns; ++i)
        names->insert(statement.columnName(i), i);
    std::vector<ResultRow> rows;
    while (statement.step()) {
        SqlValues row;
        row.reserve(std::size_t(columns));
        for (int i = 0; i < columns; ++i)
            row.push_back(statement.value(i));
        rows.emplace_back(names, std::move(row));
    }
    return rows;
}

qint64 Connection::execute(const QString &sql, const SqlValues &values, const QSet<QString> &changes)
{
    Statement statement = this->statement(sql);
    bindEvery(statement, values);
    const qint64 changed = statement.run();
    // The caller names the tables it writes; nothing is worked out from the SQL. They are added
    // only after the statement succeeded.
    _changed.unite(changes);
    return changed;
}

// Takes several statements at once and keeps none prepared. It records no changed tables, so
// watchers hear nothing of what it writes.
void Connection::executeScript(const QString &sql)
{
    if (!_db)
        throw DatabaseError(u"The database is not open."_s);
    char *error = nullptr;
    if (const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &error); rc != SQLITE_OK) {
        noteFailure(rc);
        const QString message = QString::fromUtf8(error ? error : "unknown error");
        // SQLite allocated the message, so it is freed here after being copied.
        sqlite3_free(error);
        throw DatabaseError(u"Running a statement failed: "_s + message + u" ("_s + sql + u")"_s);
    }
}

qint64 Connection::lastInsertRowId() const
{
    return _db ? sqlite3_last_insert_rowid(_db) : 0;
}

void Connection::beginTransaction()
{
    // The changed tables are remembered per level, so that a rollback can return to exactly this
    // set.
    _changedAtBegin.push_back(_changed);
    try {
        // IMMEDIATE takes the write lock at once, so a wait for another writer happens here and
        // not halfway through the work. Inner levels become savepoints numbered by depth; the
        // first nested one is zanto_sp_1.
        if (_depth == 0)
            execute(u"BEGIN IMMEDIATE"_s);
        else
            execute(u"SAVEPOINT zanto_sp_"_s + QString::number(_depth));
    } catch (...) {
        // A failed begin opens no level, so its remembered set is dropped and the depth stays as
        // it was.
        _changedAtBegin.pop_back();
        throw;
    }
    ++_depth;
}

void Connection::commitTransaction()
{
    // At depth 2 this releases zanto_sp_1, the name given when the depth was 1. If the statement
    // throws, the depth is unchanged, so rollbackTransaction can still undo the level.
    if (_depth == 1)
        execute(u"COMMIT"_s);
    else
        execute(u"RELEASE zanto_sp_"_s + QString::number(_depth - 1));
    --_depth;
    _changedAtBegin.pop_back();
}

void Connection::rollbackTransaction()
{
    // A rollback must not throw over the exception that caused it; SQLite may already have rolled
    // the transaction back by itself (a full disk, for one), which makes our ROLLBACK fail harmlessly.
    const int depth = _depth;
    try {
        if (depth == 1) {
            // Autocommit being on means that SQLite has already left the transaction, and there is
            // nothing to roll back.
            if (!sqlite3_get_autocommit(_db))
                executeScript(u"ROLLBACK"_s);
        } else {
            const QString name = u"zanto_sp_"_s + QString::number(depth - 1);
            // ROLLBACK TO undoes the work but leaves the savepoint in place; RELEASE removes it,
            // so its name is free for the next one.
            executeScript(u"ROLLBACK TO "_s + name + u"; RELEASE "_s + name);
        }
    } catch (...) {
        qCWarning(lcDatabase).noquote() << "rollback failed:" << currentFailureText();
    }
    // The level ends even if the rollback failed, which keeps the depth in step with the callers.
    --_depth;
    // Tables written only inside the rolled-back part are not announced.
    _changed = _changedAtBegin.back();
    _changedAtBegin.pop_back();
}

QSet<QString> Connection::takeCommittedChanges()
{
    // Inside a transaction the changes may still be undone, so none are given out yet.
    if (_depth > 0)
        return {};
    // Taking the set empties it, so a change is handed out once.
    return std::exchange(_changed, {});
}

bool Connection::repairAfterDamage(const DatabaseError &error, bool committed)
{
    return IndexRepair::repairAfterDamage(*this, error, committed);
}

void Connection::giveUpRepairing(const DatabaseError &error)
{
    IndexRepair::giveUp(*this, error);
}
