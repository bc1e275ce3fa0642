#include "http_client_factory.h"

#include "crypto_lifetime.h"
#include "embedded_certificates.h"
#include "errors.h"
#include "root_certificate_source.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTrust, "zanto.http.trust")

HttpClient::HttpClient(std::unique_ptr<QNetworkAccessManager> manager, QSslConfiguration tls)
    : _manager(std::move(manager)), _pending(QtFuture::makeReadyFuture(tls)), _tls(std::move(tls))
{
}

HttpClient::HttpClient(std::unique_ptr<QNetworkAccessManager> manager, QFuture<QSslConfiguration> tls)
    : _manager(std::move(manager)), _pending(std::move(tls))
{
}

HttpClient::~HttpClient() = default;

const QSslConfiguration &HttpClient::tls() const
{
    if (!_tls)
        _tls = _pending.result();
    return *_tls;
}

QNetworkRequest HttpClient::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    if (url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0)
        request.setSslConfiguration(tls());
    return request;
}

HttpClientFactory::HttpClientFactory() : HttpClientFactory(&QSslConfiguration::systemCaCertificates) {}

HttpClientFactory::HttpClientFactory(std::function<QList<QSslCertificate>()> systemRoots)
    : _systemRoots(std::move(systemRoots))
{
}

HttpClientFactory &HttpClientFactory::process()
{
    static HttpClientFactory factory;
    return factory;
}

void HttpClientFactory::installHttpOverrides(std::optional<QString> proxy)
{
    if (proxy)
        *proxy = proxy->trimmed();
    _proxy = std::move(proxy);
}

QNetworkProxy HttpClientFactory::networkProxyFor(const QString &text)
{
    const QUrl url(u"http://"_s + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
        return QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, 0);
    return QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), static_cast<quint16>(url.port()),
                         url.userName(QUrl::FullyDecoded), url.password(QUrl::FullyDecoded));
}

std::unique_ptr<HttpClient> HttpClientFactory::createHttpClient(std::optional<QSslConfiguration> context)
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    if (_proxy && !_proxy->isEmpty())
        manager->setProxy(networkProxyFor(*_proxy));
    if (context)
        return std::make_unique<HttpClient>(std::move(manager), *context);
    return std::make_unique<HttpClient>(std::move(manager), _context());
}

std::unique_ptr<HttpClient> HttpClientFactory::createLocalNetworkClient()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setProxy(QNetworkProxy::NoProxy);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // The default configuration loads Qt's TLS, and with it libcrypto.
    CryptoLifetime::keepUntilProcessEnd();
    return std::make_unique<HttpClient>(std::move(manager), QSslConfiguration::defaultConfiguration());
}

void HttpClientFactory::_trust(QList<QSslCertificate> &trusted, const QString &pem)
{
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem);
    for (const QSslCertificate &certificate : certificates) {
        if (!certificate.isNull())
            trusted.append(certificate);
    }
}

QList<QSslCertificate> HttpClientFactory::_blocks(const QString &pem)
{
    // Block by block, so that one damaged block costs only itself. An object of its own: pool
    // threads may parse two texts at once.
    const QRegularExpression block(u"-----BEGIN CERTIFICATE-----[\\s\\S]+?-----END CERTIFICATE-----"_s);
    QList<QSslCertificate> trusted;
    auto blocks = block.globalMatch(pem);
    while (blocks.hasNext())
        _trust(trusted, blocks.next().captured(0));
    return trusted;
}

void HttpClientFactory::prepareTrustInBackground()
{
    if (_roots)
        return;
    _roots = QtConcurrent::run([systemRoots = _systemRoots] {
        // Qt reads certificates with libcrypto: in most runs, its first use is here.
        CryptoLifetime::keepUntilProcessEnd();
        // Setting the list switches off the on-demand loading of the system roots: include them.
        QList<QSslCertificate> trusted = systemRoots();
        _trust(trusted, QString::fromUtf8(embeddedCaCertificatesPem));
        return trusted;
    });
}

QSslConfiguration HttpClientFactory::_configuration(const QList<QSslCertificate> &trusted)
{
    QSslConfiguration context = QSslConfiguration::defaultConfiguration();
    context.setCaCertificates(trusted);
    return context;
}

QFuture<QSslConfiguration> HttpClientFactory::_context()
{
    if (_securityContext)
        return *_securityContext;
    prepareTrustInBackground();
    if (_windowsRoots && !_windowsRoots->isEmpty()) {
        // The extra roots are parsed on a pool thread of their own while the system's are read (on
        // Linux they are the whole system bundle: as long to parse as the system's).
        _securityContext = QtConcurrent::run([roots = *_roots, pem = *_windowsRoots] {
            // It may parse before the system's roots are read: libcrypto's first use, then.
            CryptoLifetime::keepUntilProcessEnd();
            const QList<QSslCertificate> extra = _blocks(pem);
            return _configuration(roots.result() + extra);
        });
    } else {
        _securityContext = _roots->then(&HttpClientFactory::_configuration);
    }
    return *_securityContext;
}

QSslConfiguration HttpClientFactory::serverSecurityContext()
{
    return _context().result();
}

QCoro::Task<> HttpClientFactory::loadWindowsRootCertificates(RootCertificateSource &source)
{
    if (_windowsRoots)
        co_return;
    std::optional<QString> pem;
    try {
        pem = co_await source.exportPem();
    } catch (...) {
        qCWarning(lcTrust).noquote() << "the system's extra roots were not read:" << currentFailureText();
        co_return;
    }
    if (!pem)
        co_return;
    // Trimmed in place: the bundle is a few hundred kilobytes, and this runs on the UI thread
    // while the first screen is on its way.
    const QString text = std::move(*pem).trimmed();
    if (!text.contains(u"BEGIN CERTIFICATE"_s))
        co_return;
    _windowsRoots = text;
    _securityContext.reset();
}

QCoro::Task<> HttpClientFactory::loadWindowsRootCertificates()
{
    auto source = makePlatformRootCertificateSource();
    co_await loadWindowsRootCertificates(*source);
}
