/*
 * Checks against loopback servers that HTTP clients keep to the proxy and the root certificates of
 * their factory, and that network diagnostics report each connection step in order. A test sets up
 * an HttpClientFactory first, then builds a ZantoApi or a NetworkDiagnostics on it and awaits the
 * call. FakeBackOffice counts the requests that arrive, so a test can tell a blocked request from
 * one that took another way. The diagnostics tests compare the French report line by line,
 * including where it stops.
 */
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/network_diagnostics.h"
#include "core/root_certificate_source.h"
#include "core/zanto_api.h"
#include "demo/fake_back_office.h"
#include "support/await.h"
#include "support/loopback_http_proxy.h"
#include "support/test_certificate.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Hands the factory a fixed PEM text through the interface that otherwise exports the system's
// roots, so a test decides which certificate becomes trusted.
class PemSource final : public RootCertificateSource
{
public:
    explicit PemSource(QByteArray pem) : _pem(std::move(pem)) {}
    QCoro::Task<std::optional<QString>> exportPem() override { co_return QString::fromUtf8(_pem); }

private:
    QByteArray _pem;
};

// The factory is passed by pointer, so it must outlive the returned api. Both callbacks answer
// with no value, which is enough for the bootstrap call these tests make.
std::unique_ptr<ZantoApi> apiFor(const QString &origin, HttpClientFactory &factory)
{
    ZantoApiOptions options;
    options.factory = &factory;
    options.timeouts = ZantoApiTimeouts{5s, 5s};
    auto none = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    return std::make_unique<ZantoApi>(AppConfig{origin}, none, none, options);
}

// Listening on port 0 lets the system pick a free port. The probe is destroyed on return and stops
// listening, so a connection to that number finds nobody there.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TEST(HttpClientFactory, EveryRequestGoesThroughTheInstalledProxy)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    LoopbackHttpProxy proxy;
    ASSERT_TRUE(proxy.start());
    HttpClientFactory factory;
    // The spaces around the entry are deliberate: the proxy must still be used, so the text has to
    // be trimmed before it is read.
    factory.installHttpOverrides(u" 127.0.0.1:"_s + QString::number(proxy.serverPort()) + u' ');
    auto api = apiFor(server.origin(), factory);

    await(api->bootstrap());
    ASSERT_EQ(proxy.requestLines().size(), 1);
    EXPECT_TRUE(proxy.requestLines().at(0).contains("/api/v1/zanto/bootstrap"));
    // One request at the proxy and one at the server show that the proxy passed the call on rather
    // than answering it itself.
    EXPECT_EQ(server.requests().size(), 1);

    // A proxy that cannot be reached fails the request: nothing goes out directly instead.
    factory.installHttpOverrides(u"127.0.0.1:"_s + QString::number(closedPort()));
    // A new client is needed here, because a client keeps the proxy that was installed when it was
    // made.
    auto blocked = apiFor(server.origin(), factory);
    try {
        await(blocked->bootstrap());
        FAIL() << "no failure";
    } catch (const HttpFailure &failure) {
        // The failure comes from the connection itself, so it carries no HTTP answer.
        EXPECT_FALSE(failure.hasResponse());
    }
    EXPECT_EQ(server.requests().size(), 1);

    // The client made before keeps its proxy; a client made without a proxy goes direct.
    factory.installHttpOverrides(std::nullopt);
    auto direct = apiFor(server.origin(), factory);
    await(direct->bootstrap());
    await(api->bootstrap());
    // The proxy saw the two calls of the first client. The server saw those two and the direct
    // one, which makes three.
    EXPECT_EQ(proxy.requestLines().size(), 2);
    EXPECT_EQ(server.requests().size(), 3);
}

