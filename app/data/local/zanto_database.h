#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "zanto_database.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/database_connection.h"
#include "data/local/query.h"
#include "data/local/schema.h"
#include "data/local/schema_migration.h"
#include "data/local/tables.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

// The new lazy connection to "tillo_zanto.sqlite" in the data folder (chosen when it opens).
std::unique_ptr<DatabaseConnection> _openConnection();

// The one database object of the process: the eighteen tables, the six indexes, the schema version
// and the lazily opened connection. Every call is a job on the database worker.
//
//   co_await db.transaction([&](Connection &c) {
//       insert(c, db.orders(), order);
//       update(c, db.zantoTables(), occupied, db.zantoTables().id == tableId);
//   });
//   auto due = co_await db.select(db.outbox())
//                  .where(db.outbox().status == u"pending"_s)
//                  .orderBy({db.outbox().createdAt.asc(), ascending(rowidOf(u"outbox"_s))})
//                  .limit(50).get();
class ZantoDatabase final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZantoDatabase)

public:
    static constexpr int schemaVersion = 18;

    explicit ZantoDatabase(std::unique_ptr<DatabaseConnection> connection, QObject *parent = nullptr);
    ~ZantoDatabase() override;

    const MenusTable &menus() const;
    const CategoriesTable &categories() const;
    const ItemsTable &items() const;
    const ItemOptionsTable &itemOptions() const;
    const ZantoTablesTable &zantoTables() const;
    const StaffTable &staff() const;
    const OrdersTable &orders() const;
    const OrderItemsTable &orderItems() const;
    const OutboxTable &outbox() const;
    const PrintOutboxTable &printOutbox() const;
    const AppStateEntriesTable &appStateEntries() const;
    const PeersTable &peers() const;
    const SyncStateEntriesTable &syncStateEntries() const;
    const BusinessDaysTable &businessDays() const;
    const SessionsTable &sessions() const;
    const CustomersTable &customers() const;
    const CustomerAddressesTable &customerAddresses() const;
    const PrintersTable &printers() const;

    static const IndexInfo &itemsCategory();
    static const IndexInfo &orderItemsOrder();
    static const IndexInfo &outboxStatus();
    static const IndexInfo &printOutboxStatus();
    static const IndexInfo &customersPhone();
    static const IndexInfo &customerAddressesCustomer();
    // Not one of the schema's six: added at every opening (when missing), so that the read of the
    // due operations walks pending rows in creation order and stops after its batch, however long
    // the queue. Older versions of the program simply do not use it.
    static const IndexInfo &outboxDue();
    // The orders list's reads, added at opening in the same way: newest first over the whole table
    // (before the session scope is known), a member's own orders, and the orders of the open
    // sessions (with those taken without a session since a given time). The creation-time index
    // also holds the columns a search looks at, so a search over every order tests them on the
    // index and looks up only the orders it keeps.
    static const IndexInfo &ordersCreated();
    static const IndexInfo &ordersWaiter();
    static const IndexInfo &ordersSession();
    // A second way to a key of the orders and of the outbox, added at opening in the same way: an
    // index over an expression of the key that no plain look-up uses (RowsByKey), so that a key the
    // key index misses is looked for in another tree of its own before a job takes it as naming no
    // row.
    // The indexes every opening adds when missing, outside the versioned schema.
    [[nodiscard]] static std::vector<const IndexInfo *> openingIndexes();

    // The 18 tables, then the 6 indexes, in creation order.
    [[nodiscard]] static std::vector<SchemaEntity> allSchemaEntities();
    [[nodiscard]] const SchemaMigration &migration() const;
    [[nodiscard]] DatabaseConnection &connection() const { return *_connection; }

    // Runs `job` on the database worker; resumes on the UI thread with its result or exception.
    template<typename F>
    auto run(F job)
    {
        return _connection->run(std::move(job));
    }
    // Runs `action` as one transaction on the worker; on an exception everything is rolled back.
    template<typename F>
    auto transaction(F action)
    {
        return _connection->run(
            [action = std::move(action)](Connection &c) mutable { return c.transaction(action); });
    }
    template<typename T>
    [[nodiscard]] Select<T> select(const T &table) const
    {
        return Select<T>(table, _connection.get());
    }
    template<typename T>
    QCoro::Task<qint64> insert(const T &table, typename T::Companion companion)
    {
        return run([&table, companion = std::move(companion)](Connection &c) { return ::insert(c, table, companion); });
    }
    template<typename T>
    QCoro::Task<qint64> insertOrReplace(const T &table, typename T::Companion companion)
    {
        return run([&table, companion = std::move(companion)](Connection &c) {
            return ::insertOrReplace(c, table, companion);
        });
    }
    template<typename T>
    QCoro::Task<qint64> update(const T &table, typename T::Companion companion, Expr where)
    {
        return run([&table, companion = std::move(companion), where = std::move(where)](Connection &c) {
            return ::update(c, table, companion, where);
        });
    }
    template<typename T>
    QCoro::Task<qint64> deleteWhere(const T &table, Expr where = {})
    {
        return run([&table, where = std::move(where)](Connection &c) { return ::deleteWhere(c, table, where); });
    }

    // A watched query of any shape (a join count, figures): re-runs after committed writes to `tables`.
    template<typename R>
    [[nodiscard]] WatchHandle watch(QSet<QString> tables, std::function<R(Connection &)> query,
                                    std::function<void(const R &)> listener,
                                    std::function<void(const QString &)> onError = {})
    {
        return _connection->watch<R>(std::move(tables), std::move(query), std::move(listener),
                                      std::move(onError));
    }

    // Ends the watched queries and closes the connection after the jobs already queued.
    void close();

    // A count of a table's rows against its key index's entries beside the writer (RowsByKey) under
    // way: a read that needs one waits for it rather than counting the same table twice. UI thread.
    [[nodiscard]] bool keyIndexBeingCounted(const QString &table) const { return _keyIndexesCounted.contains(table); }
    void keyIndexCountStarted(const QString &table) { _keyIndexesCounted.insert(table); }
    void keyIndexCountEnded(const QString &table);

