/*
 * Gives the local database one owner for its connection, table objects, index definitions and
 * schema migration. Construction only installs a hook, which hands the connection to the migration
 * when it opens. Table objects and the migration are built on first use under one shared mutex and
 * then live as long as the database object. Index definitions are function-local statics, so the
 * schema lists can hold plain pointers to them.
 */
#include "data/local/zanto_database.h"

#include "data/local/data_directory.h"
#include "data/local/rows_by_key.h"

#include <QDir>

using namespace Qt::StringLiterals;

// The path is worked out inside the lambda, so the data directory is asked for when the connection
// calls it, not here.
std::unique_ptr<DatabaseConnection> _openConnection()
{
    return std::make_unique<DatabaseConnection>(
        [] { return QDir(dataDirectory()).filePath(QString::fromUtf16(kDatabaseFileName)); });
}

ZantoDatabase::ZantoDatabase(std::unique_ptr<DatabaseConnection> connection, QObject *parent)
    : QObject(parent), _connection(std::move(connection))
{
    // The hook captures this object, so the connection must not open once destruction has begun.
    // Calling migration() inside it builds the migration at the first opening, if nothing asked
    // for it earlier.
    _connection->setOpenHook([this](Connection &c) { migration().open(c); });
}

ZantoDatabase::~ZantoDatabase()
{
    // Closing comes before the members go: _connection is declared first and so destroyed last,
    // after the tables and the migration that its queued jobs may still refer to.
    close();
}

void ZantoDatabase::close()
{
    _connection->close();
}

void ZantoDatabase::keyIndexCountEnded(const QString &table)
{
    // Removed before the signal, so a slot that asks keyIndexBeingCounted() during the emit
    // already gets false.
    _keyIndexesCounted.remove(table);
    Q_EMIT keyIndexCounted(table);
}

template<typename T>
const T &ZantoDatabase::lazy(std::unique_ptr<T> &slot) const
{
    // Two threads asking for the same table at once get one object. std::mutex is not recursive,
    // so a table's constructor must not call back into a locking accessor. The returned reference
    // outlives the lock because a filled slot is never replaced.
    std::lock_guard lock(_mutex);
    if (!slot)
        slot = std::make_unique<T>(this);
    return *slot;
}

const SchemaMigration &ZantoDatabase::migration() const
{
    // Takes the same mutex as lazy(), so the migration's constructor must not fetch tables through
    // the accessors; it can do so later, once the lock is released.
    std::lock_guard lock(_mutex);
    if (!_migration)
        _migration = std::make_unique<SchemaMigration>(*this);
    return *_migration;
}

const MenusTable &ZantoDatabase::menus() const { return lazy(_menus); }
const CategoriesTable &ZantoDatabase::categories() const { return lazy(_categories); }
const ItemsTable &ZantoDatabase::items() const { return lazy(_items); }
const ItemOptionsTable &ZantoDatabase::itemOptions() const { return lazy(_itemOptions); }
const ZantoTablesTable &ZantoDatabase::zantoTables() const { return lazy(_zantoTables); }
const StaffTable &ZantoDatabase::staff() const { return lazy(_staff); }
const OrdersTable &ZantoDatabase::orders() const { return lazy(_orders); }
const OrderItemsTable &ZantoDatabase::orderItems() const { return lazy(_orderItems); }
const OutboxTable &ZantoDatabase::outbox() const { return lazy(_outbox); }
const PrintOutboxTable &ZantoDatabase::printOutbox() const { return lazy(_printOutbox); }
const AppStateEntriesTable &ZantoDatabase::appStateEntries() const { return lazy(_appStateEntries); }
const PeersTable &ZantoDatabase::peers() const { return lazy(_peers); }
const SyncStateEntriesTable &ZantoDatabase::syncStateEntries() const { return lazy(_syncStateEntries); }
const BusinessDaysTable &ZantoDatabase::businessDays() const { return lazy(_businessDays); }
const SessionsTable &ZantoDatabase::sessions() const { return lazy(_sessions); }
const CustomersTable &ZantoDatabase::customers() const { return lazy(_customers); }
const CustomerAddressesTable &ZantoDatabase::customerAddresses() const { return lazy(_customerAddresses); }
const PrintersTable &ZantoDatabase::printers() const { return lazy(_printers); }

