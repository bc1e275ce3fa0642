/*
 * Works out which server origins the terminal may switch to, tests one of them and stores the
 * choice. buildTargets() gathers the stored address and the current server's heartbeat, then hands
 * both to chooseTargets(), which does no I/O and decides what is offered and selected.
 * normalizedOrigin() is the common gate for the list, the test and the stored value, so an origin
 * is compared and saved in one form. The controller keeps no state that changes between calls.
 */
#include "server_change_controller.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/zanto_api.h"
#include "data/local/settings_repository.h"
#include "providers.h"
#include "sign_in_text.h"

#include <QLoggingCategory>
#include <QUrl>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcServerChange, "zanto.sign_in.server_change")

ServerChangeController::ServerChangeController(ServiceContainer &services, Timeouts timeouts)
    : _services(services), _timeouts(timeouts)
{
}

QString ServerChangeController::defaultOrigin()
{
    return QString::fromUtf16(ServiceContainer::kDefaultBaseUrl);
}

const QString ServerChangeController::noUsableTarget =
    u"Aucune adresse de serveur utilisable : une cible doit commencer par http:// ou https:// et "
    u"ne nommer qu’un hôte, avec un port éventuel."_s;

std::optional<QString> ServerChangeController::normalizedOrigin(const QString &text)
{
    if (text.isEmpty() || text != text.trimmed())
        return std::nullopt;
    // An origin written with the slash of its root path is the same origin.
    const QString origin = text.endsWith(u'/') ? text.chopped(1) : text;
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != u"http"_s && scheme != u"https"_s)
        return std::nullopt;
    if (url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    return origin;
}

ServerTargets ServerChangeController::chooseTargets(std::optional<QStringList> allowed,
                                                    bool heartbeatFailed,
                                                    const std::optional<QString> &stored,
                                                    const QString &current)
{
    QStringList candidates;
    // When the heartbeat failed, the built-in default is offered beside the current origin, so the
    // terminal has a way back from a server that does not answer. An answer without a list leaves
    // just the current origin.
    if (heartbeatFailed)
        candidates = {current, defaultOrigin()};
    else if (allowed)
        candidates = *allowed;
    else
        candidates = {current};

    ServerTargets chosen;
    const auto add = [&chosen](const QString &candidate) {
        const std::optional<QString> origin = normalizedOrigin(candidate);
        if (origin && !chosen.targets.contains(*origin))
            chosen.targets.append(*origin);
    };
    for (const QString &candidate : std::as_const(candidates))
        add(candidate);
    // The dialog needs one entry to select: the origin in use, when the server allowed none.
    if (chosen.targets.isEmpty())
        add(current);
    if (stored) {
        // An unusable stored text becomes an empty string, which matches no target, so the
        // selection stays on the first entry.
        const auto index = chosen.targets.indexOf(normalizedOrigin(*stored).value_or(QString()));
        if (index >= 0)
            chosen.selected = static_cast<int>(index);
    }
    return chosen;
}

QCoro::Task<ServerTargets> ServerChangeController::buildTargets()
{
    ServiceContainer &services = _services;
    // Read outside the try block: a failure of the settings store reaches the caller, whereas a
    // failed heartbeat merely changes the list.
    const std::optional<QString> stored = co_await services.settings().baseUrl();
    const QString current = stored ? *stored : services.config().baseUrl;

    bool failed = false;
    std::optional<QStringList> allowed;
    try {
        const Json answer = co_await services.api().heartbeat();
        const Json &options = jsonMember(answer, "target_options");
        if (options.is_array()) {
            QStringList list;
            for (const Json &entry : options)
                list.append(SignInText::fromJson(entry));
            allowed = list;
        }
    } catch (...) {
        qCInfo(lcServerChange).noquote() << "the allowed servers were not read:" << currentFailureText();
        failed = true;
    }
    co_return chooseTargets(allowed, failed, stored, current);
}

QCoro::Task<bool> ServerChangeController::_testServerUrl(QString tested)
{
    const std::optional<QString> origin = normalizedOrigin(tested);
    if (!origin)
        co_return false;
    // No terminal token: the test only asks whether a server answers there, which needs none,
    // and the token must not reach a server that is not the terminal's yet.
    co_return co_await ZantoApi::answersAt(_services.httpFactory(), *origin,
                                           ZantoApiTimeouts{_timeouts.connect, _timeouts.receive});
}

QCoro::Task<bool> ServerChangeController::apply(QString chosen)
{
    const std::optional<QString> origin = normalizedOrigin(chosen);
    if (!origin)
        co_return false;
    // The origin is written in its normalised form. An exception from the store passes to the
    // caller, so true means that the write has finished.
    co_await _services.settings().setBaseUrl(*origin);
    co_return true;
}
