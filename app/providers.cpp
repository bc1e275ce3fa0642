/*
 * Builds the application's services on first request, keeps them, and wires them together. Each
 * accessor creates its object from other accessors, so asking for one service pulls in what it
 * depends on, and later calls return the same instance. Overrides given at construction replace
 * the database, secure store, clock and other parts. The container also holds shared state such as
 * the locale, the hub role, the activity count and the revoked staff device, and signals when it
 * changes. Since services keep references to each other, the destructor releases them in a set
 * order.
 */
#include "providers.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/http_client_factory.h"
#include "core/task_tracker.h"
#include "core/uuid_generator.h"
#include "core/windows_touch_keyboard.h"
#include "data/local/app_state_repository.h"
#include "data/local/customer_repository.h"
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/keychain_secure_store.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/p2p/p2p_sync_service.h"
#include "data/sync/outbox_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "till/after_sale.h"
#include "till/cart_controller.h"
#include "till/closing_hook.h"
#include "till/paid_sale_keeper.h"
#include "till/till_sync.h"

#include <QDir>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcContainer, "zanto.container")

ServiceContainer::ServiceContainer(Overrides overrides, QObject *parent)
    : QObject(parent), _overrides(std::move(overrides))
{
    _config = _overrides.config.value_or(AppConfig{QString::fromUtf16(kDefaultBaseUrl)});
    _terminalUuid = _overrides.terminalUuid.value_or(u"local"_s);
    _locale = _overrides.locale.value_or(u"fr"_s);
    _isHub = _overrides.isHub.value_or(false);
    // The member start-up read is the state now: taken at once, so that no later write (a sync
    // that finds the member revoked) can be hidden behind it.
    if (_overrides.staff)
        (void)staff();
}

// Controllers and the client go first: they hold references to the settings and the database.
ServiceContainer::~ServiceContainer()
{
    // Goes before the cart, orders and settings it was built with.
    _paidSales.reset();
    _p2pSyncService.reset();
    _cart.reset();
    _printService.reset();
    _staff.reset();
    _terminalConfig.reset();
    // Current and retired workers go before the clients, orders and outbox they were given.
    _syncWorker.reset();
    _retiredSyncWorkers.clear();
    _orders.reset();
    _outbox.reset();
    _api.reset();
    _retiredApis.clear();
    // The settings were built on the state store, so they are released before it.
    _settings.reset();
    _syncStateStore.reset();
}

void ServiceContainer::setIsHub(bool hub)
{
    if (hub == _isHub)
        return;
    // Stored before the signal, so a slot that reads the role back sees the new value.
    _isHub = hub;
    Q_EMIT isHubChanged(hub);
}

void ServiceContainer::setLocale(const QString &locale)
{
    const bool changed = locale != _locale;
    _locale = locale;
    // Sent on every call, even when the same language is chosen again; localeChanged follows only
    // on a real change.
    Q_EMIT languageSet(_locale);
    if (changed)
        Q_EMIT localeChanged(_locale);
}

// An overriding database stays owned by whoever supplied it. Otherwise the connection is opened at
// the first call and kept by the container.
ZantoDatabase &ServiceContainer::database()
{
    if (_overrides.database)
        return *_overrides.database;
    if (!_ownDatabase)
        _ownDatabase = std::make_unique<ZantoDatabase>(_openConnection());
    return *_ownDatabase;
}

SecureStore &ServiceContainer::secureStorage()
{
    if (_overrides.secureStore)
        return *_overrides.secureStore;
    if (!_ownSecureStore)
        _ownSecureStore = std::make_unique<KeychainSecureStore>();
    return *_ownSecureStore;
}

SettingsRepository &ServiceContainer::settings()
{
    if (!_settings) {
        // The store is created together with the settings and before them, because the settings
        // keep using it.
        _syncStateStore = std::make_unique<DatabaseSyncStateStore>(database());
        const Clock &clock = _overrides.clock ? *_overrides.clock : SystemClock::instance();
        _settings = std::make_unique<SettingsRepository>(*_syncStateStore, secureStorage(), clock,
                                                         [] { return dataDirectory(); });
    }
    return *_settings;
}

