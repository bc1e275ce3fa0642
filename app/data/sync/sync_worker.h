#pragma once

#include "core/json.h"
#include "data/sync/sync_outcome.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CatalogImport;
class Clock;
class RowsByKey;
class CustomerRepository;
class OrdersPull;
class OrdersRepository;
class OutboxRepository;
class SettingsRepository;
class ZantoApi;
class ZantoDatabase;
struct OutboxData;

// The terminal's one synchronisation service with the back office: one cycle tells the server the
// terminal is alive, applies what it answers, pushes the due operations of the outbox and records
// the verdict of each, then takes the catalogue changes, pulls and now and then purges old rows.
// It has no timer: screens call syncOnce. Calls made while a cycle runs collapse into it.
class SyncWorker final
{
public:
    // Told the heartbeat's device map (a copy; empty when the server sent none) after the signed-in
    // member was revoked and signed out here.
    using StaffRevokedCallback = std::function<void(Json device)>;

    static constexpr int pushBatchLimit = 50;
    static constexpr qint64 purgeIntervalSeconds = 6 * 3600;
    static constexpr qint64 purgeAgeSeconds = 604800;

    SyncWorker(ZantoApi &api, ZantoDatabase &db, OutboxRepository &outbox,
               SettingsRepository &settings, OrdersRepository &orders,
               StaffRevokedCallback onStaffRevoked, const Clock &clock);
    // The system clock.
    SyncWorker(ZantoApi &api, ZantoDatabase &db, OutboxRepository &outbox,
               SettingsRepository &settings, OrdersRepository &orders,
               StaffRevokedCallback onStaffRevoked);
    ~SyncWorker();
    SyncWorker(const SyncWorker &) = delete;
    SyncWorker &operator=(const SyncWorker &) = delete;

    // One cycle. Only a failure to read the offline-mode setting reaches the caller; every other
    // failure becomes the outcome.
    [[nodiscard]] QCoro::Task<SyncOutcome> syncOnce();
    [[nodiscard]] bool isRunning() const { return _running; }
    [[nodiscard]] bool hasPulledOnce() const { return _pulledOnce; }

    // The heartbeat's "orders_reset_at" (any JSON value): wipes orders, sessions, days and both
    // queues for a newer (or unreadable) reset time; true when it wiped.
    [[nodiscard]] QCoro::Task<bool> applyServerReset(Json ordersResetAt);
    // Applies one pull answer (orders, customers, days, sessions, then the pull cursor).
    [[nodiscard]] QCoro::Task<void> applyPullPayload(Json payload);
    // Replaces the catalogue, tables, staff, printers, customers and configuration from the
    // bootstrap answer; a failure is logged to "catalog_error.log" and raised.
    [[nodiscard]] QCoro::Task<void> refreshCatalog();

    StaffRevokedCallback onStaffRevoked;

private:
    [[nodiscard]] QCoro::Task<SyncOutcome> _runOnce();
    // Heartbeat to push: every failure here ends the cycle.
    [[nodiscard]] QCoro::Task<void> _exchange();
    [[nodiscard]] QCoro::Task<void> _applyZantoActions(Json actions);
    [[nodiscard]] QCoro::Task<void> _handleStaffRevocation(Json staffSession, std::optional<Json> staff);
    [[nodiscard]] QCoro::Task<void> _flushPendingTicketNumberMode();
    [[nodiscard]] QCoro::Task<void> _pushDue();
    // On the database worker, inside the transaction that records the push's verdicts: an
    // accepted operation of `type`, whose payload named `clientUuid`, and its verdict `entry`.
    void _reconcile(RowsByKey &keys, const QString &type, const std::optional<QString> &clientUuid,
                    const Json &entry) const;
    [[nodiscard]] QCoro::Task<void> _refreshCatalogIfChanged();
    [[nodiscard]] QCoro::Task<void> _pull(bool full);
    [[nodiscard]] QCoro::Task<void> _maybePurge();
    CustomerRepository &_customerRepository();
    OrdersPull &_ordersPull();
    CatalogImport &_catalogImport();

    ZantoApi &_api;
    ZantoDatabase &_db;
    OutboxRepository &_outbox;
    SettingsRepository &_settings;
    OrdersRepository &_orders;
    const Clock &_clock;
    bool _running = false;
    bool _pulledOnce = false;
    // Why the cycles end early, while they do: a back office away for an hour is logged once
    // when it goes, again only when the reason changes, and once when cycles get through again.
    std::optional<QString> _outage;
    int _cyclesEndedEarly = 0;
    std::unique_ptr<CustomerRepository> _customers;
    std::unique_ptr<OrdersPull> _pullSteps;
    std::unique_ptr<CatalogImport> _catalog;
};
