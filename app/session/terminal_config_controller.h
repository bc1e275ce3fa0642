#pragma once

#include "core/json.h"
#include "data/sync/terminal_config.h"

#include <QObject>

#include <QCoro/QCoroTask>

class SettingsRepository;

// The server-sent terminal configuration as the screens see it: an empty map until loaded, then
// the stored map whose `settings` entry is always a map carrying the effective
// `ticket_number_mode`.
class TerminalConfigController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalConfigController)

public:
    explicit TerminalConfigController(SettingsRepository &settings, QObject *parent = nullptr);

    [[nodiscard]] const Json &state() const { return _state; }
    // The same map through the typed view: every reader takes its defaults and type rules there.
    [[nodiscard]] TerminalConfig config() const { return TerminalConfig(_state); }

    // Re-reads the stored configuration; screens call it whenever a new one may have been stored.
    // A failing database leaves the previous state.
    QCoro::Task<> _load();

Q_SIGNALS:
    void changed();

private:
    SettingsRepository &_settings;
    Json _state = Json::object();
};
