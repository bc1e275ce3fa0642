#pragma once

#include "data/local/database_sync_state_store.h"
#include "data/local/zanto_database.h"
#include "support/await.h"

#include <optional>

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
