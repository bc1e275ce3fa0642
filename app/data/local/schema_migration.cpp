#include "data/local/schema_migration.h"

#include "data/local/connection.h"
#include "data/local/index_repair.h"
#include "data/local/zanto_database.h"

#include "core/errors.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSchema, "zanto.database.schema")

namespace {

void add(Connection &c, const TableInfo &table, std::initializer_list<QString> columns)
{
    for (const QString &column : columns)
        c.executeScript(table.addColumnStatement(column));
}

void createTable(Connection &c, const TableInfo &table)
{
    c.executeScript(table.createStatement());
}

// Objects an earlier build of the same schema version kept beside it: a full-text search index of
// the orders (with the triggers that fed it and its bookkeeping) and an index of server numbers
// that only its reads used. Nothing reads them, and each cost every sale writes.
const char16_t *const kRetiredTriggers[] = {u"orders_search_pending_insert", u"orders_search_pending_update",
                                            u"orders_search_pending_delete", u"orders_search_insert",
                                            u"orders_search_update", u"orders_search_delete"};
const char16_t *const kRetiredTables[] = {u"orders_search_pending", u"orders_search_state"};
// What the full-text table keeps its content in, named after it.
const char16_t *const kSearchStorage[] = {u"data", u"idx", u"content", u"docsize", u"config"};

bool inSchema(Connection &c, const QString &name)
{
    return !c.query(u"SELECT 1 FROM sqlite_master WHERE name = ?"_s, {name}).empty();
}

// The columns of a table as the file has them, in lower case (SQLite finds a column whatever its
// case); none when it has no such table.
QSet<QString> columnsOf(Connection &c, const QString &table)
{
    QSet<QString> present;
    for (const ResultRow &row : c.query(u"SELECT name FROM pragma_table_info(?)"_s, {table}))
        present.insert(std::get<QString>(row.at(0)).toLower());
    return present;
}

// Columns that came late, which a file may still lack whatever its version says: the room columns
// of the dining tables, the count of lines each order keeps (NULL until its lines are counted),
// its mark of lines found damaged and whether the till made its total from its lines. They are
// added (nullable, or with their default). Every read of their tables names them, so a file that
// cannot take them is refused as a file lacking any other column is.
void addLateColumns(Connection &c)
{
    const std::pair<const TableInfo *, QStringList> late[] = {
        {&ZantoTablesTable::info(), {u"room_id"_s, u"room_name"_s}},
        {&OrdersTable::info(), {u"line_count"_s, u"lines_damaged"_s, u"total_from_lines"_s}},
    };
    for (const auto &[table, columns] : late) {
        const QSet<QString> present = columnsOf(c, table->name);
        if (present.isEmpty())
            continue;  // the check names the missing table
        for (const QString &column : columns) {
            if (present.contains(column))
                continue;
            try {
                c.executeScript(table->addColumnStatement(column));
            } catch (const DatabaseError &error) {
                throw DatabaseError(u"The database is damaged: column "_s + table->name + u"."_s + column
                                    + u" is missing and cannot be added ("_s + error.message() + u")."_s);
            }
        }
    }
}

// Dropping a full-text table needs its module, and walks what it stored: one this SQLite cannot
// open, or whose storage is damaged, leaves the schema by hand, and its storage tables are then
// dropped as the plain tables they are.
void dropSearchTable(Connection &c)
{
    if (!inSchema(c, u"orders_search"_s))
        return;
    try {
        c.executeScript(u"SAVEPOINT zanto_retire; DROP TABLE orders_search; RELEASE zanto_retire"_s);
        return;
    } catch (const DatabaseError &error) {
        qCInfo(lcSchema).noquote() << "The search table is taken out by hand:" << error.message();
        c.executeScript(u"ROLLBACK TO zanto_retire; RELEASE zanto_retire"_s);
    }
    c.executeScript(u"PRAGMA writable_schema = ON;"
                    " DELETE FROM sqlite_master WHERE type = 'table' AND name = 'orders_search';"
                    " PRAGMA writable_schema = RESET"_s);
    for (const char16_t *part : kSearchStorage)
        c.executeScript(u"DROP TABLE IF EXISTS orders_search_"_s + QString::fromUtf16(part));
}

// An index the reads do without, only slower: one that cannot be made (its table unreadable) is
// logged and left out rather than keep the till from opening.
bool makeIndex(Connection &c, const IndexInfo &index)
{
    try {
        c.executeScript(index.createStatement(true));
        return true;
    } catch (const DatabaseError &error) {
        qCWarning(lcSchema).noquote() << "The index" << index.name << "cannot be made:" << error.message();
        return false;
    }
}

void retire(Connection &c)
{
    for (const char16_t *trigger : kRetiredTriggers)
        c.executeScript(u"DROP TRIGGER IF EXISTS "_s + QString::fromUtf16(trigger));
    dropSearchTable(c);
    for (const char16_t *table : kRetiredTables)
        c.executeScript(u"DROP TABLE IF EXISTS "_s + QString::fromUtf16(table));
    c.executeScript(u"DROP INDEX IF EXISTS orders_server_number"_s);
}

} // namespace

