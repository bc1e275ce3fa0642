/*
 * Runs the peer sync service against real sockets on loopback addresses and checks how it starts
 * and stops, where it keeps the shared secret and how it relays queued operations to a hub. Each
 * test builds one or more terminals and drives the service's coroutines with await. For a hub to
 * queue a relay, both terminals must hold the same secret, and the client needs a hub row in its
 * peers table, written by a beacon or by the test. Results are read back from the outboxes, the
 * answers and the ports left free.
 */
#include "core/http_client_factory.h"
#include "core/zanto_api.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/zanto_database.h"
#include "data/p2p/p2p_node.h"
#include "data/p2p/p2p_sync_service.h"
#include "data/p2p/peer_network_error.h"
#include "demo/fake_back_office.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"

#include "p2p_test_support.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kServiceSecret = u"provisioned-peer-secret"_s;

// One terminal: its own data folder, database, outbox, protected storage and peer service.
struct Terminal
{
    // Builds the service but does not start it, so a test can fill the protected storage first. A
    // null clock is passed on as it is; the relay test hands in a fake one to decide how old a
    // peer is.
    Terminal(const QString &address, const QString &uuid, const Clock *clock = nullptr)
        : address(address)
    {
        db = std::make_unique<ZantoDatabase>(_openConnection());
        outboxRows(*db); // opens the file while this terminal's data folder is current
        outbox = std::make_unique<OutboxRepository>(*db);
        P2PSyncOptions options;
        options.bindAddress = QHostAddress(address);
        // Port 0 lets the system pick free ports, so terminals in one process do not collide.
        // Tests read the real numbers back with node()->port() and boundPort().
        options.nodePort = 0;
        options.discoveryPort = 0;
        options.beaconTargets = {};
        options.clock = clock;
        service = std::make_unique<P2PSyncService>(*db, *outbox, secrets, uuid, u"Caisse"_s,
                                                   u"client"_s, options);
    }
    ~Terminal()
    {
        // The service works on the database and the outbox, so it goes before the database closes.
        // The data folder is declared ahead of them and therefore outlives them.
        service.reset();
        db->close();
    }
    void addOperation(const char *uuid)
    {
        await(outbox->enqueueRaw(QString::fromLatin1(uuid), u"order.created"_s,
                                 Json{{"client_uuid", uuid}}, std::nullopt));
    }
    // Writes a peers row directly, as if a beacon had been heard at the given time. The port is a
    // qint64, so a number outside the TCP range can be stored, and a null time stands for a peer
    // never seen.
    void addPeer(const QString &uuid, const QString &host, qint64 port, bool isHub, QDateTime seen)
    {
        PeersCompanion peer;
        peer.uuid = uuid;
        peer.name = u"Caisse"_s;
        peer.host = host;
        peer.port = port;
        peer.isHub = isHub;
        peer.lastSeenAt = seen;
        await(db->insertOrReplace(db->peers(), peer));
    }

    QString address;
    TempDataDir dir;
    std::unique_ptr<ZantoDatabase> db;
    std::unique_ptr<OutboxRepository> outbox;
    MemorySecureStore secrets;
    std::unique_ptr<P2PSyncService> service;
};

bool tcpPortFree(const QString &address, quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress(address), port);
}

bool udpPortFree(const QString &address, quint16 port)
{
    QUdpSocket probe;
    // Exclusive binding makes this fail while another socket holds the port, where a shared bind
    // could succeed and hide it.
    return probe.bind(QHostAddress(address), port, QUdpSocket::DontShareAddress);
}

QStringList uuidsOf(const std::vector<OutboxData> &rows)
{
    QStringList uuids;
    for (const OutboxData &row : rows)
        uuids.append(row.operationUuid);
    return uuids;
}

} // namespace

