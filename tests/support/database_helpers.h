#pragma once

#include "data/local/database_sync_state_store.h"
#include "data/local/zanto_database.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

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
