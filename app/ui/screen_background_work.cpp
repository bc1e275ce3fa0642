/*
 * Runs a periodic sync for an open screen, starts and stops the peer service and offers one-off
 * reloads. Each timer tick starts syncStep as a tracked task, and its outcome drives the online
 * flag, the after-sync work and the signals. A coroutine here can outlive the object, so one that
 * touches members after a wait checks a QPointer first. Closing is final: the timer and the peer
 * service cannot be started again afterwards.
 */
#include "screen_background_work.h"

#include "core/detached.h"
#include "core/task_tracker.h"
#include "core/zanto_api.h"
#include "data/local/app_state_repository.h"
#include "data/p2p/p2p_sync_service.h"
#include "data/sync/sync_worker.h"
#include "providers.h"
#include "till/till_sync.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcBackground, "zanto.background")

namespace {

constexpr LogWarning logBackgroundFailure(lcBackground);

} // namespace

ScreenBackgroundWork::ScreenBackgroundWork(ServiceContainer &services, QString resumeScreen, QObject *parent)
    : QObject(parent), _services(services), _resumeScreen(std::move(resumeScreen))
{
    _timer.setInterval(_interval);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // The lambda captures nothing and gets the object as an argument: a coroutine keeps its
        // parameters in its frame, while the captures of a temporary lambda would be gone after
        // the first suspension.
        _services.tasks().start(
            [](ScreenBackgroundWork *work) -> QCoro::Task<> {
                co_await work->syncStep();
            }(this),
            logBackgroundFailure);
        // This does not wait for the step, so ticked can be emitted while the sync is still
        // running.
        Q_EMIT ticked();
    });
}

ScreenBackgroundWork::~ScreenBackgroundWork()
{
    close();
}

void ScreenBackgroundWork::setInterval(std::chrono::milliseconds interval)
{
    _interval = interval;
    _timer.setInterval(interval);
}

void ScreenBackgroundWork::recordResumeScreen()
{
    runDetached(_services.appState().put(QString::fromUtf16(AppStateRepository::resumeScreenKey), _resumeScreen),
                logBackgroundFailure);
}

QCoro::Task<> ScreenBackgroundWork::startPeerService()
{
    if (_closed || _peerStarted)
        co_return;
    QPointer<ScreenBackgroundWork> self(this);
    P2PSyncService &peers = _services.p2pSyncService();
    // Counted before the wait, so a close during the start still hands back this start.
    _peerStarted = true;
    try {
        co_await peers.start(_services.isHub());
    } catch (const std::exception &error) {
        // Clearing the flag lets a later call try again while this work is open.
        if (self)
            _peerStarted = false;
        logBackgroundFailure(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> ScreenBackgroundWork::refreshCatalogue()
{
    try {
        co_await _services.syncWorker().refreshCatalog();
    } catch (const std::exception &error) {
        logBackgroundFailure(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> ScreenBackgroundWork::reloadConfiguration()
{
    try {
        co_await _services.tillSync().reloadConfiguration();
    } catch (const std::exception &error) {
        logBackgroundFailure(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<bool> ScreenBackgroundWork::hasToken()
{
    try {
        const std::optional<QString> token = co_await _services.api().readToken();
        co_return token.has_value();
    } catch (const std::exception &error) {
        // A token that cannot be read counts as none.
        qCWarning(lcBackground).noquote() << "the terminal token was not read:" << QString::fromUtf8(error.what());
        co_return false;
    }
}

QCoro::Task<SyncOutcome> ScreenBackgroundWork::syncStep()
{
    ServiceContainer &services = _services;
    // The hold sits in the coroutine's frame, so it lasts until the step ends even when this
    // object is deleted during a wait.
    const TaskTracker::Hold running = services.tasks().hold();
    QPointer<ScreenBackgroundWork> self(this);
    const SyncOutcome outcome = co_await services.tillSync().syncStep();
    // The pointer is tested first, because _closed cannot be read once the object is gone.
    if (!self || _closed)
        co_return outcome;
    // A refusal leaves _online as it was.
    if (outcome.unauthorized()) {
        Q_EMIT terminalRefused();
        co_return outcome;
    }
    _online = outcome.ok();
    if (_afterSync) {
        co_await _afterSync(outcome);
        // The after-sync work may wait as well, so the screen can have closed again by now.
        if (!self || _closed)
            co_return outcome;
    }
    Q_EMIT synced(outcome.ok());
    co_return outcome;
}

void ScreenBackgroundWork::startTimer()
{
    if (!_closed)
        _timer.start();
}

void ScreenBackgroundWork::close()
{
    if (_closed)
        return;
    _closed = true;
    _timer.stop();
    if (_peerStarted) {
        _peerStarted = false;
        // The container's tracker runs the stop, since the destructor also comes through here and
        // cannot wait for it.
        _services.tasks().start(_services.p2pSyncService().stop(), logBackgroundFailure);
    }
}
