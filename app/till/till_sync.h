#pragma once

#include "data/sync/sync_outcome.h"

#include <QCoro/QCoroTask>

#include <functional>

class TillServices;

// The sync step of the working screens and what follows a catalogue refresh, written once over
// the till's shared services. It is the one place that decides when the stored terminal
// configuration is read again: after a cycle that reached the server and after a refreshed
// catalogue; everyone else asks it. It holds the services only, never a screen; what it leaves
// running belongs to their task tracker.
class TillSync final
{
public:
    explicit TillSync(TillServices &services) : _services(services) {}
    TillSync(const TillSync &) = delete;
    TillSync &operator=(const TillSync &) = delete;

    // One cycle and what its outcome calls for: ok flushes the print outbox (not awaited) and reads
    // the configuration again; a refused terminal does nothing more (the caller shows the revoked
    // screen or leaves it to the screen below); any other outcome relays the operations to the hub.
    QCoro::Task<SyncOutcome> syncStep();
    // Reads the stored terminal configuration again; a failure reaches the caller.
    QCoro::Task<> reloadConfiguration();
    // The full catalogue; once it is stored, the configuration it brought is read again (a failure
    // of that read is only logged). A failure of the catalogue reaches the caller.
    QCoro::Task<> refreshCatalogue();
    // The same where a failure must not stop what follows it (a sign-in, a pairing): the import
    // writes the failure to catalog_error.log and later refreshes try again.
    QCoro::Task<> refreshCatalogueCarryingOn();
    // The tables screen's refresh: the full catalogue, then one bare cycle (no flush, no
    // configuration, no relay). True when the cycle reached the server; never fails.
    QCoro::Task<bool> refreshAndCycle();
    // One bare cycle in the background, then `then` unless the cycle failed; failures are logged.
    void cycleInBackground(std::function<QCoro::Task<>()> then = {});

private:
    TillServices &_services;
};
