/*
 * Runs real HTTP requests over loopback and checks how a BoundedRequest reports its end: status,
 * transport error, body and failure text. Most tests go through exchange(), directly or by way of
 * get(), which waits for one request and copies its outcome into an Exchange. The other side is a
 * scripted FakeBackOffice or a plain listener that misbehaves on purpose. RequestLimits is filled
 * by position: connect limit, receive limit, limit for the whole exchange, and largest answer in
 * bytes. Each test sets the limit it examines far below the others, so that the end it sees has
 * one possible cause.
 */
#include "core/bounded_request.h"

#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "demo/fake_back_office.h"
#include "support/await.h"
#include "support/test_certificate.h"
#include "support/unaccepting_listener.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The outcome of one request, copied out so that it outlives the BoundedRequest. failure is set
// only when the request did not succeed, so the tests read an empty one as success.
struct Exchange
{
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool connectTimedOut = false;
    QByteArray body;
    std::optional<HttpFailure> failure;
};

// The arguments come by value because a coroutine keeps its own copies of them across suspension;
// a reference would dangle if the task outlived the caller's expression.
QCoro::Task<Exchange> exchange(std::shared_ptr<HttpClient> client, QNetworkRequest request, QByteArray method,
                               RequestLimits limits, std::optional<QByteArray> body = std::nullopt)
{
    // Only the path is handed to the failure, which keeps host, port and query out of its text: a
    // refused request for port 5000 and path /x reads "GET /x failed: connection refused".
    const QString path = request.url().path();
    BoundedRequest bounded(client, request, method, limits, std::move(body));
    co_await bounded.finished();
    Exchange result;
    result.status = bounded.status();
    result.error = bounded.transportError();
    result.connectTimedOut = bounded.connectTimedOut();
    result.body = bounded.readAll();
    if (!bounded.succeeded())
        result.failure = bounded.failure(path);
    co_return result;
}

Exchange get(HttpClientFactory &factory, const QString &url, RequestLimits limits = {2000ms, 2000ms})
{
    std::shared_ptr<HttpClient> client = factory.createHttpClient();
    return await(exchange(client, client->request(QUrl(url)), "GET", limits), 10000);
}

// Port 0 lets the system choose a free port. The number is read before probe is destroyed, and its
// destruction closes the listener, so a connection to the returned port is refused.
quint16 closedPort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// Accepts connections and never says a word: a TLS handshake with it never ends.
class SilentServer final : public QTcpServer
{
public:
    SilentServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several connections, so the queue is emptied each time. The
            // sockets are kept open: closing one would end the client's handshake with an error
            // instead of leaving it to hang.
            while (QTcpSocket *socket = nextPendingConnection())
                socket->setParent(this);
        });
    }
};

} // namespace

// The answer is delayed by 1500 ms against a connect limit of 1000 ms, so the test passes only if
// that limit stops counting before the wait for the answer; the wait itself falls under the
// receive limit of 10 s.
TEST(BoundedRequest, AnAnswerSlowerThanTheConnectLimitStillArrives)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    HttpClientFactory factory;
    // The connect limit leaves a loaded machine room to connect and send (a test program starting
    // beside many others can take over 100 ms to get there); the answer comes well after it.
    server.overrideRoute("GET", u"/bootstrap"_s, FakeReply::json(Json{{"menus", 1}}).delayedBy(1500));
    server.overrideRoute("POST", u"/heartbeat"_s, FakeReply::json(Json{{"ok", 1}}).delayedBy(1500));
    const QUrl getUrl(server.origin() + u"/api/v1/zanto/bootstrap"_s);
    const QUrl postUrl(server.origin() + u"/api/v1/zanto/heartbeat"_s);
    struct Case
    {
        const char *name;
        QUrl url;
        QByteArray method;
        std::optional<QByteArray> body;
    };
    // Qt reports a GET and a body as sent, never an empty body: each still gets its answer, on a
    // fresh connection and on one kept alive.
    for (const Case &c : {Case{"GET", getUrl, "GET", std::nullopt}, Case{"empty body", postUrl, "POST", QByteArray()},
                          Case{"body", postUrl, "POST", QByteArray("{}")}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<HttpClient> client = factory.createHttpClient();
        // The client is made outside this loop so that round 1 can reuse the connection left by
        // round 0.
        for (int round = 0; round < 2; ++round) {
            const Exchange answer =
                await(exchange(client, client->request(c.url), c.method, RequestLimits{1000ms, 10000ms}, c.body));
            EXPECT_EQ(answer.status, 200) << round;
            // The streamed text is evaluated only when the expectation fails, that is when failure
            // holds a value, so an empty optional is not dereferenced.
            EXPECT_FALSE(answer.failure.has_value()) << answer.failure->message().toStdString();
            EXPECT_FALSE(answer.body.isEmpty());
        }
    }
}

