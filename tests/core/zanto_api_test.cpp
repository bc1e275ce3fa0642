/*
 * Tests the back office client over real local HTTP connections. The fixture joins a fake server,
 * a client factory and token readers whose values each test can change between calls. A call goes
 * from the client to the server, which records the request and gives its normal or an overridden
 * answer; the tests then check the recorded request, the mapped value or the kind of failure.
 * Separate tests cover slow trust roots, time limits, refused and dropped connections, and a
 * client destroyed during a call.
 */
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/zanto_api.h"
#include "demo/fake_back_office.h"
#include "support/await.h"
#include "support/held_roots.h"
#include "support/unaccepting_listener.h"

#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Holds everything one client needs. The server and the factory are declared before the client, so
// they are destroyed after it; the client's options keep a plain pointer to the factory.
class ZantoApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        api = makeApi(server.origin());
    }

    // Builds a client for any origin, so tests can aim one at a dead port or give it short limits.
    // The callbacks read the fixture's fields when they are called, not now, so a test may change
    // a token after the client exists. They hold a pointer to the fixture, which must therefore
    // outlive their use.
    std::unique_ptr<ZantoApi> makeApi(const QString &origin, ZantoApiTimeouts timeouts = {})
    {
        ZantoApiOptions options;
        options.factory = &factory;
        options.timeouts = timeouts;
        options.versionReader = [this]() -> std::optional<QString> {
            // Counted so that a test can prove the version is asked for once and then kept.
            ++versionReads;
            return version;
        };
        auto tokens = this;
        return std::make_unique<ZantoApi>(
            AppConfig{origin},
            [tokens]() -> QCoro::Task<std::optional<QString>> { co_return tokens->staffToken; },
            [tokens]() -> QCoro::Task<std::optional<QString>> {
                // Thrown inside the coroutine, so the failure travels in the task, as one from a
                // real token store would.
                if (tokens->terminalTokenFails)
                    throw DatabaseError(u"locked"_s);
                co_return tokens->terminalToken;
            },
            options);
    }

    // Meant for use after exactly one awaited call. The check is an EXPECT because an ASSERT can't
    // be used in a function that returns a value. The request is returned as a copy and stays
    // usable after the server's list is cleared.
    RecordedRequest onlyRequest() const
    {
        EXPECT_EQ(server.requests().size(), 1);
        return server.requests().constLast();
    }

    FakeBackOffice server;
    HttpClientFactory factory;
    std::unique_ptr<ZantoApi> api;
    std::optional<QString> terminalToken;
    std::optional<QString> staffToken;
    bool terminalTokenFails = false;
    std::optional<QString> version = u"1.2.3"_s;
    int versionReads = 0;
};

// At start-up the first screen makes its client and calls while the system's roots are still read
// on a pool thread: neither may hold the UI thread until they are.
TEST(ZantoApiTrust, ClientAndCallWaitForTheRootsWithoutHoldingTheThread)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    HeldRoots roots;
    ZantoApiOptions options;
    // This factory's roots stay held until release(), which recreates the start-up moment at will.
    options.factory = &roots.factory();
    const auto noToken = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    ZantoApi api(AppConfig{server.origin()}, noToken, noToken, options);
    // Both the client and the call are made while the roots are held. If either of them blocked,
    // the test would not reach the event loop check below.
    auto call = api.bootstrap();
    EXPECT_TRUE(eventLoopTurns());
    EXPECT_FALSE(roots.heldTooLong());

    roots.release();
    (void)await(std::move(call));
    // The waiting call is sent once after the release, neither lost nor repeated.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(roots.heldTooLong());
}

TEST_F(ZantoApiTest, RequestWithoutTokensCarriesOnlyTheTerminalHeaders)
{
    await(api->bootstrap());
    const RecordedRequest request = onlyRequest();
    EXPECT_FALSE(request.hasHeader("Authorization"));
    // Some other Accept value is allowed here; only application/json is ruled out, because the
    // client adds it together with the terminal token, as the next test shows.
    EXPECT_FALSE(request.hasHeader("Accept") && request.header("Accept") == "application/json");
    EXPECT_FALSE(request.hasHeader("X-Staff-Token"));
    EXPECT_EQ(request.header("X-Terminal-Platform"), "windows");
    EXPECT_EQ(request.header("X-Terminal-Type"), "screen");
    EXPECT_EQ(request.header("X-App-Version"), "1.2.3");
}