// The first start creates the node and the discovery, further starts only raise the count, and
// just the stop that brings it back to 0 tears them down. Closing one of two screens must leave
// the other working.
TEST(PeerService, StartsAreCountedSoTwoScreensShareOneRun)
{
    Terminal hub(u"127.0.0.2"_s, u"hub-uuid"_s);
    hub.secrets.values[u"p2p_secret"_s] = kServiceSecret;
    await(hub.service->stop()); // without a start: nothing
    EXPECT_EQ(hub.service->startCount(), 0);

    await(hub.service->start(true));
    P2PNode *node = hub.service->node();
    P2PDiscovery *discovery = hub.service->discovery();
    ASSERT_TRUE(node && discovery);
    EXPECT_EQ(hub.service->role(), u"hub"_s);
    EXPECT_EQ(discovery->port(), node->port()); // the beacon announces the node's port
    await(hub.service->start(true)); // the second screen
    EXPECT_EQ(hub.service->startCount(), 2);
    EXPECT_EQ(hub.service->node(), node);
    EXPECT_EQ(hub.service->discovery(), discovery);

    // Read now, because the last stop removes both objects and their port numbers with them. The
    // raw pointers stay usable after the first stop only because one start is still counted.
    const quint16 nodePort = node->port();
    const quint16 udpPort = discovery->boundPort();
    await(hub.service->stop());
    EXPECT_EQ(hub.service->startCount(), 1);
    EXPECT_TRUE(node->isListening());
    EXPECT_TRUE(discovery->isRunning());

    await(hub.service->stop());
    EXPECT_EQ(hub.service->startCount(), 0);
    EXPECT_EQ(hub.service->node(), nullptr);
    EXPECT_EQ(hub.service->discovery(), nullptr);
    EXPECT_TRUE(tcpPortFree(u"127.0.0.2"_s, nodePort));
    EXPECT_TRUE(udpPortFree(u"127.0.0.2"_s, udpPort));
}

TEST(PeerService, StartsAndStopsThatArriveDuringAStartAreCounted)
{
    Terminal client(u"127.0.0.3"_s, u"client-uuid"_s);
    {
        // A QCoro task runs from the call up to its first suspension, so both starts are under way
        // before either is awaited.
        auto first = client.service->start(false);
        auto second = client.service->start(false);
        await(std::move(first));
        await(std::move(second));
        EXPECT_EQ(client.service->startCount(), 2);
        await(client.service->stop());
        await(client.service->stop());
        EXPECT_EQ(client.service->discovery(), nullptr);
    }
    {
        // The screen closed before its start had finished: nothing may stay running.
        auto starting = client.service->start(false);
        await(client.service->stop());
        await(std::move(starting));
        EXPECT_EQ(client.service->startCount(), 0);
        EXPECT_EQ(client.service->discovery(), nullptr);
    }
}

// A start either succeeds whole or throws and undoes itself: count 0, no node, no discovery, ports
// released. The services here share the hub terminal's database, outbox and secret but have their
// own options; the terminal's own service is never started.
TEST(PeerService, AFailedStartLeavesNothingBound)
{
    Terminal hub(u"127.0.0.2"_s, u"hub-uuid"_s);
    hub.secrets.values[u"p2p_secret"_s] = kServiceSecret;
    {
        // The node's port is taken.
        QTcpServer holder;
        ASSERT_TRUE(holder.listen(QHostAddress(u"127.0.0.2"_s), 0));
        P2PSyncOptions options;
        options.bindAddress = QHostAddress(u"127.0.0.2"_s);
        options.nodePort = holder.serverPort();
        options.discoveryPort = 0;
        options.beaconTargets = {};
        P2PSyncService service(*hub.db, *hub.outbox, hub.secrets, u"hub-uuid"_s, u"Caisse"_s,
                               u"client"_s, options);
        EXPECT_THROW(await(service.start(true)), PeerNetworkError);
        EXPECT_EQ(service.startCount(), 0);
        EXPECT_EQ(service.node(), nullptr);
        EXPECT_EQ(service.discovery(), nullptr);
    }
    {
        // The node listens, then the discovery port turns out taken: the node is closed again.
        QUdpSocket holder;
        ASSERT_TRUE(holder.bind(QHostAddress(u"127.0.0.2"_s), 0, QUdpSocket::DontShareAddress));
        QTcpServer probe;
        // Finds a free TCP port and lets it go, so the node gets a number known beforehand. After
        // the failure there is no node left to ask, and the port check below needs it.
        ASSERT_TRUE(probe.listen(QHostAddress(u"127.0.0.2"_s), 0));
        const quint16 nodePort = probe.serverPort();
        probe.close();
        P2PSyncOptions options;
        options.bindAddress = QHostAddress(u"127.0.0.2"_s);
        options.nodePort = nodePort;
        options.discoveryPort = holder.localPort();
        options.beaconTargets = {};
        P2PSyncService service(*hub.db, *hub.outbox, hub.secrets, u"hub-uuid"_s, u"Caisse"_s,
                               u"client"_s, options);
        EXPECT_THROW(await(service.start(true)), PeerNetworkError);
        EXPECT_EQ(service.startCount(), 0);
        EXPECT_TRUE(tcpPortFree(u"127.0.0.2"_s, nodePort));
        // The next start tries again and succeeds once the port is free.
        holder.close();
        await(service.start(true));
        EXPECT_EQ(service.startCount(), 1);
        await(service.stop());
    }
}

