#pragma once

#include "data/local/database_sync_state_store.h"
#include "data/local/rows_by_key.h"
#include "data/local/zanto_database.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <optional>
#include <vector>

// Direct reads and writes of a test database, for fixtures that set the scene or check the result.
inline std::optional<QString> readSetting(ZantoDatabase &db, const QString &key)
{
    DatabaseSyncStateStore store(db);
    return await(store.read(key));
}

inline void writeSetting(ZantoDatabase &db, const QString &key, const QString &value)
{
    DatabaseSyncStateStore store(db);
    await(store.write(key, value));
}

inline void executeSql(ZantoDatabase &db, const QString &sql)
{
    await(db.run([sql](Connection &c) { c.executeScript(sql); }));
}

// The file the data folder's database lives in.
inline QString databasePath(const TempDataDir &dir)
{
    return dir.filePath(QStringLiteral("tillo_zanto.sqlite"));
}

// Opens the data folder's database once and closes it, leaving the file as the program's start
// leaves it (created, or migrated to the current schema).
inline void openOnce()
{
    ZantoDatabase db(_openConnection());
    await(db.run([](Connection &) {}));
}

// The rows of a table whose `column` holds `value`, read without any index, in the order they were
// written: what the file holds, whatever its indexes answer.
template<typename T>
std::vector<typename T::Row> rowsHolding(ZantoDatabase &db, const T &table, const QString &column,
                                         const QString &value)
{
    return await(db.run([&table, column, value](Connection &c) {
        std::vector<typename T::Row> rows;
        for (const ResultRow &row : c.query(QStringLiteral("SELECT * FROM ") + quoteIdentifier(T::info().name)
                                                + QStringLiteral(" NOT INDEXED WHERE ") + quoteIdentifier(column)
                                                + QStringLiteral(" = ? ORDER BY rowid"),
                                            {value}))
            rows.push_back(table.map(row));
        return rows;
    }));
}

inline std::optional<Order> storedOrder(ZantoDatabase &db, const QString &clientUuid)
{
    std::vector<Order> rows = rowsHolding(db, db.orders(), QStringLiteral("client_uuid"), clientUuid);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

inline std::vector<OrderItem> storedLines(ZantoDatabase &db, const QString &clientUuid)
{
    return rowsHolding(db, db.orderItems(), QStringLiteral("order_uuid"), clientUuid);
}

inline std::optional<OutboxData> storedOperation(ZantoDatabase &db, const QString &operationUuid)
{
    std::vector<OutboxData> rows = rowsHolding(db, db.outbox(), QStringLiteral("operation_uuid"), operationUuid);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

// The order or operation the key names, which must be there.
inline Order orderHeld(ZantoDatabase &db, const QString &clientUuid)
{
    const std::optional<Order> order = storedOrder(db, clientUuid);
    if (!order)
        throw InvalidDataError(QStringLiteral("No order ") + clientUuid);
    return *order;
}

inline OutboxData operationHeld(ZantoDatabase &db, const QString &operationUuid)
{
    const std::optional<OutboxData> operation = storedOperation(db, operationUuid);
    if (!operation)
        throw InvalidDataError(QStringLiteral("No operation ") + operationUuid);
    return *operation;
}

// Writes the present fields into the order, as the till's own writes do; the order must exist.
inline void updateStoredOrder(ZantoDatabase &db, const QString &clientUuid, const OrdersCompanion &values)
{
    await(RowsByKey::write(db, [clientUuid, values](RowsByKey &keys) {
        const OrdersTable &orders = keys.database().orders();
        const auto found = keys.find(orders, clientUuid);
        if (!found)
            throw InvalidDataError(QStringLiteral("No order ") + clientUuid);
        keys.update(orders, *found, values);
    }));
}
