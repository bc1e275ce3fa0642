#include "orders_background_work.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/task_tracker.h"
#include "session/staff_controller.h"
#include "core/staff_rights.h"
#include "core/zanto_api.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "providers.h"
#include "data/local/order_queries.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrdersWork, "zanto.orders")

namespace {

constexpr LogWarning logOrdersWorkFailure(lcOrdersWork);

// Waits for one step of the start-up: its failure is logged, and the steps after it still run.
template<typename Result>
QCoro::Task<> loggingFailure(QCoro::Task<Result> step)
{
    try {
        co_await std::move(step);
    } catch (const std::exception &error) {
        logOrdersWorkFailure(QString::fromUtf8(error.what()));
    }
}

} // namespace

OrdersBackgroundWork::OrdersBackgroundWork(ServiceContainer &services, QObject *parent)
    : QObject(parent), _services(services), _clock(services.clock()),
      _work(services, QStringLiteral("orders"))
{
    _work.setAfterSync([this](SyncOutcome outcome) { return _afterSync(std::move(outcome)); });
    connect(&_work, &ScreenBackgroundWork::terminalRefused, this, &OrdersBackgroundWork::terminalRefused);
    connect(&_work, &ScreenBackgroundWork::ticked, this, [this] {
        runDetached(refreshStaffProfile(true), logOrdersWorkFailure);
    });
}

OrdersBackgroundWork::~OrdersBackgroundWork()
{
    close();
}

void OrdersBackgroundWork::open()
{
    _work.recordResumeScreen();
}

void OrdersBackgroundWork::close()
{
    _work.close();
}

QCoro::Task<> OrdersBackgroundWork::start()
{
    QPointer<OrdersBackgroundWork> self(this);
    if (_work.isClosed())
        co_return;
    const TaskTracker::Hold running = _services.tasks().hold();
    _work.startTimer();
    // The shift is asked for before anything waits on the back office. Asked after the steps
    // below, it came seconds later on a slow network, and an order held meanwhile (without a
    // session, taken before the opening's time) stayed out of the list for the whole shift.
    co_await loggingFailure(ensureShiftOpen());
    if (!self || _work.isClosed())
        co_return;
    // Tasks start at once: the four steps run side by side and are awaited together.
    auto peers = _work.startPeerService();
    auto profile = refreshStaffProfile();
    auto catalogue = _work.refreshCatalogue();
    auto configuration = _work.reloadConfiguration();
    co_await std::move(peers);
    co_await std::move(profile);
    co_await std::move(catalogue);
    co_await std::move(configuration);
    if (!self || _work.isClosed())
        co_return;
    co_await loggingFailure(refreshSessionScope());
    if (!self || _work.isClosed())
        co_return;
    co_await loggingFailure(_work.syncStep());
}

QCoro::Task<> OrdersBackgroundWork::refreshStaffProfile(bool force)
{
    QPointer<OrdersBackgroundWork> self(this);
    if (_profileLoaded && !force)
        co_return;
    ServiceContainer &services = _services;
    const quint64 generation = services.staff().generation();
    try {
        const std::optional<Json> stored = co_await services.settings().staff();
        std::optional<qint64> id = staffIdOf(stored);
        if (!id)
            id = staffIdOf(services.staff().state());
        if (!id)
            co_return;
        const Json answer = co_await services.api().staffInfo(*id);
        // A member who signed out (or another who signed in) while the answer travelled must not
        // be signed back in by it.
        if (!self || _work.isClosed() || services.staff().generation() != generation
            || staffIdOf(services.staff().state()) != id)
            co_return;
        Json merged = stored && stored->is_object() ? *stored : Json::object();
        for (const auto &[key, value] : answer.items())
            merged[key] = value;
        co_await services.staff().set(std::move(merged));
        if (self)
            _profileLoaded = true;
    } catch (const std::exception &error) {
        logOrdersWorkFailure(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> OrdersBackgroundWork::refreshSessionScope()
{
    QPointer<OrdersBackgroundWork> self(this);
    const SessionScopeRows rows = co_await OrderQueries::sessionScopeRows(_services.database());
    if (!self || _work.isClosed())
        co_return;
    const std::optional<qint64> memberId = co_await _services.staff().memberId();
    if (!self)
        co_return;

    const ResolvedSessionScope resolved = OrderQueries::resolveScope(rows, memberId);
    adoptScope(resolved);
}

void OrdersBackgroundWork::adoptScope(const ResolvedSessionScope &resolved)
{
    if (_work.isClosed())
        return;
    _scope = resolved.scope;
    _ownSessionId = resolved.ownSessionId;
    Q_EMIT scopeChanged();
}

QCoro::Task<> OrdersBackgroundWork::ensureShiftOpen()
{
    QPointer<OrdersBackgroundWork> self(this);
    const std::optional<qint64> id = co_await _services.staff().memberId();
    // A screen closed meanwhile (a sign-out closes it) opens no shift for the member who left.
    if (!self || _work.isClosed() || !id)
        co_return;
    co_await _services.orders().ensureShiftOpen(*id);
}

QCoro::Task<> OrdersBackgroundWork::_afterSync(SyncOutcome outcome)
{
    QPointer<OrdersBackgroundWork> self(this);
    if (outcome.ok()) {
        co_await refreshStaffProfile();
        if (!self)
            co_return;
    }
    co_await refreshSessionScope();
    if (!self || _work.isClosed())
        co_return;
    Q_EMIT onlineChanged(outcome.ok());
    co_await _remindUnpaid();
}

QCoro::Task<> OrdersBackgroundWork::_remindUnpaid()
{
    QPointer<OrdersBackgroundWork> self(this);
    const qint64 count = co_await OrderQueries::openOrderCount(_services.database());
    if (!self || _work.isClosed() || count == 0)
        co_return;
    const QDateTime now = _clock.nowUtc();
    if (_lastReminderAt && _lastReminderAt->secsTo(now) <= reminderGapSeconds)
        co_return;
    _lastReminderAt = now;
    Q_EMIT reminderDue(count);
}