TEST(BoundedRequest, EveryFailureKindHasItsOwnWordsNamingMethodPathAndStatusOnly)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    // The word SECRET is planted in this body and in the Authorization header below. The last
    // expectation of the loop fails if either finds its way into the message.
    server.overrideRoute("GET", u"/bootstrap"_s, FakeReply::withStatus(503, Json{{"message", "body-SECRET"}}));
    server.overrideRoute("GET", u"/pull"_s, FakeReply::stall());
    server.overrideRoute("GET", u"/catalog"_s, FakeReply::drop());
    const QString api = server.origin() + u"/api/v1/zanto"_s;

    // text is the whole message, compared exactly. status is 0 for the cases that end before an
    // HTTP status arrives.
    struct Case
    {
        const char *name;
        QString url;
        std::optional<QString> proxy;
        QNetworkReply::NetworkError error;
        int status;
        QString text;
    };
    // In the proxy case the target server is up and would answer 503, so the expected error can
    // only come from a request that really went to the proxy.
    const std::vector<Case> cases = {
        {"status", api + u"/bootstrap"_s, std::nullopt, QNetworkReply::ServiceUnavailableError, 503,
         u"GET /api/v1/zanto/bootstrap failed with status 503"_s},
        {"silence after sending", api + u"/pull"_s, std::nullopt, QNetworkReply::TimeoutError, 0,
         u"GET /api/v1/zanto/pull failed: timed out"_s},
        {"closed without an answer", api + u"/catalog"_s, std::nullopt, QNetworkReply::RemoteHostClosedError, 0,
         u"GET /api/v1/zanto/catalog failed: connection closed by the server"_s},
        {"refused", u"http://127.0.0.1:%1/x"_s.arg(closedPort()), std::nullopt, QNetworkReply::ConnectionRefusedError,
         0, u"GET /x failed: connection refused"_s},
        {"proxy unreachable", api + u"/bootstrap"_s, u"127.0.0.1:%1"_s.arg(closedPort()),
         QNetworkReply::ProxyConnectionRefusedError, 0, u"GET /api/v1/zanto/bootstrap failed: proxy failure"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that a proxy installed for one does not carry over to the
        // next.
        HttpClientFactory factory;
        factory.installHttpOverrides(c.proxy);
        std::shared_ptr<HttpClient> client = factory.createHttpClient();
        QNetworkRequest request = client->request(QUrl(c.url));
        request.setRawHeader("Authorization", "Bearer header-SECRET");
        // Limits a loaded machine meets when every answer but the silent one comes at once.
        const Exchange answer = await(exchange(client, request, "GET", RequestLimits{2000ms, 1000ms}), 10000);
        // ASSERT leaves the test at this point, which matters because the lines below dereference
        // failure.
        ASSERT_TRUE(answer.failure.has_value());
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.failure->status(), c.status);
        EXPECT_EQ(answer.failure->transportError(), c.error);
        EXPECT_EQ(answer.failure->message(), c.text);
        EXPECT_FALSE(answer.failure->message().contains(u"SECRET"_s));
    }
}

// TCP connects at once here, so what the 200 ms cut short is the TLS handshake: connecting is over
// only when encryption is in place. connectTimedOut is what tells this end from a receive timeout,
// since both give TimeoutError and the words "timed out".
TEST(BoundedRequest, TheConnectLimitEndsAHandshakeThatNeverEnds)
{
    SilentServer silent;
    HttpClientFactory factory;
    const Exchange answer = get(factory, u"https://127.0.0.1:%1/"_s.arg(silent.serverPort()), {200ms, 30000ms});
    EXPECT_TRUE(answer.connectTimedOut);
    EXPECT_EQ(answer.error, QNetworkReply::TimeoutError);
    ASSERT_TRUE(answer.failure.has_value());
    EXPECT_EQ(answer.failure->message(), u"GET / failed: timed out"_s);
}

