/*
 * Checks the update service over real HTTP against a local fake server: the latest release, the
 * release history, the installed version and how failures are told apart. A missing or unusable
 * answer is no release, a wrongly typed field is a data error, and a server or transport fault is
 * an HTTP failure. Further cases cover certificate roots that load late and a proxy that refuses
 * connections. The last test concerns the fake server itself, when it goes away with a client
 * still connected.
 */
#include "support/wait_until.h"
#include "support/await.h"
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/zanto_api.h"
#include "support/fake_update_server.h"
#include "support/held_roots.h"
#include "update/update_service.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kServiceUpdatePath = u"/api/v1/apps/zanto/windows/update"_s;
const QString kReleases = u"/api/v1/apps/zanto/windows/releases"_s;

class UpdateServiceTest : public ::testing::Test
{
protected:
    // The client reads the fixture's version at each call, so a test may change it after building
    // the client. The client must not outlive the fixture.
    UpdateService service(const QString &origin = {})
    {
        UpdateServiceOptions options;
        options.downloadDirectory = dir.path();
        options.versionReader = [this] { return version; };
        return UpdateService(origin.isEmpty() ? server.origin() : origin, options);
    }

    FakeUpdateServer server;
    QTemporaryDir dir;
    // Optional, so that a program whose version cannot be read can be tested as well.
    std::optional<QString> version = u"1.2.0+7"_s;
};

} // namespace

TEST_F(UpdateServiceTest, CheckReadsTheLatestReleaseWithAFreshAnswer)
{
    // The leading v is dropped from the version and the unknown field is ignored.
    server.setJson(kServiceUpdatePath, Json::parse(R"({"version":"v1.3.0","build_number":8,"urgent":true,"extra":1})"));
    UpdateService client(server.origin() + u"/"_s, {});
    const auto latest = await(client.check());
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->version, u"1.3.0"_s);
    EXPECT_TRUE(latest->urgent);
    ASSERT_EQ(server.requests().size(), 1);
    const auto &request = server.requests().first();
    EXPECT_EQ(request.path, kServiceUpdatePath);
    // Caches are told not to answer from an old copy, and the request carries no staff or login
    // header.
    EXPECT_EQ(request.header("cache-control"), "no-cache");
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_FALSE(request.hasHeader("x-staff-token"));
}

// The update gate's first check runs as the program starts, while the system's roots may still be
// read on a pool thread: it waits for them without holding the UI thread.
TEST_F(UpdateServiceTest, CheckWaitsForTheRootsWithoutHoldingTheThread)
{
    server.setJson(kServiceUpdatePath, Json::parse(R"({"version":"1.3.0","build_number":8})"));
    HeldRoots roots;
    UpdateServiceOptions options;
    // The client gets only a pointer, so the held roots are declared before it and outlive it.
    options.factory = &roots.factory();
    UpdateService client(server.origin(), options);
    auto check = client.check();
    // The check is already under way and the roots are still held. Turning the event loop here
    // shows that the wait does not block this thread.
    EXPECT_TRUE(eventLoopTurns());
    EXPECT_FALSE(roots.heldTooLong());

    roots.release();
    const auto latest = await(std::move(check));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->version, u"1.3.0"_s);
    EXPECT_FALSE(roots.heldTooLong());
}

TEST_F(UpdateServiceTest, CheckGivesNoneForUnusableAnswers)
{
    // All of these arrive with status 200: no version, a version that is no string, an array
    // instead of an object, text that is not JSON, and nothing at all. Each gives no release
    // instead of an error.
    const QByteArray bodies[] = {"{}", R"({"version":5})", R"([{"version":"1.0"}])", "not json", ""};
    for (const QByteArray &body : bodies) {
        server.setAnswer(kServiceUpdatePath, 200, body);
        auto client = service();
        EXPECT_FALSE(await(client.check()).has_value()) << body.constData();
    }
    server.setAnswer(kServiceUpdatePath, 404, "{}");
    auto client = service();
    EXPECT_FALSE(await(client.check()).has_value());
}

TEST_F(UpdateServiceTest, CheckPassesOtherFailuresOn)
{
    // Only 404 stands for "no release"; a 500 has to reach the caller with its status.
    server.setAnswer(kServiceUpdatePath, 500, "{}");
    auto client = service();
    try {
        await(client.check());
        FAIL() << "a server error must fail the check";
    } catch (const HttpFailure &failure) {
        EXPECT_EQ(failure.status(), 500);
    }
    // The version is usable but the size is a string, so the answer is rejected instead of being
    // taken as no release.
    server.setJson(kServiceUpdatePath, Json::parse(R"({"version":"1.0","size":"big"})"));
    EXPECT_THROW(await(client.check()), InvalidDataError);

    // Five thousand nested arrays count as invalid data, unlike the plain text "not json" above,
    // which gives no release.
    QByteArray deep(5000, '[');
    server.setAnswer(kServiceUpdatePath, 200, deep);
    EXPECT_THROW(await(client.check()), InvalidDataError);

    auto unreachable = service(u"http://127.0.0.1:1"_s);
    EXPECT_THROW(await(unreachable.check()), HttpFailure);
}