Q_SIGNALS:
    void keyIndexCounted(const QString &table);

private:
    template<typename T>
    const T &lazy(std::unique_ptr<T> &slot) const;

    std::unique_ptr<DatabaseConnection> _connection;
    QSet<QString> _keyIndexesCounted;
    mutable std::mutex _mutex;
    mutable std::unique_ptr<MenusTable> _menus;
    mutable std::unique_ptr<CategoriesTable> _categories;
    mutable std::unique_ptr<ItemsTable> _items;
    mutable std::unique_ptr<ItemOptionsTable> _itemOptions;
    mutable std::unique_ptr<ZantoTablesTable> _zantoTables;
    mutable std::unique_ptr<StaffTable> _staff;
    mutable std::unique_ptr<OrdersTable> _orders;
    mutable std::unique_ptr<OrderItemsTable> _orderItems;
    mutable std::unique_ptr<OutboxTable> _outbox;
    mutable std::unique_ptr<PrintOutboxTable> _printOutbox;
    mutable std::unique_ptr<AppStateEntriesTable> _appStateEntries;
    mutable std::unique_ptr<PeersTable> _peers;
    mutable std::unique_ptr<SyncStateEntriesTable> _syncStateEntries;
    mutable std::unique_ptr<BusinessDaysTable> _businessDays;
    mutable std::unique_ptr<SessionsTable> _sessions;
    mutable std::unique_ptr<CustomersTable> _customers;
    mutable std::unique_ptr<CustomerAddressesTable> _customerAddresses;
    mutable std::unique_ptr<PrintersTable> _printers;
    mutable std::unique_ptr<SchemaMigration> _migration;
};
