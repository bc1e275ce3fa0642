/*
 * Runs the local-network peer exchange: counted start and stop of its services, the lookup of the
 * shared secret, and the relay of a client's due operations over HTTP. The first start creates the
 * node on a hub and then the discovery; later starts add to a count, and the stop that brings it
 * to 0 tears both down. A relay reads the recently heard hubs, builds one JSON body from the due
 * outbox rows and posts it to the hubs in turn.
 */
#include "data/p2p/p2p_sync_service.h"

#include "core/bounded_request.h"
#include "core/clock.h"
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/json.h"
#include "core/outside_json.h"
#include "core/uuid_generator.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/small_keyed_tables.h"
#include "data/local/secure_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/p2p/p2p_node.h"
#include "data/sync/outbox_repository.h"
#include "data/p2p/peer_network_error.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPeers, "zanto.p2p.service")

namespace {
OrderingTerm peersInTableOrder()
{
    return ascending(rowidOf(u"peers"_s));
}
} // namespace

P2PSyncService::P2PSyncService(ZantoDatabase &database, OutboxRepository &outbox,
                               SecureStore &secureStorage, QString terminalUuid, QString name,
                               QString role, P2PSyncOptions options, QObject *parent)
    : QObject(parent), _database(database), _outbox(outbox), _secureStorage(secureStorage),
      _terminalUuid(std::move(terminalUuid)), _name(std::move(name)), _role(std::move(role)),
      _options(std::move(options))
{
}

P2PSyncService::~P2PSyncService()
{
    stopNow();
}

// Callers are counted and the services are not restarted for them: isHub matters to the call that
// really starts them, and a later caller's value is ignored until the count is back to 0.
QCoro::Task<void> P2PSyncService::start(bool isHub)
{
    if (_startCount > 0) {
        ++_startCount;
        co_return;
    }
    if (_starting) {
        // The other screen's start is still under way: this one counts once it has finished.
        ++_joinersWhileStarting;
        const auto running = co_await qCoro(this, &P2PSyncService::startFinished);
        if (!running)
            throw PeerNetworkError(u"The peer service could not start"_s);
        // This caller adds nothing to _startCount itself: the starting call includes it in the sum
        // before it emits the signal.
        co_return;
    }
    _starting = true;
    _joinersWhileStarting = 0;
    _stopsWhileStarting = 0;
    try {
        co_await startNow(isHub);
    } catch (...) {
        stopNow();
        _starting = false;
        _startCount = 0;
        Q_EMIT startFinished(false);
        throw;
    }
    _starting = false;
    // One for this caller, plus those that joined, minus the stops that came meanwhile: two
    // joiners and one stop give 1 + 2 - 1 = 2. At 0 no starter is left, so the services are taken
    // down at once.
    _startCount = 1 + _joinersWhileStarting - _stopsWhileStarting;
    if (_startCount <= 0) {
        _startCount = 0;
        stopNow();
    }
    Q_EMIT startFinished(_startCount > 0);
}

QCoro::Task<void> P2PSyncService::startNow(bool isHub)
{
    _role = isHub ? u"hub"_s : u"client"_s;
    const QString secret = co_await _secret();
    quint16 announcedPort = P2PNodeOptions::defaultPort;
    if (isHub) {
        P2PNodeOptions nodeOptions;
        nodeOptions.bindAddress = _options.bindAddress;
        nodeOptions.port = _options.nodePort;
        _node = std::make_unique<P2PNode>(_outbox, _terminalUuid, _name, u"hub"_s, nodeOptions);
        // With nodePort 0 the system picks the port, so the beacon must carry what start returned
        // and not the configured number. The node therefore comes before the discovery.
        announcedPort = _node->start(secret);
    }
    P2PDiscoveryOptions discoveryOptions;
    discoveryOptions.bindAddress = _options.bindAddress;
    discoveryOptions.listenPort = _options.discoveryPort;
    discoveryOptions.targets = _options.beaconTargets;
    discoveryOptions.interval = _options.beaconInterval;
    discoveryOptions.clock = _options.clock;
    _discovery = std::make_unique<P2PDiscovery>(_database, _terminalUuid, _name, _role,
                                                 announcedPort, discoveryOptions);
    _discovery->start();
}

QCoro::Task<void> P2PSyncService::stop()
{
    // Tearing down here could not undo what startNow has yet to create after its wait; the stop is
    // noted and settled when the start finishes.
    if (_starting) {
        ++_stopsWhileStarting;
        co_return;
    }
    if (_startCount > 1) {
        --_startCount;
        co_return;
    }
    if (_startCount == 1) {
        _startCount = 0;
        stopNow();
    }
}

// May be called twice: release empties each pointer, so a second call finds nothing to stop. The
// objects are stopped at once but deleted later from the event loop, after calls still running in
// them have returned.
void P2PSyncService::stopNow()
{
    if (_discovery) {
        _discovery->stop();
        _discovery.release()->deleteLater();
    }
    if (_node) {
        _node->stop();
        _node.release()->deleteLater();
    }
}

