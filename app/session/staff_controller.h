#pragma once

#include "core/json.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class SettingsRepository;
class ZantoApi;

// The signed-in staff member as the screens see it: none until the stored session is loaded,
// then the stored map; set at sign-in, none again after sign-out or revocation. Start-up has read
// the stored session already: handed over, it is the state from the first screen on, so that
// screen does not query as nobody and again as the member.
class StaffController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffController)

public:
    // The API is fetched at each use: the container may have rebuilt it since.
    StaffController(SettingsRepository &settings, std::function<ZantoApi &()> api,
                    std::optional<std::optional<Json>> stored = std::nullopt, QObject *parent = nullptr);

    [[nodiscard]] const std::optional<Json> &state() const { return _state; }
    // The member's id as stored, else as held now (none when neither names one): what the till
    // records a member's work under.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> memberId();

    // Reads the stored session and publishes it (the first read starts it).
    QCoro::Task<> _load();
    QCoro::Task<> set(Json staff);
    // Deletes the stored session and the staff token, then publishes none.
    QCoro::Task<> clear();
    // Tells the back office (best effort, when the member's id is known), then clears.
    QCoro::Task<> signOut();

    // Moves on with every set, clear and sign-out: work that read the member before (a profile
    // refresh answered late) can tell that its answer no longer applies.
    [[nodiscard]] quint64 generation() const { return _generation; }

Q_SIGNALS:
    void changed();

private:
    void _publish(std::optional<Json> staff);

    SettingsRepository &_settings;
    std::function<ZantoApi &()> _api;
    std::optional<Json> _state;
    // Bumped by every set, clear and sign-out, so a load that started earlier does not publish stale data.
    quint64 _generation = 0;
};