class TlsTest : public ::testing::Test
{
protected:
    // The server gets its TLS configuration before it starts. A fatal assertion here keeps the
    // test body from running, so the tests can use the certificate without checking it again.
    void SetUp() override
    {
        certificate = TestCertificate::make(u"127.0.0.1"_s);
        ASSERT_TRUE(certificate.has_value());
        server.useTls(certificate->serverConfiguration());
        ASSERT_TRUE(server.start());
    }

    std::optional<TestCertificate> certificate;
    FakeBackOffice server;
};

TEST_F(TlsTest, ServerIsReachedOnlyWhenItsCertificateIsTrusted)
{
    HttpClientFactory untrusting;
    auto refused = apiFor(server.origin(), untrusting);
    try {
        await(refused->bootstrap());
        FAIL() << "no failure";
    } catch (const HttpFailure &failure) {
        EXPECT_TRUE(failure.isTlsFailure());
    }
    // The handshake is refused before any HTTP is sent, so the server has no request to record.
    EXPECT_TRUE(server.requests().isEmpty());

    HttpClientFactory trusting;
    PemSource source(certificate->certificatePem);
    // The roots are loaded before the client is made, so that the client is built with them.
    await(trusting.loadWindowsRootCertificates(source));
    auto accepted = apiFor(server.origin(), trusting);
    EXPECT_NO_THROW(await(accepted->bootstrap()));
    EXPECT_EQ(server.requests().size(), 1);
}

// Shorter limits than the defaults of 8 to 15 seconds, so a step that hangs fails the test
// quickly.
NetworkDiagnosticsTimeouts quickTimeouts()
{
    return NetworkDiagnosticsTimeouts{2s, 2s, 3s, 3s, 3s};
}

TEST_F(TlsTest, DiagnosticsOfATrustedServer)
{
    HttpClientFactory factory;
    PemSource source(certificate->certificatePem);
    await(factory.loadWindowsRootCertificates(source));
    NetworkDiagnostics diagnostics(factory, SystemHostResolver::instance(), quickTimeouts());
    const QStringList lines = await(diagnostics.runNetworkDiagnostics(server.origin()));
    // A full report has eight lines: the server, DNS, TCP, TLS, three about the certificate, and
    // HTTPS. The fatal check also keeps the indexes below in range.
    ASSERT_EQ(lines.size(), 8) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.at(0), u"Serveur : "_s + server.origin());
    // The host is a literal IPv4 address, so the lookup gives that single address and none for
    // IPv6.
    EXPECT_EQ(lines.at(1), u"DNS : OK (IPv4 1, IPv6 0)"_s);
    EXPECT_EQ(lines.at(2), u"TCP "_s + QString::number(server.port()) + u" : OK"_s);
    EXPECT_EQ(lines.at(3), u"TLS : OK"_s);
    EXPECT_TRUE(lines.at(4).startsWith(u"Certificat : "_s));
    EXPECT_TRUE(lines.at(4).contains(u"127.0.0.1"_s));
    EXPECT_TRUE(lines.at(5).startsWith(u"Émetteur : "_s));
    EXPECT_TRUE(lines.at(6).startsWith(u"Validité : "_s));
    EXPECT_TRUE(lines.at(6).contains(u" → "_s));
    // The update path is not served: any status is a response.
    EXPECT_EQ(lines.at(7), u"HTTPS : OK (HTTP 404)"_s);
}

