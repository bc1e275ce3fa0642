/*
 * Keeps the signed-in member in memory in step with the settings: set and clear write the store
 * first, then _publish swaps the state and emits changed. A generation counter lets a newer action
 * outrank a load still waiting, and a QPointer taken before a wait tells whether the controller
 * still exists after it.
 */
#include "staff_controller.h"

#include "core/detached.h"
#include "core/staff_rights.h"
#include "core/zanto_api.h"
#include "data/local/settings_repository.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcStaff, "zanto.staff")

StaffController::StaffController(SettingsRepository &settings, std::function<ZantoApi &()> api,
                                 std::optional<std::optional<Json>> stored, QObject *parent)
    : QObject(parent), _settings(settings), _api(std::move(api))
{
    // The outer optional says whether the session was read, so a handed-over "signed out" also
    // skips the load.
    if (stored) {
        _state = std::move(*stored);
        return;
    }
    runDetached(_load(), LogWarning(lcStaff));
}

QCoro::Task<> StaffController::_load()
{
    const quint64 generation = _generation;
    QPointer<StaffController> self(this);
    auto stored = co_await _settings.staff();
    // If set() raises the generation from 0 to 1 during the read, the older result is dropped.
    if (!self || generation != _generation)
        co_return;
    _publish(std::move(stored));
}

QCoro::Task<> StaffController::set(Json staff)
{
    ++_generation;
    QPointer<StaffController> self(this);
    co_await _settings.setStaff(staff);
    if (self)
        _publish(std::move(staff));
}

QCoro::Task<> StaffController::clear()
{
    ++_generation;
    QPointer<StaffController> self(this);
    co_await _settings.clearStaff();
    if (self)
        _publish(std::nullopt);
}

QCoro::Task<> StaffController::signOut()
{
    // From here on nothing that started earlier may sign the member back in.
    ++_generation;
    std::optional<Json> staff = _state;
    QPointer<StaffController> self(this);
    // The state may be empty only because the load has not finished, so the store is asked too.
    if (!staff)
        staff = co_await _settings.staff();
    if (!self)
        co_return;
    if (const std::optional<qint64> id = staffIntegerIdOf(staff)) {
        try {
            co_await _api().logout(*id);
        } catch (const std::exception &error) {
            // A failed request is only logged, so signing out locally works offline.
            qCInfo(lcStaff).noquote() << "Sign-out request failed:" << error.what();
        }
        if (!self)
            co_return;
    }
    co_await clear();
}

void StaffController::_publish(std::optional<Json> staff)
{
    _state = std::move(staff);
    Q_EMIT changed();
}

QCoro::Task<std::optional<qint64>> StaffController::memberId()
{
    const std::optional<Json> stored = co_await _settings.staff();
    if (const auto id = staffIdOf(stored))
        co_return id;
    co_return staffIdOf(_state);
}
