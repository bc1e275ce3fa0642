/*
 * Lets terminals find each other over UDP: a timer sends a JSON beacon to the configured targets,
 * and datagrams heard on the same socket become rows in the peers table. Reading, checking and
 * storing are separate steps: readPending() drains the socket, peerFromBeacon() accepts or drops
 * the content, and _handleBeacon() writes the row on the database worker. The open socket marks
 * the running state, so start() sets it only after a successful bind. A write may end after the
 * discovery is destroyed, and the code after each wait allows for that.
 */
#include "data/p2p/p2p_discovery.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/json.h"
#include "core/outside_json.h"
#include "data/local/small_keyed_tables.h"
#include "data/local/zanto_database.h"
#include "data/p2p/peer_network_error.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDiscovery, "zanto.p2p.discovery")

namespace {

const Clock &clockOf(const P2PDiscoveryOptions &options)
{
    return options.clock ? *options.clock : SystemClock::instance();
}

// A sender heard on a dual-stack socket shows as ::ffff:a.b.c.d; keep the IPv4 text.
QString hostText(const QHostAddress &sender)
{
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : sender.toString();
}

// Not a coroutine: the job is built outside any co_await expression.
QCoro::Task<void> writePeer(ZantoDatabase &database, PeersCompanion row)
{
    return database.run([&database, row = std::move(row)](Connection &c) { SmallKeyedTables::write(c, database.peers(), row); });
}

} // namespace

P2PDiscovery::P2PDiscovery(ZantoDatabase &database, QString terminalUuid, QString name,
                           QString role, quint16 port, P2PDiscoveryOptions options, QObject *parent)
    : QObject(parent), _database(database), _terminalUuid(std::move(terminalUuid)),
      _name(std::move(name)), _role(std::move(role)), _port(port), _options(std::move(options))
{
}

P2PDiscovery::~P2PDiscovery()
{
    stop();
}

void P2PDiscovery::start()
{
    if (_socket)
        return;
    // Held in a local until the bind succeeds: if it throws, _socket stays null, isRunning() stays
    // false and start() can be tried again.
    auto socket = std::make_unique<QUdpSocket>();
    // Exclusive: a second program on the port must make this start fail, not share the beacons.
    if (!socket->bind(_options.bindAddress, _options.listenPort, QUdpSocket::DontShareAddress)) {
        throw PeerNetworkError(u"Peer discovery cannot listen on UDP port %1: %2"_s
                                   .arg(_options.listenPort)
                                   .arg(socket->errorString()));
    }
    connect(socket.get(), &QUdpSocket::readyRead, this, &P2PDiscovery::readPending);
    _socket = std::move(socket);

    _timer = std::make_unique<QTimer>();
    _timer->setInterval(_options.interval);
    connect(_timer.get(), &QTimer::timeout, this, &P2PDiscovery::_announce);
    _timer->start();
    // The timer first fires after a full interval, three seconds by default, so the first beacon
    // is sent by hand.
    _announce();
}

void P2PDiscovery::stop()
{
    if (_timer) {
        _timer->stop();
        _timer.reset();
    }
    if (_socket) {
        // Cut the signal first, so that closing the socket cannot call readPending() again.
        _socket->disconnect(this);
        _socket->close();
        _socket.reset();
    }
}

bool P2PDiscovery::isRunning() const
{
    return _socket != nullptr;
}

quint16 P2PDiscovery::boundPort() const
{
    // Asks the socket rather than the options, because a listenPort of 0 lets the system pick the
    // port.
    return _socket ? _socket->localPort() : 0;
}

QByteArray P2PDiscovery::beacon() const
{
    // The port sent is the one given to the constructor, not the UDP port listened on. The beacon
    // carries no host; the receiver takes it from the datagram's sender.
    const Json object = {{"app", "tillozanto"},
                         {"uuid", toStd(_terminalUuid)},
                         {"name", toStd(_name)},
                         {"role", toStd(_role)},
                         {"port", _port}};
    return QByteArray::fromStdString(object.dump());
}

