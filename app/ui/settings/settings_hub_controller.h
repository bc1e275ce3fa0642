#pragma once

#include "core/json.h"
#include "i18n/app_strings.h"

#include <QList>
#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Prompter;
class SessionStartup;
class SettingsRepository;
class StaffController;
class ZantoApi;

// The entries of the settings hub, in the order they are listed.
enum class SettingsHubEntry {
    OfflineMode,
    StartWithSystem,
    SessionJournal,
    EmployeeRights,
    Printer,
    TicketNumbering,
    Scale,
    Scanner,
    Catalog,
    AutoUpdates,
    Updates,
};

// The rules of the settings hub: its three switches as stored, the entries the signed-in member
// may see, and the refresh of the member's rights from the back office.
class SettingsHubController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsHubController)

public:
    struct Services
    {
        SettingsRepository *settings = nullptr;
        StaffController *staff = nullptr;
        std::function<ZantoApi &()> api;
        SessionStartup *startup = nullptr;
        Prompter *prompter = nullptr;
        std::function<AppStrings()> strings;
    };

    explicit SettingsHubController(Services services, QObject *parent = nullptr);
    ~SettingsHubController() override;

    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] bool isOffline() const { return _offline; }
    [[nodiscard]] bool updatesBlocked() const { return _updatesBlocked; }
    [[nodiscard]] bool startWithSystem() const { return _startWithWindows; }
    [[nodiscard]] std::optional<Json> staff() const;

    // A right of the hub: the member's `can_` flag when present and not null (only true grants),
    // else the `permissions` list; no default by role, and nobody signed in has none.
    [[nodiscard]] static bool hasPermission(const std::optional<Json> &staff, const char *right);
    // The entries shown to this member, in order; the offline switch only once loaded.
    [[nodiscard]] static QList<SettingsHubEntry> entries(const std::optional<Json> &staff, bool loaded);
    [[nodiscard]] QList<SettingsHubEntry> entries() const { return entries(staff(), _loaded); }

    // "Journal des sessions : Oui · Impression des sessions : Non".
    [[nodiscard]] static QString rightsSummary(const AppStrings &strings, const std::optional<Json> &staff);
    // The lines of the rights dialog.
    [[nodiscard]] static QStringList rightsLines(const AppStrings &strings, const std::optional<Json> &staff);

    static constexpr char16_t kStartWithSystem[] = u"Démarrer avec Windows";
    static constexpr char16_t kStartWithSystemHint[] = u"Ouvre la caisse automatiquement à l’ouverture de session.";
    static constexpr char16_t kPrintingAllowed[] = u"Impression activée";
    static constexpr char16_t kPrintingDenied[] = u"Impression non autorisée";
    static constexpr char16_t kUpdatesBlocked[] =
        u"Bloquées : l’appairage et les données locales sont conservés.";
    static constexpr char16_t kUpdatesAllowed[] =
        u"Autorisées : une mise à jour peut réinitialiser l’appairage.";
    static constexpr char16_t kRightsHint[] =
        u"La caisse actualise les droits automatiquement. Utilisez « Rafraîchir » après une modification "
        u"dans l’espace client.";

    QCoro::Task<> load();
    QCoro::Task<> toggleOffline(bool offline);
    QCoro::Task<> setStartWithSystem(bool enabled);
    // The switch is on when updates are allowed.
    QCoro::Task<> setAutoUpdates(bool allowed);
    QCoro::Task<> refreshRights();

Q_SIGNALS:
    void changed();
    void notice(const QString &message);

private:
    // Stores one switch. A failure is logged under `what`, shows the switch as it was and says so;
    // false then, and when the hub closed meanwhile.
    QCoro::Task<bool> _storeSwitch(const char *what, std::function<QCoro::Task<>()> store);

    Services _services;
    bool _offline = false;
    bool _updatesBlocked = true;
    bool _startWithWindows = false;
    bool _loaded = false;
};
