#pragma once

#include "core/http_client_factory.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "support/fake_back_office.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"

#include "support/await.h"

#include <memory>

// Lets the database answer what is in flight (controllers load in the background) before the
// services that wait for it go away.
inline void settle(ZantoDatabase &database)
{
    for (int i = 0; i < 4; ++i) {
        try {
            await(database.run([](Connection &) { return 0; }));
        } catch (...) {
            return;
        }
    }
}

// A data folder, a database, an in-memory secure store and a fake back office on loopback, with a
// service container over them.
struct ShellFixture
{
    TempDataDir dir;
    ZantoDatabase database{_openConnection()};
    MemorySecureStore secrets;
    FakeBackOffice backOffice;
    HttpClientFactory factory;
    std::unique_ptr<ServiceContainer> services;

    ShellFixture() { (void)backOffice.start(); }
    ~ShellFixture()
    {
        settle(database);
        services.reset();
        database.close();
    }

    ServiceContainer &makeServices(ServiceContainer::Overrides overrides = {})
    {
        overrides.database = &database;
        overrides.secureStore = &secrets;
        if (!overrides.config)
            overrides.config = AppConfig{backOffice.origin()};
        overrides.apiOptions.factory = &factory;
        services = std::make_unique<ServiceContainer>(std::move(overrides));
        return *services;
    }
};
