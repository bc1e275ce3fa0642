// ctest-parts: 2
#include "session/staff_controller.h"
#include "core/zanto_api.h"
#include "data/local/settings_repository.h"
#include "support/await.h"
#include "support/shell_fixture.h"
#include "ui/sign_in/sign_in_controller.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Changes the receive limit and leaves the other options at their defaults.
ServiceContainer::Overrides withReceiveTimeout(std::chrono::milliseconds receive)
{
    ServiceContainer::Overrides overrides;
    overrides.apiOptions.timeouts.receive = receive;
    return overrides;
}

// Places the tests on a terminal that already has its token, with a controller on the same
// services. The services reference must stay declared before the controller, because members are
// initialised in the order of declaration and the controller is built from it.
struct SignInFixture : ShellFixture
{
    ServiceContainer &services;
    SignInController controller{services};

    explicit SignInFixture(std::chrono::milliseconds receive = ZantoApiTimeouts{}.receive)
        : services(makeServices(withReceiveTimeout(receive)))
    {
        await(services.settings().setToken(u"terminal-token"_s));
    }

    // Leaves the mode as it is. After email() a test has to set the mode back to "pin" before it
    // calls this.
    SignInOutcome pin(const QString &pin) { return await(controller._submit(pin, {}, {})); }
    SignInOutcome email(const QString &address, const QString &password)
    {
        controller.setMode(u"email"_s);
        return await(controller._submit({}, address, password));
    }
    // Messages are rendered in French because the expected texts are. An empty string means that
    // there is no message, as when the terminal itself is refused.
    QString messageText() const
    {
        const auto &message = controller.message();
        return message ? message->text(AppStrings::of(u"fr"_s)) : QString();
    }
    int loginRequests() const { return static_cast<int>(backOffice.requestsTo("POST", u"/login"_s).size()); }
    // Needs at least one recorded sign-in request, since the last element of an empty list cannot
    // be read.
    Json lastLoginBody() const { return backOffice.requestsTo("POST", u"/login"_s).constLast().json(); }
};

// The record kept with the offline credentials. Offline sign-ins are compared with it as a whole,
// so a field lost in storage would be noticed.
const Json kRemembered = Json{{"id", 7}, {"name", "Amina"}, {"role", "cashier"}};

} // namespace

TEST(SignInController, PinSignInStoresTheMemberItsTokenAndAnOfflineCredential)
{
    SignInFixture f;
    // The PIN goes in with spaces around it, while the request body and the offline lookup below
    // both expect "1234": it is trimmed before either use.
    const SignInOutcome outcome = f.pin(u" 1234 "_s);
    ASSERT_EQ(outcome.kind, SignInOutcome::Kind::SignedIn);
    EXPECT_FALSE(outcome.offline);
    EXPECT_EQ(outcome.staff.value("name", std::string()), "Amina");
    EXPECT_EQ(f.lastLoginBody(), (Json{{"pin", "1234"}}));
    EXPECT_EQ(f.services.staff().state(), outcome.staff);
    EXPECT_EQ(await(f.services.settings().staffToken()), u"staff-token-7"_s);
    EXPECT_EQ(await(f.services.settings().findOfflineStaff(u"1234"_s, u"pin"_s)).value_or(Json()).value("id", 0), 7);
    // The catalogue is fetched after the sign-in.
    EXPECT_EQ(f.backOffice.requestsTo("GET", u"/bootstrap"_s).size(), 1);
    EXPECT_FALSE(f.controller.isSubmitting());
    EXPECT_FALSE(f.controller.message().has_value());
}