TEST_F(ZantoApiTest, TokensAreReadAnewForEveryRequest)
{
    terminalToken = u"term-abc"_s;
    staffToken = u"staff-xyz"_s;
    await(api->bootstrap());
    // The same client is used again, so a token remembered from the first call would show up in
    // the second request. The two ways of having no token are both tried: the terminal token is
    // absent, the staff token is an empty text.
    terminalToken.reset();
    staffToken = u""_s;
    await(api->bootstrap());

    ASSERT_EQ(server.requests().size(), 2);
    const RecordedRequest first = server.requests().at(0);
    EXPECT_EQ(first.header("Authorization"), "Bearer term-abc");
    EXPECT_EQ(first.header("Accept"), "application/json");
    EXPECT_EQ(first.header("X-Staff-Token"), "staff-xyz");
    const RecordedRequest second = server.requests().at(1);
    EXPECT_FALSE(second.hasHeader("Authorization"));
    EXPECT_FALSE(second.hasHeader("X-Staff-Token"));
}

TEST_F(ZantoApiTest, TokensThatAreNotVisibleAsciiCountAsNone)
{
    // Each text breaks the rule in its own way: nothing at all, a space, a line break, a letter
    // outside ASCII, and a control character. Copied as it stands, the third would end its header
    // line and start a second one, which is why X-Evil is looked for below.
    const QStringList unusable = {u""_s, u"two words"_s, u"tok\nX-Evil: 1"_s, u"jéton"_s, u"\t"_s};
    for (const QString &token : unusable) {
        // onlyRequest() expects a single entry, so the previous round's request has to go first.
        server.clearRequests();
        terminalToken = token;
        staffToken = token;
        await(api->bootstrap());
        const RecordedRequest request = onlyRequest();
        EXPECT_FALSE(request.hasHeader("Authorization")) << token.toStdString();
        EXPECT_FALSE(request.hasHeader("X-Staff-Token")) << token.toStdString();
        EXPECT_FALSE(request.hasHeader("X-Evil"));
    }
}

TEST_F(ZantoApiTest, VersionIsReadOnceAndFallsBackWhenThePlatformCannotTell)
{
    version.reset();
    await(api->bootstrap());
    // Offering a version now must change nothing: the first answer, even a missing one, is kept
    // for the client's life. So both requests carry 0.0.0 and the reader has run once.
    version = u"9.9.9"_s;
    await(api->heartbeat());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(0).header("X-App-Version"), "0.0.0");
    EXPECT_EQ(server.requests().at(1).header("X-App-Version"), "0.0.0");
    EXPECT_EQ(versionReads, 1);
}

// One operation with the exact request it must produce. The query is compared in its encoded form
// and the body byte for byte, so a change of escaping or of member order shows up as a failure.
struct RequestCase
{
    const char *name;
    std::function<QCoro::Task<>(ZantoApi &)> call;
    QByteArray method;
    QString path;
    QString rawQuery;
    std::string body; // empty: no body at all
    QList<QPair<QByteArray, QByteArray>> headers = {};
    // Headers that must be missing are listed by name, since a header the client shouldn't send
    // would otherwise go unnoticed.
    QList<QByteArray> absentHeaders = {};
};

