/*
 * Starts the application in two halves that may overlap with other work on the same event loop. A
 * detached coroutine provisions the pairing, loads certificates, start values and proxy, and
 * leaves its outcome in a shared BuildState. The window's side waits on that state's latch for the
 * rest of the time limit, then creates the service container and root view, or shows an error
 * screen. A time-out does not stop the build, so the database and the secret store must outlive
 * it.
 */
#include "application_main.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "core/proxy_settings.h"
#include "core/signal_latch.h"
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "session/startup_log.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/language_listener.h"
#include "ui/startup_error_screen.h"
#include "ui/tillo_zanto_app.h"

#include <algorithm>
#include <chrono>
#include <exception>

#if defined(__GLIBC__)
#include <execinfo.h>
#endif

using namespace Qt::StringLiterals;

// Held by both the build and its waiter, so a build that ends after the time-out still has
// somewhere to write. Once the latch has fired, either result or error is set.
struct BuildState
{
    SignalLatch latch;
    std::optional<BuiltApplication> result;
    std::exception_ptr error;
    QString stack;
};

namespace {

// The stack where the failure was caught; exceptions carry none of their own.
QString stackTrace()
{
#if defined(__GLIBC__)
    void *frames[48];
    const int count = backtrace(frames, 48);
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << u"#%1 "_s.arg(i) + QString::fromLocal8Bit(symbols[i]);
    // The array and its strings are one allocated block, so this single free releases them all.
    free(symbols);
    return lines.join(u'\n');
#else
    return {};
#endif
}

QCoro::Task<> runBuild(std::shared_ptr<BuildState> state, ZantoDatabase *database,
                       SecureStore *secrets, LaunchOptions options)
{
    try {
        state->result = co_await _buildApplication(*database, *secrets, std::move(options));
    } catch (...) {
        state->error = std::current_exception();
        state->stack = stackTrace();
    }
    // Fired last and on both paths: the waiter reads the outcome only after it, and a failed build
    // wakes it without waiting for the time limit.
    state->latch.fire();
}

} // namespace

QCoro::Task<BuiltApplication> _buildApplication(ZantoDatabase &database, SecureStore &secrets,
                                                LaunchOptions options)
{
    DatabaseSyncStateStore table(database);
    SettingsRepository settings(table, secrets, SystemClock::instance(), [] { return dataDirectory(); });

    // The root certificates and the start values provisioning never writes load while the pairing
    // is provisioned (a read of the protected storage, the slowest answer of the start). Each is
    // awaited even when another fails, so nothing runs on after the build has ended. Provisioning
    // is asked last: its first read loads the keyring's client library, and a thread started while
    // that loads (the other two start theirs) waits for it, holding this thread up for milliseconds.
    HttpClientFactory &factory = options.httpFactory ? *options.httpFactory : HttpClientFactory::process();
    QCoro::Task<> certificatesTask = options.loadRootCertificates ? options.loadRootCertificates()
                                                                  : factory.loadWindowsRootCertificates();
    QCoro::Task<StartupValues> storedTask = readUnprovisionedStartupValues(database, settings, options.systemLocaleName);
    QCoro::Task<ProvisionedToken> provisionTask =
        _provisionPairing(settings, options.tokenFiles.value_or(settings._tokenFileCandidates()));
    std::exception_ptr provisionError;
    ProvisionedToken provisioned;
    try {
        provisioned = co_await std::move(provisionTask);
    } catch (...) {
        // Kept instead of rethrown here: leaving now would destroy table and settings while
        // storedTask may still be reading through them.
        provisionError = std::current_exception();
    }
    std::exception_ptr certificatesError;
    try {
        co_await std::move(certificatesTask);
    } catch (...) {
        certificatesError = std::current_exception();
    }
    std::optional<StartupValues> stored;
    std::exception_ptr storedError;
    try {
        stored = co_await std::move(storedTask);
    } catch (...) {
        storedError = std::current_exception();
    }
    // The first step's failure is the one reported, as when the steps ran in turn.
    if (provisionError)
        std::rethrow_exception(provisionError);
    if (certificatesError)
        std::rethrow_exception(certificatesError);

    std::optional<QString> proxy = co_await settings.networkProxy();
    if (proxy)
        proxy = proxy->trimmed();
    // A saved proxy of spaces only trims to empty and counts as not set, so the system's is asked;
    // any other saved text wins without asking.
    if (!proxy || proxy->isEmpty()) {
        if (options.systemProxy) {
            proxy = co_await options.systemProxy();
        } else {
            proxy = co_await ProxySettings::systemProxy();
        }
    }
    factory.installHttpOverrides(proxy);

    // Thrown only now, so a failure while finding or installing the proxy is reported ahead of
    // this one. Past this point stored holds a value.
    if (storedError)
        std::rethrow_exception(storedError);
    const StartupValues values = co_await readProvisionedStartupValues(std::move(*stored), settings,
                                                                       std::move(provisioned));

    BuiltApplication built;
    built.overrides.database = &database;
    built.overrides.secureStore = &secrets;
    built.overrides.terminalUuid = values.terminalUuid;
    built.overrides.isHub = values.isHub;
    built.overrides.locale = values.locale;
    built.overrides.config = values.config(QString::fromUtf16(ServiceContainer::kDefaultBaseUrl));
    built.overrides.staff = values.staff;
    built.overrides.apiOptions.factory = &factory;
    built.flags = values.flags();
    co_return built;
}

