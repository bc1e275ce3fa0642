/*
 * Checks how a back office address is chosen and kept: text is reduced to a bare origin, the
 * possible origins are gathered into a list with one preselected, an origin is tried with a
 * request, and an accepted one is stored. Normalising and choosing are static functions checked
 * with tables, while the heartbeat, the trial and the storing run against a fake back office. The
 * normal form links the steps, since text that has none is neither offered, tried nor stored.
 */
#include "data/local/settings_repository.h"
#include "support/await.h"
#include "support/shell_fixture.h"
#include "ui/sign_in/server_change_controller.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The origin in use for the target table. It is left out of every allowed list there, so when it
// shows up in a result it came from the fallback and not from the list.
const QString kCurrent = u"https://current.example.ma"_s;

} // namespace

TEST(ServerChangeController, AcceptsOnlyHttpAndHttpsOriginsWithAHostAndNothingElse)
{
    // Each input is paired with the origin expected, without a value when it is refused. One
    // trailing slash is dropped, but two already count as a path. Nothing is trimmed at this
    // stage, so a leading space is enough for a refusal.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {u"https://pos.example.ma"_s, u"https://pos.example.ma"_s},
        {u"http://127.0.0.1:8080"_s, u"http://127.0.0.1:8080"_s},
        {u"https://[::1]:8443"_s, u"https://[::1]:8443"_s},
        {u"https://pos.example.ma/"_s, u"https://pos.example.ma"_s},
        {u"http://127.0.0.1:8080/"_s, u"http://127.0.0.1:8080"_s},
        {u"https://pos.example.ma//"_s, std::nullopt},
        {u"https://pos.example.ma/api"_s, std::nullopt},
        {u"https://pos.example.ma/api/"_s, std::nullopt},
        {u"https://pos.example.ma?x=1"_s, std::nullopt},
        {u"https://pos.example.ma/?x=1"_s, std::nullopt},
        {u"https://pos.example.ma#top"_s, std::nullopt},
        {u"https://user:pw@pos.example.ma"_s, std::nullopt},
        {u"ftp://pos.example.ma"_s, std::nullopt},
        {u"file:///etc/passwd"_s, std::nullopt},
        {u"javascript:alert(1)"_s, std::nullopt},
        {u"pos.example.ma"_s, std::nullopt},
        {u"https://"_s, std::nullopt},
        {u"https:///"_s, std::nullopt},
        {u" https://pos.example.ma"_s, std::nullopt},
        {u"/"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const auto &[text, origin] : cases)
        EXPECT_EQ(ServerChangeController::normalizedOrigin(text), origin) << text.toStdString();
}

// An allowed list without a value means that none was received, which is not the same as an empty
// one, though both lead to the origin in use. The failed flag tells an unreachable server from one
// that sent no list. The selected index points into the targets and is 0 when the stored origin is
// not among them.
struct TargetsCase
{
    const char *name;
    std::optional<QStringList> allowed;
    bool failed;
    std::optional<QString> stored;
    QStringList targets;
    int selected;
};

TEST(ServerChangeController, BuildsTheTargetListByItsRules)
{
    const QString a = u"https://a.example.ma"_s;
    const QString b = u"https://b.example.ma"_s;
    const QString fallback = ServerChangeController::defaultOrigin();
    // Normalising comes before both the removal of duplicates and the search for the stored
    // origin. In the row on trailing slashes, a/, b and b/ become a, b and b, then a and b; the
    // stored b/ becomes b, hence index 1.
    const std::vector<TargetsCase> cases = {
        {"allowed list in order", QStringList{a, b}, false, std::nullopt, {a, b}, 0},
        {"duplicates shown once", QStringList{b, a, b}, false, std::nullopt, {b, a}, 0},
        {"stored one preselected", QStringList{a, b}, false, b, {a, b}, 1},
        {"stored one not allowed", QStringList{a, b}, false, kCurrent, {a, b}, 0},
        {"no list: the current origin", std::nullopt, false, std::nullopt, {kCurrent}, 0},
        {"empty list: the current origin", QStringList{}, false, std::nullopt, {kCurrent}, 0},
        {"only unusable entries", QStringList{u"ftp://x"_s, u"7"_s, u"https://a.example.ma/x"_s}, false,
         std::nullopt, {kCurrent}, 0},
        {"unusable entries dropped", QStringList{u"javascript:x"_s, a}, false, std::nullopt, {a}, 0},
        {"trailing slashes dropped", QStringList{a + u'/', b, b + u'/'}, false, b + u'/', {a, b}, 1},
        {"unreachable", std::nullopt, true, std::nullopt, {kCurrent, fallback}, 0},
        {"unreachable, current is the default", std::nullopt, true, std::nullopt, {fallback}, 0},
    };
    for (const TargetsCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The name of the row decides which origin is in use: only the name ending in "default"
        // runs with the built-in one, to show that it is then listed once and not twice. Renaming
        // a row can therefore change what it tests.
        const QString current = QString::fromLatin1(c.name).endsWith(u"default"_s) ? fallback : kCurrent;
        const ServerTargets chosen = ServerChangeController::chooseTargets(c.allowed, c.failed, c.stored, current);
        EXPECT_EQ(chosen.targets, c.targets);
        EXPECT_EQ(chosen.selected, c.selected);
    }

    // Nothing usable in the list nor in the origin in use: no target, and the dialog says why.
    const ServerTargets none = ServerChangeController::chooseTargets(QStringList{u"ftp://x"_s}, false,
                                                                     std::nullopt, u"https://a.ma/api"_s);
    EXPECT_TRUE(none.targets.isEmpty());
    // The origin in use goes through the same rule as the list, so one with a mere trailing slash
    // can still be offered.
    EXPECT_EQ(ServerChangeController::chooseTargets(QStringList{u"ftp://x"_s}, false, std::nullopt,
                                                    u"https://a.ma/"_s).targets,
              QStringList{u"https://a.ma"_s});
}