TEST_F(ZantoApiTest, EveryOperationSendsItsRequest)
{
    // In queries a plus sign must become %2B, because many servers read a bare plus as a space:
    // "a+b c&d=e" is sent as a%2Bb%20c%26d%3De. In a path segment the slash is escaped too, so
    // "a/b c" stays one segment, a%2Fb%20c. Empty or absent optional texts are left out of the
    // body, which may leave just {}.
    const std::vector<RequestCase> cases = {
        {"pull", [](ZantoApi &a) -> QCoro::Task<> { co_await a.pull(std::nullopt, false); },
         "GET", u"/sync/pull"_s, u""_s, ""},
        {"pull since full",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.pull(u"2024-05-01T10:00:00+00:00"_s, true); },
         "GET", u"/sync/pull"_s, u"since=2024-05-01T10%3A00%3A00%2B00%3A00&full=1"_s, ""},
        {"catalog changes",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.catalogChanges(u"a+b c&d=e"_s); }, "GET",
         u"/catalog/changes"_s, u"since=a%2Bb%20c%26d%3De"_s, ""},
        {"push",
         [](ZantoApi &a) -> QCoro::Task<> {
             Json operations = Json::array();
             // The expected body has uuid before type, so the Json type has to keep members in the
             // order they were added; sorted by name, type would come first.
             operations.push_back(Json{{"uuid", "op-1"}, {"type", "order.created"}});
             co_await a.push(operations);
         },
         "POST", u"/sync/push"_s, u""_s,
         R"({"operations":[{"uuid":"op-1","type":"order.created"}]})"},
        {"ticket mode",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.updateTicketNumberMode(u"server"_s); }, "PUT",
         u"/settings"_s, u""_s, R"({"ticket_number_mode":"server"})"},
        {"heartbeat with staff", [](ZantoApi &a) -> QCoro::Task<> { co_await a.heartbeat(12); },
         "POST", u"/heartbeat"_s, u""_s, "", {{"X-Staff-Id", "12"}}},
        {"heartbeat without staff", [](ZantoApi &a) -> QCoro::Task<> { co_await a.heartbeat(); },
         "POST", u"/heartbeat"_s, u""_s, "", {}, {"X-Staff-Id"}},
        {"staff info", [](ZantoApi &a) -> QCoro::Task<> { co_await a.staffInfo(5); }, "GET",
         u"/staff/5"_s, u""_s, ""},
        {"bootstrap", [](ZantoApi &a) -> QCoro::Task<> { co_await a.bootstrap(); }, "GET",
         u"/bootstrap"_s, u""_s, ""},
        {"logout", [](ZantoApi &a) -> QCoro::Task<> { co_await a.logout(5); }, "POST",
         u"/logout"_s, u""_s, R"({"staff_id":5})"},
        {"pair start", [](ZantoApi &a) -> QCoro::Task<> { co_await a.pairStart(u"dev-1"_s); },
         "POST", u"/pair"_s, u""_s, R"({"device_uuid":"dev-1"})"},
        {"pair start without uuid", [](ZantoApi &a) -> QCoro::Task<> { co_await a.pairStart(u""_s); },
         "POST", u"/pair"_s, u""_s, "{}"},
        {"pair status", [](ZantoApi &a) -> QCoro::Task<> { co_await a.pairStatus(u"a/b c"_s); },
         "GET", u"/pair/a%2Fb%20c"_s, u""_s, ""},
        {"pair claim",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.pairClaim(u"p-1"_s, u"s3cret"_s); }, "POST",
         u"/pair/p-1/claim"_s, u""_s, R"({"secret":"s3cret"})"},
        {"pair claim empty secret",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.pairClaim(u"p-1"_s, u""_s); }, "POST",
         u"/pair/p-1/claim"_s, u""_s, "{}"},
        {"pair claim no secret",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.pairClaim(u"p-1"_s, std::nullopt); }, "POST",
         u"/pair/p-1/claim"_s, u""_s, "{}"},
        {"print jobs", [](ZantoApi &a) -> QCoro::Task<> { co_await a.printJobs(); }, "GET",
         u"/print-jobs"_s, u""_s, ""},
        {"recent numbers", [](ZantoApi &a) -> QCoro::Task<> { co_await a.recentPhoneNumbers(10); },
         "GET", u"/phone-numbers/recent"_s, u"limit=5&offset=10"_s, ""},
        {"search customers",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.searchCustomers(u"+212 6"_s); }, "GET",
         u"/customers/search"_s, u"q=%2B212%206"_s, ""},
        {"login pin",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.login(u"1234"_s, std::nullopt, std::nullopt); },
         "POST", u"/login"_s, u""_s, R"({"pin":"1234"})"},
        {"login email",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.login(std::nullopt, u"a@b.ma"_s, u"pw"_s); },
         "POST", u"/login"_s, u""_s, R"({"email":"a@b.ma","password":"pw"})"},
        {"login empty texts left out",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.login(u""_s, u"a@b.ma"_s, u""_s); }, "POST",
         u"/login"_s, u""_s, R"({"email":"a@b.ma"})"},
        {"order labels", [](ZantoApi &a) -> QCoro::Task<> { co_await a.printOrderLabels(42); },
         "POST", u"/orders/42/labels"_s, u""_s, ""},
        {"merge sessions",
         [](ZantoApi &a) -> QCoro::Task<> {
             // The ids must reach the body in list order, as [1,2].
             QList<qint64> ids;
             ids << 1 << 2;
             co_await a.mergeSessions(3, ids, true);
         },
         "POST", u"/sessions/merge"_s, u""_s,
         R"({"waiter_id":3,"session_ids":[1,2],"keep_open":true})"},
    };
    for (const RequestCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // A failure here is recorded but doesn't end the test, so the remaining operations are
        // still checked.
        EXPECT_NO_THROW(await(c.call(*api)));
        ASSERT_EQ(server.requests().size(), 1);
        const RecordedRequest request = server.requests().constLast();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.rawQuery, c.rawQuery);
        EXPECT_EQ(request.body.toStdString(), c.body);
        // Calls without a body make no promise about a content type, so it is checked only when
        // something was sent.
        if (!c.body.empty()) {
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
        for (const auto &[name, value] : c.headers)
            EXPECT_EQ(request.header(name), value) << name.toStdString();
        for (const QByteArray &name : c.absentHeaders)
            EXPECT_FALSE(request.hasHeader(name)) << name.toStdString();
    }
}

