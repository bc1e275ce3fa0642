/*
 * Probes a server origin in stages and collects one report line or more per stage. A failed name
 * look-up or TCP connection ends the report, while a failed TLS probe does not, so the certificate
 * and the HTTPS result still appear. The socket stages share one pattern: success and error
 * signals both fire a latch, the coroutine waits on it with a time limit, and the socket's state
 * then tells which signal came. The free functions at the end run the same code on a temporary
 * object.
 */
#include "network_diagnostics.h"

#include "bounded_request.h"
#include "http_client_factory.h"
#include "signal_latch.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString distinguishedName(const QSslCertificate &certificate, bool issuer)
{
    const QByteArray text = issuer ? certificate.issuerDisplayName().toUtf8()
                                   : certificate.subjectDisplayName().toUtf8();
    // The full DN as one line, like the platform's TLS layer writes it.
    QStringList parts;
    const QList<QByteArray> attributes =
        issuer ? certificate.issuerInfoAttributes() : certificate.subjectInfoAttributes();
    for (const QByteArray &attribute : attributes) {
        const QStringList values = issuer ? certificate.issuerInfo(attribute)
                                          : certificate.subjectInfo(attribute);
        // An attribute can occur more than once and gives one part per value: two OU values a and
        // b become "OU=a, OU=b".
        for (const QString &value : values)
            parts.append(QString::fromLatin1(attribute) + u'=' + value);
    }
    // A certificate without any attributes falls back to its display name.
    return parts.isEmpty() ? QString::fromUtf8(text) : parts.join(u", "_s);
}

// What one handshake showed. The error text is set only for Failed, but the certificate can be
// present with any outcome, because it may be recorded before the handshake times out or breaks.
struct TlsProbe
{
    enum class Outcome { Ok, TimedOut, Failed };
    Outcome outcome = Outcome::Failed;
    QString error;
    std::optional<QSslCertificate> certificate;
};

// A one-off TLS connection that records and accepts whatever certificate the server presents.
QCoro::Task<TlsProbe> probeTls(QString host, quint16 port, QSslConfiguration context,
                               std::chrono::milliseconds timeout)
{
    // Lives in the coroutine frame, so the reference the handler below captures stays valid across
    // the wait.
    TlsProbe probe;
    auto socket = std::make_unique<QSslSocket>();
    // Connects directly even when an application proxy is set, so the result describes the
    // straight path to the host.
    socket->setProxy(QNetworkProxy::NoProxy);
    socket->setSslConfiguration(context);
    QSslSocket *raw = socket.get();
    // Runs during the handshake, before encrypted is emitted. Ignoring the errors must happen
    // inside this handler, or the socket drops the connection. The certificate is stored first, so
    // it is known even if the handshake fails later.
    QObject::connect(raw, &QSslSocket::sslErrors, raw, [raw, &probe](const QList<QSslError> &) {
        if (!probe.certificate && !raw->peerCertificate().isNull())
            probe.certificate = raw->peerCertificate();
        raw->ignoreSslErrors();
    });
    SignalLatch done;
    QObject::connect(raw, &QSslSocket::encrypted, &done, &SignalLatch::fire);
    QObject::connect(raw, &QAbstractSocket::errorOccurred, &done, &SignalLatch::fire);
    raw->connectToHostEncrypted(host, port);
    const bool ended = co_await done.wait(timeout);
    if (!ended) {
        // The latch does not say which signal fired it, so the socket's own state separates
        // success from failure.
        probe.outcome = TlsProbe::Outcome::TimedOut;
    } else if (raw->isEncrypted()) {
        probe.outcome = TlsProbe::Outcome::Ok;
        // A certificate that raised no errors never passed through the handler above and is read
        // here.
        if (!probe.certificate && !raw->peerCertificate().isNull())
            probe.certificate = raw->peerCertificate();
    } else {
        probe.error = raw->errorString();
    }
    // Cuts the signal connections first, so that aborting cannot call the handler or the latch
    // again.
    raw->disconnect();
    raw->abort();
    co_return probe;
}

} // namespace

