/*
 * Puts a database file into a known state with a plain Connection, opens it through ZantoDatabase
 * and checks the schema, version and rows that result. States range from earlier versions to files
 * with missing, damaged or leftover parts. describeSchema turns a whole file into one map, so a
 * file is judged by equality with a freshly created one or with itself before the opening. Opening
 * errors surface at the first awaited call, not in the constructor, so tests expect them there.
 * Raw connections sit in their own blocks or helpers, which end before the file is next opened.
 */
#include "data/local/zanto_database.h"

#include "core/errors.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/orders_fixture.h"
#include "support/temp_data_dir.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The version whose upgrade brought each table and each later column (schema history).
int tableSince(const QString &table)
{
    // A table left out of this map counts as present since version 1, so buildVersion would put it
    // in every old file and the step that creates it would have nothing to do.
    static const QMap<QString, int> since{{u"business_days"_s, 2}, {u"sessions"_s, 2},
                                          {u"printers"_s, 9}, {u"customers"_s, 14},
                                          {u"customer_addresses"_s, 14}};
    return since.value(table, 1);
}

int columnSince(const QString &table, const QString &column)
{
    // Keys are "table.column". A later column missing here is dated 1 (or to its table), so the
    // built files would already hold it when the step that adds it runs.
    static const QMap<QString, int> since{
        {u"orders.cash_cents"_s, 2}, {u"orders.card_cents"_s, 2}, {u"orders.merged_into_uuid"_s, 2},
        {u"categories.image_url"_s, 3}, {u"items.image_url"_s, 3},
        {u"zanto_tables.capacity"_s, 4}, {u"zanto_tables.status"_s, 4}, {u"zanto_tables.reservation_json"_s, 4},
        {u"orders.split_from_uuid"_s, 5}, {u"sessions.waiter_id"_s, 5},
        {u"orders.delivery_method_id"_s, 6}, {u"orders.delivery_method_key"_s, 6},
        {u"orders.delivery_method_name"_s, 6}, {u"orders.delivery_customer_name"_s, 6},
        {u"orders.delivery_phone"_s, 6}, {u"orders.delivery_address"_s, 6}, {u"orders.delivery_fee_cents"_s, 6},
        {u"orders.staff_session_id"_s, 7}, {u"sessions.opened_at"_s, 7},
        {u"sessions.closed_at"_s, 8}, {u"sessions.orders_count"_s, 8}, {u"sessions.sales_total_cents"_s, 8},
        {u"sessions.cash_total_cents"_s, 8}, {u"sessions.card_total_cents"_s, 8},
        {u"sessions.online_total_cents"_s, 8}, {u"sessions.unpaid_total_cents"_s, 8},
        {u"printers.is_preparation"_s, 10}, {u"printers.mode"_s, 10}, {u"printers.host"_s, 10},
        {u"printers.port"_s, 10}, {u"printers.dots"_s, 10},
        {u"items.unit"_s, 11}, {u"zanto_tables.room_id"_s, 12}, {u"zanto_tables.room_name"_s, 12},
        {u"order_items.comment"_s, 13},
        {u"orders.customer_id"_s, 14}, {u"orders.customer_phone"_s, 14}, {u"orders.customer_name"_s, 14},
        {u"orders.marketing_consent"_s, 14},
        {u"orders.scheduled_for"_s, 15}, {u"print_outbox.not_before"_s, 15}, {u"categories.prep_minutes"_s, 15},
        {u"orders.channel"_s, 16}, {u"orders.prep_print_count"_s, 17}, {u"orders.receipt_print_count"_s, 18}};
    // A column cannot be older than its table, hence the larger of the two: printers.name is not
    // listed and gives max(9, 1) = 9, while printers.mode gives max(9, 10) = 10.
    return std::max(tableSince(table), since.value(table + u'.' + column, 1));
}