void P2PDiscovery::_announce()
{
    if (!_socket)
        return;
    const QByteArray bytes = beacon();
    // The result of each send is ignored, so one unreachable target does not keep the beacon from
    // the others.
    for (const BeaconTarget &target : std::as_const(_options.targets))
        _socket->writeDatagram(bytes, target.first, target.second);
}

void P2PDiscovery::readPending()
{
    // Every waiting datagram, or the socket stops signalling new ones.
    while (_socket && _socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = _socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        QPointer<P2PDiscovery> self(this);
        // The lambda captures nothing and takes its state as parameters, which the coroutine frame
        // keeps; captures would die with the lambda at the end of this loop pass. A dropped
        // datagram can finish without suspending, so a slot may call stop() inside the loop, hence
        // the check of _socket on each pass.
        auto handle = [](QPointer<P2PDiscovery> self, QCoro::Task<bool> task) -> QCoro::Task<> {
            const bool recorded = co_await std::move(task);
            if (self)
                Q_EMIT self->beaconHandled(recorded);
        };
        runDetached(handle(self, _handleBeacon(datagram.data(), datagram.senderAddress())));
    }
}

std::optional<PeersCompanion> P2PDiscovery::peerFromBeacon(const QByteArray &datagram,
                                                           const QHostAddress &sender,
                                                           const QDateTime &now,
                                                           const QString &ownUuid)
{
    // The parser rejects invalid UTF-8 inside strings and any byte outside the JSON grammar.
    const Json beacon = parseOutsideJson(datagram);
    // A failed parse shows up as a discarded value, so it is tested before any key is looked up.
    if (beacon.is_discarded() || !beacon.is_object())
        return std::nullopt;
    const auto app = beacon.find("app");
    if (app == beacon.end() || !app->is_string() || app->get<std::string>() != "tillozanto")
        return std::nullopt;
    const auto uuid = beacon.find("uuid");
    if (uuid == beacon.end() || !uuid->is_string() || uuid->get<std::string>().empty())
        return std::nullopt;
    const QString peerUuid = fromStd(uuid->get<std::string>());
    // A broadcast can come back to its own sender, which must not list itself as a peer.
    if (peerUuid == ownUuid)
        return std::nullopt;

    // A missing or null name falls back to this text, but a name of another type drops the whole
    // beacon.
    QString name = u"Terminal"_s;
    if (const auto it = beacon.find("name"); it != beacon.end() && !it->is_null()) {
        if (!it->is_string())
            return std::nullopt;
        name = fromStd(it->get<std::string>());
    }
    // A missing port takes the default 8765; null, a fraction or text drops the beacon. Reading
    // into 64 bits before the range check matters: 70000 is refused here, whereas narrowed to 16
    // bits it would pass as 4464.
    qint64 port = defaultNodePort;
    if (const auto it = beacon.find("port"); it != beacon.end()) {
        if (!it->is_number_integer())
            return std::nullopt;
        port = it->get<qint64>();
        if (port < 1 || port > 65535)
            return std::nullopt;
    }
    // Unlike name and port, a missing or wrongly typed role does not drop the beacon; the peer is
    // simply not a hub.
    const auto role = beacon.find("role");
    const bool isHub = role != beacon.end() && role->is_string() && role->get<std::string>() == "hub";

    PeersCompanion peer;
    peer.uuid = peerUuid;
    peer.name = name;
    peer.host = hostText(sender);
    peer.port = port;
    peer.isHub = isHub;
    // The time comes from the receiver's clock, so a peer with a wrong clock cannot distort it.
    peer.lastSeenAt = now.toUTC();
    return peer;
}

QCoro::Task<bool> P2PDiscovery::_handleBeacon(QByteArray datagram, QHostAddress sender)
{
    // Members are read only before the first suspension. After the wait just the local result and
    // the log are used, so this object may be gone by then.
    const auto peer = peerFromBeacon(datagram, sender, clockOf(_options).nowUtc(), _terminalUuid);
    if (!peer)
        co_return false;
    try {
        co_await writePeer(_database, *peer);
        co_return true;
    } catch (const std::exception &error) {
        // A failed write ends as false instead of an exception, and the peer's next beacon brings
        // a new attempt.
        qCWarning(lcDiscovery) << "Peer row not written:" << error.what();
        co_return false;
    }
}
