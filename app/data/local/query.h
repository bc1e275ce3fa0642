#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "query.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/connection.h"
#include "data/local/database_connection.h"
#include "data/local/expr.h"
#include "data/local/table_base.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

enum class InsertMode {
    Plain,
    Replace,           // INSERT OR REPLACE: the row with the same key is replaced whole
    IgnoreOnConflict,  // ON CONFLICT(key) DO NOTHING; NOT NULL and CHECK failures still fail
};

// The operations whose statements are kept by shape.
enum class StatementKind : quint32 {
    Insert = 1,  // + InsertMode
    Update = 10,
    Delete = 11,
    UpdateFoundRow = 12,  // RowsByKey: one row by its row id and key
    UpdateByKey = 13,     // RowsByKey: the row the key index finds, its key compared on the row
    SelectRows = 20,
    SelectCount = 21,
    SelectValues = 22,
};

// The clauses of one select, and the SQL made from them (written once for every table).
struct SelectSpec
{
    const TableInfo *table = nullptr;
    const TableInfo *joined = nullptr;
    Expr on;
    Expr where;
    std::vector<Expr> groupBy;
    std::vector<OrderingTerm> ordering;
    std::optional<qint64> limit;
    qint64 offset = 0;

    // SELECT <columns> FROM ... with the values to bind appended to `values`.
    [[nodiscard]] QString sql(const QString &columns, SqlValues &values) const;
    // The same text, without ORDER BY when `ordered` is false.
    [[nodiscard]] QString text(const QString &columns, bool ordered) const;
    // Adds the clauses' shape to `key`.
    void shape(ShapeKey &key, bool ordered) const;
    // Binds the clauses' values from position `first`; returns the next free position.
    int bind(Statement &statement, int first, bool ordered) const;
    // The columns of the table (and, when joined, "table.column" aliases of both tables).
    [[nodiscard]] QString rowColumns() const;
    [[nodiscard]] QSet<QString> tables() const;
};

QString insertStatement(const TableInfo &table, const std::vector<ColumnValue> &values,
                        InsertMode mode, SqlValues &bound);
QString updateStatement(const TableInfo &table, const std::vector<ColumnValue> &values,
                        const Expr &where, SqlValues &bound);
QString deleteStatement(const TableInfo &table, const Expr &where, SqlValues &bound);
// The rows the key index of the table finds under the keys `condition` (SQL on k.<key>) accepts,
// each read by its row id beside its entry, without any index: SQLite answers a look-up of a key
// from the entry alone, so the row's own key is read to be compared. Columns: the entry's key, the
// row id, then the table's columns (null when the entry points at no row).
QString selectThroughKeyIndex(const TableInfo &table, const QString &condition);
// The position of the key among the table's columns.
int keyColumnIndex(const TableInfo &table);

// Inserts a companion in the given mode; true when a row was written (false when the key existed,
// with IgnoreOnConflict). The statement of each set of present columns is written and prepared
// once. Replacing or ignoring by key goes through the key index alone, which may point at another
// row (an insert-or-replace would then delete that row): the tables reached only by key take
// neither.
template<InsertMode mode, typename T>
    requires(mode == InsertMode::Plain || !reachedOnlyByKey(T::sqlName))
bool insertAs(Connection &connection, const T &table, const typename T::Companion &companion)
{
    table.validateIntegrity(companion, true);
    ShapeKey key(&T::info(), quint32(StatementKind::Insert) + quint32(mode));
    companionShape<T>(companion, key);
    Statement statement = connection.shaped(key, [&] {
        SqlValues ignored;
        return insertStatement(T::info(), companion.toColumns(), mode, ignored);
    });
    bindCompanion<T>(companion, statement, 1);
    const qint64 changed = statement.run();
    connection.markChanged(T::info().name);
    return changed > 0;
}

// Inserts a companion; returns the row id of the inserted row.
template<typename T>
qint64 insert(Connection &connection, const T &table, const typename T::Companion &companion)
{
    return insertAs<InsertMode::Plain>(connection, table, companion) ? connection.lastInsertRowId() : 0;
}

template<typename T>
    requires(!reachedOnlyByKey(T::sqlName))
qint64 insertOrReplace(Connection &connection, const T &table, const typename T::Companion &companion)
{
    return insertAs<InsertMode::Replace>(connection, table, companion) ? connection.lastInsertRowId() : 0;
}