OutboxRepository &ServiceContainer::outbox()
{
    if (!_outbox) {
        const Clock &clock = _overrides.clock ? *_overrides.clock : SystemClock::instance();
        _outbox = std::make_unique<OutboxRepository>(database(), SystemUuidGenerator::instance(), clock);
    }
    return *_outbox;
}

PrintService &ServiceContainer::printService()
{
    if (!_printService)
        _printService = std::make_unique<PrintService>(
            database(), settings(), _overrides.clock ? *_overrides.clock : SystemClock::instance(),
            PrintService::Services{});
    return *_printService;
}

OrdersRepository &ServiceContainer::orders()
{
    if (!_orders) {
        const Clock &clock = _overrides.clock ? *_overrides.clock : SystemClock::instance();
        // Orders share the container's outbox and database with the sync worker, so both work on
        // the same queue.
        _orders = std::make_unique<OrdersRepository>(database(), outbox(), _terminalUuid,
                                                     SystemUuidGenerator::instance(), clock);
    }
    return *_orders;
}

CustomerRepository &ServiceContainer::customers()
{
    if (!_customers)
        _customers = std::make_unique<CustomerRepository>(database());
    return *_customers;
}

AppStateRepository &ServiceContainer::appState()
{
    if (!_appState) {
        const Clock &clock = _overrides.clock ? *_overrides.clock : SystemClock::instance();
        _appState = std::make_unique<AppStateRepository>(database(), clock);
    }
    return *_appState;
}

ZantoApi &ServiceContainer::api()
{
    if (!_api) {
        SettingsRepository &repository = settings();
        _api = std::make_unique<ZantoApi>(
            _config, [&repository] { return repository.staffToken(); },
            [&repository] { return repository.token(); }, _overrides.apiOptions);
    }
    return *_api;
}

HttpClientFactory &ServiceContainer::httpFactory()
{
    return _overrides.apiOptions.factory ? *_overrides.apiOptions.factory
                                         : HttpClientFactory::process();
}

// Drops the current client so that the next api() call builds a new one. The old one is kept until
// destruction, since a request or another object may still refer to it. The sync worker was built
// on that client, so it is retired as well and rebuilt on demand.
void ServiceContainer::invalidateApi()
{
    if (_api)
        _retiredApis.push_back(std::move(_api));
    if (_syncWorker)
        _retiredSyncWorkers.push_back(std::move(_syncWorker));
    // Sent after both pointers are emptied, so a slot that calls api() already gets the new
    // client.
    Q_EMIT apiInvalidated();
}

void ServiceContainer::showTouchKeyboard(bool show)
{
    // Without a keyboard in the overrides the call does nothing. Otherwise the request runs
    // detached and nobody waits for it.
    WindowsTouchKeyboard *keyboard = _overrides.touchKeyboard;
    if (!keyboard)
        return;
    if (show)
        runDetached(keyboard->show());
    else
        runDetached(keyboard->hide());
}

StaffController &ServiceContainer::staff()
{
    if (!_staff)
        _staff = std::make_unique<StaffController>(
            settings(), [this]() -> ZantoApi & { return api(); }, std::exchange(_overrides.staff, std::nullopt));
    return *_staff;
}

TerminalConfigController &ServiceContainer::terminalConfig()
{
    if (!_terminalConfig)
        _terminalConfig = std::make_unique<TerminalConfigController>(settings());
    return *_terminalConfig;
}

CartController &ServiceContainer::cart()
{
    if (!_cart) {
        _cart = std::make_unique<CartController>(appState(), settings());
        // The cart and the paid-sale keeper need each other. The check looks the keeper up only
        // when it runs, and is set after _cart is stored, so paidSales() finds this cart instead
        // of building a second one.
        _cart->setPaidLinesCheck([this](const CartState &restored) { return paidSales().holdsCartOf(restored); });
    }
    return *_cart;
}

