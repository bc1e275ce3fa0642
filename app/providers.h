#pragma once

#include "core/app_config.h"
#include "core/json.h"
#include "core/zanto_api.h"
#include "i18n/app_strings.h"
#include "till/till_services.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AfterSale;
class AppStateRepository;
class CartController;
class Clock;
class ClosingHook;
class CustomerRepository;
class HttpClientFactory;
class DatabaseSyncStateStore;
class OrdersRepository;
class OutboxRepository;
class PaidSaleKeeper;
class P2PSyncService;
struct P2PSyncOptions;
class PrintService;
class SyncWorker;
class SecureStore;
class TaskTracker;
class TillSync;
class SettingsRepository;
class StaffController;
class TerminalConfigController;
class WindowsTouchKeyboard;
class ZantoDatabase;

// Values fixed at start; anything unset takes the container's default.
struct ServiceOverrides
{
    ZantoDatabase *database = nullptr;   // not owned; else one of its own, opened lazily
    SecureStore *secureStore = nullptr;  // not owned; else the system keyring
    const Clock *clock = nullptr;        // else the system clock
    std::optional<QString> terminalUuid; // else "local"
    std::optional<bool> isHub;           // else false
    std::optional<QString> locale;       // else "fr"
    std::optional<AppConfig> config;     // else the default origin
    // The signed-in member as start-up read it (none: signed out); else read when first asked.
    std::optional<std::optional<Json>> staff;
    ZantoApiOptions apiOptions;          // the process-wide HTTP factory by default
    // The peer service's sockets and beacons; else the network's (port 8766 broadcast, node 8765).
    std::shared_ptr<const P2PSyncOptions> p2pOptions;
    WindowsTouchKeyboard *touchKeyboard = nullptr; // not owned; else the system keyboard is never shown
};

// The one registry of the terminal's shared services. Start-up fills the overrides; every other
// service is made at its first read and kept for the life of the container (the process). Screens
// receive the container and watch its signals; nothing here is reached through a global. It
// stands below the screens: what a change of language does to widgets is the UI's listener's.
class ServiceContainer final : public QObject, public TillServices
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServiceContainer)