// Order of preference: the secret in protected storage, then the row in the settings table, then a
// new random one. A row is removed once protected storage holds the secret; until then it stays,
// as it is the only readable copy.
TEST(PeerService, TheSecretLivesOnlyInProtectedStorage)
{
    struct Case
    {
        const char *label;
        std::optional<QString> stored;
        std::optional<QString> provisioned;
        bool failReads = false;
        bool failWrites = false;
        QString expected;          // empty: a new random one
        bool rowRemains = false;
        std::optional<QString> storedAfter; // what protected storage holds afterwards
    };
    // In the third case the store holds s1 but cannot be read, so s2 from the row is used, written
    // over s1, and the row is dropped. In the fourth the write fails too, so s2 is returned and
    // the row stays.
    const std::vector<Case> cases = {
        {"protected storage wins, a stale row goes", u"s1"_s, u"s2"_s, false, false, u"s1"_s, false, u"s1"_s},
        {"a provisioned row moves to protected storage", std::nullopt, u"s2"_s, false, false, u"s2"_s, false, u"s2"_s},
        {"an unreadable store counts as empty", u"s1"_s, u"s2"_s, true, false, u"s2"_s, false, u"s2"_s},
        {"a refusing store keeps the row", std::nullopt, u"s2"_s, true, true, u"s2"_s, true, std::nullopt},
        {"an empty row counts as none", std::nullopt, u""_s, false, false, QString(), false, std::nullopt},
        {"nothing anywhere: a new secret is kept", std::nullopt, std::nullopt, false, false, QString(), false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Terminal terminal(u"127.0.0.3"_s, u"client-uuid"_s);
        DatabaseSyncStateStore settings(*terminal.db);
        if (c.stored)
            terminal.secrets.values[u"p2p_secret"_s] = *c.stored;
        if (c.provisioned)
            await(settings.write(u"p2p_secret"_s, *c.provisioned));
        // Faults are switched on after the seeding and off again before the checks, which call
        // _secret() a second time for new secrets.
        terminal.secrets.failReads(c.failReads);
        terminal.secrets.failWrites(c.failWrites);

        const QString secret = await(terminal.service->_secret());
        terminal.secrets.failAll(false);
        // A new secret cannot be known beforehand, so here storage is compared with the returned
        // value and storedAfter is not consulted.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(secret.size(), 36);
            EXPECT_EQ(terminal.secrets.values.value(u"p2p_secret"_s), secret);
            EXPECT_EQ(await(terminal.service->_secret()), secret); // kept for the next start
        } else {
            EXPECT_EQ(secret, c.expected);
            EXPECT_EQ(terminal.secrets.values.contains(u"p2p_secret"_s), c.storedAfter.has_value());
            if (c.storedAfter) {
                EXPECT_EQ(terminal.secrets.values.value(u"p2p_secret"_s), *c.storedAfter);
            }
        }
        const auto row = await(settings.read(u"p2p_secret"_s));
        EXPECT_EQ(row.has_value() && !row->isEmpty(), c.rowRemains);
    }
}

