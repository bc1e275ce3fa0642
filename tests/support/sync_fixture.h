/*
 * Gives a test the order pull and the catalogue import, wired to a fake server and a fresh
 * database that share one fake clock. The constructor starts the server first, since the api needs
 * its origin, then builds the settings, which the catalogue import takes. The helpers below wait
 * for the database, so a test can call them as plain functions.
 */
#pragma once

#include "core/http_client_factory.h"
#include "core/zanto_api.h"
#include "data/local/customer_repository.h"
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/catalog_import.h"
#include "data/sync/orders_pull.h"

#include "demo/fake_back_office.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"

#include <QStringList>

#include <memory>
#include <optional>

// A fresh database, the fake back office on 127.0.0.1 and the pull and catalogue services over
// them, with a fake clock and the picture caching recorded instead of run.
struct SyncFixture
{
    // Members are built in this order and destroyed in reverse: the folder exists before the
    // database opens and outlasts it, and the services go before the objects they refer to.
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    FakeClock clock;
    FakeBackOffice server;
    HttpClientFactory factory;
    std::unique_ptr<ZantoApi> api;
    DatabaseSyncStateStore store{db};
    MemorySecureStore secrets;
    std::unique_ptr<SettingsRepository> settings;
    CustomerRepository customers{db};
    std::unique_ptr<OrdersPull> pull;
    std::unique_ptr<CatalogImport> catalog;
    QStringList cachedImages;

    SyncFixture()
    {
        if (!server.start())
            throw std::runtime_error("the fake back office did not start");
        ZantoApiOptions options;
        options.factory = &factory;
        // Stands in for both the staff and the terminal token reader, so this api has no token to
        // offer.
        auto none = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        api = std::make_unique<ZantoApi>(AppConfig{server.origin()}, none, none, options);
        settings = std::make_unique<SettingsRepository>(store, secrets, clock, [] { return dataDirectory(); });
        pull = std::make_unique<OrdersPull>(*api, db, customers, clock);
        // The callback only notes each address, in the order received; no picture is fetched.
        catalog = std::make_unique<CatalogImport>(*api, db, *settings, customers, clock,
                                                  [this](const QString &address) { cachedImages << address; });
    }
    // The body runs before any member is destroyed, so the database closes while the services that
    // refer to it still exist.
    ~SyncFixture() { db.close(); }

    std::optional<QString> setting(const QString &key) { return readSetting(db, key); }
    void setSetting(const QString &key, const QString &value) { writeSetting(db, key, value); }
    void execute(const QString &sql) { executeSql(db, sql); }
    qint64 count(const QString &table)
    {
        // A table name cannot be a bound parameter, so it is joined into the statement; pass a
        // plain table name. COUNT answers one row even for an empty table, which keeps at(0).at(0)
        // in range.
        const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM ") + table;
        return await(db.run([sql](Connection &c) { return std::get<qint64>(c.query(sql).at(0).at(0)); }));
    }
    Json config() { return await(settings->terminalConfig()); }
};
