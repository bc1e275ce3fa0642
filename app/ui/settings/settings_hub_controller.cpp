/*
 * Keeps the hub's switch values in memory, saves changes to them and works out which entries and
 * rights a staff member is shown. load() fills the values from the repository and the start-up
 * layer; a setter stores first, then updates its field and emits changed(), on which a view reads
 * the state again. The two switches kept in the repository share their failure handling in
 * _storeSwitch(). The work runs in coroutines that can outlast the object, so members are touched
 * after a wait only once a QPointer has shown that it still exists.
 */
#include "settings_hub_controller.h"

#include "core/session_startup.h"
#include "session/staff_controller.h"
#include "core/staff_rights.h"
#include "core/zanto_api.h"
#include "data/local/settings_repository.h"
#include "ui/offline_mode_dialog.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSettingsHub, "zanto.settings.hub")

namespace {

constexpr const char *kViewJournal = "view_session_journal";
constexpr const char *kPrintSessions = "print_sessions";

} // namespace

SettingsHubController::SettingsHubController(Services services, QObject *parent)
    : QObject(parent), _services(std::move(services))
{
    connect(_services.staff, &StaffController::changed, this, &SettingsHubController::changed);
}

SettingsHubController::~SettingsHubController() = default;

// Read from the staff controller at each call and not cached here, so a view that redraws on
// changed() gets the present member.
std::optional<Json> SettingsHubController::staff() const
{
    return _services.staff->state();
}

bool SettingsHubController::hasPermission(const std::optional<Json> &staff, const char *right)
{
    return staffHasPermission(staff, right, {});
}

// The journal depends on a right, ticket numbering on the role. For a loaded hub and a member who
// has view_session_journal but is not a manager, the list holds every entry except
// TicketNumbering.
QList<SettingsHubEntry> SettingsHubController::entries(const std::optional<Json> &staff, bool loaded)
{
    QList<SettingsHubEntry> list;
    if (loaded)
        list << SettingsHubEntry::OfflineMode;
    list << SettingsHubEntry::StartWithSystem;
    if (hasPermission(staff, kViewJournal))
        list << SettingsHubEntry::SessionJournal;
    list << SettingsHubEntry::EmployeeRights << SettingsHubEntry::Printer;
    if (staffRoleOf(staff) == "manager")
        list << SettingsHubEntry::TicketNumbering;
    list << SettingsHubEntry::Scale << SettingsHubEntry::Scanner << SettingsHubEntry::Catalog
         << SettingsHubEntry::AutoUpdates << SettingsHubEntry::Updates;
    return list;
}

QString SettingsHubController::rightsSummary(const AppStrings &strings, const std::optional<Json> &staff)
{
    const auto answer = [&](const char *right) {
        return hasPermission(staff, right) ? strings.yesLabel() : strings.noLabel();
    };
    return strings.sessionJournalLabel() + u": "_s + answer(kViewJournal) + u" · "_s
           + strings.sessionPrintingLabel() + u": "_s + answer(kPrintSessions);
}

// A dash stands in for the name when nobody is signed in, or when the name is absent, not a string
// or empty, so the first line never ends in a bare colon.
QStringList SettingsHubController::rightsLines(const AppStrings &strings, const std::optional<Json> &staff)
{
    const Json member = staff.value_or(Json());
    const Json &name = jsonMember(member, "name");
    QString shownName = name.is_string() ? fromStd(name.get<std::string>()) : QString();
    if (shownName.isEmpty())
        shownName = u"—"_s;
    const auto answer = [&](const char *right) {
        return hasPermission(staff, right) ? strings.yesLabel() : strings.noLabel();
    };
    return {strings.employeeLabel() + u": "_s + shownName,
            strings.sessionJournalLabel() + u": "_s + answer(kViewJournal),
            strings.sessionPrintingLabel() + u": "_s + answer(kPrintSessions)};
}

QCoro::Task<> SettingsHubController::load()
{
    QPointer<SettingsHubController> self(this);
    // Copied to locals because the coroutine may resume after this object is gone, when _services
    // could no longer be read.
    SettingsRepository *settings = _services.settings;
    SessionStartup *startup = _services.startup;
    const bool offline = co_await settings->offlineMode();
    const bool blocked = co_await settings->updatesBlocked();
    // The start-up layer belongs to the page: once the page is closed it is gone.
    if (!self)
        co_return;
    const bool starts = co_await startup->isEnabled();
    if (!self)
        co_return;
    // Set together after the last read, so no view sees a half-loaded state. _loaded is also what
    // lets entries() list the offline switch.
    _offline = offline;
    _updatesBlocked = blocked;
    _startWithWindows = starts;
    _loaded = true;
    Q_EMIT changed();
}

