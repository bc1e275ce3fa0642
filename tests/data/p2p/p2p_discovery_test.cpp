#include "data/local/zanto_database.h"
#include "data/p2p/p2p_discovery.h"
#include "data/p2p/peer_network_error.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/temp_data_dir.h"

#include "p2p_test_support.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Two loopback addresses let one machine play two terminals: the host stored in a row shows who
// sent the beacon.
const QHostAddress kHubAddress(u"127.0.0.2"_s);
const QHostAddress kClientAddress(u"127.0.0.3"_s);

// Sorted by uuid, so row indexes don't depend on which beacon came first: "client-uuid" is row 0
// and "hub-uuid" row 1.
std::vector<Peer> peerRows(ZantoDatabase &db)
{
    auto query = db.select(db.peers());
    query.orderBy(db.peers().uuid.asc());
    return await(query.get());
}

// Port 0 lets the system pick a free port, and the empty target list leaves each test to say where
// beacons go. The options hold a bare pointer to the clock, so the clock must outlive their use.
P2PDiscoveryOptions loopbackOptions(const QHostAddress &address, const Clock *clock)
{
    P2PDiscoveryOptions options;
    options.bindAddress = address;
    options.listenPort = 0;
    options.targets = {};
    options.clock = clock;
    return options;
}

} // namespace

TEST(PeerDiscovery, BeaconsBecomePeerRowsOrAreDropped)
{
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);
    const QHostAddress sender(u"127.0.0.2"_s);
    // The fields after recorded have defaults because a dropped case has no peer to compare them
    // with.
    struct Case
    {
        const char *label;
        QByteArray datagram;
        bool recorded;
        QString name = {};
        qint64 port = 0;
        bool isHub = false;
    };
    // A missing field and a wrong one are treated differently. Without "name" or "port" the peer
    // gets "Terminal" and 8765, but "name":7 or "port":"8765" drops the whole beacon. Role is the
    // exception: the number 1 is accepted and read as not a hub.
    const std::vector<Case> cases = {
        {"full hub beacon",
         R"({"app":"tillozanto","uuid":"b","name":"Bar","role":"hub","port":9000})", true, u"Bar"_s, 9000, true},
        {"no name, no port, client",
         R"({"app":"tillozanto","uuid":"b","role":"client"})", true, u"Terminal"_s, 8765, false},
        {"role of another type", R"({"app":"tillozanto","uuid":"b","role":1})", true, u"Terminal"_s, 8765, false},
        {"other program", R"({"app":"other","uuid":"b","role":"hub"})", false},
        {"no app", R"({"uuid":"b"})", false},
        {"own beacon", R"({"app":"tillozanto","uuid":"me","role":"hub"})", false},
        {"port as text", R"({"app":"tillozanto","uuid":"b","port":"8765"})", false},
        {"port zero", R"({"app":"tillozanto","uuid":"b","port":0})", false},
        {"port too high", R"({"app":"tillozanto","uuid":"b","port":70000})", false},
        {"port with a fraction", R"({"app":"tillozanto","uuid":"b","port":8765.5})", false},
        {"name not text", R"({"app":"tillozanto","uuid":"b","name":7})", false},
        {"uuid not text", R"({"app":"tillozanto","uuid":5})", false},
        {"empty uuid", R"({"app":"tillozanto","uuid":""})", false},
        {"not an object", R"(["tillozanto"])", false},
        {"not JSON", "tillozanto", false},
        {"invalid UTF-8", "{\"app\":\"tillozanto\",\"uuid\":\"b\",\"name\":\"\xff\xfe\"}", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The last argument is the terminal's own uuid, which is why the beacon carrying "me"
        // yields no peer.
        const auto peer = P2PDiscovery::peerFromBeacon(c.datagram, sender, now, u"me"_s);
        ASSERT_EQ(peer.has_value(), c.recorded);
        if (!peer)
            continue;
        EXPECT_EQ(*peer->uuid, u"b"_s);
        EXPECT_EQ(*peer->name, c.name);
        EXPECT_EQ(*peer->port, c.port);
        EXPECT_EQ(*peer->isHub, c.isHub);
        EXPECT_EQ(*peer->host, u"127.0.0.2"_s);
        EXPECT_EQ(*peer->lastSeenAt, std::optional<QDateTime>(now));
    }
    // A sender seen through a dual-stack socket is stored as its IPv4 address.
    const auto mapped = P2PDiscovery::peerFromBeacon(R"({"app":"tillozanto","uuid":"b"})",
                                                     QHostAddress(u"::ffff:127.0.0.3"_s), now, u"me"_s);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped->host, u"127.0.0.3"_s);
}