// Writes a file as the given earlier version left it, with one order, one dining table and one
// session (when the version has sessions).
void buildVersion(const QString &path, int version)
{
    Connection c;
    c.open(path);
    // The statements run in the order of the entities, so this relies on a table coming before its
    // indexes: SQLite refuses an index on a table that does not exist yet.
    for (const SchemaEntity &entity : ZantoDatabase::allSchemaEntities()) {
        if (entity.index) {
            // Indexes are dated by the step that brought them, not by a map: those on customer
            // tables belong to step 14, the others to step 2. A version 1 file therefore gets
            // none, and a version 13 file gets all but the customer ones.
            const bool step14 = entity.index->table.startsWith(u"customer"_s);
            if (version >= (step14 ? 14 : 2))
                c.executeScript(entity.index->createStatement());
            continue;
        }
        const TableInfo &table = *entity.table;
        if (tableSince(table.name) > version)
            continue;
        // The columns are removed from a copy, since the descriptor itself describes the current
        // schema and is needed whole for the next version built. For version 9, printers loses
        // is_preparation, mode, host, port and dots, which are dated 10.
        TableInfo old = table;
        std::erase_if(old.columns, [&](const ColumnInfo &column) {
            return columnSince(table.name, column.name) > version;
        });
        c.executeScript(old.createStatement());
    }
    // Only columns that version 1 already has are named, so the same script runs on every version
    // built; the rest take their defaults.
    c.executeScript(u"INSERT INTO orders (client_uuid, total_cents, created_at) VALUES ('o1', 1500, 1700000000);"
                    "INSERT INTO zanto_tables (id, code, name) VALUES (3, 'T3', 'Terrasse');"_s);
    // Sessions exist from version 2 on, and the three columns named came with the table, so the
    // insert holds for version 2 as well as 17.
    if (version >= 2)
        c.executeScript(u"INSERT INTO sessions (id, client_uuid, number) VALUES (7, 's7', 2)"_s);
    if (version >= 9)
        c.executeScript(u"INSERT INTO printers (id, name) VALUES (4, 'Cuisine')"_s);
    c.executeScript(u"PRAGMA user_version = "_s + QString::number(version));
}

// Column by column: name -> (type, not null, default, key position); plus every index's columns,
// and every virtual table and trigger by its SQL.
QMap<QString, QString> describeSchema(const QString &path)
{
    Connection c;
    c.open(path);
    // The map is sorted by name, so column order within a table does not count. That matters
    // because ALTER TABLE ADD COLUMN appends at the end, and an upgraded file may hold the same
    // columns in another order than a new one.
    QMap<QString, QString> description;
    for (const ResultRow &entry : c.query(u"SELECT type, name, sql FROM sqlite_master WHERE type = 'trigger'"
                                          " OR sql LIKE 'CREATE VIRTUAL TABLE%'"_s))
        description.insert(std::get<QString>(entry.at(0)) + u' ' + std::get<QString>(entry.at(1)),
                           std::get<QString>(entry.at(2)));
    // Names beginning with sqlite are SQLite's own, such as sqlite_sequence, which AUTOINCREMENT
    // brings along. They are no part of the declared schema.
    for (const ResultRow &table : c.query(u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s)) {
        const QString name = std::get<QString>(table.at(0));
        for (const ResultRow &column : c.query(u"SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"_s, {name}))
            description.insert(name + u'.' + std::get<QString>(column.at(0)),
                               sqlValueToText(column.at(1)) + u' ' + sqlValueToText(column.at(2)) + u' '
                                   + sqlValueToText(column.at(3)) + u' ' + sqlValueToText(column.at(4)));
        // This list also holds the implicit indexes SQLite makes for text primary keys, such as
        // sqlite_autoindex_orders_1. An INTEGER PRIMARY KEY is the rowid itself and has none.
        for (const ResultRow &index : c.query(u"SELECT name, \"unique\" FROM pragma_index_list(?)"_s, {name})) {
            const QString indexName = std::get<QString>(index.at(0));
            QStringList columns;
            // The columns are joined rather than sorted, because their order decides which queries
            // an index can serve: the same columns in another order must read as a difference.
            for (const ResultRow &part : c.query(u"SELECT name FROM pragma_index_info(?)"_s, {indexName}))
                columns << sqlValueToText(part.at(0));
            description.insert(u"index "_s + indexName,
                               name + u" ("_s + columns.join(u", "_s) + u") unique " + sqlValueToText(index.at(1)));
        }
    }
    return description;
}

int storedVersion(const QString &path)
{
    // A plain Connection reads the version without running the upgrade; going through
    // ZantoDatabase would change the very number being checked.
    Connection c;
    c.open(path);
    return SchemaMigration::storedVersion(c);
}

} // namespace