// The update client and the back-office client tell a failure the same way, from one place.
TEST_F(UpdateServiceTest, AnUnreachableProxyIsAProxyFailureForTheBackOfficeClientToo)
{
    // Binding to port 0 lets the system pick a free port. The listener closes at the end of the
    // inner scope, so connections to that port are then refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    HttpClientFactory factory;
    factory.installHttpOverrides(u"127.0.0.1:"_s + QString::number(closedPort));
    UpdateServiceOptions options;
    options.factory = &factory;
    UpdateService update(server.origin(), options);
    ZantoApiOptions apiOptions;
    apiOptions.factory = &factory;
    ZantoApi api(AppConfig{server.origin()}, {}, {}, apiOptions);

    // Copies the failure out of the handler so both clients can be compared afterwards. No value
    // means the call succeeded, and other exception types pass through.
    auto failureOf = [](auto task) -> std::optional<HttpFailure> {
        try {
            await(std::move(task));
        } catch (const HttpFailure &failure) {
            return failure;
        }
        return std::nullopt;
    };
    for (const std::optional<HttpFailure> &failure : {failureOf(update.check()), failureOf(api.bootstrap())}) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->transportError(), QNetworkReply::ProxyConnectionRefusedError);
        EXPECT_TRUE(failure->message().endsWith(u"failed: proxy failure"_s)) << failure->message().toStdString();
    }
    // Neither client went around the proxy to reach the server directly.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdateServiceTest, HistoryReadsObjectsAndSkipsTheRest)
{
    // Three entries give two releases: the number 5 is no object and is skipped, and the numeric
    // version 3 is read as the text "3", which is more lenient than the check for the latest
    // release.
    server.setJson(kReleases, Json::parse(R"({"releases":[{"version":"1.1"},5,{"version":3}]})"));
    auto client = service();
    const auto releases = await(client.history());
    ASSERT_EQ(releases.size(), 2);
    EXPECT_EQ(releases[0].version, u"1.1"_s);
    EXPECT_EQ(releases[1].version, u"3"_s);
    EXPECT_EQ(server.requests().first().header("cache-control"), "no-cache");

    // Null, a missing list and an answer that is no object all mean an empty history, as does the
    // 404 below.
    for (const QByteArray &body : {QByteArray(R"({"releases":null})"), QByteArray("{}"), QByteArray("[1,2]")}) {
        server.setAnswer(kReleases, 200, body);
        EXPECT_TRUE(await(client.history()).isEmpty()) << body.constData();
    }
    server.setAnswer(kReleases, 404, "");
    EXPECT_TRUE(await(client.history()).isEmpty());

    // A list of the wrong type is an error, although null in the same place is not.
    server.setAnswer(kReleases, 200, R"({"releases":{"version":"1"}})");
    EXPECT_THROW(await(client.history()), InvalidDataError);
    server.setAnswer(kReleases, 503, "");
    EXPECT_THROW(await(client.history()), HttpFailure);
}

TEST_F(UpdateServiceTest, TrailingSlashOfTheOriginMakesNoDifference)
{
    server.setJson(kReleases, Json::parse(R"({"releases":[]})"));
    UpdateService withSlash(server.origin() + u"/"_s, {});
    UpdateService without(server.origin(), {});
    // Both requests must arrive at the same path; a doubled slash would show up in the first one.
    await(withSlash.history());
    await(without.history());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].path, kReleases);
    EXPECT_EQ(server.requests()[1].path, kReleases);
}

TEST_F(UpdateServiceTest, CurrentVersionComesFromTheProgramsVersion)
{
    auto client = service();
    // The part after the plus sign is the build number, so 1.2.0+7 is version 1.2.0 with build 7.
    // Without it the build is 0, and a leading v is dropped.
    EXPECT_EQ(client.currentVersion(), (InstalledVersion{u"1.2.0"_s, 7}));
    version = u"v0.5.50"_s;
    EXPECT_EQ(client.currentVersion(), (InstalledVersion{u"0.5.50"_s, 0}));
    // The same client sees each change, because the version is read anew at every call. A version
    // that cannot be read throws.
    version = std::nullopt;
    EXPECT_THROW((void)client.currentVersion(), InvalidDataError);
}

// A client still connected, its answer stalled, when the server of a test goes away: the server
// closes the connection without calling back into what it already destroyed.
TEST(FakeUpdateServerTeardown, AConnectionStillOpenGoesWithTheServer)
{
    // Held by pointer so that the test can destroy the server while the client's connection is
    // still open.
    auto server = std::make_unique<FakeUpdateServer>();
    server->setFile(u"/files/setup.exe"_s, QByteArray(1000, 'x'));
    server->setFault(u"/files/setup.exe"_s, FakeUpdateServer::Fault::Stall, 10);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(QUrl(server->origin()).port()));
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("GET /files/setup.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Waits for the first bytes, so the server is in the middle of its answer when it is
    // destroyed.
    ASSERT_TRUE(waitUntil([&] { return client.bytesAvailable() > 0; }));
    server.reset();
    // The client notices the closing only through its own events, so the state is awaited and not
    // read at once.
    EXPECT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
}
