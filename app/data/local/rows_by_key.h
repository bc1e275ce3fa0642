#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "rows_by_key.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/zanto_database.h"

#include "core/errors.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <vector>
#include <vector>

// A row found by its key, with the row id it was found at: a change goes to that row id alone.
template<typename Row>
struct FoundRow
{
    Row row;
    qint64 rowid = 0;
};

// The one way to an order or an outbox operation by its key (to an order's lines: OrderLines).
// SQLite answers an equality on an indexed column from the index entry alone: it never compares
// the key stored in the row the entry points at. So an entry that is lost hides its row, and one that
// points at another row hands that row over under the key asked for. Here every row found through
// an index is read by its row id in the same statement and its key compared again on the row itself:
// a row holding another key fails the job as damage (Connection::failAsDamaged: the index is made
// again and the job runs once more). A change goes to the row id found, compares the key again on
// the row, and must change that one row. A key the index does not find is looked for without it
// beside the writer, on a read-only connection of its own, before a job may take it as naming no
// row: first in a second index of the key of its own (an expression no plain look-up uses), where a
// row found is a lost entry of the key index, met as damage; then its rows counted against the key
// index's entries, and only when they disagree the table read for the keys. No count stands in for
// the second index: a lost entry balanced by a stray one, or bytes of the index changed under the
// running till, leave the counts as they were. An index found whole stays so (RepairLedger) until another connection
// writes to the file or damage is met, so that until then a key no row holds costs a look-up of the
// index; the program counts the orders once its first screen is up (confirmKeyIndex). Keys reach
// SQLite whole, each bound as a value of its own.
//
// The key columns of these tables take no comparison in the query builder (KeyColumn), their tables
// no generic insert-or-replace, and a test reads the sources for SQL that compares them elsewhere.
class RowsByKey final
{
public:
    // What was looked for beside the writer.
    struct Confirmed
    {
        // The keys found to name no row, by table.
        QHash<QString, QSet<QString>> absent;
        // The keys one run of a job looked for, by table: one its index misses again after that is
        // more than a lost entry.
        QHash<QString, QSet<QString>> looked;
        // The keys a batch of jobs will ask for, by table: when the index misses one of them, every
        // one it misses is looked for at once, so that a batch looks beside the writer once.
        QHash<QString, QStringList> expected;
    };

    // Runs `job(RowsByKey &)` as one transaction on the writer. When the job meets a key the index
    // does not find, it ends there and writes nothing; the keys are looked for beside the writer (an
    // index found lacking is made again) and the job runs once more, told what was found.
    // `confirmed`: what a caller already looked for, for a batch of jobs.
    template<typename Job>
    static auto write(ZantoDatabase &database, Job job, Confirmed confirmed = {})
        -> QCoro::Task<std::invoke_result_t<Job &, RowsByKey &>>
    {
        return drive(database, std::move(job), std::move(confirmed), true);
    }

    // The same for a job that only reads: one job on the worker, outside any transaction.
    template<typename Job>
    static auto read(ZantoDatabase &database, Job job, Confirmed confirmed = {})
        -> QCoro::Task<std::invoke_result_t<Job &, RowsByKey &>>
    {
        return drive(database, std::move(job), std::move(confirmed), false);
    }

    // Looks for the keys of `table` the index does not find beside the writer, once for a batch of
    // jobs (the pull's orders, a peer's operations) rather than job by job. Throws DatabaseError when
    // the table cannot be read.
    [[nodiscard]] static QCoro::Task<Confirmed> confirmKeys(ZantoDatabase &database, const TableInfo &table,
                                                            QStringList keys);

    // Counts the table's rows against its key index's entries beside the writer, as the first key
    // the index misses would, so that such a key then costs a look-up of the index: started once the
    // till's first screen is up, it spares staff the count at their first look for such a key. A read
    // that meets such a key meanwhile waits for this count rather than making its own. An index found
    // lacking entries is made again. Throws DatabaseError when the table cannot be read.
    static QCoro::Task<void> confirmKeyIndex(ZantoDatabase &database, const TableInfo &table);