// The size check ties the file to the descriptors, with one entry for each column and each index,
// so a stray table, trigger or index changes the total. The literal entries after it guard against
// a mistake in the descriptors themselves, which the count would follow.
TEST(SchemaMigration, NewFileGetsTheWholeSchema)
{
    TempDataDir dir;
    openOnce();
    const auto schema = describeSchema(databasePath(dir));
    // The version is written out here and in the tests below, so a new schema version has to be
    // entered in each of them, along with the dates of its columns above.
    EXPECT_EQ(storedVersion(databasePath(dir)), 18);
    int columns = 0;
    // An entity that describes an index adds nothing here; indexes are counted by the fixed
    // numbers in the sum below.
    for (const SchemaEntity &entity : ZantoDatabase::allSchemaEntities())
        columns += entity.table ? int(entity.table->columns.size()) : 0;
    // The 6 indexes of the schema, the 6 added at opening (due operations, orders list, the second
    // ways to the keys of orders and operations) and the 5 implicit ones of text keys: no trigger, no
    // virtual table.
    EXPECT_EQ(schema.size(), columns + 6 + 6 + 5);
    EXPECT_TRUE(schema.contains(u"index orders_key_check"_s));
    EXPECT_TRUE(schema.contains(u"index outbox_key_check"_s));
    EXPECT_EQ(schema.value(u"index outbox_due"_s), u"outbox ('status', 'created_at') unique 0"_s);
    EXPECT_EQ(schema.value(u"index orders_created"_s),
              u"orders ('created_at', 'local_number', 'server_number', 'delivery_customer_name', 'delivery_phone',"
              " 'delivery_address') unique 0"_s);
    EXPECT_EQ(schema.value(u"index orders_waiter"_s), u"orders ('waiter_id', 'created_at') unique 0"_s);
    EXPECT_EQ(schema.value(u"index orders_session"_s), u"orders ('staff_session_id', 'created_at') unique 0"_s);
    // A few entries written out in full, independent of the descriptors.
    EXPECT_EQ(schema.value(u"orders.client_uuid"_s), u"'TEXT' 1 NULL 1"_s);
    // sqlValueToText puts quotes around text, and SQLite reports a default as SQL source that has
    // quotes of its own, hence the doubled ones around pending. The four parts are type, not null,
    // default and key position.
    EXPECT_EQ(schema.value(u"orders.status"_s), u"'TEXT' 1 ''pending'' 0"_s);
    EXPECT_EQ(schema.value(u"orders.synced"_s), u"'INTEGER' 1 '0' 0"_s);
    EXPECT_EQ(schema.value(u"order_items.id"_s), u"'INTEGER' 1 NULL 1"_s);
    EXPECT_EQ(schema.value(u"items.is_active"_s), u"'INTEGER' 1 '1' 0"_s);
    EXPECT_EQ(schema.value(u"zanto_tables.room_name"_s), u"'TEXT' 0 NULL 0"_s);
    EXPECT_EQ(schema.value(u"index outbox_status"_s), u"outbox ('status', 'next_attempt_at') unique 0"_s);
    EXPECT_EQ(schema.value(u"index customer_addresses_customer"_s),
              u"customer_addresses ('customer_id') unique 0"_s);
}

// Compares whole statements with literal text, so a change in how descriptors are turned into SQL
// shows here even if new and upgraded files still agree with each other.
TEST(SchemaMigration, CreationStatementsReadAsWritten)
{
    // The auto-incremented key is declared on the column itself, the only place SQLite accepts
    // AUTOINCREMENT. The text key of peers below goes into a PRIMARY KEY clause at the end.
    EXPECT_EQ(OrderItemsTable::info().createStatement(),
              u"CREATE TABLE IF NOT EXISTS \"order_items\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
              "\"order_uuid\" TEXT NOT NULL, \"item_id\" INTEGER NULL, \"name\" TEXT NOT NULL, "
              "\"unit_price_cents\" INTEGER NULL, \"quantity\" INTEGER NOT NULL DEFAULT 1, "
              "\"line_total_cents\" INTEGER NULL, \"option_ids_json\" TEXT NOT NULL DEFAULT '[]', "
              "\"unit\" TEXT NOT NULL DEFAULT 'piece', \"comment\" TEXT NULL);"_s);
    EXPECT_EQ(PeersTable::info().createStatement(),
              u"CREATE TABLE IF NOT EXISTS \"peers\" (\"uuid\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
              "\"host\" TEXT NOT NULL, \"port\" INTEGER NOT NULL, \"is_hub\" INTEGER NOT NULL DEFAULT 0 "
              "CHECK (\"is_hub\" IN (0, 1)), \"last_seen_at\" INTEGER NULL, PRIMARY KEY (\"uuid\"));"_s);
    // SQLite adds a NOT NULL column only with a default that is not null, since rows already there
    // need a value; the DEFAULT 0 is part of what makes this statement run.
    EXPECT_EQ(OrdersTable::info().addColumnStatement(u"receipt_print_count"_s),
              u"ALTER TABLE \"orders\" ADD COLUMN \"receipt_print_count\" INTEGER NOT NULL DEFAULT 0;"_s);
    // An apostrophe inside a default must be doubled, or it would end the SQL text early: l'été
    // becomes 'l''été'.
    ColumnInfo quoted{u"label"_s, u"label"_s, u"t"_s, ColumnType::Text, false, SqlValue(u"l'été"_s), false, false};
    EXPECT_EQ(quoted.definition(), u"\"label\" TEXT NOT NULL DEFAULT 'l''été'"_s);
}

