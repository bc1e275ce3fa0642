#pragma once

#include "data/local/sql_value.h"

#include <QHash>
#include <QSet>
#include <QString>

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
        : m_names(std::move(names)), m_values(std::move(values))
    {
    }
    [[nodiscard]] const SqlValue &at(int index) const { return m_values.at(std::size_t(index)); }
    [[nodiscard]] int size() const { return int(m_values.size()); }
    // The value of a named result column; throws InvalidDataError when the result has no such column.
    [[nodiscard]] const SqlValue &value(const QString &name) const;
    [[nodiscard]] bool has(const QString &name) const { return m_names->contains(name); }

private:
    std::shared_ptr<const QHash<QString, int>> m_names;
    SqlValues m_values;
};

// The one SQLite connection, used only on the database worker. Statements are prepared once and
// cached by their text; every value is bound. Writes mark their tables, so that watched queries can
// be told once the change is committed.
class Connection final
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens (creating when missing) the file; throws DatabaseError.
    void open(const QString &path);
    void close();
    [[nodiscard]] bool isOpen() const { return m_db != nullptr; }
    [[nodiscard]] const QString &path() const { return m_path; }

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
    [[nodiscard]] int transactionDepth() const { return m_depth; }

    void markChanged(const QString &table) { m_changed.insert(table); }
    // Tables changed since the last call, once no transaction is open; empty while one is.
    QSet<QString> takeCommittedChanges();

    [[nodiscard]] int cachedStatementCount() const { return int(m_cache.size()); }

private:
    struct Cached
    {
        sqlite3_stmt *statement = nullptr;
        bool busy = false;
    };
    class Borrowed;
    Borrowed prepare(const QString &sql);
    [[noreturn]] void fail(const QString &what, const QString &sql) const;
    void bindAll(sqlite3_stmt *statement, const SqlValues &values, const QString &sql);
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::unordered_map<QString, Cached> m_cache;
    int m_depth = 0;
    QSet<QString> m_changed;
    std::vector<QSet<QString>> m_changedAtBegin;
};