int SchemaMigration::storedVersion(Connection &connection)
{
    const auto rows = connection.query(u"PRAGMA user_version"_s);
    return rows.empty() ? 0 : int(std::get<qint64>(rows.front().at(0)));
}

void SchemaMigration::create(Connection &c) const
{
    for (const SchemaEntity &entity : ZantoDatabase::allSchemaEntities())
        c.executeScript(entity.createStatement());
}

void SchemaMigration::upgrade(Connection &c, int v) const
{
    const TableInfo &orders = OrdersTable::info();
    const TableInfo &sessions = SessionsTable::info();
    const TableInfo &printers = PrintersTable::info();
    const TableInfo &categories = CategoriesTable::info();
    const TableInfo &items = ItemsTable::info();
    const TableInfo &tables = ZantoTablesTable::info();

    if (v < 2) {
        add(c, orders, {u"cash_cents"_s, u"card_cents"_s, u"merged_into_uuid"_s});
        createTable(c, BusinessDaysTable::info());
        createTable(c, sessions);
        for (const IndexInfo *index : {&ZantoDatabase::orderItemsOrder(), &ZantoDatabase::outboxStatus(),
                                       &ZantoDatabase::printOutboxStatus(), &ZantoDatabase::itemsCategory()})
            c.executeScript(index->createStatement(true));
    }
    if (v < 3)
        add(c, categories, {u"image_url"_s}), add(c, items, {u"image_url"_s});
    if (v < 4)
        add(c, tables, {u"capacity"_s, u"status"_s, u"reservation_json"_s});
    if (v < 5) {
        add(c, orders, {u"split_from_uuid"_s});
        if (v >= 2)
            add(c, sessions, {u"waiter_id"_s});
    }
    if (v < 6)
        add(c, orders, {u"delivery_method_id"_s, u"delivery_method_key"_s, u"delivery_method_name"_s,
                        u"delivery_customer_name"_s, u"delivery_phone"_s, u"delivery_address"_s,
                        u"delivery_fee_cents"_s});
    if (v < 7) {
        add(c, orders, {u"staff_session_id"_s});
        if (v >= 2)
            add(c, sessions, {u"opened_at"_s});
    }
    if (v >= 2 && v < 8)
        add(c, sessions, {u"closed_at"_s, u"orders_count"_s, u"sales_total_cents"_s, u"cash_total_cents"_s,
                          u"card_total_cents"_s, u"online_total_cents"_s, u"unpaid_total_cents"_s});
    if (v < 9)
        createTable(c, printers);
    if (v == 9)
        add(c, printers, {u"is_preparation"_s, u"mode"_s, u"host"_s, u"port"_s, u"dots"_s});
    if (v < 11)
        add(c, items, {u"unit"_s});
    if (v < 12)
        add(c, tables, {u"room_id"_s, u"room_name"_s});
    if (v < 13)
        add(c, OrderItemsTable::info(), {u"comment"_s});
    if (v < 14) {
        createTable(c, CustomersTable::info());
        createTable(c, CustomerAddressesTable::info());
        c.executeScript(ZantoDatabase::customersPhone().createStatement(true));
        c.executeScript(ZantoDatabase::customerAddressesCustomer().createStatement(true));
        add(c, orders, {u"customer_id"_s, u"customer_phone"_s, u"customer_name"_s, u"marketing_consent"_s});
    }
    if (v < 15) {
        add(c, orders, {u"scheduled_for"_s});
        add(c, PrintOutboxTable::info(), {u"not_before"_s});
        add(c, categories, {u"prep_minutes"_s});
    }
    if (v < 16)
        add(c, orders, {u"channel"_s});
    if (v < 17)
        add(c, orders, {u"prep_print_count"_s});
    if (v < 18)
        add(c, orders, {u"receipt_print_count"_s});
}