    // The indexes over an expression of a key (the orders' and the operations'), made at opening: a
    // second tree of the same keys that no plain look-up reads, asked where the key index misses a
    // key before anything is written under it.
    [[nodiscard]] static const std::vector<const IndexInfo *> &keyCheckIndexes();

    // How many reads of a table's keys beside the writer this process has made.
    [[nodiscard]] static int keyReadsBeside();

    // Whether the till takes `key`, a key from outside, as a key: one holding a control character (a
    // NUL among them) is malformed input, refused whole rather than kept or compared in part.
    [[nodiscard]] static bool takesKey(const QString &key);

    // The row `key` names, found through the key index and checked on the row. None when the key was
    // confirmed to name no row.
    template<typename T>
    std::optional<FoundRow<typename T::Row>> find(const T &table, const QString &key)
    {
        std::vector<FoundRow<typename T::Row>> rows = findEach(table, QStringList{key});
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    }

    // The rows the keys name, in no particular order; keys confirmed to name no row give none.
    template<typename T>
    std::vector<FoundRow<typename T::Row>> findEach(const T &table, const QStringList &keys)
    {
        static_assert(reachedOnlyThroughRowsByKey(T::sqlName, u"client_uuid")
                          || reachedOnlyThroughRowsByKey(T::sqlName, u"operation_uuid"),
                      "only orders and outbox operations are found by their key here");
        const TableInfo &info = T::info();
        Statement statement = _connection.statement(selectByKey(info));
        const int keyColumn = 2 + keyColumnIndex(info);
        std::vector<FoundRow<typename T::Row>> rows;
        QSet<QString> found;
        for (const QString &key : keys) {
            if (found.contains(key))
                continue;
            statement.reset();
            statement.bind(1, key);
            while (statement.step()) {
                if (statement.text(keyColumn) != key || found.contains(key))
                    pointsElsewhere(info);
                found.insert(key);
                rows.push_back({table.map(statement, 2), statement.integer(1)});
            }
        }
        requireNoneMissed(info, keys, found);
        requireFoundOrAbsent(info, keys, found);
        return rows;
    }

    // Writes the present fields of `values` into the row found, once more compared with its key.
    template<typename T>
    void update(const T &table, const FoundRow<typename T::Row> &found, const typename T::Companion &values)
    {
        updateRow(table, values, found.rowid, T::info().key, keyOf(T::info(), found.row));
    }

    // Writes the present fields of `values` into the row `key` names: the row the key index finds,
    // its own key compared in the same statement. False when the key was confirmed to name no row.
    template<typename T>
    bool update(const T &table, const QString &key, const typename T::Companion &values)
    {
        const TableInfo &info = T::info();
        table.validateIntegrity(values, false);
        ShapeKey shape(&info, quint32(StatementKind::UpdateByKey));
        if (companionShape<T>(values, shape) == 0)
            return bool(find(table, key));
        Statement statement =
            _connection.shaped(shape, [&] { return updateByKeyStatement(info, values.toColumns()); });
        const int next = bindCompanion<T>(values, statement, 1);
        for (int i = 0; i < 3; ++i)
            statement.bind(next + i, key);
        const qint64 changed = statement.run();
        _connection.markChanged(info.name);
        if (changed == 1)
            return true;
        // Not found where its entry points, or held twice by the index: a lost entry, one pointing at
        // another row or one too many, which the careful road tells apart.
        const auto found = find(table, key);
        if (!found)
            return false;
        update(table, *found, values);
        return true;
    }

    // Writes into a line read through OrderLines, compared once more with its order.
    void update(const OrderItem &line, const OrderItemsCompanion &values);
    void remove(const OrderItem &line);

    [[nodiscard]] Connection &connection() { return _connection; }
    [[nodiscard]] const ZantoDatabase &database() const { return _database; }

    // The column of a line that names its order.
    [[nodiscard]] static const QString &lineOrderColumn();
    // Deletes the orders created at or before `createdUpTo` and their lines, without trusting any
    // index to pair a line with its order (the server's reset).
    static void removeOrdersCreatedUpTo(Connection &connection, const QDateTime &createdUpTo);

private:
    // Thrown inside a job, past its transaction, to the driver: what it must look for beside the writer.
    struct Unconfirmed
    {
        const TableInfo *table = nullptr;
        QStringList keys;
    };

