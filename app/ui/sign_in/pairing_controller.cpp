/*
 * Gets a terminal its token by one of two routes, a pairing attempt polled until it is claimed or
 * a token pasted by hand; both end in storeToken(), a catalogue refresh and paired(). _start()
 * puts an attempt into the fields and starts the timer, whose ticks run _poll(). The object can go
 * away while a coroutine waits, hence the local copies and the QPointer tests after waits.
 * _starting, _pollInFlight and _paired hold off a poll that would overlap other work.
 */
#include "pairing_controller.h"

#include "core/detached.h"
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/json.h"
#include "core/network_diagnostics.h"
#include "core/proxy_settings.h"
#include "core/task_tracker.h"
#include "core/zanto_api.h"
#include "data/local/settings_repository.h"
#include "providers.h"
#include "till/till_sync.h"
#include "sign_in_text.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPairingStart, "zanto.pairing.start")

const QString PairingController::clockMessage =
    u"La date et l’heure de la tablette sont incorrectes. Activez la mise à jour automatique de la date et de l’heure, puis réessayez."_s;
const QString PairingController::proxySavedMessage =
    u"Proxy enregistré. Relancez la caisse, puis réessayez l’appairage."_s;

namespace {

struct PairingAttempt
{
    QString uuid;
    QString code;
    QString pairUrl;
    QString secret;
};

PairingAttempt attemptFrom(const Json &map)
{
    PairingAttempt attempt;
    attempt.uuid = SignInText::fromJson(jsonMember(map, "uuid"));
    attempt.code = SignInText::fromJson(jsonMember(map, "code"));
    attempt.pairUrl = SignInText::fromJson(jsonMember(map, "pair_url"));
    attempt.secret = SignInText::fromJson(jsonMember(map, "secret"));
    return attempt;
}

// Stores the token and forgets the attempt; a failure reaches the caller.
QCoro::Task<void> storeToken(ServiceContainer &services, QString token)
{
    // The token goes first: if storing it throws, the attempt is still in the settings and a later
    // _start(false) can take it over.
    co_await services.settings().setToken(token);
    co_await services.settings().clearPairingAttempt();
}

} // namespace

PairingController::PairingController(ServiceContainer &services, PairingScreenDeps deps, QObject *parent)
    : QObject(parent), _services(services), _options(std::move(deps))
{
    _pollTimer.setInterval(_options.pollInterval);
    // A tick does not wait for the poll it starts, so a slow answer can meet the next tick;
    // _poll() turns that one away.
    connect(&_pollTimer, &QTimer::timeout, this, [this] { runDetached(_poll()); });
}

PairingController::~PairingController() = default;

// Goes by the text alone: a certificate that is "not yet valid" points to a device clock set in
// the past. The match is case-sensitive, and any other wording counts as Connection.
PairingController::Failure PairingController::failureFor(const QString &detail)
{
    return detail.contains(u"not yet valid"_s) ? Failure::Clock : Failure::Connection;
}

// The first poll comes one full interval after this call, 3000 ms by default. After close() the
// timer stays stopped, so coroutines may call this after a wait.
void PairingController::_startPolling()
{
    _pollTimer.stop();
    if (!_closed)
        _pollTimer.start();
}

void PairingController::close()
{
    _closed = true;
    _pollTimer.stop();
}

QCoro::Task<> PairingController::_start(bool forceNew)
{
    QPointer<PairingController> self(this);
    ServiceContainer &services = _services;
    const QString terminalUuid = services.terminalUuid();
    // While this is set _poll() returns at once, so a retry does not poll for the attempt it is
    // replacing.
    _starting = true;
    _failure = Failure::None;
    _detail.reset();
    Q_EMIT changed();
    // The code shown and polled for, whether it was kept from before or just started.
    const auto show = [this](const PairingAttempt &attempt) {
        _attemptUuid = attempt.uuid;
        _code = attempt.code;
        _pairUrl = attempt.pairUrl;
        _pairSecret = attempt.secret;
        // Cleared before changed(), because the view reads isStarting() while handling the signal
        // and would otherwise stay on its busy ring.
        _starting = false;
        _startPolling();
        Q_EMIT changed();
    };

    // A catch block cannot contain co_await, so the failure is kept here and described after the
    // try, where the certificate check may wait.
    std::exception_ptr error;
    bool tlsFailure = false;
    QString answeredSecret;
    try {
        if (forceNew) {
            co_await services.settings().clearPairingAttempt();
        } else {
            const std::optional<Json> stored = co_await services.settings().pairingAttempt();
            if (!self || _closed)
                co_return;
            if (stored) {
                const PairingAttempt attempt = attemptFrom(*stored);
                const Json &device = jsonMember(*stored, "device_uuid");
                // A stored attempt needs a uuid and must belong to this terminal; a null
                // device_uuid also passes. If it was stored for terminal A and this is now B, a
                // new attempt is requested below.
                if (!attempt.uuid.isEmpty()
                    && (device.is_null() || SignInText::fromJson(device) == terminalUuid)) {
                    show(attempt);
                    co_return;
                }
            }
        }
        const Json answer = co_await services.api().pairStart(terminalUuid);
        if (!self || _closed)
            co_return;
        const PairingAttempt attempt = attemptFrom(answer);
        // Kept outside the try: if saving the attempt throws, _pairSecret does not hold this
        // secret yet, and the masking below needs it.
        answeredSecret = attempt.secret;
        Json remembered = Json::object();
        remembered["uuid"] = toStd(attempt.uuid);
        remembered["code"] = toStd(attempt.code);
        remembered["pair_url"] = toStd(attempt.pairUrl);
        remembered["secret"] = toStd(attempt.secret);
        remembered["device_uuid"] = toStd(terminalUuid);
        co_await services.settings().savePairingAttempt(remembered);
        if (!self || _closed)
            co_return;
        show(attempt);
        co_return;
    } catch (const HttpFailure &failure) {
        error = std::current_exception();
        tlsFailure = failure.isTlsFailure();
    } catch (...) {
        error = std::current_exception();
    }

    QString detail = describeFailure(error, u"erreur inconnue"_s);
    if (tlsFailure) {
        const QString origin = services.config().baseUrl;
        QString certificate;
        if (_options.describeTlsFailure) {
            certificate = co_await _options.describeTlsFailure(origin);
        } else {
            NetworkDiagnostics diagnostics(services.httpFactory());
            certificate = co_await diagnostics.describeTlsFailure(origin);
        }
        if (!certificate.isEmpty())
            detail += u'\n' + certificate;
    }
    if (!self || _closed)
        co_return;
    _starting = false;
    _failure = failureFor(detail);
    // The failure kind was judged on the full text; the screen and the log get this masked one.
    // The new and the previous attempt may have different secrets, so both are passed.
    _detail = SignInText::redacted(detail, {answeredSecret, _pairSecret.value_or(QString())});
    qCWarning(lcPairingStart).noquote() << "The pairing could not start:" << *_detail;
    Q_EMIT changed();
}

