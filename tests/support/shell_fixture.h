#pragma once

#include "core/http_client_factory.h"
#include "data/local/zanto_database.h"
#include "data/p2p/p2p_sync_service.h"
#include "demo/fake_back_office.h"
#include "providers.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"
#include "ui/language_listener.h"

#include "support/await.h"
#include "support/background_work_settle.h"

#include <QTest>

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

// The peer service of a test: loopback sockets on free ports, no beacon sent anywhere.
inline std::shared_ptr<const P2PSyncOptions> loopbackPeerOptions()
{
    auto options = std::make_shared<P2PSyncOptions>();
    options->bindAddress = QHostAddress(QHostAddress::LocalHost);
    options->nodePort = 0;
    options->discoveryPort = 0;
    options->beaconTargets.clear();
    return options;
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
        // A working screen's start-up runs to its end on the container's services, also after the
        // screen closed: the container must outlive it.
        if (services)
            (void)waitForBackgroundWork(*services);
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
        if (!overrides.p2pOptions)
            overrides.p2pOptions = loopbackPeerOptions();
        services = std::make_unique<ServiceContainer>(std::move(overrides));
        // As the program's entry does: a language set on the container reaches the widgets.
        LanguageListener::install(*services);
        return *services;
    }
};