// Runs the upgrade from each version before the current one and expects the schema of a new file,
// while the rows buildVersion wrote survive and columns added later read as their defaults.
TEST(SchemaMigration, EveryEarlierVersionUpgradesToTheSameSchemaKeepingRows)
{
    QMap<QString, QString> expected;
    {
        TempDataDir fresh;
        openOnce();
        expected = describeSchema(databasePath(fresh));
    }
    // The upper bound is the last version before the current one, so it has to move up with a new
    // schema version or the newest step goes untested from its direct predecessor.
    for (int version = 1; version <= 17; ++version) {
        SCOPED_TRACE(version);
        TempDataDir dir;
        buildVersion(databasePath(dir), version);
        ZantoDatabase db(_openConnection());
        const auto orders = await(db.select(db.orders()).get());
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].totalCents, 1500);
        // The insert gave no status, so pending comes from the column's default. The counts and
        // the fee below also hold defaults, set by an upgrade step where the built version lacked
        // the column.
        EXPECT_EQ(orders[0].status, u"pending"_s);
        EXPECT_FALSE(orders[0].marketingConsent);
        EXPECT_EQ(orders[0].prepPrintCount, 0);
        EXPECT_EQ(orders[0].receiptPrintCount, 0);
        EXPECT_EQ(orders[0].deliveryFeeCents, 0);
        const auto table = await(db.select(db.zantoTables()).getSingle());
        EXPECT_EQ(table.status, u"free"_s);
        EXPECT_FALSE(table.roomId.has_value());
        // Version 1 had no sessions table, so no row was written and the upgrade leaves an empty
        // one; from version 2 on the single session must still be there.
        EXPECT_EQ(await(db.select(db.sessions()).count()), version >= 2 ? 1 : 0);
        // Only at version 9 does the printers table exist without the columns of step 10, so only
        // there does this row show what that step gives to printers already saved.
        if (version == 9) {
            const auto printer = await(db.select(db.printers()).getSingle());
            EXPECT_FALSE(printer.isPreparation);
            EXPECT_FALSE(printer.host.has_value());
        }
        // The database is closed before the file is inspected through connections of its own.
        db.close();
        EXPECT_EQ(storedVersion(databasePath(dir)), 18);
        EXPECT_EQ(describeSchema(databasePath(dir)), expected);
    }
}