// Only going offline asks for confirmation; going back online is stored at once. The field changes
// after the write has succeeded, so isOffline() keeps the old value until then.
QCoro::Task<> SettingsHubController::toggleOffline(bool offline)
{
    QPointer<SettingsHubController> self(this);
    const AppStrings strings = _services.strings();
    if (offline) {
        const bool confirmed = co_await confirmOfflineMode(*_services.prompter, strings);
        if (!self)
            co_return;
        if (!confirmed) {
            Q_EMIT changed(); // the switch goes back to off
            co_return;
        }
    }
    SettingsRepository *settings = _services.settings;
    const bool stored
        = co_await _storeSwitch("offline mode:", [settings, offline] { return settings->setOfflineMode(offline); });
    // False stands for a failed write as well as a closed hub. In both cases nothing is left to do
    // here, and in the second no member may be touched.
    if (!stored)
        co_return;
    _offline = offline;
    Q_EMIT changed();
}

QCoro::Task<> SettingsHubController::setStartWithSystem(bool enabled)
{
    QPointer<SettingsHubController> self(this);
    SessionStartup *startup = _services.startup;
    const bool ok = co_await startup->setEnabled(enabled);
    if (!self)
        co_return;
    _startWithWindows = ok ? enabled : false;
    Q_EMIT changed();
}

// The setting is kept as its opposite: allowed = true stores updatesBlocked = false. No QPointer
// is needed here, since _storeSwitch() returns true only while the hub exists.
QCoro::Task<> SettingsHubController::setAutoUpdates(bool allowed)
{
    SettingsRepository *settings = _services.settings;
    const bool stored = co_await _storeSwitch("updates blocked:",
                                              [settings, allowed] { return settings->setUpdatesBlocked(!allowed); });
    if (!stored)
        co_return;
    _updatesBlocked = !allowed;
    Q_EMIT changed();
}

// The callable is taken by value so that it lives in this coroutine's frame until the write ends.
// The strings are fetched before the wait for the same reason: afterwards _services may be gone.
QCoro::Task<bool> SettingsHubController::_storeSwitch(const char *what, std::function<QCoro::Task<>()> store)
{
    QPointer<SettingsHubController> self(this);
    const AppStrings strings = _services.strings();
    try {
        co_await store();
    } catch (const std::exception &error) {
        qCWarning(lcSettingsHub) << what << error.what();
        if (self) {
            // The caller has not changed its field yet, so a redraw puts the switch back to the
            // value before the click.
            Q_EMIT changed();
            Q_EMIT notice(strings.actionFailed());
        }
        co_return false;
    }
    co_return !self.isNull();
}

QCoro::Task<> SettingsHubController::refreshRights()
{
    // Any failure leaves the rights as they are, without a word. The hub may close meanwhile:
    // only services that outlive it are used.
    StaffController *staff = _services.staff;
    SettingsRepository *settings = _services.settings;
    const std::function<ZantoApi &()> api = _services.api;
    try {
        std::optional<Json> current = staff->state();
        // With no member in memory, the one kept in the settings is used; without an id there is
        // nobody to ask about, and the refresh ends.
        if (!current) {
            current = co_await settings->staff();
        }
        const std::optional<qint64> staffId = staffIdOf(current);
        if (!staffId)
            co_return;
        const Json answer = co_await api().staffInfo(*staffId);
        Json merged = *current;
        // The answer is laid over the known member key by key: {a:1, b:2} with {b:3, c:4} gives
        // {a:1, b:3, c:4}. Keys the answer lacks stay, and a nested value is replaced whole. An
        // answer that is not an object changes nothing.
        if (answer.is_object())
            for (auto it = answer.begin(); it != answer.end(); ++it)
                merged[it.key()] = it.value();
        co_await staff->set(std::move(merged));
    } catch (const std::exception &error) {
        qCInfo(lcSettingsHub) << "rights refresh:" << error.what();
    }
}