QCoro::Task<QString> P2PSyncService::_secret()
{
    const QString key = QString::fromLatin1(secretKey);
    std::optional<QString> stored;
    try {
        stored = co_await _secureStorage.read(key);
    } catch (const std::exception &error) {
        qCWarning(lcPeers) << "Protected storage unreadable:" << error.what();
    }
    // Read even when protected storage has a secret, because a leftover entry must then be
    // removed, an empty one included. Without a stored secret, an empty entry counts as none.
    DatabaseSyncStateStore settings(_database);
    const std::optional<QString> provisioned = co_await settings.read(key);
    const bool hasProvisioned = provisioned && !provisioned->isEmpty();

    if (stored && !stored->isEmpty()) {
        // A copy left in the settings table must not outlive the one in protected storage.
        if (provisioned) {
            co_await settings.remove(key);
        }
        co_return *stored;
    }
    if (hasProvisioned) {
        try {
            co_await _secureStorage.write(key, *provisioned);
            co_await settings.remove(key);
        } catch (const SecureStoreError &error) {
            // Kept where it is until protected storage takes it: losing it would cut the relay.
            qCWarning(lcPeers) << "Peer secret not moved to protected storage:" << error.what();
        }
        co_return *provisioned;
    }
    UuidGenerator &uuids = _options.uuids ? *_options.uuids : SystemUuidGenerator::instance();
    const QString fresh = uuids.next();
    try {
        co_await _secureStorage.write(key, fresh);
    } catch (const SecureStoreError &error) {
        // Used for this run only; the next start makes another.
        qCWarning(lcPeers) << "New peer secret not kept:" << error.what();
    }
    co_return fresh;
}

QCoro::Task<std::vector<Peer>> P2PSyncService::_freshHubs()
{
    const Clock &clock = _options.clock ? *_options.clock : SystemClock::instance();
    // The comparison below is strict, so a hub heard exactly 120 seconds ago is already too old:
    // at 12:02:00 its row must be later than 12:00:00.
    const QDateTime cutoff = clock.nowUtc().addSecs(-freshHubSeconds);
    const auto &peers = _database.peers();
    auto query = _database.select(peers);
    // One row per peer, the latest written, should an older build have left two under one key.
    query.where(SmallKeyedTables::answered(PeersTable::info()) && peers.isHub == true && peers.lastSeenAt > cutoff)
        .orderBy(peersInTableOrder());
    co_return co_await query.get();
}

QCoro::Task<int> P2PSyncService::relayToHub()
{
    if (_role == u"hub"_s)
        co_return 0;
    // Hubs, due rows and usable payloads are checked before the secret is fetched, because _secret
    // may create and store a new one; a relay with nothing to send does not get that far.
    const std::vector<Peer> hubs = co_await _freshHubs();
    if (hubs.empty())
        co_return 0;
    const std::vector<OutboxData> due = co_await _outbox.pending();
    if (due.empty())
        co_return 0;

    Json operations = Json::array();
    for (const OutboxData &operation : due) {
        // An unreadable payload is not relayed: the direct push marks it failed where staff see it.
        Json payload = parseOutsideJson(operation.payloadJson);
        if (!payload.is_object())
            continue;
        operations.push_back({{"uuid", toStd(operation.operationUuid)},
                              {"type", toStd(operation.type)},
                              {"payload", std::move(payload)}});
    }
    if (operations.empty())
        co_return 0;
    const QByteArray body = QByteArray::fromStdString(Json{{"operations", operations}}.dump());
    const QString secret = co_await _secret();

    int handedOver = 0;
    // One hub after the other, so a silent one holds up those behind it until its timeout. The sum
    // counts per hub: 3 operations with 2 hubs answering give 6.
    for (const Peer &hub : hubs) {
        if (co_await _post(hub, secret, body))
            handedOver += static_cast<int>(operations.size());
    }
    co_return handedOver;
}

QCoro::Task<bool> P2PSyncService::_post(Peer hub, QString secret, QByteArray body)
{
    // Only an address and a port a beacon could have given: nothing else reaches the URL.
    const QHostAddress address(hub.host);
    // QHostAddress takes literal addresses and looks up no names, so a host name ends up null here
    // and is refused. The range check also keeps the cast to int below exact.
    if (address.isNull() || hub.port < 1 || hub.port > 65535)
        co_return false;
    // Made at the first relay and then reused; the shared copy taken below keeps the client alive
    // while its request is pending.
    if (!_network)
        _network = HttpClientFactory::createLocalNetworkClient();
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(address.toString());
    url.setPort(static_cast<int>(hub.port));
    url.setPath(u"/p2p/push"_s);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json; charset=utf-8"_s);
    // Only visible ASCII goes into a header; anything else is sent as no secret (the hub refuses).
    if (SettingsRepository::isUsableToken(secret))
        request.setRawHeader("X-P2P-Secret", secret.toLatin1());
    request.setRawHeader("Connection", "close");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    // One relay reaches the hub at most once: the body refuses the transport's own resend.
    std::shared_ptr<HttpClient> client = _network;
    BoundedRequest relay(client, request, "POST",
                         RequestLimits{_options.relayConnectTimeout, _options.relayReceiveTimeout}, body);
    co_await relay.finished();
    (void)relay.readAll();
    // A refusal or a server error counts as answered too, so the total of relayToHub says that
    // hubs replied, not that they queued the operations.
    const bool answered = relay.status() > 0;
    if (!answered)
        qCInfo(lcPeers) << "Hub" << hub.host << "not reached:" << relay.failure(url.path()).message();
    co_return answered;
}