// Six peers are recorded, but only hub-uuid and gone-hub qualify as hubs heard recently. Three of
// the four others point at the listening node, so accepting one of them would show up as an extra
// request in hubRequests.
TEST(PeerService, TheRelayGoesToEveryLiveHubAndLeavesTheOutboxAlone)
{
    FakeClock clock(QDateTime::currentDateTimeUtc());
    Terminal hub(u"127.0.0.2"_s, u"hub-uuid"_s);
    hub.secrets.values[u"p2p_secret"_s] = kServiceSecret;
    await(hub.service->start(true));
    const qint64 nodePort = hub.service->node()->port();
    int hubRequests = 0;
    QObject::connect(hub.service->node(), &P2PNode::answered, [&](int) { ++hubRequests; });

    Terminal client(u"127.0.0.3"_s, u"client-uuid"_s, &clock);
    client.secrets.values[u"p2p_secret"_s] = kServiceSecret;
    // No hub heard yet: nothing is sent.
    client.addOperation("op-1");
    EXPECT_EQ(await(client.service->relayToHub()), 0);

    const QDateTime now = clock.nowUtc();
    // The age limit lies between the two values used here: 119 seconds is still live, 121 seconds
    // is not. The client uses the fake clock, so a slow run does not age the rows.
    client.addPeer(u"hub-uuid"_s, u"127.0.0.2"_s, nodePort, true, now.addSecs(-119));
    client.addPeer(u"gone-hub"_s, u"127.0.0.4"_s, tcpPortFree(u"127.0.0.4"_s, 9) ? 9 : 10, true, now);
    client.addPeer(u"stale-hub"_s, u"127.0.0.2"_s, nodePort, true, now.addSecs(-121));
    client.addPeer(u"never-seen"_s, u"127.0.0.2"_s, nodePort, true, QDateTime());
    client.addPeer(u"client-2"_s, u"127.0.0.2"_s, nodePort, false, now);
    // Above 65535 and so no TCP port; cut to 16 bits it would turn into 4464. The relay must cope
    // with such a row.
    client.addPeer(u"bad-port"_s, u"127.0.0.2"_s, 70000, true, now);

    // Nothing due on the client: nothing is sent either.
    await(client.db->deleteWhere(client.db->outbox()));
    EXPECT_EQ(await(client.service->relayToHub()), 0);
    EXPECT_EQ(hubRequests, 0);

    for (const char *uuid : {"op-1", "op-2", "op-3"})
        client.addOperation(uuid);
    // The full rows are compared afterwards, since a relay only copies: nothing may be removed or
    // marked on the client.
    const auto before = outboxRows(*client.db);
    // Three operations, not three per hub: the result counts operations handed over, however many
    // hubs were tried.
    EXPECT_EQ(await(client.service->relayToHub()), 3);
    EXPECT_EQ(hubRequests, 1);
    EXPECT_EQ(outboxRows(*client.db), before);
    EXPECT_EQ(uuidsOf(outboxRows(*hub.db)), (QStringList{u"op-1"_s, u"op-2"_s, u"op-3"_s}));

    // A hub relays nothing.
    EXPECT_EQ(await(hub.service->relayToHub()), 0);
    await(hub.service->stop());
}

