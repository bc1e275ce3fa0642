/*
 * Builds a terminal that already holds the token its fake server demands, then lets a test queue
 * operations, run sync cycles and read back the outbox. The constructor works from the bottom up:
 * server, database, settings, repositories, api and last the worker that uses them. Calls wait for
 * their result, so steps run strictly in the order written.
 */
#include "support/sync_rig.h"

#include "support/database_helpers.h"

#include "support/await.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

SyncRig::SyncRig(ZantoApiTimeouts timeouts)
{
    if (!server.start())
        throw std::runtime_error("the fake back office cannot listen on 127.0.0.1");
    server.requireTerminalToken(QString::fromLatin1(terminalToken));
    db = std::make_unique<ZantoDatabase>(_openConnection());
    store = std::make_unique<DatabaseSyncStateStore>(*db);
    // The path is copied into the reader, which therefore does not depend on dir.
    const QString folder = dir.path();
    settings = std::make_unique<SettingsRepository>(*store, secrets, clock, [folder] { return folder; });
    outbox = std::make_unique<OutboxRepository>(*db, SystemUuidGenerator::instance(), clock);
    orders = std::make_unique<OrdersRepository>(*db, *outbox, u"0f3a9c1e-2b7d-4e11-9a55-7c0d2e4b6a10"_s,
                                                SystemUuidGenerator::instance(), clock);
    // Must match the token required of the server above; the api reads it back through the
    // settings.
    await(settings->setToken(QString::fromLatin1(terminalToken)));

    ZantoApiOptions options;
    options.factory = &factory;
    options.timeouts = timeouts;
    options.versionReader = []() -> std::optional<QString> { return u"1.0.0"_s; };
    // The api's token readers keep this bare pointer, so settings must outlive api; the member
    // order sees to that.
    SettingsRepository *reader = settings.get();
    api = std::make_unique<ZantoApi>(
        AppConfig{server.origin()}, [reader] { return reader->staffToken(); },
        [reader] { return reader->token(); }, options);
    worker = std::make_unique<SyncWorker>(*api, *db, *outbox, *settings, *orders,
                                          [this](Json device) { revocations.push_back(std::move(device)); },
                                          clock);
}

SyncRig::~SyncRig()
{
    // The worker goes first: it uses the database closed next, and its callback writes to
    // revocations, which is declared after it and would otherwise be destroyed before it.
    worker.reset();
    db->close();
}

SyncOutcome SyncRig::sync()
{
    return await(worker->syncOnce());
}

QString SyncRig::enqueue(const QString &type, Json payload)
{
    // Distinct times keep allOperations in queue order: two calls from time t fall at t+1 and t+2
    // seconds.
    clock.advanceSeconds(1);
    return await(outbox->enqueue(type, std::move(payload)));
}

void SyncRig::insertOrder(const QString &clientUuid)
{
    OrdersCompanion order;
    order.clientUuid = clientUuid;
    order.createdAt = clock.nowUtc();
    order.totalCents = qint64(1500);
    // Writes the row directly, without calling orders or outbox.
    await(db->insert(db->orders(), std::move(order)));
}

std::optional<OutboxData> SyncRig::operation(const QString &uuid)
{
    return storedOperation(*db, uuid);
}

std::vector<OutboxData> SyncRig::allOperations()
{
    // The rowid settles ties between operations queued straight through outbox while the clock
    // stood still.
    return await(db->select(db->outbox()).orderBy({db->outbox().createdAt.asc(), ascending(rowidOf(u"outbox"_s))}).get());
}