// Without a body, with an empty one (which Qt never reports as sent) or with one: a server whose
// connection is never made, or whose TLS handshake never ends, is given up at the connect limit,
// long before the receive limit.
TEST(BoundedRequest, TheConnectLimitEndsEveryRequestWhoseConnectionIsNeverMade)
{
    UnacceptingListener unaccepting;
    ASSERT_TRUE(unaccepting.isReady());
    SilentServer silent;
    HttpClientFactory factory;
    struct Body
    {
        const char *name;
        QByteArray method;
        std::optional<QByteArray> body;
    };
    const Body bodies[] = {{"no body", "GET", std::nullopt}, {"empty body", "POST", QByteArray()},
                           {"body", "POST", QByteArray("{}")}};
    const std::pair<const char *, QString> servers[] = {
        {"never accepted", u"http://127.0.0.1:%1/x"_s.arg(unaccepting.port())},
        {"TLS never answered", u"https://127.0.0.1:%1/x"_s.arg(silent.serverPort())},
    };
    // Two servers and three bodies make six requests, each on a client of its own, so no pending
    // connection is shared between them.
    for (const auto &[server, url] : servers) {
        for (const Body &b : bodies) {
            SCOPED_TRACE(std::string(server) + ", " + b.name);
            std::shared_ptr<HttpClient> client = factory.createHttpClient();
            // With ten minutes allowed for receiving, only the connect limit of 300 ms can end the
            // request while the test is still waiting.
            const Exchange answer = await(exchange(client, client->request(QUrl(url)), b.method,
                                                   RequestLimits{300ms, std::chrono::minutes(10)}, b.body),
                                          30000);
            EXPECT_TRUE(answer.connectTimedOut);
            EXPECT_EQ(answer.error, QNetworkReply::TimeoutError);
            ASSERT_TRUE(answer.failure.has_value());
            EXPECT_EQ(answer.failure->message(), QString::fromLatin1(b.method) + u" /x failed: timed out"_s);
        }
    }
}

TEST(BoundedRequest, AnUntrustedCertificateIsATlsFailureThatNamesTheProblem)
{
    std::optional<TestCertificate> certificate = TestCertificate::make(u"127.0.0.1"_s);
    ASSERT_TRUE(certificate.has_value());
    FakeBackOffice server;
    server.useTls(certificate->serverConfiguration());
    ASSERT_TRUE(server.start());
    HttpClientFactory factory;
    const Exchange answer = get(factory, server.origin() + u"/api/v1/zanto/bootstrap"_s);
    ASSERT_TRUE(answer.failure.has_value());
    EXPECT_TRUE(answer.failure->isTlsFailure());
    // Only the start is compared, so the test does not depend on how the problem inside the
    // brackets is worded.
    EXPECT_TRUE(answer.failure->message().startsWith(u"GET /api/v1/zanto/bootstrap failed: TLS handshake failed ("_s))
        << answer.failure->message().toStdString();
    // The handshake fails before any HTTP is sent, so the server must not have seen a request.
    EXPECT_TRUE(server.requests().isEmpty());
}

// finished() is called before abort() and awaited after it, so the abort has to release a waiter
// that already exists. The expected error is TimeoutError, not the OperationCanceledError that
// QNetworkReply reports for its own abort().
TEST(BoundedRequest, AnAbortedRequestEndsAsTimedOut)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    server.overrideAll(FakeReply::stall());
    HttpClientFactory factory;
    std::shared_ptr<HttpClient> client = factory.createHttpClient();
    BoundedRequest request(client, client->request(QUrl(server.origin() + u"/a"_s)), "GET", {5000ms, 5000ms});
    auto waiting = request.finished();
    request.abort();
    await(std::move(waiting));
    EXPECT_FALSE(request.succeeded());
    EXPECT_EQ(request.transportError(), QNetworkReply::TimeoutError);
}