TEST_F(TlsTest, DiagnosticsOfAnUntrustedServerShowTheCertificateAndTheHttpsFailure)
{
    // No roots are loaded into this factory, so the server's certificate is unknown to it.
    HttpClientFactory factory;
    NetworkDiagnostics diagnostics(factory, SystemHostResolver::instance(), quickTimeouts());
    const QStringList lines = await(diagnostics.runNetworkDiagnostics(server.origin()));
    ASSERT_EQ(lines.size(), 8) << lines.join(u'\n').toStdString();
    // The TLS step succeeds even for an untrusted certificate, so that the report can still show
    // whose it is. Trust is judged only by the HTTPS line at the end.
    EXPECT_EQ(lines.at(3), u"TLS : OK"_s);
    EXPECT_TRUE(lines.at(4).contains(u"127.0.0.1"_s));
    EXPECT_TRUE(lines.at(7).startsWith(u"HTTPS : échec ("_s)) << lines.at(7).toStdString();

    const QString described = await(diagnostics.describeTlsFailure(server.origin()));
    const QStringList parts = described.split(u'\n');
    ASSERT_EQ(parts.size(), 2);
    EXPECT_TRUE(parts.at(0).startsWith(u"Certificat présenté : "_s));
    EXPECT_TRUE(parts.at(0).contains(u"127.0.0.1"_s));
    EXPECT_TRUE(parts.at(1).startsWith(u"Émetteur : "_s));
}

TEST(NetworkDiagnostics, ReportsEndAtTheFirstBrokenStep)
{
    HttpClientFactory factory;
    NetworkDiagnostics diagnostics(factory, SystemHostResolver::instance(), quickTimeouts());
    const QString closed = u"https://127.0.0.1:"_s + QString::number(closedPort());
    struct Case
    {
        QString origin;
        QStringList expectedPrefixes;
    };
    const std::vector<Case> cases = {
        {u"tillo.example"_s, {u"Serveur : tillo.example"_s, u"URL serveur invalide."_s}},
        {u"https://back-office.invalid"_s,
         {u"Serveur : https://back-office.invalid"_s, u"DNS : échec ("_s}},
        {closed, {u"Serveur : "_s + closed, u"DNS : OK (IPv4 1, IPv6 0)"_s,
                  u"TCP "_s + closed.section(u':', -1) + u" : échec ("_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.origin.toStdString());
        const QStringList lines = await(diagnostics.runNetworkDiagnostics(c.origin));
        // Equal sizes prove that nothing is reported after the broken step, and keep the index
        // below within both lists.
        ASSERT_EQ(lines.size(), c.expectedPrefixes.size()) << lines.join(u'\n').toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines.at(i).startsWith(c.expectedPrefixes.at(i))) << lines.at(i).toStdString();
    }
    // With no certificate to show, whether the port is closed or the text is no URL, the
    // description is empty rather than a failure.
    EXPECT_EQ(await(diagnostics.describeTlsFailure(closed)), QString());
    EXPECT_EQ(await(diagnostics.describeTlsFailure(u"not a url"_s)), QString());
}

// Answers at once with no result, which is how a resolver reports a time-out, so the test need not
// wait for one.
class SilentResolver final : public HostResolver
{
public:
    QCoro::Task<std::optional<QHostInfo>> lookup(QString, std::chrono::milliseconds) override
    {
        co_return std::nullopt;
    }
};

TEST(NetworkDiagnostics, ResolverTimeOutEndsTheReport)
{
    HttpClientFactory factory;
    SilentResolver resolver;
    NetworkDiagnostics diagnostics(factory, resolver, quickTimeouts());
    // The port belongs to the server line only: the DNS line names the bare host.
    const QStringList lines = await(diagnostics.runNetworkDiagnostics(u"https://slow.example:8443"_s));
    EXPECT_EQ(lines, QStringList({u"Serveur : https://slow.example:8443"_s,
                                  u"DNS : délai dépassé pour slow.example"_s}));
}

TEST(NetworkDiagnostics, ProductionTimeLimits)
{
    // Default construction gives the limits used when a caller passes none, so a changed default
    // shows up here.
    const NetworkDiagnosticsTimeouts timeouts;
    EXPECT_EQ(timeouts.dns, 8s);
    EXPECT_EQ(timeouts.tcp, 8s);
    EXPECT_EQ(timeouts.tls, 10s);
    EXPECT_EQ(timeouts.httpsConnect, 10s);
    EXPECT_EQ(timeouts.httpsResponse, 15s);
}

} // namespace
