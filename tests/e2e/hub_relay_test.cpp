// ctest-label: e2e
// Two terminals on one network while the back office is away: the client's sync step fails and
// relays its queued sales to the hub, the hub keeps them with its own; when the back office comes
// back both push, and every sale arrives exactly once, counted by the order's client UUID. The
// terminals listen on their own loopback addresses (127.0.0.2 and 127.0.0.3) and nothing else.
#include "core/http_client_factory.h"
#include "data/local/order_inputs.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/p2p/p2p_discovery.h"
#include "data/p2p/p2p_sync_service.h"
#include "demo/fake_back_office.h"
#include "providers.h"
#include "support/database_helpers.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"
#include "ui/screen_background_work.h"

#include <QHash>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr char kToken[] = "terminal-token-relay";

// One terminal as the screens see it: its own data folder and database, protected storage holding
// its token and the shared peer secret, the service container, and the working screens' sync step.
struct Terminal
{
    Terminal(const QString &address, const QString &uuid, bool hub, const QString &origin, HttpClientFactory &factory)
    {
        database = std::make_unique<ZantoDatabase>(_openConnection());
        await(database->run([](Connection &) { return 0; })); // opened while this folder is current
        secrets.values[QString::fromLatin1(P2PSyncService::secretKey)] = u"shared-peer-secret"_s;

        ServiceContainer::Overrides overrides;
        overrides.database = database.get();
        overrides.secureStore = &secrets;
        overrides.terminalUuid = uuid;
        overrides.isHub = hub;
        overrides.config = AppConfig{origin};
        overrides.apiOptions.factory = &factory;
        overrides.apiOptions.timeouts.connect = std::chrono::milliseconds(2000);
        overrides.apiOptions.timeouts.receive = std::chrono::milliseconds(2000);
        auto peers = std::make_shared<P2PSyncOptions>();
        peers->bindAddress = QHostAddress(address);
        peers->nodePort = 0;
        peers->discoveryPort = 0;
        peers->beaconTargets.clear();
        overrides.p2pOptions = peers;
        services = std::make_unique<ServiceContainer>(overrides);
        await(services->settings().setToken(QString::fromLatin1(kToken)));
        work = std::make_unique<ScreenBackgroundWork>(*services, u"orders"_s);
        await(work->startPeerService());
    }
    ~Terminal()
    {
        work.reset();
        for (int i = 0; i < 4; ++i)
            await(database->run([](Connection &) { return 0; }));
        services.reset();
        database->close();
    }

    QString sell(qint64 cents)
    {
        OrderInput input;
        CartLine line;
        line.menuItemId = 12;
        line.name = u"Harira"_s;
        line.unitPriceCents = cents;
        input.items.push_back(line);
        input.preparationPrintMode = u"local"_s;
        PaymentOutcome payment;
        payment.cashCents = cents;
        input.applyPayment(payment);
        return await(services->orders().createOrder(input));
    }
    SyncOutcome syncStep() { return await(work->syncStep()); }
    qint64 pendingOperations()
    {
        return await(database->select(database->outbox()).where(database->outbox().status != u"applied"_s).count());
    }

    TempDataDir dir;
    std::unique_ptr<ZantoDatabase> database;
    MemorySecureStore secrets;
    std::unique_ptr<ServiceContainer> services;
    std::unique_ptr<ScreenBackgroundWork> work;
};

} // namespace

TEST(HubRelay, SalesRelayedWhileTheBackOfficeIsAwayArriveOnceWhenItReturns)
{
    FakeBackOffice backOffice;
    ASSERT_TRUE(backOffice.start());
    backOffice.requireTerminalToken(QString::fromLatin1(kToken));
    HttpClientFactory factory;

    Terminal hub(u"127.0.0.2"_s, u"hub-terminal"_s, true, backOffice.origin(), factory);
    Terminal client(u"127.0.0.3"_s, u"client-terminal"_s, false, backOffice.origin(), factory);

    // The hub's beacon reaches the client, which now knows a live hub.
    P2PDiscovery *hubDiscovery = hub.services->p2pSyncService().discovery();
    P2PDiscovery *clientDiscovery = client.services->p2pSyncService().discovery();
    ASSERT_TRUE(hubDiscovery && clientDiscovery);
    bool heard = false;
    QObject::connect(clientDiscovery, &P2PDiscovery::beaconHandled, [&](bool recorded) { heard |= recorded; });
    hubDiscovery->setTargets({{QHostAddress(u"127.0.0.3"_s), clientDiscovery->boundPort()}});
    hubDiscovery->_announce();
    ASSERT_TRUE(waitUntil([&] { return heard; }));

    // The back office goes away: connections close without an answer.
    backOffice.overrideAll(FakeReply::drop());
    QStringList clientSales;
    QStringList hubSales;
    for (int i = 0; i < 3; ++i) {
        clientSales << client.sell(1200 + i);
        EXPECT_FALSE(client.syncStep().ok()); // fails, and relays what is queued
    }
    hubSales << hub.sell(3000);
    EXPECT_FALSE(hub.syncStep().ok());
    EXPECT_EQ(client.pendingOperations(), 3) << "relaying changes nothing in the client's outbox";
    EXPECT_EQ(hub.pendingOperations(), 4) << "the hub holds its sale and the client's three, each once";
    EXPECT_TRUE(backOffice.pushedOperations().empty());

    // It comes back: the hub pushes first, then the client pushes the same operations again.
    backOffice.clearOverrides();
    EXPECT_EQ(hub.syncStep(), SyncOutcome::finished());
    EXPECT_EQ(client.syncStep(), SyncOutcome::finished());
    EXPECT_EQ(hub.pendingOperations(), 0);
    EXPECT_EQ(client.pendingOperations(), 0);

    QHash<QString, int> arrived;
    for (const Json &operation : backOffice.pushedOperations()) {
        EXPECT_EQ(operation["type"], "order.created");
        ++arrived[fromStd(operation["payload"]["client_uuid"].get<std::string>())];
    }
    EXPECT_EQ(arrived.size(), clientSales.size() + hubSales.size());
    for (const QString &sale : clientSales + hubSales)
        EXPECT_EQ(arrived.value(sale), 1) << sale.toStdString();

    // The client still learns the numbers the back office gave its sales: its own push is answered
    // "duplicate" with the same ids.
    for (const QString &sale : clientSales) {
        const Order order = orderHeld(*client.database, sale);
        EXPECT_TRUE(order.serverNumber.has_value()) << sale.toStdString();
        EXPECT_TRUE(order.synced);
    }
}