// Complements the encoded comparison above: here the server decodes the values, which must equal
// the texts passed in, with the plus signs and spaces still in place.
TEST_F(ZantoApiTest, QueryValuesArriveUnchanged)
{
    await(api->pull(u"2024-05-01T10:00:00+01:00"_s, false));
    await(api->searchCustomers(u"+212 600-000"_s));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(0).queryValue(u"since"_s), u"2024-05-01T10:00:00+01:00"_s);
    // A false flag is left out of the query altogether, not sent as 0.
    EXPECT_FALSE(server.requests().at(0).queryValue(u"full"_s).has_value());
    EXPECT_EQ(server.requests().at(1).queryValue(u"q"_s), u"+212 600-000"_s);
}

// What each answer turns into: a value (dumped JSON) or a failure.
struct AnswerCase
{
    const char *name;
    QByteArray method;
    QString route;
    FakeReply reply;
    // Every operation is reduced to a text, so that calls returning JSON, optional values or plain
    // texts fit in one table.
    std::function<QCoro::Task<std::string>(ZantoApi &)> call;
    std::optional<std::string> expected; // none: the operation fails
    int failureStatus = -1;               // with a failure: the HttpFailure's status, or -1 for wrong data
};

// The task is taken by value, so it moves into this coroutine's frame and lives until the answer
// has come. A reference could outlast the temporary that the callers pass in.
QCoro::Task<std::string> dumped(QCoro::Task<Json> task)
{
    co_return (co_await std::move(task)).dump();
}

// An absent value becomes the word none, which keeps it apart from every dumped JSON object used
// in the table.
QCoro::Task<std::string> dumpedOptional(QCoro::Task<std::optional<Json>> task)
{
    const auto value = co_await std::move(task);
    co_return value ? value->dump() : std::string("none");
}

QCoro::Task<std::string> text(QCoro::Task<QString> task)
{
    co_return (co_await std::move(task)).toStdString();
}

QCoro::Task<std::string> optionalText(QCoro::Task<std::optional<QString>> task)
{
    const auto value = co_await std::move(task);
    co_return value ? value->toStdString() : std::string("none");
}

