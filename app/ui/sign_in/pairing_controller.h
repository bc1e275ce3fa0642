#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class ServiceContainer;

inline constexpr std::chrono::milliseconds kPairingPollInterval{3000};

// What the pairing screen and its controller use beyond the container. Each empty entry takes
// the real one; tests hand in fakes and a short poll.
struct PairingScreenDeps
{
    std::chrono::milliseconds pollInterval = kPairingPollInterval;
    // The proxy chosen when the setting is empty; the environment, then the system, by default.
    std::function<QCoro::Task<std::optional<QString>>()> systemProxy;
    // The certificate a failed TLS handshake met; the process-wide diagnostics by default.
    std::function<QCoro::Task<QString>(QString)> describeTlsFailure;
    // The lines of the network diagnostics; the process-wide diagnostics by default.
    std::function<QCoro::Task<QStringList>(QString)> runNetworkDiagnostics;
};

// The rules of the pairing screen, without widgets: taking over or starting a pairing attempt,
// the periodic poll and the claim of the terminal token, the pasted token, the proxy and the
// network diagnostics report. Once a token is stored it announces paired() exactly once.
class PairingController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PairingController)

public:
    static constexpr std::chrono::milliseconds defaultPollInterval = kPairingPollInterval;

    enum class Failure { None, Connection, Clock };

    static const QString clockMessage;
    static const QString proxySavedMessage;

    explicit PairingController(ServiceContainer &services, PairingScreenDeps deps = {}, QObject *parent = nullptr);
    ~PairingController() override;

    [[nodiscard]] bool isStarting() const { return _starting; }
    [[nodiscard]] const std::optional<QString> &attemptUuid() const { return _attemptUuid; }
    [[nodiscard]] QString code() const { return _code.value_or(QString()); }
    [[nodiscard]] QString pairUrl() const { return _pairUrl.value_or(QString()); }
    [[nodiscard]] Failure failure() const { return _failure; }
    // The technical detail of the last start failure, secrets masked: shown small under the message
    // and written to the log.
    [[nodiscard]] const std::optional<QString> &detail() const { return _detail; }
    [[nodiscard]] bool isPolling() const { return _pollTimer.isActive(); }
    [[nodiscard]] bool isPaired() const { return _paired; }

    // The failure message for a start failure's technical detail.
    [[nodiscard]] static Failure failureFor(const QString &detail);

    // Takes over the stored attempt of this terminal, or starts a new one, then polls.
    QCoro::Task<> _start(bool forceNew = false);
    // One poll: the attempt's status, and the claim once it is paired. Skipped while the previous
    // poll still waits, so two polls never claim twice.
    QCoro::Task<> _poll();
    // Stores a pasted token. A blank or unusable one is refused (false) and changes nothing.
    QCoro::Task<bool> useToken(QString text);
    [[nodiscard]] static bool isAcceptableToken(const QString &text);
    // Stores the proxy setting (trimmed, also when empty), installs the proxy for the process and
    // rebuilds the API client.
    QCoro::Task<> saveProxy(QString text);
    // The diagnostics report as the dialog shows it.
    QCoro::Task<QString> diagnosticsReport();
    // The screen closed: no more polls, nothing more is shown or announced.
    void close();

Q_SIGNALS:
    void changed();
    void paired();

private:
    void _startPolling();
    QCoro::Task<> _finishPairing();

    ServiceContainer &_services;
    PairingScreenDeps _options;
    std::optional<QString> _attemptUuid;
    std::optional<QString> _code;
    std::optional<QString> _pairUrl;
    std::optional<QString> _pairSecret;
    Failure _failure = Failure::None;
    std::optional<QString> _detail;
    bool _starting = true;
    bool _pollInFlight = false;
    bool _paired = false;
    bool _closed = false;
    QTimer _pollTimer;
};