QCoro::Task<> PairingController::_poll()
{
    if (!_attemptUuid || _starting || _pollInFlight || _paired || _closed)
        co_return;
    _pollInFlight = true;
    QPointer<PairingController> self(this);
    ServiceContainer &services = _services;
    // A poll runs on after the screen closes (a token given is stored all the same): counted, so
    // that whoever ends the services waits for it.
    const TaskTracker::Hold running = services.tasks().hold();
    // Copied before the first wait: a retry may replace the fields meanwhile, and the claim must
    // use the uuid and secret of one attempt.
    const QString uuid = *_attemptUuid;
    const QString secret = _pairSecret.value_or(QString());

    std::optional<QString> token;
    try {
        const Json status = co_await services.api().pairStatus(uuid);
        if (SignInText::fromJson(jsonMember(status, "status")) == u"paired"_s) {
            token = co_await services.api().pairClaim(uuid, secret);
        }
    } catch (...) {
        // The next tick asks again.
    }
    // Reset after a failed request too, or a single error would block every later poll.
    if (self)
        _pollInFlight = false;
    if (!token || token->trimmed().isEmpty())
        co_return;
    // The server gave its token once: it is stored even when the screen has closed meanwhile.
    if (self) {
        // A pasted token was stored, or is being stored, during the waits above; it wins and the
        // claimed one is dropped.
        if (_paired)
            co_return;
        // Set before the store, so that neither a tick nor useToken() begins a second one while it
        // runs; a failed store takes it back.
        _paired = true;
        _pollTimer.stop();
    }
    try {
        co_await storeToken(services, token->trimmed());
    } catch (...) {
        qCWarning(lcPairingStart).noquote() << "the claimed token was not stored:" << currentFailureText();
        if (self) {
            _paired = false;
            _startPolling();
        }
        co_return;
    }
    co_await services.tillSync().refreshCatalogueCarryingOn();
    if (self && !_closed)
        Q_EMIT paired();
}

bool PairingController::isAcceptableToken(const QString &text)
{
    return SettingsRepository::isUsableToken(text.trimmed());
}

// Uses the same _paired gate as _poll(), so false also means that a token is already stored or
// being stored. A storage failure is rethrown after the state is restored, so that the caller can
// tell the user.
QCoro::Task<bool> PairingController::useToken(QString text)
{
    const QString token = text.trimmed();
    if (!isAcceptableToken(token) || _paired)
        co_return false;
    QPointer<PairingController> self(this);
    ServiceContainer &services = _services;
    const TaskTracker::Hold running = services.tasks().hold();
    _paired = true;
    _pollTimer.stop();
    try {
        co_await storeToken(services, token);
    } catch (...) {
        if (self) {
            _paired = false;
            if (_attemptUuid)
                _startPolling();
        }
        throw;
    }
    co_await services.tillSync().refreshCatalogueCarryingOn();
    if (self && !_closed)
        Q_EMIT paired();
    co_return true;
}

QCoro::Task<> PairingController::saveProxy(QString text)
{
    ServiceContainer &services = _services;
    const auto systemProxy = _options.systemProxy;
    const QString setting = text.trimmed();
    co_await services.settings().setNetworkProxy(setting);
    std::optional<QString> proxy;
    if (!setting.isEmpty()) {
        proxy = ProxySettings::parseProxyServer(setting);
    } else if (systemProxy) {
        proxy = co_await systemProxy();
    } else {
        proxy = co_await ProxySettings::systemProxy();
    }
    services.httpFactory().installHttpOverrides(proxy);
    services.invalidateApi();
}

// A failed run becomes part of the report instead of an exception. If it throws, lines is still
// empty, so the text is "Test impossible." followed by an "Erreur : " line; a run that returns
// nothing gives the first line alone.
QCoro::Task<QString> PairingController::diagnosticsReport()
{
    ServiceContainer &services = _services;
    const auto run = _options.runNetworkDiagnostics;
    const QString origin = services.config().baseUrl;
    QStringList lines;
    std::optional<QString> failure;
    try {
        if (run) {
            lines = co_await run(origin);
        } else {
            NetworkDiagnostics diagnostics(services.httpFactory());
            lines = co_await diagnostics.runNetworkDiagnostics(origin);
        }
    } catch (...) {
        failure = describeFailure(std::current_exception(), u"erreur inconnue"_s);
    }
    if (lines.isEmpty())
        lines.append(u"Test impossible."_s);
    if (failure)
        lines.append(u"Erreur : "_s + *failure);
    co_return lines.join(u'\n');
}