void SchemaMigration::verify(Connection &c) const
{
    for (const SchemaEntity &entity : ZantoDatabase::allSchemaEntities()) {
        if (!entity.table)
            continue;
        const TableInfo &table = *entity.table;
        const QSet<QString> present = columnsOf(c, table.name);
        if (present.isEmpty())
            throw DatabaseError(u"The database is damaged: table "_s + table.name + u" is missing."_s);
        for (const ColumnInfo &column : table.columns) {
            if (!present.contains(column.name))
                throw DatabaseError(u"The database is damaged: column "_s + table.name + u"."_s
                                    + column.name + u" is missing."_s);
        }
    }
}

void SchemaMigration::restoreIndexes(Connection &c) const
{
    for (const SchemaEntity &entity : ZantoDatabase::allSchemaEntities()) {
        if (!entity.index)
            continue;
        const IndexInfo &index = *entity.index;
        if (!inSchema(c, index.name) && makeIndex(c, index))
            qCWarning(lcSchema).noquote() << "The index" << index.name << "was missing; it was made again.";
    }
    for (const IndexInfo *index : ZantoDatabase::openingIndexes())
        makeIndex(c, *index);
}

QStringList SchemaMigration::connectionSettings()
{
    return {
        // A commit waits until its log has reached the disk: a sale confirmed to the cashier must
        // survive the power going the next moment. Readers are still not blocked by a writer.
        u"PRAGMA synchronous=FULL"_s,
        // After each sale the orders list reads its 300 orders and the lines of each, found through
        // an index of random UUIDs: with what the sale itself writes, more pages than SQLite's
        // default cache of 2 MB holds, so every one of them was read from the file again at every
        // sale.
        u"PRAGMA cache_size=-16384"_s,
        u"PRAGMA foreign_keys=ON"_s,
        // Deleted rows are overwritten, so a secret moved out of the database leaves no copy in it.
        u"PRAGMA secure_delete=ON"_s,
    };
}

void SchemaMigration::open(Connection &c) const
{
    // Write-ahead log first: creating the schema of a new file (or upgrading one) then costs no
    // flush to disk per step, only the log's, as every later write does.
    c.query(u"PRAGMA journal_mode=WAL"_s);
    for (const QString &setting : connectionSettings())
        c.query(setting);
    // What is retired holds only copies of the orders' own texts: its pages need not be
    // overwritten as they are freed, which would write them all once more.
    c.query(u"PRAGMA secure_delete=OFF"_s);
    const int version = storedVersion(c);
    c.transaction([&](Connection &) {
        if (version == 0)
            create(c);
        else if (version < ZantoDatabase::schemaVersion)
            upgrade(c, version);
        retire(c);
        addLateColumns(c);
        verify(c);
        if (version != ZantoDatabase::schemaVersion)
            c.executeScript(u"PRAGMA user_version = "_s + QString::number(ZantoDatabase::schemaVersion));
    });
    restoreIndexes(c);
    c.query(u"PRAGMA secure_delete=ON"_s);  // as the settings have it
    IndexRepair::finishOwedRebuild(c);
}