    RowsByKey(Connection &connection, const ZantoDatabase &database, const Confirmed &confirmed)
        : _connection(connection), _database(database), _confirmed(confirmed)
    {
    }

    template<typename Job>
    static auto drive(ZantoDatabase &database, Job job, Confirmed confirmed, bool asTransaction)
        -> QCoro::Task<std::invoke_result_t<Job &, RowsByKey &>>
    {
        using R = std::invoke_result_t<Job &, RowsByKey &>;
        confirmed.looked.clear();
        for (;;) {
            std::optional<Unconfirmed> unconfirmed;
            try {
                auto run = [job, confirmed, &database](Connection &c) mutable -> R {
                    RowsByKey keys(c, database, confirmed);
                    return job(keys);
                };
                if (asTransaction)
                    co_return co_await database.transaction(std::move(run));
                else
                    co_return co_await database.run(std::move(run));
            } catch (const Unconfirmed &missing) {
                unconfirmed = missing;
            }
            co_await lookBeside(database, *unconfirmed, confirmed);
        }
    }
    static QCoro::Task<void> lookBeside(ZantoDatabase &database, Unconfirmed missing, Confirmed &confirmed);

    static QString selectByKey(const TableInfo &table);
    // UPDATE ... WHERE rowid = <the row the key index finds for ?> AND <key> = ? AND the index holds
    // the key once, the row side without any index.
    static QString updateByKeyStatement(const TableInfo &table, const std::vector<ColumnValue> &values);
    // Of `keys`, those no row of `table` holds under its key: the keys its key index does not find,
    // unless the index was found whole since, are looked for again beside the writer. When that read
    // finds one, or rows the index has no entry for, the index lacks entries and is made again (a job
    // on the writer fails as damaged) before this answers.
    static QCoro::Task<QSet<QString>> absent(ZantoDatabase &database, const TableInfo &table, QStringList keys);
    // UPDATE ... WHERE rowid = ? AND <compared> = ?, without any index.
    static QString updateKeyedRowStatement(const TableInfo &table, const std::vector<ColumnValue> &values,
                                           const QString &compared);
    // Writes the present fields of `values` into the row at `rowid` whose `compared` column holds
    // `value`, which must be exactly one row.
    template<typename T>
    void updateRow(const T &table, const typename T::Companion &values, qint64 rowid, const QString &compared,
                   const QString &value)
    {
        const TableInfo &info = T::info();
        table.validateIntegrity(values, false);
        ShapeKey shape(&info, quint32(StatementKind::UpdateFoundRow));
        if (companionShape<T>(values, shape) == 0)
            return;
        Statement statement =
            _connection.shaped(shape, [&] { return updateKeyedRowStatement(info, values.toColumns(), compared); });
        const int next = bindCompanion<T>(values, statement, 1);
        statement.bind(next, rowid);
        statement.bind(next + 1, value);
        const qint64 changed = statement.run();
        _connection.markChanged(info.name);
        requireOneChanged(info, changed);
    }
    template<typename Row>
    static QString keyOf(const TableInfo &, const Row &row)
    {
        if constexpr (std::is_same_v<Row, Order>)
            return row.clientUuid;
        else
            return row.operationUuid;
    }

    [[noreturn]] void pointsElsewhere(const TableInfo &table);
    // Fails the job as damage when the table's second way to its keys finds a row under one of the
    // keys the key index did not find: a lost entry, whatever the key index's count says.
    void requireNoneMissed(const TableInfo &table, const QStringList &keys, const QSet<QString> &found);
    void requireFoundOrAbsent(const TableInfo &table, const QStringList &keys, const QSet<QString> &found) const;
    void requireOneChanged(const TableInfo &table, qint64 changed);

    Connection &_connection;
    const ZantoDatabase &_database;
    const Confirmed &_confirmed;
};