TEST(SignInController, EmailSignInSendsThePasswordExactlyAsTyped)
{
    SignInFixture f;
    const SignInOutcome outcome = f.email(u"  amina@example.ma "_s, u" s3cret pass "_s);
    ASSERT_EQ(outcome.kind, SignInOutcome::Kind::SignedIn);
    // The address is trimmed but the password is not, since spaces may belong to it.
    EXPECT_EQ(f.lastLoginBody(), (Json{{"email", "amina@example.ma"}, {"password", " s3cret pass "}}));
    // An email credential is looked up with its password as well, which has to be the untrimmed
    // one that was sent.
    auto remembered = await(f.services.settings().findOfflineStaff(u"amina@example.ma"_s, u"password"_s,
                                                                   u" s3cret pass "_s));
    ASSERT_TRUE(remembered.has_value());
    EXPECT_EQ(remembered->value("id", 0), 7);
}

TEST(SignInController, AnAnswerWithoutStaffSignsInAnEmptyMemberAndRemembersNothing)
{
    SignInFixture f;
    // The answer has no member and a number in place of the token text. The sign-in still counts:
    // the number is stored as the text "42" and the member becomes an empty object, not null.
    f.backOffice.signInAnswer = Json{{"staff_token", 42}};
    const SignInOutcome outcome = f.pin(u"1234"_s);
    ASSERT_EQ(outcome.kind, SignInOutcome::Kind::SignedIn);
    EXPECT_EQ(outcome.staff, Json::object());
    EXPECT_FALSE(SignInController::worksTables(outcome.staff));
    EXPECT_EQ(await(f.services.settings().staffToken()), u"42"_s);
    // There was no member to remember, so this PIN gives no offline sign-in later.
    EXPECT_FALSE(await(f.services.settings().findOfflineStaff(u"1234"_s, u"pin"_s)).has_value());
}

TEST(SignInController, AnEmptyPinIsStillSentWithoutAPinValue)
{
    SignInFixture f;
    // Two spaces trim to nothing, and the key is then left out of the body instead of being sent
    // empty. The request still goes out, and the message is the one for wrong credentials.
    f.pin(u"  "_s);
    ASSERT_EQ(f.loginRequests(), 1);
    EXPECT_EQ(f.lastLoginBody(), Json::object());
    EXPECT_EQ(f.messageText(), u"Identifiants incorrects."_s);
}

// Without a heartbeat reply the fake keeps its normal one, which accepts the terminal. An empty
// message means that none is expected.
struct RefusalCase
{
    const char *name;
    FakeReply login;
    std::optional<FakeReply> heartbeat;
    SignInOutcome::Kind kind;
    QString message;
};

