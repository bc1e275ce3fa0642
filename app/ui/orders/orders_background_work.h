#pragma once

#include "data/local/order_list_filter.h"
#include "data/local/order_queries.h"
#include "ui/screen_background_work.h"

#include <QDateTime>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class Clock;
class ServiceContainer;

// The orders screen's share of the background work: on top of the shared sync step, the member's
// profile and rights refresh, the shift opening, the session scope of the list and the reminder of
// the orders still to be paid. Holds the container and ids, never the screen.
class OrdersBackgroundWork final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersBackgroundWork)

public:
    static constexpr qint64 reminderGapSeconds = 300;

    explicit OrdersBackgroundWork(ServiceContainer &services, QObject *parent = nullptr);
    ~OrdersBackgroundWork() override;

    [[nodiscard]] ScreenBackgroundWork &shared() { return _work; }
    void setInterval(std::chrono::milliseconds interval) { _work.setInterval(interval); }

    // As the screen opens: the resume entry.
    void open();
    // After the first frame: the timer, the shift, then the four start-up steps side by side (peer
    // service, profile, catalogue, configuration), the scope and a first sync step. Its steps run
    // to the end on the container's services, owned by its task tracker.
    QCoro::Task<> start();
    void close();
    [[nodiscard]] bool isClosed() const { return _work.isClosed(); }

    QCoro::Task<SyncOutcome> sync() { return _work.syncStep(); }
    // Never fails. Without force it runs only until it has once succeeded.
    QCoro::Task<> refreshStaffProfile(bool force = false);
    QCoro::Task<> refreshSessionScope();
    // A scope read elsewhere (the screen's first list reads it in the same job).
    void adoptScope(const ResolvedSessionScope &resolved);
    QCoro::Task<> ensureShiftOpen();

    [[nodiscard]] const OrderSessionScope &scope() const { return _scope; }
    [[nodiscard]] std::optional<qint64> ownSessionId() const { return _ownSessionId; }
    [[nodiscard]] bool online() const { return _work.online(); }
    [[nodiscard]] bool profileLoaded() const { return _profileLoaded; }
    [[nodiscard]] const std::optional<QDateTime> &lastReminderAt() const { return _lastReminderAt; }

Q_SIGNALS:
    void terminalRefused();
    void scopeChanged();
    void onlineChanged(bool online);
    // Orders still to be paid, at most once per reminderGapSeconds.
    void reminderDue(qint64 count);

private:
    QCoro::Task<> _afterSync(SyncOutcome outcome);
    QCoro::Task<> _remindUnpaid();

    ServiceContainer &_services;
    const Clock &_clock;
    ScreenBackgroundWork _work;
    OrderSessionScope _scope;
    std::optional<qint64> _ownSessionId;
    std::optional<QDateTime> _lastReminderAt;
    bool _profileLoaded = false;
};
