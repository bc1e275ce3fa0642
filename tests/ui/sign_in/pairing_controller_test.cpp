/*
 * Follows the pairing of a terminal against a fake server: an attempt is started, its status
 * polled, and once it is paired a token is claimed, stored and announced. The tests call _start()
 * and _poll() directly and wait on recorded requests or on the paired signal. Tests of the polling
 * itself use a very short interval, while the others set an hour so that no poll interferes.
 * Settings shared through the services show what was kept or forgotten, including after the
 * controller is gone.
 */
#include "core/http_client_factory.h"
#include "core/task_tracker.h"
#include "core/zanto_api.h"
#include "data/local/settings_repository.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/env_guard.h"
#include "support/loopback_http_proxy.h"
#include "support/shell_fixture.h"
#include "ui/sign_in/pairing_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct PairingFixture : ShellFixture
{
    // Fixes the terminal's identifier when the services are built, because stored attempts are
    // matched against it. The controller is declared after this and is therefore destroyed before
    // the services it uses.
    ServiceContainer &services = makeServices(withUuid());
    std::unique_ptr<PairingController> controller;

    static ServiceContainer::Overrides withUuid()
    {
        ServiceContainer::Overrides overrides;
        overrides.terminalUuid = u"terminal-uuid-1"_s;
        return overrides;
    }

    // Builds a controller and drops the previous one, so a reference from an earlier call must not
    // be used afterwards.
    PairingController &make(PairingScreenDeps options = {})
    {
        // Only the default interval is shortened to 20 ms; one chosen by the test, such as an
        // hour, is kept.
        if (options.pollInterval == PairingController::defaultPollInterval)
            options.pollInterval = std::chrono::milliseconds(20);
        controller = std::make_unique<PairingController>(services, std::move(options));
        return *controller;
    }
    int calls(const QByteArray &method, const QString &path) const
    {
        return static_cast<int>(backOffice.requestsTo(method, path).size());
    }
};

} // namespace

TEST(PairingController, PollsEveryThreeSecondsByDefault)
{
    // The fixture replaces this default with 20 ms, so the tests that poll would not notice if it
    // changed.
    EXPECT_EQ(PairingController::defaultPollInterval, std::chrono::milliseconds(3000));
}

TEST(PairingController, StartsAnAttemptPollsAndClaimsTheTokenOnce)
{
    PairingFixture f;
    PairingController &pairing = f.make();
    // The spy is attached before the start, so that an announcement made early would still be
    // counted.
    QSignalSpy paired(&pairing, &PairingController::paired);
    await(pairing._start());
    EXPECT_FALSE(pairing.isStarting());
    EXPECT_EQ(pairing.code(), u"123456"_s);
    EXPECT_EQ(pairing.pairUrl(), f.backOffice.origin() + u"/pair/pairing-1"_s);
    EXPECT_TRUE(pairing.isPolling());
    EXPECT_EQ(f.backOffice.requestsTo("POST", u"/pair"_s).constFirst().json(),
              (Json{{"device_uuid", "terminal-uuid-1"}}));
    const auto stored = await(f.services.settings().pairingAttempt());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value("device_uuid", std::string()), "terminal-uuid-1");
    EXPECT_EQ(stored->value("secret", std::string()), "claim-secret");

    // Two status requests show that polling goes on while the attempt is pending, and no claim may
    // be sent during that time.
    ASSERT_TRUE(waitUntil([&] { return f.calls("GET", u"/pair/pairing-1"_s) >= 2; }));
    EXPECT_EQ(f.calls("POST", u"/pair/pairing-1/claim"_s), 0);
    f.backOffice.pairingStatus = u"paired"_s;
    ASSERT_TRUE(paired.wait(5000));
    EXPECT_EQ(await(f.services.settings().token()), u"terminal-token-1"_s);
    // Once the token is stored the attempt has served its purpose and must be gone, or a later
    // start would take it over again.
    EXPECT_FALSE(await(f.services.settings().pairingAttempt()).has_value());
    EXPECT_EQ(f.backOffice.requestsTo("POST", u"/pair/pairing-1/claim"_s).constFirst().json(),
              (Json{{"secret", "claim-secret"}}));
    EXPECT_FALSE(pairing.isPolling());
    EXPECT_EQ(f.calls("GET", u"/bootstrap"_s), 1);
    // A poll once paired asks nothing and announces nothing.
    await(pairing._poll());
    EXPECT_EQ(paired.size(), 1);
}