TEST(SignInController, RefusedSignInsFollowTheFailureTable)
{
    const QString loginFailed = u"Identifiants incorrects."_s;
    const QString connection = u"Connexion au serveur impossible. Vérifiez le réseau puis réessayez."_s;
    const QString inUse = u"Ce compte est déjà utilisé sur un autre appareil."_s;
    const QString failed = u"L’opération n’a pas abouti. Réessayez."_s;
    // A 401 may concern the member or the terminal, and the heartbeat settles which. If it answers
    // 401 too, the terminal is refused; if it fails, the message tells of that failure instead of
    // wrong credentials. The text sent with a 401, 422 or 403 is not shown. A 409 shows its own
    // message when it has one, with the PIN just typed masked: 9876 becomes three bullets.
    const std::vector<RefusalCase> cases = {
        {"401 with a message", FakeReply::withStatus(401, {{"message", "Mauvais code"}}), {}, SignInOutcome::Kind::Stayed, loginFailed},
        {"401 without a body", FakeReply::empty(401), {}, SignInOutcome::Kind::Stayed, loginFailed},
        {"422 with a message", FakeReply::withStatus(422, {{"message", "PIN requis"}}), {}, SignInOutcome::Kind::Stayed, loginFailed},
        {"200 without a body", FakeReply::empty(200), {}, SignInOutcome::Kind::Stayed, loginFailed},
        {"401, terminal refused", FakeReply::withStatus(401), FakeReply::withStatus(401), SignInOutcome::Kind::TerminalRefused, {}},
        {"401, heartbeat 503", FakeReply::withStatus(401), FakeReply::withStatus(503), SignInOutcome::Kind::Stayed, connection},
        {"401, heartbeat not JSON", FakeReply::withStatus(401), FakeReply::raw("<html>", 200), SignInOutcome::Kind::Stayed, failed},
        {"409 with a message", FakeReply::withStatus(409, {{"message", "Déjà connecté sur Caisse 2"}}), {}, SignInOutcome::Kind::Stayed, u"Déjà connecté sur Caisse 2"_s},
        {"409 with a number as message", FakeReply::withStatus(409, {{"message", 12}}), {}, SignInOutcome::Kind::Stayed, u"12"_s},
        {"409 without a message", FakeReply::withStatus(409, {{"error", "busy"}}), {}, SignInOutcome::Kind::Stayed, inUse},
        {"409 with a list body", FakeReply::raw("[1]", 409), {}, SignInOutcome::Kind::Stayed, inUse},
        {"409 echoing the PIN", FakeReply::withStatus(409, {{"message", "PIN 9876 en cours"}}), {}, SignInOutcome::Kind::Stayed, u"PIN ••• en cours"_s},
        {"403 blocked account", FakeReply::withStatus(403, {{"message", "Compte bloqué"}}), {}, SignInOutcome::Kind::Stayed, connection},
        {"500", FakeReply::withStatus(500), {}, SignInOutcome::Kind::Stayed, connection},
        {"200 not JSON", FakeReply::raw("not json", 200), {}, SignInOutcome::Kind::Stayed, failed},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row, so that no session, message or override carries over to the
        // next.
        SignInFixture f;
        f.backOffice.overrideRoute("POST", u"/login"_s, c.login);
        if (c.heartbeat)
            f.backOffice.overrideRoute("POST", u"/heartbeat"_s, *c.heartbeat);
        const SignInOutcome outcome = f.pin(u"9876"_s);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(f.messageText(), c.message);
        // Holds for every row: nobody is signed in after a refusal, and the controller is ready
        // for another attempt.
        EXPECT_FALSE(f.services.staff().state().has_value());
        EXPECT_FALSE(f.controller.isSubmitting());
    }
}