const IndexInfo &ZantoDatabase::itemsCategory()
{
    // Built once, on the first call, with thread-safe initialisation by the language. The address
    // then stays fixed, which allSchemaEntities() and openingIndexes() need for the pointers they
    // store.
    static const IndexInfo index{u"items_category"_s, u"items"_s, {u"category_id"_s, u"is_active"_s}};
    return index;
}
const IndexInfo &ZantoDatabase::orderItemsOrder()
{
    static const IndexInfo index{u"order_items_order"_s, u"order_items"_s, {u"order_uuid"_s}};
    return index;
}
const IndexInfo &ZantoDatabase::outboxStatus()
{
    static const IndexInfo index{u"outbox_status"_s, u"outbox"_s, {u"status"_s, u"next_attempt_at"_s}};
    return index;
}
const IndexInfo &ZantoDatabase::outboxDue()
{
    // Status leads because it is matched by equality; within one status the entries lie in
    // created_at order, so no separate sort is needed.
    static const IndexInfo index{u"outbox_due"_s, u"outbox"_s, {u"status"_s, u"created_at"_s}};
    return index;
}
const IndexInfo &ZantoDatabase::ordersCreated()
{
    static const IndexInfo index{u"orders_created"_s,
                                 u"orders"_s,
                                 {u"created_at"_s, u"local_number"_s, u"server_number"_s, u"delivery_customer_name"_s,
                                  u"delivery_phone"_s, u"delivery_address"_s}};
    return index;
}
const IndexInfo &ZantoDatabase::ordersWaiter()
{
    static const IndexInfo index{u"orders_waiter"_s, u"orders"_s, {u"waiter_id"_s, u"created_at"_s}};
    return index;
}
const IndexInfo &ZantoDatabase::ordersSession()
{
    static const IndexInfo index{u"orders_session"_s, u"orders"_s, {u"staff_session_id"_s, u"created_at"_s}};
    return index;
}
std::vector<const IndexInfo *> ZantoDatabase::openingIndexes()
{
    std::vector<const IndexInfo *> indexes{&outboxDue(), &ordersCreated(), &ordersWaiter(), &ordersSession()};
    for (const IndexInfo *index : RowsByKey::keyCheckIndexes())
        indexes.push_back(index);
    return indexes;
}

const IndexInfo &ZantoDatabase::printOutboxStatus()
{
    static const IndexInfo index{u"print_outbox_status"_s, u"print_outbox"_s, {u"status"_s, u"created_at"_s}};
    return index;
}
const IndexInfo &ZantoDatabase::customersPhone()
{
    static const IndexInfo index{u"customers_phone"_s, u"customers"_s, {u"phone"_s}};
    return index;
}
const IndexInfo &ZantoDatabase::customerAddressesCustomer()
{
    static const IndexInfo index{u"customer_addresses_customer"_s, u"customer_addresses"_s, {u"customer_id"_s}};
    return index;
}

std::vector<SchemaEntity> ZantoDatabase::allSchemaEntities()
{
    // Each entry fills one of two pointers, a table first or an index second. Tables come before
    // indexes because SQLite can only create an index on a table that exists. Indexes from
    // openingIndexes() stay out of this list.
    return {
        {&MenusTable::info(), nullptr},
        {&CategoriesTable::info(), nullptr},
        {&ItemsTable::info(), nullptr},
        {&ItemOptionsTable::info(), nullptr},
        {&ZantoTablesTable::info(), nullptr},
        {&StaffTable::info(), nullptr},
        {&OrdersTable::info(), nullptr},
        {&OrderItemsTable::info(), nullptr},
        {&OutboxTable::info(), nullptr},
        {&PrintOutboxTable::info(), nullptr},
        {&AppStateEntriesTable::info(), nullptr},
        {&PeersTable::info(), nullptr},
        {&SyncStateEntriesTable::info(), nullptr},
        {&BusinessDaysTable::info(), nullptr},
        {&SessionsTable::info(), nullptr},
        {&CustomersTable::info(), nullptr},
        {&CustomerAddressesTable::info(), nullptr},
        {&PrintersTable::info(), nullptr},
        {nullptr, &itemsCategory()},
        {nullptr, &orderItemsOrder()},
        {nullptr, &outboxStatus()},
        {nullptr, &printOutboxStatus()},
        {nullptr, &customersPhone()},
        {nullptr, &customerAddressesCustomer()},
    };
}