// Fixes for each operation where a lenient reading ends and a failure starts. Rows end in one of
// three ways: a mapped value, an HttpFailure with the server's status, or an InvalidDataError when
// the status was fine but the content was not.
TEST_F(ZantoApiTest, AnswersAreMappedOrRejected)
{
    auto push = [](ZantoApi &a) { return dumped(a.push(Json::array())); };
    auto search = [](ZantoApi &a) { return dumped(a.searchCustomers(u"x"_s)); };
    auto pull = [](ZantoApi &a) { return dumped(a.pull(std::nullopt, false)); };
    auto staff = [](ZantoApi &a) { return dumped(a.staffInfo(1)); };
    auto jobs = [](ZantoApi &a) { return dumped(a.printJobs()); };
    auto numbers = [](ZantoApi &a) { return dumped(a.recentPhoneNumbers(0)); };
    auto claim = [](ZantoApi &a) { return optionalText(a.pairClaim(u"p"_s, u"s"_s)); };
    auto loginPin = [](ZantoApi &a) {
        return dumpedOptional(a.login(u"1"_s, std::nullopt, std::nullopt));
    };
    // When the answer doesn't name a mode, the result follows from the request: "local" stays
    // local, and any other request, such as "other", becomes server. A mode named by the server
    // wins, so asking for local can still return server.
    auto modeLocal = [](ZantoApi &a) { return text(a.updateTicketNumberMode(u"local"_s)); };
    auto modeOther = [](ZantoApi &a) { return text(a.updateTicketNumberMode(u"other"_s)); };
    // logout has no result, so reaching the end stands for success. Its answer's content is not
    // looked at, yet an error status still fails the call.
    auto logout = [](ZantoApi &a) -> QCoro::Task<std::string> {
        co_await a.logout(1);
        co_return "done";
    };
    const Json results = Json{{"results", Json::array({Json{{"uuid", "a"}}})}};
    // An empty body is an error for push, search and pull, but means an empty object for staff,
    // print jobs and numbers, and no value for claim and login. A missing or null list reads as
    // [], while a member of the wrong type is refused. Some error statuses are normal answers: 409
    // for a claim and 401 or 422 for a login give none, whereas a 404 claim or a 500 login fails.
    const std::vector<AnswerCase> cases = {
        {"push results", "POST", u"/sync/push"_s, FakeReply::json(results), push,
         R"([{"uuid":"a"}])"},
        {"push without results", "POST", u"/sync/push"_s, FakeReply::json(Json::object()), push, "[]"},
        {"push null results", "POST", u"/sync/push"_s, FakeReply::raw(R"({"results":null})"), push, "[]"},
        {"push empty body", "POST", u"/sync/push"_s, FakeReply::empty(), push, std::nullopt},
        {"push results not a list", "POST", u"/sync/push"_s, FakeReply::raw(R"({"results":3})"), push,
         std::nullopt},
        {"push answer a list", "POST", u"/sync/push"_s, FakeReply::raw("[1]"), push, std::nullopt},
        {"search without customers", "GET", u"/customers/search"_s, FakeReply::raw("{}"), search, "[]"},
        {"search empty body", "GET", u"/customers/search"_s, FakeReply::empty(), search, std::nullopt},
        {"search customers not a list", "GET", u"/customers/search"_s, FakeReply::raw(R"({"customers":{"id":1}})"),
         search, std::nullopt},
        {"pull empty body", "GET", u"/sync/pull"_s, FakeReply::empty(), pull, std::nullopt},
        {"pull not json", "GET", u"/sync/pull"_s, FakeReply::raw("<html>"), pull, std::nullopt},
        {"pull truncated json", "GET", u"/sync/pull"_s, FakeReply::raw(R"({"a":)"), pull, std::nullopt},
        {"pull a text", "GET", u"/sync/pull"_s, FakeReply::raw(R"("ok")"), pull, std::nullopt},
        {"pull 503", "GET", u"/sync/pull"_s, FakeReply::withStatus(503), pull, std::nullopt, 503},
        {"pull 401", "GET", u"/sync/pull"_s, FakeReply::withStatus(401), pull, std::nullopt, 401},
        {"staff empty body", "GET", u"/staff/1"_s, FakeReply::empty(), staff, "{}"},
        {"staff null", "GET", u"/staff/1"_s, FakeReply::raw(R"({"staff":null})"), staff, "{}"},
        {"staff not an object", "GET", u"/staff/1"_s, FakeReply::raw(R"({"staff":[1]})"), staff,
         std::nullopt},
        {"print jobs empty body", "GET", u"/print-jobs"_s, FakeReply::empty(), jobs, "{}"},
        {"print jobs a list", "GET", u"/print-jobs"_s, FakeReply::raw("[]"), jobs, std::nullopt},
        {"numbers empty body", "GET", u"/phone-numbers/recent"_s, FakeReply::empty(), numbers, "{}"},
        {"claim 409", "POST", u"/pair/p/claim"_s, FakeReply::withStatus(409), claim, "none"},
        {"claim 404", "POST", u"/pair/p/claim"_s, FakeReply::withStatus(404), claim, std::nullopt, 404},
        {"claim empty body", "POST", u"/pair/p/claim"_s, FakeReply::empty(), claim, "none"},
        {"claim without token", "POST", u"/pair/p/claim"_s, FakeReply::raw("{}"), claim, "none"},
        {"claim token not text", "POST", u"/pair/p/claim"_s, FakeReply::raw(R"({"token":5})"), claim,
         std::nullopt},
        {"claim token", "POST", u"/pair/p/claim"_s, FakeReply::raw(R"({"token":"t-1"})"), claim, "t-1"},
        {"login 401", "POST", u"/login"_s, FakeReply::withStatus(401), loginPin, "none"},
        {"login 422", "POST", u"/login"_s, FakeReply::withStatus(422), loginPin, "none"},
        {"login 500", "POST", u"/login"_s, FakeReply::withStatus(500), loginPin, std::nullopt, 500},
        {"login empty body", "POST", u"/login"_s, FakeReply::empty(), loginPin, "none"},
        {"login answer", "POST", u"/login"_s, FakeReply::raw(R"({"staff":{"id":1}})"), loginPin,
         R"({"staff":{"id":1}})"},
        {"mode local without member", "PUT", u"/settings"_s, FakeReply::raw("{}"), modeLocal, "local"},
        {"mode other without member", "PUT", u"/settings"_s, FakeReply::raw("{}"), modeOther, "server"},
        {"mode other empty body", "PUT", u"/settings"_s, FakeReply::empty(), modeOther, "server"},
        {"mode local null member", "PUT", u"/settings"_s,
         FakeReply::raw(R"({"ticket_number_mode":null})"), modeLocal, "local"},
        {"mode kept by server", "PUT", u"/settings"_s,
         FakeReply::raw(R"({"ticket_number_mode":"server"})"), modeLocal, "server"},
        {"mode not a text", "PUT", u"/settings"_s, FakeReply::raw(R"({"ticket_number_mode":1})"), modeLocal,
         std::nullopt},
        {"logout ignores the answer", "POST", u"/logout"_s, FakeReply::raw("not json"), logout, "done"},
        {"logout 500", "POST", u"/logout"_s, FakeReply::withStatus(500), logout, std::nullopt, 500},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the override of an earlier row could still answer on its route.
        server.clearOverrides();
        server.overrideRoute(c.method, c.route, c.reply);
        if (c.expected) {
            // Declared outside the macro, because a variable made inside its statement would be
            // gone before the comparison.
            std::string value;
            EXPECT_NO_THROW(value = await(c.call(*api)));
            EXPECT_EQ(value, *c.expected);
        } else if (c.failureStatus >= 0) {
            try {
                await(c.call(*api));
                // Reached only when nothing was thrown. It records the failure without leaving the
                // loop, so later rows still run.
                ADD_FAILURE() << "no failure";
            } catch (const HttpFailure &failure) {
                EXPECT_EQ(failure.status(), c.failureStatus);
            }
        } else {
            // Bad content must not appear as an HttpFailure, which callers would take for a
            // refused or unreachable server.
            EXPECT_THROW(await(c.call(*api)), InvalidDataError);
        }
    }
}