TEST(SignInController, AFailedExchangeSignsInFromTheRememberedCredentialOnly)
{
    const QString connection = u"Connexion au serveur impossible. Vérifiez le réseau puis réessayez."_s;
    const QString failed = u"L’opération n’a pas abouti. Réessayez."_s;
    struct Case
    {
        const char *name;
        FakeReply reply;
        // This message follows from how the exchange failed and not from the password. A 200 whose
        // body cannot be used gives the general failure text, the other replies the connection
        // text.
        QString wrongPasswordMessage;
    };
    // Every status class but the member's own refusals, no answer, a time-out, and answers that
    // cannot be read (a captive portal's page).
    const std::vector<Case> cases = {
        {"dropped", FakeReply::drop(), connection},
        {"time-out", FakeReply::stall(), connection},
        {"500", FakeReply::withStatus(500), connection},
        {"502", FakeReply::withStatus(502), connection},
        {"503", FakeReply::withStatus(503), connection},
        {"504", FakeReply::withStatus(504), connection},
        {"404", FakeReply::withStatus(404), connection},
        {"400", FakeReply::withStatus(400), connection},
        {"429", FakeReply::withStatus(429), connection},
        {"302 portal", FakeReply::raw("<html>Wi-Fi</html>", 302), connection},
        {"200 portal page", FakeReply::raw("<html>Wi-Fi</html>", 200), failed},
        {"200 broken JSON", FakeReply::raw("{oops", 200), failed},
        {"200 list", FakeReply::raw("[]", 200), failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In the time-out row each of the three sign-ins below waits for this limit, so it is kept
        // far shorter than a user would get.
        SignInFixture f(std::chrono::milliseconds(300));
        // Both credentials lead to the same record. The email one is tied to a password, while for
        // the PIN one the PIN itself is all there is to match.
        await(f.services.settings().rememberOfflineCredential(u"amina@example.ma"_s, u"password"_s,
                                                              kRemembered, u"pass word"_s));
        await(f.services.settings().rememberOfflineCredential(u"1234"_s, u"pin"_s, kRemembered));
        f.backOffice.overrideRoute("POST", u"/login"_s, c.reply);

        // The wrong password goes first, while nobody is signed in yet, so that the empty session
        // shows something: knowing the address is not enough, as "pass" does not match "pass
        // word".
        SignInOutcome outcome = f.email(u"amina@example.ma"_s, u"pass"_s);
        EXPECT_EQ(outcome.kind, SignInOutcome::Kind::Stayed);
        EXPECT_EQ(f.messageText(), c.wrongPasswordMessage);
        EXPECT_FALSE(f.services.staff().state().has_value());

        // The leading space is trimmed before the lookup, which then finds the address as it was
        // remembered.
        outcome = f.email(u" amina@example.ma"_s, u"pass word"_s);
        ASSERT_EQ(outcome.kind, SignInOutcome::Kind::SignedIn);
        EXPECT_TRUE(outcome.offline);
        EXPECT_EQ(outcome.staff, kRemembered);
        EXPECT_EQ(f.services.staff().state(), kRemembered);
        // Offline: no staff token, no catalogue refresh.
        EXPECT_FALSE(await(f.services.settings().staffToken()).has_value());
        EXPECT_TRUE(f.backOffice.requestsTo("GET", u"/bootstrap"_s).isEmpty());

        // Needed because email() has switched the controller to the other method.
        f.controller.setMode(u"pin"_s);
        outcome = f.pin(u"1234"_s);
        ASSERT_EQ(outcome.kind, SignInOutcome::Kind::SignedIn);
        EXPECT_TRUE(outcome.offline);
    }
}

TEST(SignInController, AMemberTheServerAcceptedButTheTerminalCannotStoreTriesTheRememberedRecord)
{
    const QString failed = u"L’opération n’a pas abouti. Réessayez."_s;
    // The server accepts the PIN in both rounds, but a token that cannot be stored makes the
    // exchange count as failed. What follows then depends on the remembered record alone: an
    // offline sign-in with it, the general failure message without it.
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "remembered" : "not remembered");
        // The fixture stores the terminal token while it is being built. That and the remembered
        // credential have to be in place before writes are refused.
        SignInFixture f;
        if (remembered)
            await(f.services.settings().rememberOfflineCredential(u"1234"_s, u"pin"_s, kRemembered));
        // The staff token cannot be stored: the keyring refuses writes.
        f.secrets.failWrites(true);
        const SignInOutcome outcome = f.pin(u"1234"_s);
        if (remembered) {
            ASSERT_EQ(outcome.kind, SignInOutcome::Kind::SignedIn);
            EXPECT_TRUE(outcome.offline);
            EXPECT_EQ(outcome.staff, kRemembered);
            EXPECT_FALSE(f.controller.message().has_value());
        } else {
            EXPECT_EQ(outcome.kind, SignInOutcome::Kind::Stayed);
            EXPECT_EQ(f.messageText(), failed);
        }
        EXPECT_FALSE(f.controller.isSubmitting());
    }
}

TEST(SignInController, AnAnswerAboutTheMemberNeverLetsTheCacheSignIn)
{
    // No such credentials, an account in use or a blocked account: the server spoke about them.
    const std::vector<std::pair<const char *, FakeReply>> answered = {
        {"401", FakeReply::withStatus(401)},
        {"422", FakeReply::withStatus(422)},
        {"200 without a body", FakeReply::empty(200)},
        {"403", FakeReply::withStatus(403, {{"message", "Compte bloqué"}})},
        {"409", FakeReply::withStatus(409)},
    };
    for (const auto &[name, reply] : answered) {
        SCOPED_TRACE(name);
        SignInFixture f;
        // The credential is present and matches the PIN typed below, so staying on the login
        // screen shows that the cache was ruled out, not that it had no match.
        await(f.services.settings().rememberOfflineCredential(u"1234"_s, u"pin"_s, kRemembered));
        f.backOffice.overrideRoute("POST", u"/login"_s, reply);
        const SignInOutcome outcome = f.pin(u"1234"_s);
        EXPECT_EQ(outcome.kind, SignInOutcome::Kind::Stayed);
        EXPECT_TRUE(f.controller.message().has_value());
        EXPECT_FALSE(f.services.staff().state().has_value());
    }
}

