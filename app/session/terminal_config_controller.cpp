/*
 * Loads the stored terminal configuration at construction and merges the separately stored ticket
 * number mode into its settings. The state is replaced only once both reads are done, so listeners
 * of changed() get them together.
 */
#include "terminal_config_controller.h"

#include "core/detached.h"
#include "data/local/settings_repository.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcTerminalConfig, "zanto.terminal_config")

TerminalConfigController::TerminalConfigController(SettingsRepository &settings, QObject *parent)
    : QObject(parent), _settings(settings)
{
    runDetached(_load(), LogWarning(lcTerminalConfig));
}

QCoro::Task<> TerminalConfigController::_load()
{
    QPointer<TerminalConfigController> self(this);
    SettingsRepository &repository = _settings;
    Json config = co_await repository.terminalConfig();
    if (!self)
        co_return;
    const QString mode = co_await repository.ticketNumberMode();
    if (!self)
        co_return;
    const TerminalConfig stored(std::move(config));
    config = stored.map();
    Json settings = stored.settings();
    // Replaces any value the configuration holds under this key: the separately stored mode wins.
    settings["ticket_number_mode"] = toStd(mode);
    config["settings"] = std::move(settings);
    _state = std::move(config);
    Q_EMIT changed();
}