// A member of the wrong type is refused as every reader of outside JSON refuses one, naming what
// was read (the call's method and path), the key and the type expected.
TEST_F(ZantoApiTest, AMemberOfTheWrongTypeNamesTheCallAndTheKey)
{
    // The answers are valid JSON with one member of the wrong type, so the message alone shows
    // whether the right call and key are blamed.
    struct Case
    {
        QByteArray method;
        QString route;
        const char *answer;
        std::function<QCoro::Task<>(ZantoApi &)> call;
        // The path is the one below the base address and includes the ids filled in, such as
        // /staff/7.
        QString message;
    };
    const std::vector<Case> cases = {
        {"POST", u"/sync/push"_s, R"({"results":3})",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.push(Json::array()); },
         u"POST /sync/push: \"results\" is not a list."_s},
        {"GET", u"/staff/7"_s, R"({"staff":[1]})", [](ZantoApi &a) -> QCoro::Task<> { co_await a.staffInfo(7); },
         u"GET /staff/7: \"staff\" is not an object."_s},
        {"POST", u"/pair/p/claim"_s, R"({"token":5})",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.pairClaim(u"p"_s, u"s"_s); },
         u"POST /pair/p/claim: \"token\" is not a text."_s},
        {"PUT", u"/settings"_s, R"({"ticket_number_mode":false})",
         [](ZantoApi &a) -> QCoro::Task<> { co_await a.updateTicketNumberMode(u"local"_s); },
         u"PUT /settings: \"ticket_number_mode\" is not a text."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        server.clearOverrides();
        server.overrideRoute(c.method, c.route, FakeReply::raw(c.answer));
        try {
            await(c.call(*api));
            ADD_FAILURE() << "no failure";
        } catch (const InvalidDataError &error) {
            EXPECT_EQ(error.message().toStdString(), c.message.toStdString());
        }
    }
}

TEST_F(ZantoApiTest, FailureTextNamesMethodPathAndStatusButNoSecret)
{
    // Every sensitive text shares the word SECRET, so one search catches a leak from any source;
    // the number at its end tells which one it was.
    terminalToken = u"term-SECRET-1"_s;
    staffToken = u"staff-SECRET-2"_s;
    server.overrideRoute("POST", u"/login"_s,
                         FakeReply::withStatus(500, Json{{"message", "body-SECRET-3"}}));
    try {
        await(api->login(u"pin-SECRET-4"_s, std::nullopt, std::nullopt));
        FAIL() << "no failure";
    } catch (const HttpFailure &failure) {
        const QString text = failure.message();
        EXPECT_TRUE(text.contains(u"POST"_s));
        EXPECT_TRUE(text.contains(u"/login"_s));
        EXPECT_TRUE(text.contains(u"500"_s));
        EXPECT_FALSE(text.contains(u"SECRET"_s)) << text.toStdString();
        // what() is checked on its own because general handlers and logs may use it in place of
        // message().
        EXPECT_FALSE(QString::fromUtf8(failure.what()).contains(u"SECRET"_s));
        // The server's own text is still available, but only through this accessor, so that it
        // doesn't slip into the general failure text.
        EXPECT_EQ(failure.serverMessage(), u"body-SECRET-3"_s);
    }
}

