/*
 * Runs a sign-in from the typed credentials to an outcome the screen can navigate from. _submit()
 * freezes the input in a SignInAttempt and awaits signIn(), which asks the back office first. A
 * login without a result leads to handleLoginFailure(), a conflict or a 403 ends the attempt, and
 * other failures try offlineSignIn(). An accepted member is stored, remembered for offline use and
 * followed by a catalogue refresh. The helper coroutines work on the service container and their
 * own copies, so the controller's fields are touched in _submit() alone, before and after the
 * wait.
 */
#include "sign_in_controller.h"

#include "core/errors.h"
#include "core/http_failure.h"
#include "session/staff_controller.h"
#include "core/zanto_api.h"
#include "data/local/settings_repository.h"
#include "i18n/app_strings.h"
#include "providers.h"
#include "till/till_sync.h"
#include "sign_in_text.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSignIn, "zanto.sign_in")

namespace {

// The input of one attempt, fixed before the first wait. The coroutines take it by value, so each
// has its own copy across its suspensions.
struct SignInAttempt
{
    bool pinMode = true;
    QString pin;      // trimmed
    QString email;    // trimmed
    QString password; // as typed
};

// What an attempt hands back to _submit(): the outcome for the screen and the message to show.
// Without a message the screen shows none.
struct Result
{
    SignInOutcome outcome;
    std::optional<SignInMessage> message;
};

SignInMessage keyed(const QString &key)
{
    return SignInMessage{key, {}};
}

Result stayed(const QString &key)
{
    // The outcome keeps its default kind, Stayed.
    Result result;
    result.message = keyed(key);
    return result;
}

Result signedIn(Json staff, bool offline)
{
    Result result;
    result.outcome.kind = SignInOutcome::Kind::SignedIn;
    result.outcome.staff = std::move(staff);
    result.outcome.offline = offline;
    return result;
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A 403 speaks about this member (a blocked account): the remembered record must not let them in.
// Every other failed exchange (a server error, a missing route, a captive portal, no answer, a
// time-out) says nothing about the member, so the remembered record may.
bool memberRefused(const HttpFailure &failure)
{
    return failure.status() == 403;
}

// The body's "message" turned into text, when the body is an object that holds one.
std::optional<QString> bodyMessage(const HttpFailure &failure)
{
    const Json &message = jsonMember(failure.body(), "message");
    // A null message counts as none, and the conflict then shows the accountInUse text.
    if (message.is_null())
        return std::nullopt;
    return SignInText::fromJson(message);
}

// After a refused sign-in: wrong credentials, or a terminal the back office no longer knows?
QCoro::Task<Result> handleLoginFailure(ServiceContainer &services)
{
    // The heartbeat tells the cases apart. An answer means that the terminal is still accepted, so
    // the credentials were wrong: loginFailed. A 401 gives TerminalRefused without a message,
    // another HTTP status gives connectionProblem, and a failure without a status gives
    // actionFailed.
    enum class Heard { Answer, Refused, Http, Other } heard = Heard::Other;
    try {
        co_await services.api().heartbeat();
        heard = Heard::Answer;
    } catch (const HttpFailure &failure) {
        heard = failure.status() == 401 ? Heard::Refused : Heard::Http;
    } catch (...) {
        qCInfo(lcSignIn).noquote() << "terminal check after a refused sign-in failed:" << currentFailureText();
        heard = Heard::Other;
    }
    switch (heard) {
    case Heard::Answer:
        co_return stayed(u"loginFailed"_s);
    case Heard::Refused: {
        Result result;
        result.outcome.kind = SignInOutcome::Kind::TerminalRefused;
        co_return result;
    }
    case Heard::Http:
        co_return stayed(u"connectionProblem"_s);
    case Heard::Other:
        break;
    }
    co_return stayed(u"actionFailed"_s);
}

QCoro::Task<Result> offlineSignIn(ServiceContainer &services, SignInAttempt attempt, QString fallbackKey)
{
    // The PIN is looked up alone, the e-mail address together with its password. When no record
    // matches, fallbackKey names the message, so the user reads about the online failure that led
    // here.
    std::optional<Json> remembered;
    if (attempt.pinMode) {
        remembered = co_await services.settings().findOfflineStaff(attempt.pin, u"pin"_s);
    } else {
        remembered = co_await services.settings().findOfflineStaff(attempt.email, u"password"_s, attempt.password);
    }
    if (!remembered)
        co_return stayed(fallbackKey);
    // The staff value handed on is an object even when the stored record is not one.
    const Json staff = remembered->is_object() ? *remembered : Json::object();
    co_await services.staff().set(staff);
    co_return signedIn(staff, true);
}

QCoro::Task<void> rememberOfflineCredential(ServiceContainer &services, SignInAttempt attempt, Json staff)
{
    // An empty staff map is not remembered, nor is a blank PIN or an e-mail sign-in lacking its
    // address or password.
    if (staff.empty())
        co_return;
    if (attempt.pinMode) {
        if (attempt.pin.isEmpty())
            co_return;
        co_await services.settings().rememberOfflineCredential(attempt.pin, u"pin"_s, staff);
    } else if (!attempt.email.isEmpty() && !attempt.password.isEmpty()) {
        co_await services.settings().rememberOfflineCredential(attempt.email, u"password"_s, staff, attempt.password);
    }
}

QCoro::Task<Result> signIn(ServiceContainer &services, SignInAttempt attempt)
{
    // The handlers below just note what happened, because C++ allows no co_await inside a catch
    // block; the switch after them does the awaiting. A 500, for instance, becomes Http, tries the
    // remembered record and falls back to connectionProblem, while a 403 becomes Blocked and shows
    // the same text without that look-up.
    enum class Failure { None, NoResult, Conflict, Blocked, Http, Other };
    Failure failure = Failure::None;
    std::optional<Json> answer;
    std::optional<QString> conflictMessage;
    try {
        std::optional<QString> pin;
        std::optional<QString> email;
        std::optional<QString> password;
        // Only the fields of the chosen method are sent; the others, and blank ones, stay unset.
        if (attempt.pinMode) {
            pin = nonEmpty(attempt.pin);
        } else {
            email = nonEmpty(attempt.email);
            password = nonEmpty(attempt.password);
        }
        answer = co_await services.api().login(pin, email, password);
        if (!answer)
            failure = Failure::NoResult;
    } catch (const HttpFailure &error) {
        if (error.status() == 409) {
            failure = Failure::Conflict;
            conflictMessage = bodyMessage(error);
        } else if (memberRefused(error)) {
            failure = Failure::Blocked;
        } else {
            failure = Failure::Http;
        }
    } catch (...) {
        qCInfo(lcSignIn).noquote() << "sign-in without an answer:" << currentFailureText();
        failure = Failure::Other;
    }

    switch (failure) {
    case Failure::None:
        break;
    case Failure::NoResult: {
        co_return co_await handleLoginFailure(services);
    }
    case Failure::Conflict: {
        Result result;
        if (conflictMessage) {
            // The server's text may repeat what was typed, so the PIN and the password are passed
            // along for redaction before it is shown.
            const QString shown = SignInText::redacted(*conflictMessage,
                                                       {attempt.pin, attempt.password});
            result.message = SignInMessage{{}, shown};
        } else {
            result.message = keyed(u"accountInUse"_s);
        }
        co_return result;
    }
    case Failure::Http: {
        co_return co_await offlineSignIn(services, attempt, u"connectionProblem"_s);
    }
    case Failure::Blocked:
        co_return stayed(u"connectionProblem"_s);
    case Failure::Other: {
        // An answer that cannot be read (a portal's page served as 200) tells nothing either.
        co_return co_await offlineSignIn(services, attempt, u"actionFailed"_s);
    }
    }

    Json staff = Json::object();
    bool stored = false;
    try {
        const Json &staffMember = jsonMember(*answer, "staff");
        if (staffMember.is_object())
            staff = staffMember;
        const QString staffToken = SignInText::fromJson(jsonMember(*answer, "staff_token"));
        // An empty token is not written, which leaves a token stored earlier in place.
        if (!staffToken.isEmpty()) {
            co_await services.settings().setStaffToken(staffToken);
        }
        co_await services.staff().set(staff);
        co_await rememberOfflineCredential(services, attempt, staff);
        // Set last, so a failure in any step above leads to the offline look-up. Steps already
        // finished are not undone.
        stored = true;
    } catch (...) {
        qCWarning(lcSignIn).noquote() << "the signed-in member was not stored:" << currentFailureText();
        stored = false;
    }
    // Storing the accepted member failed on this terminal: the remembered record may still sign
    // them in, as for any other failure that says nothing about the member.
    if (!stored)
        co_return co_await offlineSignIn(services, attempt, u"actionFailed"_s);

    // Runs once the member is set. The outcome waits for it, so isSubmitting() stays true during
    // the refresh.
    co_await services.tillSync().refreshCatalogueCarryingOn();
    co_return signedIn(staff, false);
}

} // namespace

QString SignInMessage::text(const AppStrings &strings) const
{
    // A text from the server takes precedence over the key.
    return literal.isEmpty() ? strings.text(key) : literal;
}

SignInController::SignInController(ServiceContainer &services, QObject *parent)
    : QObject(parent), _services(services)
{
}

void SignInController::setMode(const QString &mode)
{
    // Emits changed() even when the mode stays the same, since the message is cleared either way.
    _mode = mode == u"email"_s ? u"email"_s : u"pin"_s;
    _message.reset();
    Q_EMIT changed();
}

void SignInController::setActiveField(const QString &field)
{
    const QString chosen = field == u"password"_s ? u"password"_s : u"email"_s;
    if (chosen == _activeField)
        return;
    _activeField = chosen;
    Q_EMIT changed();
}

QCoro::Task<SignInOutcome> SignInController::_submit(QString pin, QString email, QString password)
{
    // A second call during a running attempt returns at once and leaves the message and the flag
    // to the first.
    if (_submitting) {
        SignInOutcome ignored;
        ignored.kind = SignInOutcome::Kind::Ignored;
        co_return ignored;
    }
    _submitting = true;
    _message.reset();
    Q_EMIT changed();

    // The controller may be destroyed while the attempt waits. The guard protects the fields
    // afterwards, and the local reference spares a read through this; the service container itself
    // must outlive the attempt.
    QPointer<SignInController> self(this);
    ServiceContainer &services = _services;
    SignInAttempt attempt;
    // Read before the wait, so a later setMode() does not alter the running attempt.
    attempt.pinMode = _mode != u"email"_s;
    attempt.pin = pin.trimmed();
    attempt.email = email.trimmed();
    attempt.password = password;

    Result result;
    try {
        result = co_await signIn(services, attempt);
    } catch (...) {
        // A failure while handling a failure (the store during the offline look-up): the attempt
        // ends with no message on the screen, so its cause goes to the log.
        qCWarning(lcSignIn).noquote() << "the sign-in attempt failed:" << currentFailureText();
        result = Result();
    }
    if (self) {
        // The flag and the message are both updated before the signal, so its receivers see the
        // finished state. What follows uses the local result alone, even if a receiver deletes the
        // controller.
        _submitting = false;
        _message = result.message;
        Q_EMIT changed();
    }
    co_return result.outcome;
}

QCoro::Task<bool> SignInController::_probeToken()
{
    ServiceContainer &services = _services;
    try {
        co_await services.api().heartbeat();
    } catch (const HttpFailure &failure) {
        // Statuses other than 401 give false, as do an answer and a failure without a status.
        co_return failure.status() == 401;
    } catch (...) {
        // Only a refusal by the server counts; the login screen stays.
        qCInfo(lcSignIn).noquote() << "token check without an answer:" << currentFailureText();
    }
    co_return false;
}

bool SignInController::worksTables(const Json &staff)
{
    return SignInText::fromJson(jsonMember(staff, "work_mode")) == u"table"_s;
}