TEST(ServerChangeController, TakesTheTargetsFromTheHeartbeat)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    // The repeated b is dropped and the order of the server is kept, which gives b, a and puts the
    // stored a at index 1.
    f.backOffice.targetOptions = Json::array({"https://b.example.ma", "https://a.example.ma", "https://b.example.ma"});
    await(services.settings().setBaseUrl(u"https://a.example.ma"_s));
    ServerChangeController controller(services);
    const ServerTargets targets = await(controller.buildTargets());
    // The outer parentheses keep the macro from taking the comma of the braced list as one between
    // its own arguments.
    EXPECT_EQ(targets.targets, (QStringList{u"https://b.example.ma"_s, u"https://a.example.ma"_s}));
    EXPECT_EQ(targets.selected, 1);

    // Unreachable: the stored origin (the current one) and the built-in default.
    f.backOffice.overrideAll(FakeReply::withStatus(503));
    const ServerTargets fallback = await(controller.buildTargets());
    EXPECT_EQ(fallback.targets, (QStringList{u"https://a.example.ma"_s, ServerChangeController::defaultOrigin()}));
    EXPECT_EQ(fallback.selected, 0);
}

TEST(ServerChangeController, ATestPassesBelow500AndCarriesNoTerminalToken)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    // A token has to be stored, or its absence from the request headers would show nothing.
    await(services.settings().setToken(u"terminal-secret-token"_s));
    // Half a second for each limit keeps the stalled reply short. The bound of 5000 ms below lies
    // under the default 8 seconds for an answer, so the stalled case would exceed it if these
    // limits were ignored.
    ServerChangeController controller(services, {std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
    // The trial asks whether a server answers, not whether it agrees: 404 and 401 pass. A status
    // of 500 or 503, a dropped connection and silence do not.
    const std::vector<std::pair<std::optional<FakeReply>, bool>> cases = {
        {std::nullopt, true}, // the fake has no GET heartbeat: 404
        {FakeReply::withStatus(401), true},
        {FakeReply::json({{"ok", true}}), true},
        {FakeReply::withStatus(503), false},
        {FakeReply::withStatus(500), false},
        {FakeReply::drop(), false},
        {FakeReply::stall(), false},
    };
    for (const auto &[reply, passes] : cases) {
        // Overrides and recorded requests are cleared for each case, so that nothing left by the
        // previous one decides this one.
        f.backOffice.clearOverrides();
        if (reply)
            f.backOffice.overrideRoute("GET", u"/heartbeat"_s, *reply);
        f.backOffice.clearRequests();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(await(controller._testServerUrl(f.backOffice.origin())), passes) << reply.has_value();
        EXPECT_LT(clock.elapsed(), 5000);
        // Qt may send a GET again on a connection closed without an answer.
        ASSERT_FALSE(f.backOffice.requests().isEmpty());
        for (const RecordedRequest &request : f.backOffice.requests()) {
            EXPECT_EQ(request.method, "GET");
            EXPECT_EQ(request.path, u"/heartbeat"_s);
            // The address tried is not yet the accepted one, so neither the terminal token nor the
            // staff token may travel with the request.
            EXPECT_FALSE(request.hasHeader("Authorization"));
            EXPECT_FALSE(request.hasHeader("X-Staff-Token"));
        }
    }
}

TEST(ServerChangeController, NothingAnswersOnAClosedPortOrAnUnusableOrigin)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    ServerChangeController controller(services, {std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
    // The test counts on nothing listening on this local port.
    EXPECT_FALSE(await(controller._testServerUrl(u"http://127.0.0.1:9"_s)));
    EXPECT_FALSE(await(controller._testServerUrl(f.backOffice.origin() + u"/elsewhere"_s)));
    // An origin with a path is turned down before anything is sent. The empty record tells this
    // apart from a request that was sent and failed.
    EXPECT_TRUE(f.backOffice.requests().isEmpty());
    EXPECT_TRUE(await(controller._testServerUrl(f.backOffice.origin() + u"/"_s)));
    EXPECT_EQ(f.backOffice.requests().size(), 1);
}

TEST(ServerChangeController, ApplyingStoresAnAcceptedOriginOnly)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    ServerChangeController controller(services);
    EXPECT_FALSE(await(controller.apply(QString())));
    EXPECT_FALSE(await(controller.apply(u"https://x.example.ma/path"_s)));
    // Checked after both refusals: the setting has no value at all, so a refused text leaves no
    // trace.
    EXPECT_FALSE(await(services.settings().baseUrl()).has_value());
    // The trailing slash is accepted but not kept, so what is stored is the normal form.
    EXPECT_TRUE(await(controller.apply(u"https://bo.example.com/"_s)));
    EXPECT_EQ(await(services.settings().baseUrl()), u"https://bo.example.com"_s);
    // The origin already in use is stored again all the same.
    EXPECT_TRUE(await(controller.apply(services.config().baseUrl)));
    EXPECT_EQ(await(services.settings().baseUrl()), services.config().baseUrl);
}

TEST(ServerChangeController, TestsWaitFiveSecondsToConnectAndEightForTheAnswer)
{
    // Built without arguments, so that the checks read the defaults of the type itself.
    const ServerTestTimeouts timeouts;
    EXPECT_EQ(timeouts.connect, std::chrono::seconds(5));
    EXPECT_EQ(timeouts.receive, std::chrono::seconds(8));
}