TEST(PeerDiscovery, TwoTerminalsHearEachOtherAndALaterBeaconReplacesTheRow)
{
    TempDataDir dir;
    // The database and clock are declared before the discovery objects that use them, so they are
    // destroyed after them.
    ZantoDatabase db(_openConnection());
    FakeClock clock;
    P2PDiscovery hub(db, u"hub-uuid"_s, u"Caisse"_s, u"hub"_s, 9100, loopbackOptions(kHubAddress, &clock));
    P2PDiscovery client(db, u"client-uuid"_s, u"Caisse"_s, u"client"_s, 8765,
                        loopbackOptions(kClientAddress, &clock));
    // Both must be started before the targets are set: with listenPort 0, boundPort() has no real
    // number to give until the socket is bound.
    hub.start();
    client.start();
    // Each also hears its own beacon, which leaves no row.
    hub.setTargets({{kClientAddress, client.boundPort()}, {kHubAddress, hub.boundPort()}});
    client.setTargets({{kHubAddress, hub.boundPort()}});
    int recordedByHub = 0;
    int recordedByClient = 0;
    int droppedByHub = 0;
    // The hub is among its own targets, so its beacon comes back to it and must be reported as not
    // recorded.
    QObject::connect(&hub, &P2PDiscovery::beaconHandled, [&](bool recorded) {
        recorded ? ++recordedByHub : ++droppedByHub;
    });
    QObject::connect(&client, &P2PDiscovery::beaconHandled, [&](bool recorded) {
        if (recorded)
            ++recordedByClient;
    });
    hub._announce();
    client._announce();
    // The counts are lower bounds, since more than one beacon may be handled before the wait ends.
    ASSERT_TRUE(waitUntil([&] { return recordedByHub >= 1 && recordedByClient >= 1 && droppedByHub >= 1; }));

    auto rows = peerRows(db);
    ASSERT_EQ(rows.size(), 2u);
    // The port in a row is the one announced in the beacon (8765, 9100), not the UDP port it was
    // sent from; the host comes from the sender's address.
    EXPECT_EQ(rows[0], (Peer{u"client-uuid"_s, u"Caisse"_s, u"127.0.0.3"_s, 8765, false, clock.nowUtc()}));
    EXPECT_EQ(rows[1], (Peer{u"hub-uuid"_s, u"Caisse"_s, u"127.0.0.2"_s, 9100, true, clock.nowUtc()}));

    // The same terminal now announces itself as a client: its row is replaced in place.
    clock.advanceSeconds(5);
    // Handed straight to the handler, with no socket between. Awaiting it ensures the row is
    // written before it is read, and the five seconds added to the clock make a stale lastSeenAt
    // show.
    EXPECT_TRUE(await(client._handleBeacon(
        R"({"app":"tillozanto","uuid":"hub-uuid","name":"Bar","role":"client","port":8765})",
        kHubAddress)));
    rows = peerRows(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (Peer{u"hub-uuid"_s, u"Bar"_s, u"127.0.0.2"_s, 8765, false, clock.nowUtc()}));
    hub.stop();
    client.stop();
    db.close();
}

TEST(PeerDiscovery, TheTimerRepeatsTheBeaconAndStopEndsSendingAndReading)
{
    TempDataDir dir;
    ZantoDatabase db(_openConnection());
    QUdpSocket recorder;
    // Bound before the options are filled in, because the beacon target needs its port.
    ASSERT_TRUE(recorder.bind(kClientAddress, 0));
    P2PDiscoveryOptions options = loopbackOptions(kHubAddress, nullptr);
    options.targets = {{kClientAddress, recorder.localPort()}};
    options.interval = std::chrono::milliseconds(5);
    P2PDiscovery discovery(db, u"hub-uuid"_s, u"Caisse"_s, u"hub"_s, 8765, options);
    discovery.start();
    EXPECT_TRUE(discovery.isRunning());
    // Kept now for the rebind at the end, when the socket is already closed.
    const quint16 port = discovery.boundPort();

    QList<QByteArray> received;
    // Reads until nothing is pending, because one readyRead can stand for several datagrams.
    QObject::connect(&recorder, &QUdpSocket::readyRead, [&] {
        while (recorder.hasPendingDatagrams())
            received.append(recorder.receiveDatagram().data());
    });
    ASSERT_TRUE(waitUntil([&] { return received.size() >= 3; }));
    // Compared byte for byte, so the order of the keys counts too.
    EXPECT_EQ(received.first(),
              R"({"app":"tillozanto","uuid":"hub-uuid","name":"Caisse","role":"hub","port":8765})");

    discovery.stop();
    discovery.stop(); // twice is harmless
    EXPECT_FALSE(discovery.isRunning());
    // A marker arrives after every datagram sent before it: beacons sent before the stop but not
    // yet read are read before it, and only what comes after it counts.
    QUdpSocket marker;
    marker.writeDatagram("fence", kClientAddress, recorder.localPort());
    ASSERT_TRUE(waitUntil([&] { return received.contains("fence"); }));
    // Drops the earlier beacons and the fence, leaving the list to what is sent after the stop.
    received.clear();
    // An announcement on a stopped object must send nothing; a beacon sent here would show up
    // beside the marker.
    discovery._announce();
    marker.writeDatagram("marker", kClientAddress, recorder.localPort());
    ASSERT_TRUE(waitUntil([&] { return received.contains("marker"); }));
    EXPECT_EQ(received, QList<QByteArray>{"marker"});

    // The port is free again: nothing reads it any more.
    QUdpSocket rebind;
    // DontShareAddress makes the bind fail if another socket still holds the port.
    EXPECT_TRUE(rebind.bind(kHubAddress, port, QUdpSocket::DontShareAddress));
    db.close();
}

TEST(PeerDiscovery, APortInUseFailsTheStartAndLeavesNothingRunning)
{
    TempDataDir dir;
    ZantoDatabase db(_openConnection());
    QUdpSocket holder;
    // Held exclusively, so discovery's bind to the same address and port has to fail.
    ASSERT_TRUE(holder.bind(kHubAddress, 0, QUdpSocket::DontShareAddress));
    P2PDiscoveryOptions options = loopbackOptions(kHubAddress, nullptr);
    options.listenPort = holder.localPort();
    P2PDiscovery discovery(db, u"hub-uuid"_s, u"Caisse"_s, u"hub"_s, 8765, options);
    EXPECT_THROW(discovery.start(), PeerNetworkError);
    EXPECT_FALSE(discovery.isRunning());
    db.close();
}