// Two terminals on their own loopback addresses: the client cannot reach the back office, hears
// the hub's beacon, relays to it; the hub queues each operation once and pushes them itself.
TEST(PeerService, AClientOfflineRelaysThroughTheHubWhichPushesToTheBackOffice)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    HttpClientFactory factory;
    auto makeApi = [&] {
        ZantoApiOptions options;
        options.factory = &factory;
        options.timeouts.connect = std::chrono::seconds(5);
        options.timeouts.receive = std::chrono::seconds(5);
        auto token = []() -> QCoro::Task<std::optional<QString>> { co_return u"terminal-token-1"_s; };
        auto none = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        return std::make_unique<ZantoApi>(AppConfig{server.origin()}, none, token, options);
    };

    Terminal hub(u"127.0.0.2"_s, u"hub-uuid"_s);
    Terminal client(u"127.0.0.3"_s, u"client-uuid"_s);
    hub.secrets.values[u"p2p_secret"_s] = kServiceSecret;
    client.secrets.values[u"p2p_secret"_s] = kServiceSecret;
    await(hub.service->start(true));
    await(client.service->start(false));

    // The hub's beacon reaches the client's discovery.
    P2PDiscovery *hubDiscovery = hub.service->discovery();
    P2PDiscovery *clientDiscovery = client.service->discovery();
    bool heard = false;
    // The flag tells whether the beacon was recorded; only then does the client have a hub row to
    // relay to.
    QObject::connect(clientDiscovery, &P2PDiscovery::beaconHandled, [&](bool recorded) { heard |= recorded; });
    hubDiscovery->setTargets({{QHostAddress(u"127.0.0.3"_s), clientDiscovery->boundPort()}});
    hubDiscovery->_announce();
    ASSERT_TRUE(waitUntil([&] { return heard; }));

    client.addOperation("order-1");
    client.addOperation("order-2");
    Json operations = Json::array();
    for (const OutboxData &row : outboxRows(*client.db))
        operations.push_back({{"uuid", toStd(row.operationUuid)}, {"type", toStd(row.type)},
                              {"payload", Json::parse(toStd(row.payloadJson))}});

    // The back office cannot be reached from the client.
    server.overrideAll(FakeReply::drop());
    auto clientApi = makeApi();
    EXPECT_THROW(await(clientApi->push(operations)), HttpError);
    EXPECT_EQ(await(client.service->relayToHub()), 2);
    EXPECT_EQ(await(client.service->relayToHub()), 2); // relayed again: ignored by the hub
    EXPECT_EQ(uuidsOf(outboxRows(*hub.db)), (QStringList{u"order-1"_s, u"order-2"_s}));
    EXPECT_EQ(outboxRows(*client.db).size(), 2u);

    // A terminal with another secret is refused and queues nothing.
    int refused = 0;
    QObject::connect(hub.service->node(), &P2PNode::answered, [&](int status) {
        if (status == 401)
            ++refused;
    });
    // The running client picks up the changed secret on its next relay, so the service has to read
    // it per relay rather than once at start.
    client.secrets.values[u"p2p_secret"_s] = u"another-secret"_s;
    client.addOperation("order-3");
    // Three, because order-1 and order-2 are still in the client's outbox. Whether the hub queued
    // them cannot be told from this number, hence the check of its outbox below.
    EXPECT_EQ(await(client.service->relayToHub()), 3); // answered, so counted as handed over
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(outboxRows(*hub.db).size(), 2u);

    // The hub reaches the back office and pushes what it holds.
    server.clearOverrides();
    Json hubOperations = Json::array();
    for (const OutboxData &row : await(hub.outbox->pending()))
        hubOperations.push_back({{"uuid", toStd(row.operationUuid)}, {"type", toStd(row.type)},
                                 {"payload", Json::parse(toStd(row.payloadJson))}});
    auto hubApi = makeApi();
    const Json results = await(hubApi->push(hubOperations));
    EXPECT_EQ(results.size(), 2u);
    QStringList pushed;
    for (const Json &operation : server.pushedOperations())
        pushed.append(fromStd(operation.value("uuid", std::string())));
    EXPECT_EQ(pushed, (QStringList{u"order-1"_s, u"order-2"_s}));

    await(client.service->stop());
    await(hub.service->stop());
}