// buildVersion derives old files from today's descriptors, so an error in the dates above could
// hide in it. This file is spelled out by hand and depends on neither the descriptors nor the two
// maps.
TEST(SchemaMigration, HandWrittenVersionOneFileUpgrades)
{
    TempDataDir dir;
    {
        Connection c;
        c.open(databasePath(dir));
        // order_items has its unit column from the start here, while items has none: items.unit is
        // dated 11. The inserted item therefore shows the default that the upgrade gives to an
        // existing row.
        c.executeScript(uR"(
            CREATE TABLE menus (id INTEGER NOT NULL, name TEXT NOT NULL, names_json TEXT NOT NULL DEFAULT '{}', updated_at INTEGER NULL, PRIMARY KEY (id));
            CREATE TABLE categories (id INTEGER NOT NULL, menu_id INTEGER NOT NULL, name TEXT NOT NULL, names_json TEXT NOT NULL DEFAULT '{}', sort_order INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NULL, PRIMARY KEY (id));
            CREATE TABLE items (id INTEGER NOT NULL, menu_id INTEGER NOT NULL, category_id INTEGER NULL, name TEXT NOT NULL, names_json TEXT NOT NULL DEFAULT '{}', price_cents INTEGER NULL, sort_order INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)), option_ids_json TEXT NOT NULL DEFAULT '[]', updated_at INTEGER NULL, PRIMARY KEY (id));
            CREATE TABLE item_options (id INTEGER NOT NULL, menu_id INTEGER NOT NULL, name TEXT NOT NULL, names_json TEXT NOT NULL DEFAULT '{}', price_delta_cents INTEGER NOT NULL DEFAULT 0, is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)), PRIMARY KEY (id));
            CREATE TABLE zanto_tables (id INTEGER NOT NULL, code TEXT NOT NULL, name TEXT NOT NULL, menu_id INTEGER NULL, updated_at INTEGER NULL, PRIMARY KEY (id));
            CREATE TABLE staff (id INTEGER NOT NULL, name TEXT NOT NULL, role TEXT NULL, can_accept_payment INTEGER NOT NULL DEFAULT 0 CHECK (can_accept_payment IN (0, 1)), updated_at INTEGER NULL, PRIMARY KEY (id));
            CREATE TABLE orders (client_uuid TEXT NOT NULL, server_id INTEGER NULL, server_number INTEGER NULL, local_number TEXT NULL, table_id INTEGER NULL, waiter_id INTEGER NULL, status TEXT NOT NULL DEFAULT 'pending', payment_status TEXT NOT NULL DEFAULT 'unpaid', payment_method TEXT NULL, note TEXT NULL, total_cents INTEGER NOT NULL DEFAULT 0, business_day_uuid TEXT NULL, created_at INTEGER NOT NULL, synced INTEGER NOT NULL DEFAULT 0 CHECK (synced IN (0, 1)), PRIMARY KEY (client_uuid));
            CREATE TABLE order_items (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, order_uuid TEXT NOT NULL, item_id INTEGER NULL, name TEXT NOT NULL, unit_price_cents INTEGER NULL, quantity INTEGER NOT NULL DEFAULT 1, line_total_cents INTEGER NULL, option_ids_json TEXT NOT NULL DEFAULT '[]', unit TEXT NOT NULL DEFAULT 'piece');
            CREATE TABLE outbox (operation_uuid TEXT NOT NULL, type TEXT NOT NULL, payload_json TEXT NOT NULL, created_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'pending', last_error TEXT NULL, next_attempt_at INTEGER NULL, PRIMARY KEY (operation_uuid));
            CREATE TABLE print_outbox (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, type TEXT NOT NULL, payload_json TEXT NOT NULL, attempts INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'pending', last_error TEXT NULL, created_at INTEGER NOT NULL);
            CREATE TABLE app_state_entries (key TEXT NOT NULL, value TEXT NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY (key));
            CREATE TABLE peers (uuid TEXT NOT NULL, name TEXT NOT NULL, host TEXT NOT NULL, port INTEGER NOT NULL, is_hub INTEGER NOT NULL DEFAULT 0 CHECK (is_hub IN (0, 1)), last_seen_at INTEGER NULL, PRIMARY KEY (uuid));
            CREATE TABLE sync_state_entries (key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key));
            INSERT INTO items (id, menu_id, name) VALUES (1, 1, 'Thé');
            INSERT INTO order_items (order_uuid, name) VALUES ('o', 'Thé');
            INSERT INTO sync_state_entries VALUES ('terminal_uuid', 'abc');
            PRAGMA user_version = 1;
        )"_s);
    }
    ZantoDatabase db(_openConnection());
    const auto item = await(db.select(db.items()).getSingle());
    EXPECT_EQ(item.unit, u"piece"_s);
    EXPECT_FALSE(item.imageUrl.has_value());
    EXPECT_FALSE(await(db.select(db.orderItems()).getSingle()).comment.has_value());
    EXPECT_EQ(await(db.select(db.syncStateEntries()).getSingle()).value, u"abc"_s);
    // The count succeeds only if the customers table was created, as it is dated 14 and absent
    // from the script above.
    EXPECT_EQ(await(db.select(db.customers()).count()), 0);
    EXPECT_EQ(await(db.run([](Connection &c) { return SchemaMigration::storedVersion(c); })), 18);
}

// A second opening must leave the schema as it was. A file marked one version newer is opened too:
// its schema stays the same, and its stored version goes from 19 back to 18.
TEST(SchemaMigration, OpeningTwiceAndNewerVersionsChangeNothing)
{
    TempDataDir dir;
    openOnce();
    const auto first = describeSchema(databasePath(dir));
    openOnce();
    EXPECT_EQ(describeSchema(databasePath(dir)), first);
    {
        Connection c;
        c.open(databasePath(dir));
        c.executeScript(u"PRAGMA user_version = 19"_s);
    }
    openOnce();
    EXPECT_EQ(storedVersion(databasePath(dir)), 18);
    EXPECT_EQ(describeSchema(databasePath(dir)), first);
}

