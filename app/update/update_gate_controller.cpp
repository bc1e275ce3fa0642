/*
 * Drives the update banner: it looks for a newer release, downloads it and starts its installer.
 * `_check` first restores an installer kept on disk, then asks the server; a normal release
 * downloads at once if the policy allows it, an urgent one after a countdown run by `_tick`. The
 * steps are detached coroutines that exclude one another through `_checking`, `_downloading` and
 * `_installing`, so these flags must be cleared on the paths that end a step. The object can be
 * destroyed during a wait, hence the QPointer test before members are touched again. `changed`
 * tells the display to read the state anew.
 */
#include "update_gate_controller.h"

#include "core/clock.h"
#include "core/detached.h"
#include "update_policy.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcUpdateGate, "zanto.update.gate")

UpdateGateController::UpdateGateController(QString baseUrl, bool disabled, UpdateGateOptions options,
                                           UpdateAppConfig config, QObject *parent)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _disabled(disabled), _options(std::move(options)),
      _config(std::move(config)), _labels(&UpdateLabels::french())
{
    // Both timers come from one factory, so a replacement in the options covers the periodic check
    // and the countdown alike.
    const UpdateGateTimerFactory factory = _options.timerFactory
        ? _options.timerFactory
        : [] { return std::unique_ptr<UpdateGateTimer>(new QtUpdateGateTimer()); };
    _checkTimer = factory();
    _ticker = factory();
}

UpdateGateController::~UpdateGateController()
{
    // The timer callbacks hold a bare `this`, so neither may fire once the members are being
    // destroyed.
    _checkTimer->stop();
    _ticker->stop();
}

void UpdateGateController::start()
{
    if (_started)
        return;
    // Set even when updates are disabled; later calls that depend on it then end at the first test
    // in `_check`.
    _started = true;
    if (_disabled)
        return;
    check();
    _checkTimer->start(_options.checkInterval, [this] { check(); });
}

void UpdateGateController::onResumed()
{
    if (_started)
        check();
}

void UpdateGateController::setInputs(const QString &baseUrl, const Json &settings)
{
    // Settings that are not an object count as empty, so a change from null to {} does not set off
    // a check.
    const Json map = settings.is_object() ? settings : Json::object();
    const bool changedInputs = baseUrl != _baseUrl || map != _settings;
    _baseUrl = baseUrl;
    _settings = map;
    // Before `start` the new inputs are just stored, and the first check uses them.
    if (changedInputs && _started)
        check();
}

void UpdateGateController::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    Q_EMIT changed();
}

int UpdateGateController::clampedCountdown(const AppRelease &release)
{
    if (!release.urgent)
        return 0;
    // 5 becomes 10, 90 stays 90 and 3600 becomes 600.
    return static_cast<int>(std::clamp<qint64>(release.urgentCountdownSeconds, 10, 600));
}

std::unique_ptr<UpdateService> UpdateGateController::_service() const
{
    // Built anew for each operation, so an address changed by `setInputs` applies from the next
    // one on.
    return std::make_unique<UpdateService>(_baseUrl, _options.service, _config);
}

void UpdateGateController::_run(QCoro::Task<> task)
{
    runDetached(std::move(task), LogWarning(lcUpdateGate));
}

void UpdateGateController::check()
{
    _run(_check());
}

void UpdateGateController::download()
{
    _run(_download());
}

void UpdateGateController::install()
{
    _run(_install());
}

void UpdateGateController::retry()
{
    _run(_retry());
}