PendingBuild startBuildingApplication(ZantoDatabase &database, SecureStore &secrets, LaunchOptions options)
{
    // The time is taken before runDetached, since the coroutine runs on this thread up to its
    // first suspension and that work counts against the limit.
    PendingBuild build{std::make_shared<BuildState>(), options.timeLimit, std::chrono::steady_clock::now()};
    runDetached(runBuild(build.state, &database, &secrets, std::move(options)));
    return build;
}

QCoro::Task<bool> launchApplication(MainWindow &window, ZantoDatabase &database,
                                    SecureStore &secrets, WindowsTouchKeyboard &keyboard,
                                    LaunchOptions options)
{
    co_return co_await showBuiltApplication(window, startBuildingApplication(database, secrets, std::move(options)),
                                            keyboard);
}

QCoro::Task<bool> showBuiltApplication(MainWindow &window, PendingBuild build, WindowsTouchKeyboard &keyboard)
{
    // The window may be destroyed during the wait; after it only this pointer is used, never the
    // reference.
    QPointer<MainWindow> target(&window);
    const auto limit = build.limit;
    const auto state = build.state;
    auto left = limit;
    // With a limit of 30 s and 12 s spent, 18 s are left; with 35 s spent the wait gets 0, not -5
    // s. A negative limit goes to the latch unchanged.
    if (limit.count() >= 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                                 - build.started);
        left = std::max(limit - spent, std::chrono::milliseconds(0));
    }
    const bool finished = co_await state->latch.wait(left);

    QString failure;
    if (!finished) {
        // Converted to double so that a limit of 1500 ms reads 1.5, where whole seconds would show
        // 1.
        failure = u"Le démarrage a dépassé %1 secondes."_s
                      .arg(std::chrono::duration<double>(limit).count());
        _logDiagnostic(u"Démarrage impossible : "_s + failure + u'\n' + stackTrace());
    } else if (state->error) {
        failure = describeFailure(state->error, u"erreur inconnue"_s);
        _logDiagnostic(u"Démarrage impossible : "_s + failure + u'\n' + state->stack);
    }
    // Checked after the logging, so a failure reaches the log even when the window has gone.
    if (!target)
        co_return false;
    if (!failure.isNull()) {
        target->navigator()->hide();
        target->setCentralWidget(new StartupErrorScreen(failure, target));
        co_return false;
    }
    // Reached only when the build finished without an error, so result holds a value. The keyboard
    // is added here because the build never receives it.
    state->result->overrides.touchKeyboard = &keyboard;
    // Only the overrides are moved out; the flags stay in result for the root view below.
    auto *services = new ServiceContainer(std::move(state->result->overrides), target);
    LanguageListener::install(*services);
    new TilloZantoApp(*services, state->result->flags, *target, keyboard);
    co_return true;
}