// A step that fails must undo everything the upgrade did, so that the file can be repaired and
// opened later. Both the schema and the stored version are compared with what they were before.
TEST(SchemaMigration, FailedUpgradeLeavesTheOldFileAndCanBeRetried)
{
    TempDataDir dir;
    buildVersion(databasePath(dir), 16);
    {
        // A column that step 17 is about to add already exists: the step fails.
        Connection c;
        c.open(databasePath(dir));
        c.executeScript(u"ALTER TABLE orders ADD COLUMN prep_print_count INTEGER"_s);
    }
    // Taken after the extra column was added, so the comparison below expects that column to stay
    // and receipt_print_count, which step 18 would bring, to be absent.
    const auto before = describeSchema(databasePath(dir));
    {
        ZantoDatabase db(_openConnection());
        // The constructor does not report the failure; the first awaited query does. The second
        // query shows that a failed opening is not taken for a finished one.
        EXPECT_THROW(await(db.select(db.orders()).get()), DatabaseError);
        EXPECT_THROW(await(db.select(db.orders()).get()), DatabaseError);  // tried again, same outcome
    }
    EXPECT_EQ(describeSchema(databasePath(dir)), before);
    EXPECT_EQ(storedVersion(databasePath(dir)), 16);

    {
        Connection c;  // put it right by hand, as support would
        c.open(databasePath(dir));
        c.executeScript(u"ALTER TABLE orders DROP COLUMN prep_print_count"_s);
    }
    ZantoDatabase db(_openConnection());
    EXPECT_EQ(await(db.select(db.orders()).get()).size(), 1u);
}

// The file already has the current version, so no upgrade step is due. These indexes must
// therefore be looked for at every opening and not only during an upgrade.
TEST(SchemaMigration, CurrentFileWithoutTheOpeningIndexesGetsThemAtOpenAndKeepsItsVersion)
{
    TempDataDir dir;
    openOnce();
    const auto expected = describeSchema(databasePath(dir));
    {
        // As an earlier build of the program left it.
        Connection c;
        c.open(databasePath(dir));
        for (const IndexInfo *index : ZantoDatabase::openingIndexes())
            c.executeScript(u"DROP INDEX "_s + index->name);
    }
    const auto without = describeSchema(databasePath(dir));
    // Makes sure the indexes are really gone, since otherwise the final comparison would hold
    // without the opening having done anything.
    for (const IndexInfo *index : ZantoDatabase::openingIndexes())
        ASSERT_FALSE(without.contains(u"index "_s + index->name)) << index->name.toStdString();
    openOnce();
    EXPECT_EQ(describeSchema(databasePath(dir)), expected);
    EXPECT_EQ(storedVersion(databasePath(dir)), 18);
}

namespace {

// What an earlier build of the same version kept beside the schema: a full-text index of the
// orders' searched texts filled from them, the triggers that fed it (both the form that wrote it
// inside every write and the one that only noted the changed orders), its bookkeeping tables and
// an index of server numbers.
void addRetiredSearchIndex(const QString &path)
{
    Connection c;
    c.open(path);
    // FTS5 keeps its data in ordinary tables named after the virtual one, such as
    // orders_search_config, so this script leaves more tables behind than it names. The orders
    // present are indexed by the INSERT from SELECT; the triggers, created after it, act on later
    // writes only.
    c.executeScript(uR"(
        CREATE VIRTUAL TABLE orders_search USING fts5(local_number, delivery_customer_name, delivery_phone,
            delivery_address, tokenize = 'trigram');
        INSERT INTO orders_search (rowid, local_number, delivery_customer_name, delivery_phone, delivery_address)
            SELECT rowid, local_number, delivery_customer_name, delivery_phone, delivery_address FROM orders;
        CREATE TABLE orders_search_pending (order_rowid INTEGER PRIMARY KEY);
        CREATE TABLE orders_search_state (id INTEGER PRIMARY KEY CHECK (id = 1), state TEXT NOT NULL,
            next_rowid INTEGER NOT NULL);
        INSERT INTO orders_search_state VALUES (1, 'trusted', 0);
        CREATE TRIGGER orders_search_pending_insert AFTER INSERT ON orders BEGIN
            INSERT INTO orders_search_pending (order_rowid) VALUES (new.rowid) ON CONFLICT DO NOTHING; END;
        CREATE TRIGGER orders_search_pending_update AFTER UPDATE OF local_number ON orders BEGIN
            INSERT INTO orders_search_pending (order_rowid) VALUES (new.rowid) ON CONFLICT DO NOTHING; END;
        CREATE TRIGGER orders_search_pending_delete AFTER DELETE ON orders BEGIN
            INSERT INTO orders_search_pending (order_rowid) VALUES (old.rowid) ON CONFLICT DO NOTHING; END;
        CREATE TRIGGER orders_search_insert AFTER INSERT ON orders BEGIN
            INSERT INTO orders_search (rowid, local_number) VALUES (new.rowid, new.local_number); END;
        CREATE TRIGGER orders_search_update AFTER UPDATE ON orders BEGIN SELECT 1; END;
        CREATE TRIGGER orders_search_delete AFTER DELETE ON orders BEGIN SELECT 1; END;
        CREATE INDEX orders_server_number ON orders (server_number);
    )"_s);
}

QStringList retiredObjects(const QString &path)
{
    Connection c;
    c.open(path);
    QStringList names;
    // An underscore in LIKE stands for any one character, so it is escaped to match literally. The
    // prefix also finds the tables FTS5 made for itself and the triggers; the index on server
    // numbers has another prefix and is asked for by name.
    for (const ResultRow &row : c.query(u"SELECT name FROM sqlite_master WHERE name LIKE 'orders!_search%' ESCAPE '!'"
                                        " OR name = 'orders_server_number' ORDER BY name"_s))
        names << std::get<QString>(row.at(0));
    return names;
}

} // namespace