QCoro::Task<> UpdateGateController::_check()
{
    // Checks do not overlap, and none runs during a download or an install, whose release and file
    // it could replace.
    if (_disabled || _checking || _downloading || _installing)
        co_return;
    _checking = true;
    QPointer<UpdateGateController> self(this);
    bool startDownload = false;
    try {
        auto service = _service();
        const InstalledVersion installed = service->currentVersion();
        // Comes before the request, so the comparisons below already see an installer kept from an
        // earlier run. It also means a pending installer is offered when the server cannot be
        // reached.
        co_await _restorePending(installed);
        if (!self)
            co_return;

        const std::optional<AppRelease> latest = co_await service->check();
        if (!self)
            co_return;

        // Nothing newer is announced: an offer without a file is withdrawn, while a downloaded
        // installer stays on offer.
        if (!latest || !UpdateService::isNewer(*latest, installed)) {
            if (!_file && !_installing)
                _reset();
        } else if (_release && _release->version == latest->version
                   && _release->buildNumber == latest->buildNumber) {
            // A failed download of the same release is retried without asking the policy again.
            if (!_file && !_downloading && _error) {
                _error.reset();
                startDownload = true;
            }
        } else if (_release
                   && UpdateService::isNewer(*_release,
                                             InstalledVersion{latest->version, latest->buildNumber})) {
            // The held release is newer than what the server now announces: keep it.
        } else {
            bool proceed = true;
            // The held installer belongs to a release that is now superseded. It is deleted before
            // the policy is asked, so it goes even when the new release has to wait.
            if (_file) {
                service->deleteArtifact(DownloadedArtifact{*_release, *_file});
                _release.reset();
                _file.reset();
                Q_EMIT changed();
            }
            // An urgent release skips the policy, both its switch and its time window.
            if (!latest->urgent) {
                const UpdatePolicy policy = UpdatePolicy::fromSettings(_settings);
                const QDateTime now = (_options.clock ? *_options.clock : SystemClock::instance()).nowLocal();
                if (!policy.autoUpdateEnabled || !policy.isWithinWindow(now.time()))
                    proceed = false;
            }
            if (proceed) {
                _release = *latest;
                _file.reset();
                _progress = 0;
                _error.reset();
                _countdown = clampedCountdown(*latest);
                // An urgent release is not downloaded from here: `_tick` starts it when the
                // countdown ends.
                if (latest->urgent)
                    _startTicker();
                else
                    startDownload = true;
            }
        }
    } catch (const std::exception &failure) {
        qCInfo(lcUpdateGate).noquote() << "update check failed:" << QString::fromUtf8(failure.what());
    }
    if (!self)
        co_return;
    // Cleared before the download starts, and also reached after a caught failure, or no later
    // check could run.
    _checking = false;
    Q_EMIT changed();
    if (startDownload) {
        co_await _download();
    }
}

// Goes through the installers on disk, newest first, and offers the first that is newer than the
// running version and passes verification. The unusable ones are deleted; older usable ones stay
// on disk.
QCoro::Task<> UpdateGateController::_restorePending(InstalledVersion installed)
{
    QPointer<UpdateGateController> self(this);
    auto service = _service();
    const QList<DownloadedArtifact> artifacts = service->downloadedArtifacts();
    std::optional<DownloadedArtifact> chosen;
    for (const DownloadedArtifact &artifact : artifacts) {
        bool usable = UpdateService::isNewer(artifact.release, installed);
        if (usable) {
            usable = co_await service->verify(artifact.file, artifact.release);
        }
        if (!usable)
            service->deleteArtifact(artifact);
        else if (!chosen)
            chosen = artifact;
    }
    // The loop uses locals and no members, so one test after all its waits is enough.
    if (!self)
        co_return;
    // When the chosen file is already held, the state stays as it is, including an error on
    // display.
    if (chosen && (!_file || *_file != chosen->file)) {
        _release = chosen->release;
        _file = chosen->file;
        _error.reset();
        _countdown = clampedCountdown(chosen->release);
        Q_EMIT changed();
    } else if (!chosen && _file && _release) {
        // The held file was deleted above or is gone from the disk, so the offer has to go with
        // it.
        _reset();
    }
}