TEST(PairingController, SlowAnswersNeverClaimTwice)
{
    PairingFixture f;
    f.backOffice.pairingStatus = u"paired"_s;
    // Every status answer outlasts several ticks.
    f.backOffice.overrideRoute("GET", u"/pair/pairing-1"_s, FakeReply::json({{"status", "paired"}}).delayedBy(150));
    int claims = 0;
    f.backOffice.setRoute("POST", u"/pair/:uuid/claim"_s, [&](const RecordedRequest &, const auto &) {
        ++claims;
        return FakeReply::json({{"token", "terminal-token-1"}});
    });
    PairingController &pairing = f.make();
    QSignalSpy paired(&pairing, &PairingController::paired);
    await(pairing._start());
    ASSERT_TRUE(paired.wait(5000));
    EXPECT_FALSE(pairing.isPolling());
    await(pairing._poll());
    EXPECT_EQ(claims, 1);
    // One status request in all: the ticks that came during the wait asked nothing, and neither
    // did the poll made by hand after pairing.
    EXPECT_EQ(f.calls("GET", u"/pair/pairing-1"_s), 1);
    EXPECT_EQ(paired.size(), 1);
}

// A poll outlives a screen closed while the server is answering: the services it runs on are told
// to wait for it, and the token it gets is stored all the same.
TEST(PairingController, APollInFlightWhenTheScreenGoesIsWaitedForAndKeepsItsToken)
{
    PairingFixture f;
    f.backOffice.pairingStatus = u"paired"_s;
    f.backOffice.overrideRoute("GET", u"/pair/pairing-1"_s, FakeReply::json({{"status", "paired"}}).delayedBy(1500));
    await(f.make()._start());
    // The request has arrived but its answer is held back for 1.5 s, so the controller is
    // destroyed with the poll still under way.
    ASSERT_TRUE(waitUntil([&] { return f.calls("GET", u"/pair/pairing-1"_s) >= 1; }));
    f.controller.reset();
    // The services' task tracker has to know of the poll, since the controller that started it no
    // longer exists.
    EXPECT_FALSE(f.services.tasks().isIdle());
    ASSERT_TRUE(waitUntil([&] { return f.services.tasks().isIdle(); }));
    EXPECT_EQ(await(f.services.settings().token()), u"terminal-token-1"_s);
}

TEST(PairingController, ARefusedOrEmptyClaimKeepsWaiting)
{
    PairingFixture f;
    f.backOffice.pairingStatus = u"paired"_s;
    f.backOffice.overrideRoute("POST", u"/pair/pairing-1/claim"_s, FakeReply::withStatus(409));
    PairingController &pairing = f.make();
    QSignalSpy paired(&pairing, &PairingController::paired);
    await(pairing._start());
    ASSERT_TRUE(waitUntil([&] { return f.calls("POST", u"/pair/pairing-1/claim"_s) >= 2; }));
    // A successful answer with a blank token counts as no token: nothing is stored and the wait
    // goes on.
    f.backOffice.overrideRoute("POST", u"/pair/pairing-1/claim"_s, FakeReply::json({{"token", "  "}}));
    // Counted after the answer was changed, so the two further claims both get the blank token.
    // The second one shows that the first did not stop the polling.
    const int before = f.calls("POST", u"/pair/pairing-1/claim"_s);
    ASSERT_TRUE(waitUntil([&] { return f.calls("POST", u"/pair/pairing-1/claim"_s) >= before + 2; }));
    EXPECT_TRUE(pairing.isPolling());
    EXPECT_EQ(paired.size(), 0);
    EXPECT_FALSE(await(f.services.settings().token()).has_value());
    EXPECT_EQ(pairing.failure(), PairingController::Failure::None);
}