public:
    // The origin used when none is stored.
    static constexpr char16_t kDefaultBaseUrl[] = u"https://pos.tillo-zanto.ma";
    static constexpr int kMaxActivity = 999;

    using Overrides = ServiceOverrides;

    explicit ServiceContainer(QObject *parent = nullptr) : ServiceContainer(Overrides(), parent) {}
    explicit ServiceContainer(Overrides overrides, QObject *parent = nullptr);
    ~ServiceContainer() override;

    [[nodiscard]] const AppConfig &config() const { return _config; }
    [[nodiscard]] const QString &terminalUuid() const { return _terminalUuid; }
    [[nodiscard]] const Clock &clock() const;

    [[nodiscard]] bool isHub() const { return _isHub; }
    void setIsHub(bool hub);

    // The language and its texts. Every setting is told through languageSet, a change also through
    // localeChanged; the UI's listener turns the text direction and the open pages' texts.
    [[nodiscard]] const QString &locale() const { return _locale; }
    void setLocale(const QString &locale);
    [[nodiscard]] AppStrings strings() const { return AppStrings::of(_locale); }

    ZantoDatabase &database();
    SecureStore &secureStorage();
    SettingsRepository &settings() override;
    OutboxRepository &outbox();
    OrdersRepository &orders();
    CustomerRepository &customers();
    AppStateRepository &appState();
    // Made at its first read from database() and settings(); making it starts no work.
    PrintService &printService() override;

    ZantoApi &api();
    // The factory every client of the container comes from (proxy and trust of the process).
    HttpClientFactory &httpFactory();
    // The next read of api() builds a new client (after a proxy change). Clients already handed
    // out stay valid: requests in flight finish on them.
    void invalidateApi();

    // Shows or hides the system touch keyboard; a host without one, or a failure, changes nothing.
    void showTouchKeyboard(bool show);

    StaffController &staff();
    TerminalConfigController &terminalConfig() override;
    // The terminal's one cart; made at its first read, which starts reading back the stored cart.
    CartController &cart();

    // A new worker at the first read after invalidateApi(); a cycle running on the previous one
    // finishes on it.
    SyncWorker &syncWorker() override;
    // The peer service, shared by the screens that start and stop it (counted).
    P2PSyncService &p2pSyncService() override;
    // The owner of the work screens leave running on these services (start-ups, sync steps, what
    // follows a sale): whoever ends the container first waits until it is idle.
    TaskTracker &tasks() override;
    // The sync step of the working screens, and the one place that reads the stored terminal
    // configuration again.
    TillSync &tillSync();
    // What follows a recorded order, a settlement or a split (tickets, then the sync).
    AfterSale &afterSale();
    // The payments taken and not recorded yet (sales paid at checkout, settlements), kept on the
    // disk until the database takes them; made at the start, which records those an earlier run
    // left.
    PaidSaleKeeper &paidSales();

    // The device map of a staff revocation not yet shown, or none.
    [[nodiscard]] const std::optional<Json> &staffRevoked() const { return _staffRevoked; }
    void setStaffRevoked(std::optional<Json> device);
    // What the sync worker calls when the back office revoked the signed-in member.
    [[nodiscard]] std::function<void(Json)> staffRevocationCallback();
    void onStaffRevoked(Json device);

    // The orders screen's closing of the own session and of the business day while an orders
    // screen is open, so the session journal above it can run them; empty otherwise.
    ClosingHook &ordersScreenCloseSessionHook();
    ClosingHook &ordersScreenCloseDayHook();

    // The busy counter: raised while a sale is being recorded, kept within 0..999.
    [[nodiscard]] int appActivity() const { return _appActivity; }
    void setAppActivity(int value);
    void raiseActivity() { setAppActivity(_appActivity + 1); }
    void lowerActivity() { setAppActivity(_appActivity - 1); }
    // Whether the terminal counts as busy for the update gate: a sale being recorded or a cart
    // that is not empty.
    [[nodiscard]] bool isBusy() const;

Q_SIGNALS:
    // At every setLocale, also one that keeps the language: whatever follows the language is
    // applied again.
    void languageSet(const QString &locale);
    void localeChanged(const QString &locale);
    void isHubChanged(bool hub);
    void apiInvalidated();
    void staffRevokedChanged();
    void appActivityChanged(int value);

private:
    Overrides _overrides;
    AppConfig _config;
    QString _terminalUuid;
    QString _locale;
    bool _isHub = false;

    std::unique_ptr<ZantoDatabase> _ownDatabase;
    std::unique_ptr<SecureStore> _ownSecureStore;
    std::unique_ptr<DatabaseSyncStateStore> _syncStateStore;
    std::unique_ptr<SettingsRepository> _settings;
    std::unique_ptr<OutboxRepository> _outbox;
    std::unique_ptr<OrdersRepository> _orders;
    std::unique_ptr<CustomerRepository> _customers;
    std::unique_ptr<AppStateRepository> _appState;
    std::unique_ptr<PrintService> _printService;
    std::unique_ptr<ZantoApi> _api;
    std::vector<std::unique_ptr<ZantoApi>> _retiredApis;
    std::unique_ptr<StaffController> _staff;
    std::unique_ptr<TerminalConfigController> _terminalConfig;
    std::unique_ptr<CartController> _cart;
    std::unique_ptr<SyncWorker> _syncWorker;
    std::vector<std::unique_ptr<SyncWorker>> _retiredSyncWorkers;
    std::unique_ptr<P2PSyncService> _p2pSyncService;
    std::unique_ptr<TaskTracker> _tasks;
    std::unique_ptr<TillSync> _tillSync;
    std::unique_ptr<AfterSale> _afterSale;
    std::unique_ptr<PaidSaleKeeper> _paidSales;
    std::optional<Json> _staffRevoked;
    std::unique_ptr<ClosingHook> _closeSessionHook;
    std::unique_ptr<ClosingHook> _closeDayHook;
    int _appActivity = 0;
};