QCoro::Task<> UpdateGateController::_download()
{
    // The periodic check, the countdown and the user can all lead here; whoever comes second
    // returns without effect.
    if (!_release || _file || _downloading || _installing)
        co_return;
    _downloading = true;
    _progress = 0;
    _error.reset();
    Q_EMIT changed();
    QPointer<UpdateGateController> self(this);
    auto service = _service();
    const InstallerFetch fetched = co_await service->fetchInstaller(*_release, this, [this](double fraction) {
        _progress = fraction;
        Q_EMIT changed();
    });
    if (!self)
        co_return;
    _downloading = false;
    // The fetch reports failure as a value: without a file, its text becomes the banner's error,
    // which the next check or `retry` clears before trying again.
    if (fetched.file)
        _file = fetched.file;
    else
        _error = fetched.failure;
    _stopTicker();
    Q_EMIT changed();
}

QCoro::Task<> UpdateGateController::_install()
{
    if (!_file || !_release || _installing)
        co_return;
    _installing = true;
    _error.reset();
    Q_EMIT changed();
    QPointer<UpdateGateController> self(this);
    // The starting value also covers an exception, which is logged and then shown like an
    // unsupported install.
    UpdateInstallOutcome outcome = UpdateInstallOutcome::unsupported;
    try {
        outcome = co_await UpdateInstaller::install(*_file, *_release, _options.installer);
    } catch (const std::exception &failure) {
        qCWarning(lcUpdateGate).noquote() << "installer start failed:" << QString::fromUtf8(failure.what());
    }
    // After a successful start `_installing` stays set, which turns away further checks, downloads
    // and installs while the installer runs.
    if (!self || outcome == UpdateInstallOutcome::started)
        co_return;
    _installing = false;
    _error = _labels->installUnsupported;
    Q_EMIT changed();
}

QCoro::Task<> UpdateGateController::_retry()
{
    _error.reset();
    Q_EMIT changed();
    // No file means the download was the step that failed; with a file it was the install.
    if (!_file) {
        co_await _download();
    } else {
        co_await _install();
    }
}

void UpdateGateController::_tick()
{
    // The countdown has lost its purpose, for instance because the user started the download by
    // hand, so the ticker ends itself.
    if (!_release || _file || _downloading || _installing || _error || !_release->urgent) {
        _stopTicker();
        return;
    }
    // The ticker goes on but the number stands still, so the countdown resumes where it was once
    // the till is free.
    if (_busy)
        return;
    // A countdown of 3 shows 2, then 1, and the third tick sets 0 and starts the download.
    if (_countdown > 1) {
        --_countdown;
        Q_EMIT changed();
        return;
    }
    _stopTicker();
    _countdown = 0;
    Q_EMIT changed();
    download();
}

// Returns to having no update on offer. `_checking` is left alone because this runs from inside a
// check that is still under way.
void UpdateGateController::_reset()
{
    _release.reset();
    _file.reset();
    _progress = 0;
    _downloading = false;
    _installing = false;
    _error.reset();
    _countdown = 0;
    _stopTicker();
    Q_EMIT changed();
}

void UpdateGateController::_startTicker()
{
    // A countdown already running is not started over.
    if (!_ticker->isActive())
        _ticker->start(_options.tickInterval, [this] { _tick(); });
}

void UpdateGateController::_stopTicker()
{
    _ticker->stop();
}

QString UpdateGateController::bannerMessage() const
{
    if (!_release)
        return {};
    // The order of these tests sets what wins. After a failed install the file is still held, yet
    // the error shows instead of the offer to install.
    if (_error)
        return *_error;
    if (_downloading)
        return _labels->downloadingUpdate;
    if (_installing)
        return _labels->openingInstaller;
    if (_file)
        return _labels->versionLabel + u' ' + _labels->isolated(_release->displayVersion()) + u" — "_s
            + _labels->installNow;
    if (_release->urgent)
        return _labels->urgentBody(_countdown);
    return _labels->updateAvailable;
}

QString UpdateGateController::detailsTitle() const
{
    return _release && _release->urgent ? _labels->urgentTitle() : _labels->updateAvailable;
}
