#pragma once

#include <QHostInfo>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class HttpClientFactory;

// Name look-up with a time limit; none when the limit passed.
class HostResolver
{
public:
    virtual ~HostResolver() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QHostInfo>>
    lookup(QString host, std::chrono::milliseconds timeout) = 0;
};

// The system resolver. Names under the reserved ".invalid" domain fail at once, without a query.
class SystemHostResolver final : public HostResolver
{
public:
    [[nodiscard]] QCoro::Task<std::optional<QHostInfo>>
    lookup(QString host, std::chrono::milliseconds timeout) override;
    static HostResolver &instance();
};

struct NetworkDiagnosticsTimeouts
{
    std::chrono::milliseconds dns = std::chrono::seconds(8);
    std::chrono::milliseconds tcp = std::chrono::seconds(8);
    std::chrono::milliseconds tls = std::chrono::seconds(10);
    std::chrono::milliseconds httpsConnect = std::chrono::seconds(10);
    std::chrono::milliseconds httpsResponse = std::chrono::seconds(15);
};

// Tests the road to a server origin step by step (name, TCP, TLS, HTTPS) and reports it in fixed
// French lines for staff. The TLS steps accept any certificate, on a socket of their own, only to
// show it; trust shows in the HTTPS step, made through the process's normal clients.
class NetworkDiagnostics final
{
public:
    explicit NetworkDiagnostics(HttpClientFactory &factory,
                                HostResolver &resolver = SystemHostResolver::instance(),
                                NetworkDiagnosticsTimeouts timeouts = {});

    [[nodiscard]] QCoro::Task<QStringList> runNetworkDiagnostics(QString origin);
    // "Certificat présenté : <subject>\nÉmetteur : <issuer>", or empty. Never fails.
    [[nodiscard]] QCoro::Task<QString> describeTlsFailure(QString origin);

private:
    HttpClientFactory &_factory;
    HostResolver &_resolver;
    NetworkDiagnosticsTimeouts _timeouts;
};

// The same with the process-wide factory and the production time limits.
[[nodiscard]] QCoro::Task<QStringList> runNetworkDiagnostics(QString origin);
[[nodiscard]] QCoro::Task<QString> describeTlsFailure(QString origin);
