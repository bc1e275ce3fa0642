#include "http_client_factory.h"

#include "embedded_certificates.h"
#include "root_certificate_source.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

HttpClient::HttpClient(std::unique_ptr<QNetworkAccessManager> manager, QSslConfiguration tls)
    : m_manager(std::move(manager)), m_tls(std::move(tls))
{
}

HttpClient::~HttpClient() = default;

QNetworkRequest HttpClient::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    if (url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0)
        request.setSslConfiguration(m_tls);
    return request;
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
    m_proxy = std::move(proxy);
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
    if (m_proxy && !m_proxy->isEmpty())
        manager->setProxy(networkProxyFor(*m_proxy));
    return std::make_unique<HttpClient>(std::move(manager),
                                        context ? *context : serverSecurityContext());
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

QList<QSslCertificate> HttpClientFactory::_roots()
{
    // Setting the list switches off the on-demand loading of the system roots: include them.
    QList<QSslCertificate> trusted = QSslConfiguration::systemCaCertificates();
    _trust(trusted, QString::fromUtf8(embeddedCaCertificatesPem));
    return trusted;
}

void HttpClientFactory::prepareTrustInBackground()
{
    if (!m_roots.isValid() && !m_context)
        m_roots = QtConcurrent::run(&HttpClientFactory::_roots);
}

QSslConfiguration HttpClientFactory::serverSecurityContext()
{
    if (m_context)
        return *m_context;
    QSslConfiguration context = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> trusted = m_roots.isValid() ? m_roots.result() : _roots();
    if (m_windowsRoots && !m_windowsRoots->isEmpty()) {
        static const QRegularExpression block(
            u"-----BEGIN CERTIFICATE-----[\\s\\S]+?-----END CERTIFICATE-----"_s);
        auto blocks = block.globalMatch(*m_windowsRoots);
        while (blocks.hasNext())
            _trust(trusted, blocks.next().captured(0));
    }
    context.setCaCertificates(trusted);
    m_context = context;
    return context;
}

QCoro::Task<> HttpClientFactory::loadWindowsRootCertificates(RootCertificateSource &source)
{
    if (m_windowsRoots)
        co_return;
    std::optional<QString> pem;
    try {
        pem = co_await source.exportPem();
    } catch (...) {
        co_return;
    }
    if (!pem)
        co_return;
    const QString text = pem->trimmed();
    if (!text.contains(u"BEGIN CERTIFICATE"_s))
        co_return;
    m_windowsRoots = text;
    m_context.reset();
}

QCoro::Task<> HttpClientFactory::loadWindowsRootCertificates()
{
    auto source = makePlatformRootCertificateSource();
    co_await loadWindowsRootCertificates(*source);
}
