#pragma once

#include "i18n/app_strings.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class SettingsRepository;
class ZantoApi;

// The rules of the ticket numbering page: the mode applies on the terminal at once, stays pending
// until the back office confirms it, and the page is never left saving.
class TicketSettingsController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketSettingsController)

public:
    // reloadConfiguration reads the stored terminal configuration again once a choice is stored
    // (the container's TillSync decides how).
    TicketSettingsController(SettingsRepository &settings, std::function<QCoro::Task<>()> reloadConfiguration,
                             std::function<ZantoApi &()> api, std::function<AppStrings()> strings,
                             QObject *parent = nullptr);
    ~TicketSettingsController() override;

    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] const QString &selectedMode() const { return _selected; }
    [[nodiscard]] bool isSaving() const { return _saving; }
    [[nodiscard]] bool isPendingShown() const { return _pendingShown; }

    QCoro::Task<> load();
    // Picks a mode ("server" or "local"); does nothing for the selected one or while saving.
    QCoro::Task<> save(QString mode);

Q_SIGNALS:
    void changed();
    // The picked mode could not even be stored on the terminal.
    void notice(const QString &message);

private:
    SettingsRepository &_settings;
    std::function<QCoro::Task<>()> _reloadConfiguration;
    std::function<ZantoApi &()> _api;
    std::function<AppStrings()> _strings;
    bool _loaded = false;
    QString _selected = QStringLiteral("server");
    bool _saving = false;
    bool _pendingShown = false;
};