// Each case leaves the full-text table in a different condition, and each must end with the schema
// of a new file, both orders kept and the version unchanged.
TEST(SchemaMigration, WhatAnEarlierBuildKeptBesideTheSchemaIsDroppedAtOpenAndTheVersionStays)
{
    struct Case
    {
        const char *name;
        QString damage; // run on the file after the search index was added
    };
    const Case cases[] = {
        {"as it was left", {}},
        // This SQLite can no longer open the full-text table, so it cannot drop it either.
        {"its settings lost", u"DROP TABLE orders_search_config"_s},
        {"another format", u"UPDATE orders_search_config SET v = 99 WHERE k = 'version'"_s},
    };
    QMap<QString, QString> expected;
    {
        TempDataDir fresh;
        openOnce();
        expected = describeSchema(databasePath(fresh));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir dir;
        openOnce();
        {
            // The first order is saved before the search index is added, so the index is filled
            // from a real row and the final count can show that dropping it took no order away.
            ZantoDatabase db(_openConnection());
            OrdersCompanion order;
            order.clientUuid = u"o1"_s;
            order.localNumber = std::optional<QString>(u"T3F9A-1"_s);
            order.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
            await(db.insert(db.orders(), order));
        }
        addRetiredSearchIndex(databasePath(dir));
        if (!c.damage.isEmpty()) {
            Connection damage;
            damage.open(databasePath(dir));
            damage.executeScript(c.damage);
        }
        ASSERT_FALSE(retiredObjects(databasePath(dir)).isEmpty());

        ZantoDatabase db(_openConnection());
        OrdersCompanion sale;
        sale.clientUuid = u"o2"_s;
        sale.createdAt = QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC);
        // An insert trigger left in place would write to the full-text table during this sale, and
        // would fail where that table can no longer be opened. The sale succeeds because the
        // triggers are dropped at opening, before the first write.
        await(db.insert(db.orders(), sale));
        EXPECT_EQ(await(db.select(db.orders()).count()), 2);
        db.close();
        EXPECT_EQ(retiredObjects(databasePath(dir)), QStringList());
        EXPECT_EQ(describeSchema(databasePath(dir)), expected);
        EXPECT_EQ(storedVersion(databasePath(dir)), 18);
    }
}

TEST(SchemaMigration, AFileRefusedAtOpenKeepsWhatAnEarlierBuildLeftToo)
{
    TempDataDir dir;
    openOnce();
    addRetiredSearchIndex(databasePath(dir));
    {
        Connection c;
        c.open(databasePath(dir));
        // With this column missing the file is refused at opening, although its version is
        // current.
        c.executeScript(u"ALTER TABLE outbox DROP COLUMN last_error"_s);
    }
    const QStringList before = retiredObjects(databasePath(dir));
    ZantoDatabase db(_openConnection());
    // The empty function is enough to provoke the error, because the file has to be opened before
    // any work is handed a connection.
    EXPECT_THROW(await(db.run([](Connection &) {})), DatabaseError);
    db.close();
    EXPECT_EQ(retiredObjects(databasePath(dir)), before) << "dropped in the transaction that was refused";
}

// A missing column outside the dining tables' room columns is not added again: the file is
// refused, the message names the table and column, and the schema stays as it was found.
TEST(SchemaMigration, DamagedCurrentFileIsRefusedWithoutWriting)
{
    TempDataDir dir;
    openOnce();
    {
        Connection c;
        c.open(databasePath(dir));
        c.executeScript(u"ALTER TABLE outbox DROP COLUMN last_error"_s);
    }
    const auto before = describeSchema(databasePath(dir));
    ZantoDatabase db(_openConnection());
    try {
        await(db.run([](Connection &) {}));
        FAIL();
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(u"outbox.last_error"_s)) << e.message().toStdString();
    }
    db.close();
    EXPECT_EQ(describeSchema(databasePath(dir)), before);
}

