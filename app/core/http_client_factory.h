#pragma once

#include <QFuture>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class RootCertificateSource;

// One HTTP client of the process: a network access manager that carries the proxy chosen when it
// was made, and the TLS context that every request it prepares carries. Replies made through it
// are children of its manager: keep the client alive while one is in flight.
class HttpClient final
{
public:
    HttpClient(std::unique_ptr<QNetworkAccessManager> manager, QSslConfiguration tls);
    // A client whose TLS context is still being made on a pool thread.
    HttpClient(std::unique_ptr<QNetworkAccessManager> manager, QFuture<QSslConfiguration> tls);
    ~HttpClient();
    Q_DISABLE_COPY_MOVE(HttpClient)

    [[nodiscard]] QNetworkAccessManager &manager() const { return *_manager; }
    // Waits for the context while it is still being made.
    [[nodiscard]] const QSslConfiguration &tls() const;
    // Finished once the TLS context is made: a coroutine awaits it before its first request, so
    // the thread is not held while the process's roots are read.
    [[nodiscard]] QFuture<QSslConfiguration> tlsReady() const { return _pending; }
    // A request to url that carries the client's TLS context (waiting for it, see tlsReady).
    [[nodiscard]] QNetworkRequest request(const QUrl &url) const;

private:
    std::unique_ptr<QNetworkAccessManager> _manager;
    QFuture<QSslConfiguration> _pending;
    mutable std::optional<QSslConfiguration> _tls;
};

// Makes every HTTP client of the process, so that all of them go through the chosen proxy (no
// direct fallback, loopback and local network included) and trust the same roots: the system's,
// the embedded ones and the extra roots exported from the system's stores.
class HttpClientFactory final
{
public:
    HttpClientFactory();
    // systemRoots reads the system's roots (on a pool thread); tests give their own.
    explicit HttpClientFactory(std::function<QList<QSslCertificate>()> systemRoots);
    Q_DISABLE_COPY_MOVE(HttpClientFactory)

    // The process-wide factory.
    static HttpClientFactory &process();

    // Clients made afterwards use this proxy (host:port, optionally user:password@host:port);
    // existing clients keep theirs. None or an empty text: the platform's default choice.
    void installHttpOverrides(std::optional<QString> proxy);
    [[nodiscard]] std::optional<QString> installedProxy() const { return _proxy; }

    // With no context given, the server security context; the client is made at once, even while
    // the roots are still being read (see HttpClient::tlsReady).
    [[nodiscard]] std::unique_ptr<HttpClient>
    createHttpClient(std::optional<QSslConfiguration> context = std::nullopt);

    // A client for a peer on the local network: never through a proxy (what it carries, such as
    // the peer secret, must not reach one) and never redirected elsewhere.
    [[nodiscard]] static std::unique_ptr<HttpClient> createLocalNetworkClient();

    // Waits for the roots while they are still being read.
    [[nodiscard]] QSslConfiguration serverSecurityContext();
    // Reads the system's and the embedded roots on a pool thread (else the first client starts
    // it), so that no client made at start-up holds the UI thread while they are read.
    void prepareTrustInBackground();

    // Once per factory: fetches the system's extra roots (at most the source's time limit) and
    // trusts them from then on. Never fails; a failed attempt leaves nothing and may be retried.
    QCoro::Task<> loadWindowsRootCertificates(RootCertificateSource &source);
    QCoro::Task<> loadWindowsRootCertificates();
    [[nodiscard]] bool hasWindowsRoots() const { return _windowsRoots.has_value(); }

    // The proxy for a host:port text. A text that does not read as one still gives a proxy that
    // cannot be reached, so nothing ever goes out directly instead.
    [[nodiscard]] static QNetworkProxy networkProxyFor(const QString &text);

private:
    static void _trust(QList<QSslCertificate> &trusted, const QString &pem);
    [[nodiscard]] static QList<QSslCertificate> _blocks(const QString &pem);
    [[nodiscard]] static QSslConfiguration _configuration(const QList<QSslCertificate> &trusted);
    // The server security context, made on a pool thread.
    [[nodiscard]] QFuture<QSslConfiguration> _context();

    std::function<QList<QSslCertificate>()> _systemRoots;
    std::optional<QString> _proxy;
    std::optional<QString> _windowsRoots;
    std::optional<QFuture<QSslConfiguration>> _securityContext;
    std::optional<QFuture<QList<QSslCertificate>>> _roots;
};
