#pragma once

#include "core/http_client_factory.h"
#include "core/uuid_generator.h"
#include "core/zanto_api.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/outbox_repository.h"
#include "data/sync/sync_worker.h"
#include "demo/fake_back_office.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"

#include <memory>
#include <vector>

// A paired terminal wired to a fake back office on 127.0.0.1: its own data folder and database,
// settings, outbox, orders and the sync worker, all reading one fake clock.
class SyncRig
{
public:
    static constexpr const char *terminalToken = "terminal-token-1";

    explicit SyncRig(ZantoApiTimeouts timeouts = {});
    ~SyncRig();
    SyncRig(const SyncRig &) = delete;
    SyncRig &operator=(const SyncRig &) = delete;

    // One cycle, run to its end.
    SyncOutcome sync();
    // Queues an operation one second after the previous one; returns its uuid.
    QString enqueue(const QString &type, Json payload);
    // An order row the "order.created" operation of `clientUuid` refers to.
    void insertOrder(const QString &clientUuid);
    [[nodiscard]] std::optional<OutboxData> operation(const QString &uuid);
    [[nodiscard]] std::vector<OutboxData> allOperations();

    TempDataDir dir;
    FakeBackOffice server;
    FakeClock clock;
    HttpClientFactory factory;
    std::unique_ptr<ZantoDatabase> db;
    std::unique_ptr<DatabaseSyncStateStore> store;
    MemorySecureStore secrets;
    std::unique_ptr<SettingsRepository> settings;
    std::unique_ptr<OutboxRepository> outbox;
    std::unique_ptr<OrdersRepository> orders;
    std::unique_ptr<ZantoApi> api;
    std::unique_ptr<SyncWorker> worker;
    // Device maps handed to the revocation callback, in order.
    std::vector<Json> revocations;
};