namespace {

// Answers every request with headers, then one byte every few milliseconds, for ever unless told
// how much to send: never silent long enough for a receive limit.
class TrickleServer final : public QTcpServer
{
public:
    // A negative count sends one byte every 20 ms without end. Otherwise exactly that many bytes
    // follow the head, in chunks of up to 4096, and then the connection is closed.
    explicit TrickleServer(QByteArray head, qint64 bytes = -1) : _head(std::move(head)), _bytes(bytes)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // readyRead fires again when a request arrives in pieces; without this flag a
                    // second head would be written into the middle of the body.
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    socket->readAll();
                    socket->write(_head);
                    auto *timer = new QTimer(socket);
                    // The count has to survive from one tick to the next, after this handler has
                    // returned, so the timer's lambda shares its ownership.
                    auto sent = std::make_shared<qint64>(0);
                    connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
                        // The check comes before the write, so the close takes a tick of its own:
                        // 65536 bytes go out in 16 ticks and the 17th disconnects.
                        if (_bytes >= 0 && *sent >= _bytes) {
                            timer->stop();
                            // disconnectFromHost sends what is still buffered before it closes.
                            // For a head without Content-Length this close is also what marks the
                            // end of the body.
                            socket->disconnectFromHost();
                            return;
                        }
                        // The last chunk shrinks to what is left: 1000000 bytes are 244 chunks of
                        // 4096 and one of 576.
                        const qint64 chunk = _bytes < 0 ? 1 : std::min<qint64>(4096, _bytes - *sent);
                        socket->write(QByteArray(chunk, 'x'));
                        *sent += chunk;
                    });
                    // An interval of 0 fires on each pass of the event loop, so a body of fixed
                    // size arrives quickly and does not run into the time limits.
                    timer->start(_bytes < 0 ? 20 : 0);
                });
            }
        });
    }

    [[nodiscard]] QString url() const { return u"http://127.0.0.1:%1/picture"_s.arg(serverPort()); }

private:
    QByteArray _head;
    qint64 _bytes;
};

} // namespace

// A byte every 20 ms keeps renewing the receive limit of 2000 ms, and the connection is made at
// once, so it is the third limit, 300 ms for the whole exchange, that has to end the download.
TEST(BoundedRequest, AWholeLimitEndsADownloadThatNeverFallsSilent)
{
    TrickleServer trickle("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n\r\n");
    HttpClientFactory factory;
    const Exchange answer = get(factory, trickle.url(), RequestLimits{2000ms, 2000ms, 300ms});
    EXPECT_EQ(answer.error, QNetworkReply::TimeoutError);
    ASSERT_TRUE(answer.failure.has_value());
    EXPECT_TRUE(answer.failure->message().endsWith(u": timed out"_s)) << answer.failure->message().toStdString();
}

TEST(BoundedRequest, AnAnswerLargerThanTheCapFailsAsTooLarge)
{
    // This is 65536, the Content-Length written out in the last case below; change the two
    // together.
    constexpr qint64 cap = 64 * 1024;
    struct Case
    {
        const char *name;
        QByteArray head;
        qint64 bytes;
        bool fits;
    };
    // The first answer gives its size away in the header, while the second, at 262144 bytes, can
    // be caught only by counting what arrives. The third shows that the cap is inclusive.
    const std::vector<Case> cases = {
        {"announced too large", "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", 1000000, false},
        {"sent too large without a length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 4 * cap, false},
        {"exactly the cap", "HTTP/1.1 200 OK\r\nContent-Length: 65536\r\n\r\n", cap, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrickleServer server(c.head, c.bytes);
        HttpClientFactory factory;
        // The 0 ms in third place means no limit on the whole exchange; taken literally it would
        // end the case that fits as well.
        const Exchange answer = get(factory, server.url(), RequestLimits{2000ms, 5000ms, 0ms, cap});
        if (c.fits) {
            EXPECT_FALSE(answer.failure.has_value()) << answer.failure->message().toStdString();
            EXPECT_EQ(answer.body.size(), cap);
        } else {
            ASSERT_TRUE(answer.failure.has_value());
            EXPECT_TRUE(answer.failure->message().endsWith(u": answer too large"_s))
                << answer.failure->message().toStdString();
        }
    }
}

TEST(BoundedRequest, ALocalNetworkClientNeverGoesThroughTheProxy)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    server.overrideRoute("GET", u"/bootstrap"_s, FakeReply::json(Json{{"menus", 1}}));
    HttpClientFactory factory;
    // A proxy that cannot be reached: a client of the factory fails, the local one reaches the peer.
    factory.installHttpOverrides(u"127.0.0.1:%1"_s.arg(closedPort()));
    const QUrl url(server.origin() + u"/api/v1/zanto/bootstrap"_s);
    std::shared_ptr<HttpClient> proxied = factory.createHttpClient();
    // This request has to fail first: it proves that the proxy setting is in force, without which
    // the direct success below would show nothing.
    const Exchange viaProxy = await(exchange(proxied, proxied->request(url), "GET", {2000ms, 2000ms}), 10000);
    EXPECT_TRUE(viaProxy.failure.has_value());
    std::shared_ptr<HttpClient> local = HttpClientFactory::createLocalNetworkClient();
    const Exchange direct = await(exchange(local, QNetworkRequest(url), "GET", {2000ms, 2000ms}), 10000);
    EXPECT_EQ(direct.status, 200);
    EXPECT_FALSE(direct.failure.has_value());
}