TEST(PairingController, TakesOverTheStoredAttemptOfThisTerminalOnly)
{
    // An attempt is taken over when it has an identifier and names either this terminal or none.
    // The flag tells whether the stored attempt is expected to survive.
    const std::vector<std::tuple<const char *, Json, bool>> cases = {
        {"this terminal", Json{{"uuid", "old-1"}, {"code", "999"}, {"pair_url", ""}, {"secret", "s"}, {"device_uuid", "terminal-uuid-1"}}, true},
        {"no terminal named", Json{{"uuid", "old-1"}, {"code", "999"}, {"secret", "s"}}, true},
        {"another terminal", Json{{"uuid", "old-1"}, {"code", "999"}, {"device_uuid", "terminal-uuid-2"}}, false},
        {"no identifier", Json{{"uuid", ""}, {"code", "999"}, {"device_uuid", "terminal-uuid-1"}}, false},
    };
    for (const auto &[name, attempt, takenOver] : cases) {
        SCOPED_TRACE(name);
        PairingFixture f;
        await(f.services.settings().savePairingAttempt(attempt));
        PairingController &pairing = f.make({std::chrono::hours(1), {}, {}, {}});
        await(pairing._start());
        // Taking over sends no new request and shows the stored code 999; otherwise one request is
        // sent and the server's 123456 is shown.
        EXPECT_EQ(f.calls("POST", u"/pair"_s), takenOver ? 0 : 1);
        EXPECT_EQ(pairing.code(), takenOver ? u"999"_s : u"123456"_s);
        EXPECT_EQ(*pairing.attemptUuid(), takenOver ? u"old-1"_s : u"pairing-1"_s);
        EXPECT_TRUE(pairing.isPolling());
    }
}

TEST(PairingController, AStartFailureShowsTheDetailAndRetryStartsANewAttempt)
{
    PairingFixture f;
    await(f.services.settings().savePairingAttempt(
        Json{{"uuid", "old-1"}, {"code", "999"}, {"secret", "s"}, {"device_uuid", "terminal-uuid-1"}}));
    f.backOffice.overrideRoute("POST", u"/pair"_s, FakeReply::withStatus(503));
    PairingController &pairing = f.make();
    // The forced start ignores the usable attempt stored above and asks the server for a new one.
    // With the server answering 503, the terminal is left with neither.
    await(pairing._start(true));
    EXPECT_FALSE(pairing.isStarting());
    EXPECT_EQ(pairing.failure(), PairingController::Failure::Connection);
    ASSERT_TRUE(pairing.detail().has_value());
    EXPECT_TRUE(pairing.detail()->contains(u"503"_s));
    EXPECT_FALSE(pairing.isPolling());
    // The forced start forgot the stored attempt.
    EXPECT_FALSE(await(f.services.settings().pairingAttempt()).has_value());

    // The server answers normally again, so the same controller must recover and drop its earlier
    // failure.
    f.backOffice.clearOverrides();
    await(pairing._start(true));
    EXPECT_EQ(pairing.failure(), PairingController::Failure::None);
    EXPECT_EQ(pairing.code(), u"123456"_s);
    EXPECT_TRUE(pairing.isPolling());
}

TEST(PairingController, AWrongClockIsToldApartFromAnUnreachableServer)
{
    // Both messages report a failed request; what sets the first apart is the certificate that is
    // not yet valid, which points to a clock running behind.
    EXPECT_EQ(PairingController::failureFor(u"POST /pair failed: TLS handshake failed (SSL handshake failed: The certificate is not yet valid)"_s),
              PairingController::Failure::Clock);
    EXPECT_EQ(PairingController::failureFor(u"POST /pair failed: connection refused"_s),
              PairingController::Failure::Connection);
}