TEST(PeerService, AHubThatNeverAnswersDoesNotHoldTheRelay)
{
    QTcpServer silentHub; // accepts and never answers
    ASSERT_TRUE(silentHub.listen(QHostAddress(u"127.0.0.2"_s), 0));
    Terminal client(u"127.0.0.3"_s, u"client-uuid"_s);
    client.secrets.values[u"p2p_secret"_s] = kServiceSecret;
    P2PSyncOptions options;
    // Set on a second service built over the client's data. Without a timeout the relay would wait
    // on a connection that is accepted but stays silent.
    options.relayReceiveTimeout = std::chrono::milliseconds(200);
    P2PSyncService service(*client.db, *client.outbox, client.secrets, u"client-uuid"_s,
                           u"Caisse"_s, u"client"_s, options);
    client.addPeer(u"hub-uuid"_s, u"127.0.0.2"_s, silentHub.serverPort(), true,
                   QDateTime::currentDateTimeUtc());
    client.addOperation("op-1");
    // This service was never started: a relay needs only the peers table, the outbox and the
    // secret. No answer means nothing counts as handed over.
    EXPECT_EQ(await(service.relayToHub()), 0);
    EXPECT_TRUE(silentHub.hasPendingConnections()); // the request did reach it
    EXPECT_EQ(outboxRows(*client.db).size(), 1u);
}

namespace {

// A hub on 127.0.0.2 that records each complete request body, then answers 200 or closes the
// connection without a word.
struct RecordingHub
{
    RecordingHub()
    {
        // ASSERT macros cannot be used in a constructor, so the test checks isListening() before
        // it goes on.
        server.listen(QHostAddress(u"127.0.0.2"_s), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    static const QRegularExpression lengthHeader(u"content-length:\\s*(\\d+)"_s,
                                                                 QRegularExpression::CaseInsensitiveOption);
                    const auto match = lengthHeader.match(QString::fromLatin1(buffer->left(end)));
                    const qsizetype length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
                    // The 4 covers the blank line that ends the headers. With the headers ending
                    // at 200 and a Content-Length of 50, the request is complete at 254 bytes;
                    // until then the handler waits for more.
                    if (buffer->size() < end + 4 + length)
                        return;
                    bodies.append(buffer->mid(end + 4, length));
                    buffer->clear();
                    if (answer)
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                    // Bytes already written are still sent before the socket closes, so the 200
                    // goes out; with answer false the client sees only the close.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QTcpServer server;
    QList<QByteArray> bodies;
    bool answer = true;
};

} // namespace

TEST(PeerService, TheRelaySkipsUnreadablePayloadsAndReachesTheHubAtMostOnce)
{
    RecordingHub hub;
    ASSERT_TRUE(hub.server.isListening());
    Terminal client(u"127.0.0.3"_s, u"client-uuid"_s);
    client.secrets.values[u"p2p_secret"_s] = kServiceSecret;
    client.addPeer(u"hub-uuid"_s, u"127.0.0.2"_s, hub.server.serverPort(), true, QDateTime::currentDateTimeUtc());
    for (const char *uuid : {"op-1", "op-broken", "op-2"})
        client.addOperation(uuid);
    // The row is damaged in SQL because addOperation builds its payload from a Json value and so
    // stores valid text.
    await(client.db->run([](Connection &c) {
        c.execute(u"UPDATE outbox SET payload_json = '{\"client_uuid\": ' WHERE operation_uuid = 'op-broken'"_s);
    }));

    // Two of three: the unreadable row is left out and the others still go, in one request.
    EXPECT_EQ(await(client.service->relayToHub()), 2);
    ASSERT_EQ(hub.bodies.size(), 1);
    const Json relayed = Json::parse(hub.bodies.first().toStdString());
    ASSERT_EQ(relayed["operations"].size(), 2u);
    EXPECT_EQ(relayed["operations"][0]["uuid"], "op-1");
    EXPECT_EQ(relayed["operations"][1]["uuid"], "op-2");

    // A hub that closes the connection without answering gets the relay once, not again.
    hub.answer = false;
    hub.bodies.clear();
    // A resend would have reached the hub before the relay failed.
    EXPECT_EQ(await(client.service->relayToHub()), 0);
    // The one body shows that the hub did receive the relay, while the 0 above shows it is not
    // counted without an answer.
    EXPECT_EQ(hub.bodies.size(), 1);
}
