#include "ticket_settings_controller.h"

#include "core/zanto_api.h"
#include "data/local/settings_repository.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTicketSettings, "zanto.settings.tickets")

TicketSettingsController::TicketSettingsController(SettingsRepository &settings,
                                                   std::function<QCoro::Task<>()> reloadConfiguration,
                                                   std::function<ZantoApi &()> api,
                                                   std::function<AppStrings()> strings, QObject *parent)
    : QObject(parent), _settings(settings), _reloadConfiguration(std::move(reloadConfiguration)), _api(std::move(api)),
      _strings(std::move(strings))
{
}

TicketSettingsController::~TicketSettingsController() = default;

QCoro::Task<> TicketSettingsController::load()
{
    QPointer<TicketSettingsController> self(this);
    SettingsRepository &settings = _settings;
    const QString mode = co_await settings.ticketNumberMode();
    const std::optional<QString> pending = co_await settings.pendingTicketNumberMode();
    if (!self)
        co_return;
    _selected = mode;
    _pendingShown = pending.has_value();
    _loaded = true;
    Q_EMIT changed();
}

QCoro::Task<> TicketSettingsController::save(QString mode)
{
    if (mode == _selected || _saving)
        co_return;
    // The save runs to its end when the page closes meanwhile: only services that outlive the
    // page are used after the first wait.
    QPointer<TicketSettingsController> self(this);
    const AppStrings strings = _strings();
    SettingsRepository &settings = _settings;
    const std::function<QCoro::Task<>()> reloadConfiguration = _reloadConfiguration;
    const std::function<ZantoApi &()> api = _api;
    _saving = true;
    Q_EMIT changed();

    // Applied on the terminal first; a failure here means the pick did not take, and the page says so.
    bool applied = false;
    try {
        co_await settings.setTicketNumberMode(mode);
        co_await settings.setPendingTicketNumberMode(mode);
        co_await reloadConfiguration();
        applied = true;
    } catch (const std::exception &error) {
        qCWarning(lcTicketSettings) << "store:" << error.what();
    }
    if (!applied) {
        // Show what the terminal now holds, whatever step failed.
        std::optional<QString> pending;
        std::optional<QString> current;
        try {
            current = co_await settings.ticketNumberMode();
            pending = co_await settings.pendingTicketNumberMode();
        } catch (const std::exception &error) {
            // The page keeps the pick it showed; the failure notice follows.
            qCWarning(lcTicketSettings) << "read back:" << error.what();
        }
        if (!self)
            co_return;
        _saving = false;
        if (current)
            _selected = *current;
        _pendingShown = pending.has_value();
        Q_EMIT changed();
        Q_EMIT notice(strings.actionFailed());
        co_return;
    }

    bool confirmed = false;
    try {
        const QString confirmedMode = co_await api().updateTicketNumberMode(mode);
        co_await settings.setTicketNumberMode(confirmedMode);
        co_await settings.clearPendingTicketNumberMode();
        co_await reloadConfiguration();
        confirmed = true;
    } catch (const std::exception &error) {
        // Kept pending: the next sync cycle sends it again.
        qCInfo(lcTicketSettings) << "not confirmed:" << error.what();
    }
    if (!self)
        co_return;
    _selected = mode;
    _pendingShown = !confirmed;
    _saving = false;
    Q_EMIT changed();
}