bool ServiceContainer::isBusy() const
{
    // Reads _cart directly, because a mere question should not create the cart. A cart that was
    // never requested counts as empty.
    return _appActivity > 0 || (_cart && !_cart->state().isEmpty());
}

void ServiceContainer::setStaffRevoked(std::optional<Json> device)
{
    // Equal values send no signal, and that includes two maps with the same content;
    // onStaffRevoked has to work around this.
    if (device == _staffRevoked)
        return;
    _staffRevoked = std::move(device);
    Q_EMIT staffRevokedChanged();
}

SyncWorker &ServiceContainer::syncWorker()
{
    if (!_syncWorker) {
        const Clock &clock = _overrides.clock ? *_overrides.clock : SystemClock::instance();
        // Asks for the client at creation, so a worker built after invalidateApi uses the new
        // client.
        _syncWorker = std::make_unique<SyncWorker>(api(), database(), outbox(), settings(), orders(),
                                                   staffRevocationCallback(), clock);
    }
    return *_syncWorker;
}

const Clock &ServiceContainer::clock() const
{
    return _overrides.clock ? *_overrides.clock : SystemClock::instance();
}

P2PSyncService &ServiceContainer::p2pSyncService()
{
    if (!_p2pSyncService)
        _p2pSyncService = std::make_unique<P2PSyncService>(
            database(), outbox(), secureStorage(), _terminalUuid, u"Caisse"_s, u"client"_s,
            _overrides.p2pOptions ? *_overrides.p2pOptions : P2PSyncOptions());
    return *_p2pSyncService;
}

TaskTracker &ServiceContainer::tasks()
{
    if (!_tasks)
        _tasks = std::make_unique<TaskTracker>();
    return *_tasks;
}

TillSync &ServiceContainer::tillSync()
{
    if (!_tillSync)
        _tillSync = std::make_unique<TillSync>(*this);
    return *_tillSync;
}

AfterSale &ServiceContainer::afterSale()
{
    if (!_afterSale)
        _afterSale = std::make_unique<AfterSale>(*this, tillSync());
    return *_afterSale;
}

PaidSaleKeeper &ServiceContainer::paidSales()
{
    if (!_paidSales)
        _paidSales = std::make_unique<PaidSaleKeeper>(
            orders(), settings(), cart(), afterSale(), tasks(), clock(),
            QDir(dataDirectory()).filePath(u"kept_payments"_s), [this] { return strings(); },
            [this](int delta) { setAppActivity(_appActivity + delta); });
    return *_paidSales;
}

ClosingHook &ServiceContainer::ordersScreenCloseSessionHook()
{
    if (!_closeSessionHook)
        _closeSessionHook = std::make_unique<ClosingHook>();
    return *_closeSessionHook;
}

ClosingHook &ServiceContainer::ordersScreenCloseDayHook()
{
    if (!_closeDayHook)
        _closeDayHook = std::make_unique<ClosingHook>();
    return *_closeDayHook;
}

std::function<void(Json)> ServiceContainer::staffRevocationCallback()
{
    // Captures the container itself, so the callback must not be called after its destruction.
    return [this](Json device) { onStaffRevoked(std::move(device)); };
}

// Ends the staff session and publishes the device for display. Clearing runs detached, so the
// revocation can be signalled before the session is fully cleared; a failure there is only logged.
void ServiceContainer::onStaffRevoked(Json device)
{
    runDetached(staff().clear(), LogWarning(lcContainer, "Clearing the revoked staff session failed:"));
    // Any other kind becomes an empty map, so the stored value is set and still differs from "no
    // revocation".
    if (!device.is_object())
        device = Json::object();
    // Two revocations with the same device map must both be shown.
    _staffRevoked.reset();
    setStaffRevoked(std::move(device));
}

void ServiceContainer::setAppActivity(int value)
{
    // The count stays between 0 and kMaxActivity: a change of -1 at 0 is clamped back to 0, equals
    // the current value and sends no signal.
    value = std::clamp(value, 0, kMaxActivity);
    if (value == _appActivity)
        return;
    _appActivity = value;
    Q_EMIT appActivityChanged(value);
}