// True when the row was inserted, false when a row with the same key was already there.
template<typename T>
    requires(!reachedOnlyByKey(T::sqlName))
bool insertOrIgnore(Connection &connection, const T &table, const typename T::Companion &companion)
{
    return insertAs<InsertMode::IgnoreOnConflict>(connection, table, companion);
}

// Writes the present fields of `companion` into the rows matching `where` (every row when `where`
// is empty); returns the number of changed rows. A companion without present fields writes nothing.
template<typename T>
qint64 update(Connection &connection, const T &table, const typename T::Companion &companion,
              const Expr &where)
{
    table.validateIntegrity(companion, false);
    ShapeKey key(&T::info(), quint32(StatementKind::Update));
    if (companionShape<T>(companion, key) == 0)
        return 0;
    key.text(where.sql);
    Statement statement = connection.shaped(key, [&] {
        SqlValues ignored;
        return updateStatement(T::info(), companion.toColumns(), where, ignored);
    });
    const int next = bindCompanion<T>(companion, statement, 1);
    statement.bindAll(next, where.values);
    const qint64 changed = statement.run();
    connection.markChanged(T::info().name);
    return changed;
}

// Deletes the rows matching `where` (every row when it is empty); returns how many went.
template<typename T>
qint64 deleteWhere(Connection &connection, const T &, const Expr &where = {})
{
    ShapeKey key(&T::info(), quint32(StatementKind::Delete));
    key.text(where.sql);
    Statement statement = connection.shaped(key, [&] {
        SqlValues ignored;
        return deleteStatement(T::info(), where, ignored);
    });
    statement.bindAll(1, where.values);
    const qint64 changed = statement.run();
    connection.markChanged(T::info().name);
    return changed;
}

// A select over one table, optionally with one left outer join. Build it with the chained setters,
// then run it on a connection (inside a job or transaction) or, when it came from
// ZantoDatabase::select, asynchronously or as a watched query.
template<typename T, typename J = void>
class Select
{
public:
    using Row = typename T::Row;
    using Result = std::conditional_t<std::is_void_v<J>, Row, std::pair<Row, std::optional<typename std::conditional_t<std::is_void_v<J>, T, J>::Row>>>;

    explicit Select(const T &table, DatabaseConnection *database = nullptr)
        : _table(&table), _database(database)
    {
        _spec.table = &T::info();
    }

    Select &where(Expr filter)
    {
        _spec.where = std::move(_spec.where) && std::move(filter);
        return *this;
    }
    Select &orderBy(OrderingTerm term)
    {
        _spec.ordering.push_back(std::move(term));
        return *this;
    }
    Select &orderBy(std::initializer_list<OrderingTerm> terms)
    {
        _spec.ordering.insert(_spec.ordering.end(), terms.begin(), terms.end());
        return *this;
    }
    Select &limit(qint64 count, qint64 offset = 0)
    {
        _spec.limit = count;
        _spec.offset = offset;
        return *this;
    }
    Select &groupBy(Expr expr)
    {
        _spec.groupBy.push_back(std::move(expr));
        return *this;
    }
    template<typename Other>
    [[nodiscard]] Select<T, Other> leftJoin(const Other &other, Expr on) const
        requires std::is_void_v<J>
    {
        Select<T, Other> joined(*_table, _database);
        joined._spec = _spec;
        joined._spec.joined = &Other::info();
        joined._spec.on = std::move(on);
        joined._other = &other;
        return joined;
    }

