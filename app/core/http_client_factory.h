#pragma once

#include <QFuture>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <QCoro/QCoroTask>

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
    ~HttpClient();
    Q_DISABLE_COPY_MOVE(HttpClient)

    [[nodiscard]] QNetworkAccessManager &manager() const { return *m_manager; }
    [[nodiscard]] const QSslConfiguration &tls() const { return m_tls; }
    // A request to url that carries the client's TLS context.
    [[nodiscard]] QNetworkRequest request(const QUrl &url) const;

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QSslConfiguration m_tls;
};

// Makes every HTTP client of the process, so that all of them go through the chosen proxy (no
// direct fallback, loopback and local network included) and trust the same roots: the system's,
// the embedded ones and the extra roots exported from the system's stores.
class HttpClientFactory final
{
public:
    HttpClientFactory() = default;
    Q_DISABLE_COPY_MOVE(HttpClientFactory)

    // The process-wide factory.
    static HttpClientFactory &process();

    // Clients made afterwards use this proxy (host:port, optionally user:password@host:port);
    // existing clients keep theirs. None or an empty text: the platform's default choice.
    void installHttpOverrides(std::optional<QString> proxy);
    [[nodiscard]] std::optional<QString> installedProxy() const { return m_proxy; }

    // With no context given, the server security context.
    [[nodiscard]] std::unique_ptr<HttpClient>
    createHttpClient(std::optional<QSslConfiguration> context = std::nullopt);

    [[nodiscard]] QSslConfiguration serverSecurityContext();
    // Reads the system's and the embedded roots on a pool thread, so that the first client of the
    // process (a screen's first request) does not read them on the UI thread.
    void prepareTrustInBackground();

    // Once per factory: fetches the system's extra roots (at most the source's time limit) and
    // trusts them from then on. Never fails; a failed attempt leaves nothing and may be retried.
    QCoro::Task<> loadWindowsRootCertificates(RootCertificateSource &source);
    QCoro::Task<> loadWindowsRootCertificates();
    [[nodiscard]] bool hasWindowsRoots() const { return m_windowsRoots.has_value(); }

    // The proxy for a host:port text. A text that does not read as one still gives a proxy that
    // cannot be reached, so nothing ever goes out directly instead.
    [[nodiscard]] static QNetworkProxy networkProxyFor(const QString &text);

private:
    static void _trust(QList<QSslCertificate> &trusted, const QString &pem);
    [[nodiscard]] static QList<QSslCertificate> _roots();

    std::optional<QString> m_proxy;
    std::optional<QString> m_windowsRoots;
    std::optional<QSslConfiguration> m_context;
    QFuture<QList<QSslCertificate>> m_roots;
};