TEST_F(ZantoApiTest, TransportFailuresEndTheOperationWithoutAResponse)
{
    // The connection to the local server succeeds, so the stalled answer has to be ended by the
    // short second limit of 200 ms, not by the 2000 ms for connecting.
    auto quick = makeApi(server.origin(), ZantoApiTimeouts{2000ms, 200ms});
    struct Case
    {
        const char *name;
        FakeReply reply;
        // Tells the two failures apart: neither has a response, but only the stalled one may be
        // reported as a timeout.
        bool timeout;
    };
    const std::vector<Case> cases = {
        {"stalled answer", FakeReply::stall(), true},
        {"dropped connection", FakeReply::drop(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.overrideAll(c.reply);
        try {
            await(quick->heartbeat(), 10000);
            ADD_FAILURE() << "no failure";
        } catch (const HttpFailure &failure) {
            EXPECT_FALSE(failure.hasResponse());
            EXPECT_EQ(failure.isTimeout(), c.timeout);
            EXPECT_TRUE(failure.message().contains(u"/heartbeat"_s));
        }
    }
}

TEST_F(ZantoApiTest, ClosedPortFailsWithoutAResponse)
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. Closing the probe leaves a number on which
    // nothing listens, so the connection is refused at once and no fixed port has to be kept free.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString origin = u"http://127.0.0.1:"_s + QString::number(probe.serverPort());
    probe.close();
    auto closed = makeApi(origin);
    try {
        await(closed->bootstrap());
        FAIL() << "no failure";
    } catch (const HttpFailure &failure) {
        // Status 0 marks a failure without any answer; the cause is in the transport error.
        EXPECT_EQ(failure.status(), 0);
        EXPECT_EQ(failure.transportError(), QNetworkReply::ConnectionRefusedError);
    }
}

// A server that never takes the connection: every call ends at the connect limit, a call without a
// body (a GET, the heartbeat) as one with a body, so a refused sign-in falls back to the offline
// record at that limit, not at the receive limit.
TEST_F(ZantoApiTest, EveryCallGivesUpAtTheConnectLimitWhenNoConnectionIsMade)
{
    UnacceptingListener unaccepting;
    ASSERT_TRUE(unaccepting.isReady());
    // The limits are set far apart on purpose. If a call were ended by the receive limit, it would
    // take ten minutes instead of 300 ms, and the test could not pass unnoticed.
    auto unreachable = makeApi(u"http://127.0.0.1:"_s + QString::number(unaccepting.port()),
                               ZantoApiTimeouts{300ms, std::chrono::minutes(10)});
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<>(ZantoApi &)> call;
    };
    // The three calls cover a GET, a POST without a body and a POST with one.
    const std::vector<Case> cases = {
        {"GET", [](ZantoApi &a) -> QCoro::Task<> { co_await a.bootstrap(); }},
        {"heartbeat", [](ZantoApi &a) -> QCoro::Task<> { co_await a.heartbeat(); }},
        {"sign-in", [](ZantoApi &a) -> QCoro::Task<> { co_await a.login(u"1234"_s, std::nullopt, std::nullopt); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            await(c.call(*unreachable), 30000);
            ADD_FAILURE() << "no failure";
        } catch (const HttpFailure &failure) {
            EXPECT_FALSE(failure.hasResponse());
            // The connect limit must be reported as a timeout too, just like a stalled answer.
            EXPECT_TRUE(failure.isTimeout()) << failure.message().toStdString();
        }
    }
}

TEST_F(ZantoApiTest, AnswerSlowerThanTheConnectLimitStillArrives)
{
    // The answer takes 400 ms, longer than the 100 ms for connecting but well within the 5000 ms
    // for receiving. It fails if the connect limit keeps running after the connection is made.
    auto quick = makeApi(server.origin(), ZantoApiTimeouts{100ms, 5000ms});
    server.overrideRoute("GET", u"/bootstrap"_s, FakeReply::json(Json{{"menus", 1}}).delayedBy(400));
    EXPECT_EQ(await(quick->bootstrap()).dump(), R"({"menus":1})");
}

TEST_F(ZantoApiTest, TokenReaderFailureFailsTheRequestBeforeSendingIt)
{
    terminalTokenFails = true;
    // The reader throws a DatabaseError, yet callers get an HttpFailure, so they need to handle
    // only one kind of failure for a request that could not be made.
    EXPECT_THROW(await(api->bootstrap()), HttpFailure);
    // Sending the request without its token would have been wrong as well, so nothing may reach
    // the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ZantoApiTest, RequestInFlightSurvivesTheClientBeingReplaced)
{
    server.overrideRoute("GET", u"/bootstrap"_s, FakeReply::json(Json{{"menus", 2}}).delayedBy(100));
    // The delay keeps the answer outstanding while the client is destroyed on the next line. The
    // running call must therefore own, or keep alive, whatever it still needs and not reach back
    // into the client object.
    auto task = api->bootstrap();
    api.reset();
    EXPECT_EQ(await(std::move(task)).dump(), R"({"menus":2})");
}

TEST_F(ZantoApiTest, BaseUrlAndStoredToken)
{
    EXPECT_EQ(api->baseUrl(), server.origin() + u"/api/v1/zanto"_s);
    EXPECT_FALSE(await(api->readToken()).has_value());
    // readToken() goes to the reader again on each call, so the new value is seen at once, and it
    // works without any request.
    terminalToken = u"t"_s;
    EXPECT_EQ(await(api->readToken()), u"t"_s);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ZantoApiDefaults, TimeoutsAreTheProductionValues)
{
    // Default values are what a client gets when its options name no limits. The tests above
    // shorten them, so this is the only place that fixes the real ones.
    const ZantoApiTimeouts timeouts;
    EXPECT_EQ(timeouts.connect, 10s);
    EXPECT_EQ(timeouts.receive, 20s);
}

} // namespace

// The transport must not send a call again when the server closes the connection without an
// answer: labels printed twice or sessions merged twice are the result.
TEST_F(ZantoApiTest, AConnectionClosedWithoutAnAnswerFailsTheCallAfterOneRequest)
{
    struct Case
    {
        const char *name;
        std::function<QCoro::Task<>(ZantoApi &)> call;
    };
    const std::vector<Case> cases = {
        {"heartbeat", [](ZantoApi &a) -> QCoro::Task<> { co_await a.heartbeat(); }},
        {"push",
         [](ZantoApi &a) -> QCoro::Task<> {
             Json operations = Json::array();
             operations.push_back(Json{{"uuid", "op-1"}, {"type", "order.created"}});
             co_await a.push(operations);
         }},
        {"pull", [](ZantoApi &a) -> QCoro::Task<> { co_await a.pull(std::nullopt, true); }},
        {"labels", [](ZantoApi &a) -> QCoro::Task<> { co_await a.printOrderLabels(7); }},
        {"session merge",
         [](ZantoApi &a) -> QCoro::Task<> {
             QList<qint64> sessions;
             sessions << 1 << 2;
             co_await a.mergeSessions(3, sessions, false);
         }},
    };
    // From here on the server takes a request and closes the connection without answering, so each
    // recorded request is one attempt by the client.
    server.overrideAll(FakeReply::drop());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // A call on a fresh connection and one on a connection kept alive by an earlier answer.
        for (bool reused : {false, true}) {
            // A dropped connection can't be reused, so one normal answer is needed first to leave
            // an open one behind. The drop is then switched on again, and the bootstrap request is
            // cleared so that the count below covers just the call under test.
            if (reused) {
                server.clearOverrides();
                await(api->bootstrap());
                server.overrideAll(FakeReply::drop());
                server.clearRequests();
            }
            try {
                await(c.call(*api), 10000);
                ADD_FAILURE() << "no failure";
            } catch (const HttpFailure &failure) {
                EXPECT_FALSE(failure.hasResponse());
                // This error shows that the connection was made and then closed by the server; a
                // refused connection or a timeout would mean the case was not exercised.
                EXPECT_EQ(failure.transportError(), QNetworkReply::RemoteHostClosedError);
            }
            // A resend would have reached the server before the call failed: the client reports the
            // closed connection only once nothing more is tried.
            EXPECT_EQ(server.requests().size(), 1) << (reused ? "reused connection" : "fresh connection");
            server.clearRequests();
        }
    }
}
