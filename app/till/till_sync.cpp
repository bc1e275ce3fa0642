/*
 * Runs sync cycles through the shared services and chains the work that depends on their outcome.
 * A caller either awaits a step and gets its result, or hands it to the task tracker, which runs
 * it on and logs a failure. Nothing is cached here: each call asks the services again for the
 * worker it needs.
 */
#include "till/till_sync.h"

#include "core/detached.h"
#include "core/task_tracker.h"
#include "data/p2p/p2p_sync_service.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "session/terminal_config_controller.h"
#include "till/till_services.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTillSync, "zanto.sync.step")

namespace {

constexpr LogWarning logSyncFailure(lcTillSync);

QCoro::Task<> flushPrintOutbox(PrintService *printing)
{
    co_await printing->flush();
}

// The callback is taken by value, so the coroutine owns it until the cycle ends. An exception from
// syncOnce() leaves before the callback is reached.
QCoro::Task<> cycleThen(TillServices *services, std::function<QCoro::Task<>()> then)
{
    co_await services->syncWorker().syncOnce();
    if (then) {
        co_await then();
    }
}

} // namespace

QCoro::Task<SyncOutcome> TillSync::syncStep()
{
    TillServices &services = _services;
    // The hold lives in the coroutine's frame and so lasts across the awaits, until the step
    // returns or throws.
    const TaskTracker::Hold running = services.tasks().hold();
    const SyncOutcome outcome = co_await services.syncWorker().syncOnce();
    if (outcome.unauthorized())
        co_return outcome;
    if (outcome.ok()) {
        services.tasks().start(flushPrintOutbox(&services.printService()), logSyncFailure);
        co_await reloadConfiguration();
    } else {
        co_await services.p2pSyncService().relayToHub();
    }
    co_return outcome;
}

QCoro::Task<> TillSync::reloadConfiguration()
{
    co_await _services.terminalConfig()._load();
}

QCoro::Task<> TillSync::refreshCatalogue()
{
    co_await _services.syncWorker().refreshCatalog();
    // The catalogue refresh stays outside the try, so its failure passes to the caller.
    try {
        co_await reloadConfiguration();
    } catch (const std::exception &error) {
        logSyncFailure(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> TillSync::refreshCatalogueCarryingOn()
{
    try {
        co_await refreshCatalogue();
    } catch (...) {
        // The import writes the failure to catalog_error.log; the later refreshes try again.
    }
}

QCoro::Task<bool> TillSync::refreshAndCycle()
{
    try {
        SyncWorker &worker = _services.syncWorker();
        co_await worker.refreshCatalog();
        const SyncOutcome outcome = co_await worker.syncOnce();
        co_return outcome.ok();
    } catch (...) {
        // Already logged by the sync service; the caller's badge says it all.
        co_return false;
    }
}

void TillSync::cycleInBackground(std::function<QCoro::Task<>()> then)
{
    _services.tasks().start(cycleThen(&_services, std::move(then)), logSyncFailure);
}