    [[nodiscard]] std::vector<Result> get(Connection &connection) const
    {
        ShapeKey key(&T::info(), quint32(StatementKind::SelectRows));
        _spec.shape(key, true);
        Statement statement = connection.shaped(key, [&] { return _spec.text(_spec.rowColumns(), true); });
        _spec.bind(statement, 1, true);
        std::vector<Result> rows;
        if constexpr (std::is_void_v<J>) {
            while (statement.step())
                rows.push_back(_table->map(statement, 0));
        } else {
            const int first = int(T::info().columns.size());
            const int joinedKey = first + keyColumnIndex(J::info());
            while (statement.step()) {
                std::optional<typename J::Row> other;
                if (!statement.isNull(joinedKey))
                    other = _other->map(statement, first);
                rows.emplace_back(_table->map(statement, 0), std::move(other));
            }
        }
        return rows;
    }
    // Exactly one row; fails with InvalidDataError otherwise.
    [[nodiscard]] Result getSingle(Connection &connection) const
    {
        auto rows = get(connection);
        if (rows.size() != 1)
            throw InvalidDataError(QStringLiteral("Expected exactly one row of ") + T::info().name
                                   + QStringLiteral(", got ") + QString::number(rows.size()) + u'.');
        return std::move(rows.front());
    }
    // One row or none; fails with InvalidDataError when there are more.
    [[nodiscard]] std::optional<Result> getSingleOrNull(Connection &connection) const
    {
        auto rows = get(connection);
        if (rows.size() > 1)
            throw InvalidDataError(QStringLiteral("Expected at most one row of ") + T::info().name
                                   + QStringLiteral(", got ") + QString::number(rows.size()) + u'.');
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    }
    [[nodiscard]] qint64 count(Connection &connection) const
    {
        ShapeKey key(&T::info(), quint32(StatementKind::SelectCount));
        _spec.shape(key, false);
        Statement statement = connection.shaped(key, [&] { return _spec.text(QStringLiteral("COUNT(*)"), false); });
        _spec.bind(statement, 1, false);
        return statement.step() ? statement.integer(0) : 0;
    }
    // Single values: chosen expressions (columns, aggregates), one vector per result row. With
    // groupBy this gives grouped figures.
    [[nodiscard]] std::vector<SqlValues> values(Connection &connection, const std::vector<Expr> &columns) const
    {
        ShapeKey key(&T::info(), quint32(StatementKind::SelectValues));
        key.number(columns.size());
        for (const Expr &column : columns)
            key.text(column.sql);
        _spec.shape(key, true);
        Statement statement = connection.shaped(key, [&] {
            QStringList texts;
            for (const Expr &column : columns)
                texts << column.sql;
            return _spec.text(texts.join(QStringLiteral(", ")), true);
        });
        int next = 1;
        for (const Expr &column : columns)
            next = statement.bindAll(next, column.values);
        _spec.bind(statement, next, true);
        std::vector<SqlValues> result;
        const int count = statement.columnCount();
        while (statement.step()) {
            SqlValues values;
            values.reserve(std::size_t(count));
            for (int i = 0; i < count; ++i)
                values.push_back(statement.value(i));
            result.push_back(std::move(values));
        }
        return result;
    }

    // Asynchronous forms, for a select made by ZantoDatabase::select.
    [[nodiscard]] QCoro::Task<std::vector<Result>> get() const
    {
        return bound().run([query = *this](Connection &c) { return query.get(c); });
    }
    [[nodiscard]] QCoro::Task<Result> getSingle() const
    {
        return bound().run([query = *this](Connection &c) { return query.getSingle(c); });
    }
    [[nodiscard]] QCoro::Task<std::optional<Result>> getSingleOrNull() const
    {
        return bound().run([query = *this](Connection &c) { return query.getSingleOrNull(c); });
    }
    [[nodiscard]] QCoro::Task<qint64> count() const
    {
        return bound().run([query = *this](Connection &c) { return query.count(c); });
    }

    // Emits the current rows now and fresh rows after every committed write to a table the select
    // reads, until the handle is dropped.
    [[nodiscard]] WatchHandle watch(std::function<void(const std::vector<Result> &)> listener,
                                    std::function<void(const QString &)> onError = {}) const
    {
        return bound().template watch<std::vector<Result>>(
            _spec.tables(), [query = *this](Connection &c) { return query.get(c); },
            std::move(listener), std::move(onError));
    }
    [[nodiscard]] WatchHandle watchCount(std::function<void(const qint64 &)> listener,
                                         std::function<void(const QString &)> onError = {}) const
    {
        return bound().template watch<qint64>(
            _spec.tables(), [query = *this](Connection &c) { return query.count(c); },
            std::move(listener), std::move(onError));
    }

    [[nodiscard]] const SelectSpec &spec() const { return _spec; }

private:
    template<typename, typename>
    friend class Select;

    DatabaseConnection &bound() const
    {
        if (!_database)
            throw DatabaseError(QStringLiteral("This select is not bound to a database."));
        return *_database;
    }

    const T *_table;
    DatabaseConnection *_database;
    SelectSpec _spec;
    const std::conditional_t<std::is_void_v<J>, T, J> *_other = nullptr;
};

template<typename T>
Select<T> select(const T &table)
{
    return Select<T>(table);
}