TEST(PairingController, APastedTokenMustBeUsable)
{
    PairingFixture f;
    PairingController &pairing = f.make({std::chrono::hours(1), {}, {}, {}});
    await(pairing._start());
    QSignalSpy paired(&pairing, &PairingController::paired);
    // Empty, blank, with a space inside, and with a letter outside ASCII: each is refused, and the
    // attempt under way stays stored so that pairing can still go on.
    for (const QString &refused : {u""_s, u"   "_s, u"two words"_s, u"jeton\u00e9"_s}) {
        EXPECT_FALSE(await(pairing.useToken(refused))) << refused.toStdString();
    }
    EXPECT_FALSE(await(f.services.settings().token()).has_value());
    EXPECT_TRUE(await(f.services.settings().pairingAttempt()).has_value());
    EXPECT_EQ(paired.size(), 0);

    // Spaces around the token are trimmed, as they easily come along when pasting; only a space
    // inside makes it unusable.
    EXPECT_TRUE(await(pairing.useToken(u"  pasted-token  "_s)));
    EXPECT_EQ(await(f.services.settings().token()), u"pasted-token"_s);
    EXPECT_FALSE(await(f.services.settings().pairingAttempt()).has_value());
    EXPECT_FALSE(pairing.isPolling());
    EXPECT_EQ(paired.size(), 1);
    // Once paired, nothing is stored again.
    EXPECT_FALSE(await(pairing.useToken(u"second-token"_s)));
    EXPECT_EQ(await(f.services.settings().token()), u"pasted-token"_s);
}

TEST(PairingController, SavingTheProxyRebuildsTheClientThroughIt)
{
    PairingFixture f;
    LoopbackHttpProxy proxy;
    ASSERT_TRUE(proxy.start());
    PairingController &pairing = f.make({std::chrono::hours(1), {}, {}, {}});
    // Kept only to compare addresses; the client behind it may be gone once the proxy has been
    // saved.
    ZantoApi *before = &f.services.api();

    await(pairing.saveProxy(u"  127.0.0.1:"_s + QString::number(proxy.serverPort()) + u"  "_s));
    EXPECT_EQ(await(f.services.settings().networkProxy()), u"127.0.0.1:"_s + QString::number(proxy.serverPort()));
    EXPECT_EQ(f.factory.installedProxy(), u"127.0.0.1:"_s + QString::number(proxy.serverPort()));
    EXPECT_NE(&f.services.api(), before);
    // The setting alone would not prove much, so a real request is sent and must show up at the
    // proxy.
    await(f.services.api().pairStart(u"terminal-uuid-1"_s));
    EXPECT_FALSE(proxy.requestLines().isEmpty());

    // An empty field stores an empty setting and falls back to the system proxy at once.
    PairingController &direct = f.make({std::chrono::hours(1), []() -> QCoro::Task<std::optional<QString>> {
                                            co_return std::nullopt;
                                        }, {}, {}});
    await(direct.saveProxy(u"   "_s));
    // The stored value is present but empty, which differs from a setting that was never saved.
    EXPECT_EQ(await(f.services.settings().networkProxy()), QString());
    EXPECT_FALSE(f.factory.installedProxy().has_value());
}

TEST(PairingController, TheDiagnosticsReportShowsItsLinesOrWhatFailed)
{
    PairingFixture f;
    PairingScreenDeps lines;
    lines.runNetworkDiagnostics = [](QString origin) -> QCoro::Task<QStringList> {
        co_return QStringList{u"Serveur : "_s + origin, u"DNS : OK"_s};
    };
    EXPECT_EQ(await(f.make(lines).diagnosticsReport()),
              u"Serveur : "_s + f.backOffice.origin() + u"\nDNS : OK"_s);

    PairingScreenDeps none;
    // A run that yields no lines is reported as impossible, so the user never gets an empty
    // report.
    none.runNetworkDiagnostics = [](QString) -> QCoro::Task<QStringList> { co_return QStringList{}; };
    EXPECT_EQ(await(f.make(none).diagnosticsReport()), u"Test impossible."_s);

    PairingScreenDeps failing;
    failing.runNetworkDiagnostics = [](QString) -> QCoro::Task<QStringList> {
        throw std::runtime_error("resolver gone");
        // Never reached, but the co_return makes this lambda a coroutine. The exception then
        // travels through the task and surfaces when it is awaited, not when the lambda is called.
        co_return QStringList{};
    };
    EXPECT_EQ(await(f.make(failing).diagnosticsReport()), u"Test impossible.\nErreur : resolver gone"_s);
}