QCoro::Task<std::optional<QHostInfo>> SystemHostResolver::lookup(QString host,
                                                                 std::chrono::milliseconds timeout)
{
    // A fully qualified name may end in a dot: "shop.invalid." is compared as "shop.invalid". The
    // real look-up below still gets the host as given.
    const QString name = host.endsWith(u'.') ? host.chopped(1) : host;
    if (name.compare(u"invalid"_s, Qt::CaseInsensitive) == 0
        || name.endsWith(u".invalid"_s, Qt::CaseInsensitive)) {
        QHostInfo info;
        info.setHostName(host);
        info.setError(QHostInfo::HostNotFound);
        info.setErrorString(u"Host not found"_s);
        co_return info;
    }
    auto latch = std::make_unique<SignalLatch>();
    // Shared with the callback, so the storage exists for as long as either side needs it. The
    // latch is the callback's context object, and Qt drops the callback once that object is
    // destroyed.
    auto result = std::make_shared<std::optional<QHostInfo>>();
    SignalLatch *raw = latch.get();
    const int id = QHostInfo::lookupHost(host, raw, [raw, result](const QHostInfo &info) {
        *result = info;
        // Fires only after the result is stored, since the waiting coroutine reads it as soon as
        // it resumes.
        raw->fire();
    });
    if (!co_await latch->wait(timeout)) {
        QHostInfo::abortHostLookup(id);
        // An empty optional means the time limit passed; a look-up that failed comes back as a
        // QHostInfo carrying an error.
        co_return std::nullopt;
    }
    co_return *result;
}

HostResolver &SystemHostResolver::instance()
{
    static SystemHostResolver resolver;
    return resolver;
}

NetworkDiagnostics::NetworkDiagnostics(HttpClientFactory &factory, HostResolver &resolver,
                                       NetworkDiagnosticsTimeouts timeouts)
    : _factory(factory), _resolver(resolver), _timeouts(timeouts)
{
}