// Unlike a missing column such as outbox.last_error, a missing index holds no data of its own and
// can be rebuilt from its table. Each index of the schema is dropped in turn, on a fresh file each
// time.
TEST(SchemaMigration, AMissingIndexOfTheSchemaIsMadeAgainAtOpenAndTheTillSells)
{
    QMap<QString, QString> expected;
    {
        TempDataDir fresh;
        openOnce();
        expected = describeSchema(databasePath(fresh));
    }
    for (const SchemaEntity &entity : ZantoDatabase::allSchemaEntities()) {
        if (!entity.index)
            continue;
        const QString name = entity.index->name;
        SCOPED_TRACE(name.toStdString());
        OrdersFixture f;
        // Creates the file before f.db is first used. The index is dropped after this and before
        // the sale, so the opening that the sale brings about is the one that must make it again.
        openOnce();
        {
            Connection c;
            c.open(databasePath(f.dir));
            c.executeScript(u"DROP INDEX "_s + name);
        }
        const QString uuid = await(f.orders.createOrder(cashSale(4, u"Harira"_s, 2500)));
        EXPECT_EQ(f.lines(uuid).size(), 1u);
        f.db.close();
        EXPECT_EQ(describeSchema(databasePath(f.dir)), expected);
    }
}

// The room columns are the exception among missing columns: they are put back even when the stored
// version is current and no upgrade step is due.
TEST(SchemaMigration, MissingRoomColumnsAreRepairedAtOpen)
{
    TempDataDir dir;
    openOnce();
    {
        Connection c;
        c.open(databasePath(dir));
        c.executeScript(u"ALTER TABLE zanto_tables DROP COLUMN room_name"_s);
    }
    openOnce();
    EXPECT_EQ(describeSchema(databasePath(dir)).value(u"zanto_tables.room_name"_s), u"'TEXT' 0 NULL 0"_s);
}

// Every read of the dining tables names the room columns: a file whose room columns cannot be
// added is refused as a file missing any other column is, rather than opened with tables that no
// read can list. A column SQLite already finds under another case is there.
TEST(SchemaMigration, RoomColumnsThatCannotBeAddedRefuseTheFileAndOnesInCapitalsAreThere)
{
    // The columns of zanto_tables without the two room columns. The view in the first case selects
    // just these, so the room columns are the only ones missing.
    const QString others = u"id, code, name, menu_id, capacity, status, reservation_json, updated_at"_s;
    struct Case
    {
        const char *label;
        QString scene;
        bool opens;
    };
    // SQLite cannot add a column to a view, so the first case fails at the repair itself. In the
    // second, column names match whatever their case: adding room_id beside ROOM_ID would be
    // refused as a duplicate, so the check has to see it as present.
    const Case cases[] = {
        {"a file whose tables cannot take a column",
         u"ALTER TABLE zanto_tables RENAME TO zanto_tables_kept; CREATE VIEW zanto_tables AS SELECT "_s + others
             + u" FROM zanto_tables_kept"_s,
         false},
        {"room columns in capitals",
         u"ALTER TABLE zanto_tables RENAME COLUMN room_id TO ROOM_ID; ALTER TABLE zanto_tables RENAME COLUMN room_name"
         " TO Room_Name; INSERT INTO zanto_tables (id, code, name, ROOM_ID, Room_Name) VALUES (4, 'T4', 'Table 4', 2,"
         " 'Terrasse')"_s,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TempDataDir dir;
        openOnce();
        {
            Connection raw;
            raw.open(databasePath(dir));
            raw.executeScript(c.scene);
        }
        ZantoDatabase db(_openConnection());
        if (c.opens) {
            const auto tables = await(db.select(db.zantoTables()).get());
            // The one row is the table inserted by the scene, as a new file has no dining tables.
            // Reading Terrasse back shows that a query naming room_name reaches the column stored
            // as Room_Name.
            ASSERT_EQ(tables.size(), 1u);
            EXPECT_EQ(tables[0].roomName, u"Terrasse"_s);
        } else {
            try {
                await(db.run([](Connection &) {}));
                // ADD_FAILURE records the failure and carries on, so the database is still closed
                // and the remaining cases still run.
                ADD_FAILURE() << "the file was opened";
            } catch (const DatabaseError &error) {
                EXPECT_TRUE(error.message().contains(u"zanto_tables.room_id"_s)) << error.message().toStdString();
            }
        }
        db.close();
    }
}