TEST(SignInController, ASecondPressWhileSigningInRunsNothing)
{
    SignInFixture f;
    // The delay of 200 ms keeps the first request open while the second press is made.
    f.backOffice.overrideRoute("POST", u"/login"_s, FakeReply::json(f.backOffice.signInAnswer).delayedBy(200));
    // The task is kept without being awaited. It runs up to its first suspension, and the
    // submitting flag is already set when control comes back here.
    auto first = f.controller._submit(u"1234"_s, {}, {});
    EXPECT_TRUE(f.controller.isSubmitting());
    // The second call ends at once with its own outcome, so a caller can tell it from a refusal
    // and leave the screen alone.
    EXPECT_EQ(await(f.controller._submit(u"1234"_s, {}, {})).kind, SignInOutcome::Kind::Ignored);
    EXPECT_EQ(await(std::move(first)).kind, SignInOutcome::Kind::SignedIn);
    EXPECT_EQ(f.loginRequests(), 1);
}

TEST(SignInController, SwitchingTheMethodClearsTheMessageAndKeepsTheActiveField)
{
    SignInFixture f;
    f.controller.setMode(u"email"_s);
    f.controller.setActiveField(u"password"_s);
    // The failed sign-in supplies the message that the switch has to clear.
    await(f.controller._submit({}, u"x@y.z"_s, u"bad"_s));
    ASSERT_TRUE(f.controller.message().has_value());
    f.controller.setMode(u"pin"_s);
    EXPECT_FALSE(f.controller.message().has_value());
    f.controller.setMode(u"email"_s);
    // The active field was set in email mode and survives the passage through the PIN mode.
    EXPECT_EQ(f.controller.activeField(), u"password"_s);
}

TEST(SignInController, TheTokenProbeReportsOnlyARefusedTerminal)
{
    SignInFixture f;
    // The same probe meets three answers in turn: the normal one, a 503 and a 401. Only the last
    // reports a refusal, since a server in trouble says nothing about the terminal.
    EXPECT_FALSE(await(f.controller._probeToken()));
    f.backOffice.overrideRoute("POST", u"/heartbeat"_s, FakeReply::withStatus(503));
    EXPECT_FALSE(await(f.controller._probeToken()));
    f.backOffice.overrideRoute("POST", u"/heartbeat"_s, FakeReply::withStatus(401));
    EXPECT_TRUE(await(f.controller._probeToken()));
    const auto heartbeats = f.backOffice.requestsTo("POST", u"/heartbeat"_s);
    ASSERT_FALSE(heartbeats.isEmpty());
    // The probe concerns the terminal and not a member, so its heartbeat names no one.
    EXPECT_FALSE(heartbeats.constLast().hasHeader("X-Staff-Id"));
}

TEST(SignInController, TheWorkModeTableLeadsToTheTables)
{
    // Only the value "table" leads to the tables. Another mode, a null and a missing key all give
    // false; the last case is also the empty member that results from an answer without staff.
    EXPECT_TRUE(SignInController::worksTables(Json{{"work_mode", "table"}}));
    EXPECT_FALSE(SignInController::worksTables(Json{{"work_mode", "direct"}}));
    EXPECT_FALSE(SignInController::worksTables(Json{{"work_mode", nullptr}}));
    EXPECT_FALSE(SignInController::worksTables(Json::object()));
}
