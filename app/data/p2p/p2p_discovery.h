#pragma once

#include "data/local/table_rows.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class QTimer;
class QUdpSocket;
class ZantoDatabase;

using BeaconTarget = QPair<QHostAddress, quint16>;

struct P2PDiscoveryOptions
{
    static constexpr quint16 defaultPort = 8766;

    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 listenPort = defaultPort; // 0: any free port (tests)
    QList<BeaconTarget> targets = {{QHostAddress(QHostAddress::Broadcast), defaultPort}};
    std::chrono::milliseconds interval = std::chrono::seconds(3);
    const Clock *clock = nullptr; // the system clock when null
};

// Announces this terminal on the local network with a small JSON beacon and records the beacons
// of the other terminals in the `peers` table. Runs on the UI thread's event loop.
class P2PDiscovery final : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 defaultNodePort = 8765;

    P2PDiscovery(ZantoDatabase &database, QString terminalUuid, QString name, QString role,
                 quint16 port, P2PDiscoveryOptions options = {}, QObject *parent = nullptr);
    ~P2PDiscovery() override;

    // Binds the socket, starts the timer and sends the first beacon. Throws PeerNetworkError when
    // the socket cannot be bound; nothing runs then. Starting a running discovery does nothing.
    void start();
    // Stops the timer and closes the socket. Safe to call at any time.
    void stop();
    [[nodiscard]] bool isRunning() const;
    // The port the socket is bound to (0 when stopped).
    [[nodiscard]] quint16 boundPort() const;
    void setTargets(QList<BeaconTarget> targets) { _options.targets = std::move(targets); }

    [[nodiscard]] const QString &terminalUuid() const { return _terminalUuid; }
    [[nodiscard]] const QString &role() const { return _role; }
    [[nodiscard]] quint16 port() const { return _port; }

    // The beacon's bytes: {"app","uuid","name","role","port"} as UTF-8 JSON.
    [[nodiscard]] QByteArray beacon() const;
    // Sends one beacon to every target when the socket is open; a failed send is ignored.
    void _announce();

    // The peers row a datagram describes, or none when it is not a readable beacon of another
    // terminal of this system.
    [[nodiscard]] static std::optional<PeersCompanion>
    peerFromBeacon(const QByteArray &datagram, const QHostAddress &sender, const QDateTime &now,
                   const QString &ownUuid);
    // Records the datagram's peer; true when a row was written. Never throws.
    [[nodiscard]] QCoro::Task<bool> _handleBeacon(QByteArray datagram, QHostAddress sender);

Q_SIGNALS:
    // After each received datagram has been handled (recorded or dropped).
    void beaconHandled(bool recorded);

private:
    void readPending();

    ZantoDatabase &_database;
    QString _terminalUuid;
    QString _name;
    QString _role;
    quint16 _port;
    P2PDiscoveryOptions _options;
    std::unique_ptr<QUdpSocket> _socket;
    std::unique_ptr<QTimer> _timer;
};