QCoro::Task<QStringList> NetworkDiagnostics::runNetworkDiagnostics(QString origin)
{
    // Taken before the first suspension, so the later steps do not read members of this object.
    // The factory and the resolver themselves must still outlive the task.
    HttpClientFactory &factory = _factory;
    HostResolver &resolver = _resolver;
    const NetworkDiagnosticsTimeouts timeouts = _timeouts;

    QStringList lines;
    lines.append(u"Serveur : "_s + origin);
    // Strict mode rejects a malformed origin instead of repairing it, so the stages below test
    // exactly what was given.
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        lines.append(u"URL serveur invalide."_s);
        co_return lines;
    }
    const QString host = url.host();

    std::optional<QHostInfo> info;
    QString lookupError;
    try {
        info = co_await resolver.lookup(host, timeouts.dns);
    } catch (const std::exception &error) {
        lookupError = QString::fromUtf8(error.what());
        // A resolver that throws must not look like a time-out, which is the empty optional, so a
        // blank answer takes its place.
        info = QHostInfo();
    }
    if (!info) {
        lines.append(u"DNS : délai dépassé pour "_s + host);
        co_return lines;
    }
    // An answer without error but without addresses is a failure too. The text prefers the
    // exception, then the resolver's error.
    if (!lookupError.isEmpty() || info->error() != QHostInfo::NoError || info->addresses().isEmpty()) {
        const QString error = !lookupError.isEmpty() ? lookupError
            : info->error() != QHostInfo::NoError    ? info->errorString()
                                                     : u"aucune adresse"_s;
        lines.append(u"DNS : échec ("_s + error + u')');
        co_return lines;
    }
    int v4 = 0;
    int v6 = 0;
    const QList<QHostAddress> addresses = info->addresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            ++v4;
        else if (address.protocol() == QAbstractSocket::IPv6Protocol)
            ++v6;
    }
    lines.append(u"DNS : OK (IPv4 "_s + QString::number(v4) + u", IPv6 "_s + QString::number(v6)
                 + u')');

    const int explicitPort = url.port();
    const quint16 port = explicitPort > 0 ? static_cast<quint16>(explicitPort)
        : url.scheme() == u"http"_s       ? quint16(80)
                                          : quint16(443);
    const QString portText = QString::number(port);

    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->setProxy(QNetworkProxy::NoProxy);
        SignalLatch done;
        QObject::connect(socket.get(), &QAbstractSocket::connected, &done, &SignalLatch::fire);
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &done, &SignalLatch::fire);
        socket->connectToHost(host, port);
        const bool ended = co_await done.wait(timeouts.tcp);
        if (!ended) {
            lines.append(u"TCP "_s + portText + u" : délai dépassé (pare-feu ou proxy)"_s);
            co_return lines;
        }
        // The latch also fires on an error, so only the connected state counts as success.
        if (socket->state() != QAbstractSocket::ConnectedState) {
            lines.append(u"TCP "_s + portText + u" : échec ("_s + socket->errorString() + u')');
            co_return lines;
        }
        lines.append(u"TCP "_s + portText + u" : OK"_s);
        // This connection only proves that the port answers. It is dropped here, and the TLS probe
        // opens its own.
        socket->disconnect();
        socket->abort();
    }

    const TlsProbe probe = co_await probeTls(host, port, factory.serverSecurityContext(), timeouts.tls);
    switch (probe.outcome) {
    case TlsProbe::Outcome::Ok:
        lines.append(u"TLS : OK"_s);
        break;
    case TlsProbe::Outcome::TimedOut:
        lines.append(u"TLS : délai dépassé"_s);
        break;
    case TlsProbe::Outcome::Failed:
        lines.append(u"TLS : échec ("_s + probe.error + u')');
        break;
    }
    // Checked apart from the outcome: a failed or timed-out handshake may still have shown a
    // certificate, which helps to spot an intercepting proxy.
    if (probe.certificate) {
        lines.append(u"Certificat : "_s + distinguishedName(*probe.certificate, false));
        lines.append(u"Émetteur : "_s + distinguishedName(*probe.certificate, true));
        lines.append(u"Validité : "_s + probe.certificate->effectiveDate().toUTC().toString(Qt::ISODate)
                     + u" → "_s + probe.certificate->expiryDate().toUTC().toString(Qt::ISODate));
    }

    {
        std::shared_ptr<HttpClient> client = factory.createHttpClient(factory.serverSecurityContext());
        QNetworkRequest request = client->request(QUrl(origin + u"/api/v1/apps/zanto/windows/update"_s));
        // Redirects are not followed, so the report shows the origin's own answer: a 302 gives
        // "HTTPS : OK (HTTP 302)".
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        BoundedRequest https(client, request, "GET", RequestLimits{timeouts.httpsConnect, timeouts.httpsResponse});
        co_await https.finished();
        // The order matters. A connection time-out is named first; after that any HTTP status
        // counts as OK, even 404 or 500, because it proves that the server answered. Only without
        // a status does the transport error decide the wording.
        if (https.connectTimedOut())
            lines.append(u"HTTPS : échec (délai de connexion dépassé)"_s);
        else if (https.status() > 0)
            lines.append(u"HTTPS : OK (HTTP "_s + QString::number(https.status()) + u')');
        else if (https.transportError() == QNetworkReply::TimeoutError)
            lines.append(u"HTTPS : délai dépassé (TLS intercepté ou réseau lent)"_s);
        else
            lines.append(u"HTTPS : échec ("_s + https.reply().errorString() + u')');
    }
    co_return lines;
}

QCoro::Task<QString> NetworkDiagnostics::describeTlsFailure(QString origin)
{
    const QSslConfiguration context = _factory.serverSecurityContext();
    const auto timeout = _timeouts.tls;
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        co_return QString();
    // Without an explicit port this is 443 whatever the scheme, since only a TLS handshake is of
    // interest here.
    const quint16 port = url.port() > 0 ? static_cast<quint16>(url.port()) : quint16(443);
    const TlsProbe probe = co_await probeTls(url.host(), port, context, timeout);
    // The outcome is not looked at: a certificate is described whether or not the handshake
    // completed.
    if (!probe.certificate)
        co_return QString();
    co_return u"Certificat présenté : "_s + distinguishedName(*probe.certificate, false) + u'\n'
        + u"Émetteur : "_s + distinguishedName(*probe.certificate, true);
}

QCoro::Task<QStringList> runNetworkDiagnostics(QString origin)
{
    // Must live in this coroutine's frame until the inner task ends, hence the co_await instead of
    // returning the inner task directly.
    NetworkDiagnostics diagnostics(HttpClientFactory::process());
    co_return co_await diagnostics.runNetworkDiagnostics(std::move(origin));
}

QCoro::Task<QString> describeTlsFailure(QString origin)
{
    NetworkDiagnostics diagnostics(HttpClientFactory::process());
    co_return co_await diagnostics.describeTlsFailure(std::move(origin));
}
