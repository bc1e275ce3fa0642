/*
 * Holds the selling screen's state and turns changes from the cart, staff, configuration, paid
 * sales, scale and watched queries into one changed() signal that names the parts to redraw.
 * open() starts the queries and the following of the cart at once, while start() is a coroutine
 * that reads the settings and then goes through peer service, sync, catalogue and timer. Cart
 * changes pass through _followCart(), which lets _keepMenu() correct the menu before the queries
 * are pointed at it. The controller can close or be destroyed during a co_await, so a coroutine
 * holds a QPointer and checks it before touching members again.
 */
#include "ui/sales/sales_screen_controller.h"

#include "core/detached.h"
#include "core/task_tracker.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "core/staff_rights.h"
#include "data/local/settings_repository.h"
#include "data/local/catalogue_queries.h"
#include "data/sync/sync_worker.h"
#include "providers.h"
#include "till/cart_controller.h"
#include "till/cart_line_builder.h"
#include "till/paid_sale_keeper.h"
#include "ui/sales/sales_screen_data.h"
#include "till/scale_reader.h"

#include <QLoggingCategory>
#include <QScopedValueRollback>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSales, "zanto.sales")

namespace {

// Serves both as the failure handler of detached tasks and as a plain call in the catch blocks
// below.
constexpr LogWarning logSalesFailure(lcSales);

} // namespace

// The configuration present at construction counts as already seen, so a first change signal with
// the same content draws nothing. The connections use this object as context, so Qt drops them
// when it is destroyed.
SalesScreenController::SalesScreenController(ServiceContainer &services, SalesScreenDeps deps, QObject *parent)
    : QObject(parent), _services(services), _deps(std::move(deps)), _work(services, QStringLiteral("sales")),
      _notifier(services.printService(), services.strings()),
      _scalePeriod(ScaleReader::defaultPeriod), _scaleConnect(ScaleReader::defaultConnectTimeout),
      _scaleTransfer(ScaleReader::defaultTransferTimeout), _seenConfig(services.terminalConfig().state()),
      _data(new SalesScreenData(services.database(), this))
{
    _work.setAfterSync([this](SyncOutcome outcome) { return _afterSync(std::move(outcome)); });
    connect(&_work, &ScreenBackgroundWork::synced, this, [this] { Q_EMIT changed(Part::Frame); });
    connect(&_work, &ScreenBackgroundWork::terminalRefused, this, &SalesScreenController::terminalRefused);
    // The redraw does not wait for the stored session: it goes out at once with the live staff
    // state, and _readStoredStaff() updates the watched member when its read ends.
    connect(&services.staff(), &StaffController::changed, this, [this] {
        runDetached(_readStoredStaff(), logSalesFailure);
        Q_EMIT changed(Part::Frame | Part::Cart);
    });
    connect(&services.cart(), &CartController::changed, this, &SalesScreenController::_followCart);
    // _keepMenu() refuses to act until the cart is restored and the menus are read, so the end of
    // either one must call it again. Otherwise a cart with a vanished menu would keep it until
    // some other change.
    connect(&services.cart(), &CartController::restoreFinished, this, &SalesScreenController::_keepMenu);
    // The configuration is read again after every sync step: only a different one is drawn.
    connect(&services.terminalConfig(), &TerminalConfigController::changed, this, [this] {
        if (_services.terminalConfig().state() == _seenConfig)
            return;
        _seenConfig = _services.terminalConfig().state();
        Q_EMIT changed(Part::Frame | Part::Cart | Part::Items);
    });
    connect(&services.paidSales(), &PaidSaleKeeper::waitingChanged, this, [this] { Q_EMIT changed(Part::Frame); });
    connect(_data, &SalesScreenData::contextChanged, this, [this] { Q_EMIT changed(Part::Frame); });
    connect(_data, &SalesScreenData::categoriesChanged, this, [this] { Q_EMIT changed(Part::Categories); });
    connect(_data, &SalesScreenData::itemsChanged, this, [this] { Q_EMIT changed(Part::Items); });
    connect(_data, &SalesScreenData::menusChanged, this, &SalesScreenController::_keepMenu);
}

SalesScreenController::~SalesScreenController()
{
    // Covers destruction without an earlier close(). After one, _scale is already null, so the
    // reader is not stopped twice.
    close();
}

SalesRules SalesScreenController::rules() const
{
    // Built afresh at each call from the states of that moment, so no change signal has to
    // invalidate anything.
    return SalesRules(_services.staff().state(), _services.terminalConfig().state(), _services.strings());
}

std::function<QCoro::Task<>()> SalesScreenController::printerIssue() const
{
    return _deps.printerIssue ? _deps.printerIssue : _notifier.capture();
}

QCoro::Task<> SalesScreenController::_afterSync(SyncOutcome)
{
    // The outcome itself is not used. Only the flag that addItem() passes on is refreshed; the
    // reader is created in start() alone.
    QPointer<SalesScreenController> self(this);
    const bool scale = co_await _services.settings().scaleEnabled();
    if (self && !isClosed())
        _scaleOn = scale;
}

void SalesScreenController::setScaleTimings(std::chrono::milliseconds period, std::chrono::milliseconds connectTimeout,
                                            std::chrono::milliseconds transferTimeout)
{
    _scalePeriod = period;
    _scaleConnect = connectTimeout;
    _scaleTransfer = transferTimeout;
}

void SalesScreenController::open()
{
    _work.recordResumeScreen();
    // Must be set before _followCart(), which otherwise only asks for a redraw and leaves the
    // catalogue and table queries without their menu, category and table.
    _opened = true;
    _data->followMenus();
    // Set now from what is already known; the stored session read at the end may replace it with
    // another id.
    _data->setMember(currentStaffId());
    _followCart();
    runDetached(_readStoredStaff(), logSalesFailure);
}

void SalesScreenController::setShown(bool shown)
{
    _shown = shown;
    _data->setActive(shown);
    // While the screen is covered _keepMenu() does nothing, so a menu that vanished meanwhile is
    // replaced here.
    if (shown)
        _keepMenu();
}

void SalesScreenController::close()
{
    _notifier.dropDefaults();
    // Once the pointer is null, weight() answers 0.0 and weightText() the dash. deleteLater() lets
    // a signal of the reader that is still being handled finish first.
    if (_scale) {
        _scale->stop();
        _scale->deleteLater();
        _scale = nullptr;
    }
    _work.close();
}

void SalesScreenController::_followCart()
{
    if (_opened && !isClosed()) {
        // A menu kept changes the cart again: that change is the one followed and drawn.
        if (_keepMenu())
            return;
        const CartState &cart = _services.cart().state();
        _data->setCatalogue(cart.menuId, cart.categoryId);
        _data->setTable(cart.tableId);
    }
    // Reached also before open() and after close(); then only the redraw is asked for and the
    // queries stay as they are.
    Q_EMIT changed(Part::Frame | Part::Cart);
}

bool SalesScreenController::_keepMenu()
{
    // An unset list means the menus are not read yet and nothing may be decided; an empty list
    // means there are none. With menus 3, 5 and 8, a cart on 5 is left alone, while a cart on 4 or
    // without a menu goes to 3.
    const std::optional<std::vector<qint64>> &menus = _data->menuIds();
    CartController &cart = _services.cart();
    // A cart still being read back keeps its menu: choosing one now would drop the stored cart.
    if (!_opened || !_shown || isClosed() || !menus || _keepingMenu || !cart.isRestored())
        return false;
    const std::optional<qint64> menu = cart.state().menuId;
    // Both this search and front() as the lowest id rely on the ids being in ascending order.
    if (menu && std::binary_search(menus->begin(), menus->end(), *menu))
        return false;
    const std::optional<qint64> kept = menus->empty() ? std::nullopt : std::optional<qint64>(menus->front());
    // No menus and no menu chosen: nothing to change. Answering true here would make _followCart()
    // return without drawing.
    if (!menu && !kept)
        return false;
    // Selecting the menu makes the cart report a change, which leads back here through
    // _followCart(). The flag makes that inner call answer false, so it goes on to set the queries
    // and draw; it is reset on leaving the scope.
    const QScopedValueRollback<bool> keeping(_keepingMenu, true);
    cart.selectMenu(kept);
    return true;
}

QCoro::Task<> SalesScreenController::_readStoredStaff()
{
    QPointer<SalesScreenController> self(this);
    std::optional<Json> stored = co_await _services.settings().staff();
    if (!self)
        co_return;
    // Kept even before open() or after close(), since currentStaffId() reads it; only the watched
    // query depends on the screen being open.
    _storedStaff = std::move(stored);
    if (_opened && !isClosed())
        _data->setMember(currentStaffId());
}

std::optional<qint64> SalesScreenController::currentStaffId() const
{
    if (const auto id = staffIdOf(_storedStaff))
        return id;
    return staffIdOf(_services.staff().state());
}

void SalesScreenController::_startScale(const QString &bridgeUrl)
{
    // The timings are handed over before the poll starts. The weight is not copied into this
    // class: a change only redraws the frame, and weight() asks the reader each time.
    _scale = new ScaleReader(_services.httpFactory(), bridgeUrl, this);
    _scale->setTimings(_scalePeriod, _scaleConnect, _scaleTransfer);
    connect(_scale, &ScaleReader::changed, this, [this] { Q_EMIT changed(Part::Frame); });
    _scale->start();
}

QCoro::Task<> SalesScreenController::start()
{
    QPointer<SalesScreenController> self(this);
    if (isClosed())
        co_return;
    ServiceContainer &services = _services;
    const TaskTracker::Hold running = services.tasks().hold();
    // A reference into the container, not into this object, so the reads below can run on after
    // the controller is gone.
    SettingsRepository &settings = services.settings();
    try {
        const bool receiptPrinting = co_await settings.receiptPrintingEnabled();
        const bool productsWithoutImage = co_await settings.showProductsWithoutImage();
        const bool productImages = co_await settings.showProductImages();
        const bool scaleOn = co_await settings.scaleEnabled();
        const QString scaleMode = co_await settings.scaleMode();
        const QString bridgeUrl = co_await settings.scaleBridgeUrl();
        if (!self || isClosed())
            co_return;
        // Assigned only after all six reads succeeded. If one throws, the defaults stay (printing
        // and images on, scale off), the failure is logged and the start-up goes on.
        _receiptPrinting = receiptPrinting;
        _productsWithoutImage = productsWithoutImage;
        _productImages = productImages;
        _scaleOn = scaleOn;
        Q_EMIT changed(Part::Frame | Part::Items);
        // With any other mode or an empty address no reader is made, although _scaleOn is still
        // true; the weight then reads as 0.0.
        if (scaleOn && scaleMode == u"bridge"_s && !bridgeUrl.isEmpty())
            _startScale(bridgeUrl);
    } catch (const std::exception &error) {
        logSalesFailure(QString::fromUtf8(error.what()));
    }
    if (!self || isClosed())
        co_return;
    co_await _work.startPeerService();
    if (!self || isClosed())
        co_return;
    // A failed first sync is only logged, so that the timer at the end is still started.
    try {
        co_await _work.syncStep();
    } catch (const std::exception &error) {
        logSalesFailure(QString::fromUtf8(error.what()));
    }
    if (!self || isClosed())
        co_return;
    const bool hasToken = co_await _work.hasToken();
    if (!self || isClosed())
        co_return;
    // Without a token the catalogue and the configuration are skipped, but the timer starts all
    // the same.
    if (hasToken) {
        co_await _work.refreshCatalogue();
        if (!self || isClosed())
            co_return;
        co_await _work.reloadConfiguration();
        if (!self || isClosed())
            co_return;
    }
    _work.startTimer();
}

QCoro::Task<> SalesScreenController::syncStep()
{
    co_await _work.syncStep();
}

QCoro::Task<QString> SalesScreenController::manualSync(QPointer<SalesScreenController> controller,
                                                       ServiceContainer &services)
{
    // A second call while one is running answers an empty text and does not touch the busy
    // counter.
    if (!controller || controller->_busy)
        co_return QString();
    // It lowers the busy counter also once the screen is gone: the container keeps count of it.
    const TaskTracker::Hold running = services.tasks().hold();
    controller->setBusy(true);
    // A copy, so the notice can still be composed when the controller is gone.
    const AppStrings strings = services.strings();
    QString notice;
    try {
        const bool hasToken = co_await controller->_work.hasToken();
        if (hasToken) {
            // The catalogue's own failure is the notice's business here, not only the log's.
            co_await services.syncWorker().refreshCatalog();
            // The catalogue refresh runs on the container and may outlast the controller, so the
            // pointer is checked again before each further step. If the refresh throws, the
            // configuration and the sync step are both skipped.
            if (controller) {
                co_await controller->_work.reloadConfiguration();
            }
        }
        if (controller) {
            co_await controller->_work.syncStep();
        }
        // Without a token the sync step has still run, but the notice names the missing token.
        notice = hasToken ? strings.catalogSynced() : strings.noToken();
    } catch (const std::exception &error) {
        logSalesFailure(QString::fromUtf8(error.what()));
        notice = strings.syncFailed();
    }
    // setBusy(false) lowers the counter together with the flag. With the controller gone only the
    // counter is left to lower, to match the raise made by setBusy(true) above.
    if (controller)
        controller->setBusy(false);
    else
        services.lowerActivity();
    co_return notice;
}

QCoro::Task<> SalesScreenController::reloadAfterSettings()
{
    QPointer<SalesScreenController> self(this);
    co_await readDisplaySettings();
    if (!self || isClosed())
        co_return;
    co_await _work.syncStep();
}

QCoro::Task<> SalesScreenController::readDisplaySettings()
{
    QPointer<SalesScreenController> self(this);
    SettingsRepository &settings = _services.settings();
    // A QCoro task starts when it is called, so the three reads are under way together and are
    // then awaited in turn. The members change only after the last one, so the redraw sees one
    // consistent set.
    auto receipts = settings.receiptPrintingEnabled();
    auto withoutImage = settings.showProductsWithoutImage();
    auto images = settings.showProductImages();
    const bool receiptPrinting = co_await std::move(receipts);
    const bool productsWithoutImage = co_await std::move(withoutImage);
    const bool productImages = co_await std::move(images);
    if (!self || isClosed())
        co_return;
    _receiptPrinting = receiptPrinting;
    _productsWithoutImage = productsWithoutImage;
    _productImages = productImages;
    Q_EMIT changed(Part::Frame | Part::Items);
}

void SalesScreenController::setBusy(bool busy)
{
    // Keeps raises and lowers of the counter in pairs: two calls with true raise it once. The
    // check has to come before setBusyFlag(), which changes _busy.
    if (busy == _busy)
        return;
    setBusyFlag(busy);
    if (busy)
        _services.raiseActivity();
    else
        _services.lowerActivity();
}

void SalesScreenController::setBusyFlag(bool busy)
{
    // The counter stays untouched here. Ending with setBusy(false) a busy state begun here would
    // lower the counter without a matching raise, so the caller must use the same function for
    // both ends or balance the counter itself.
    if (busy == _busy)
        return;
    _busy = busy;
    Q_EMIT busyChanged(busy);
    Q_EMIT changed(Part::Frame | Part::Cart);
}

double SalesScreenController::weight() const
{
    return _scale ? _scale->weight() : 0.0;
}

QString SalesScreenController::weightText() const
{
    return _scale ? _scale->weightText() : u"—"_s;
}

QString SalesScreenController::keptPaymentText() const
{
    const std::vector<PaidSaleKeeper::Waiting> waiting = _services.paidSales().waiting();
    if (waiting.empty())
        return {};
    // Summed in whole cents and formatted once: payments of 1250 and 730 give money(1980).
    qint64 cents = 0;
    for (const PaidSaleKeeper::Waiting &payment : waiting)
        cents += payment.totalCents;
    const SalesRules sales = rules();
    return sales.strings().paymentWaiting() + u' ' + sales.money(cents);
}

QCoro::Task<> SalesScreenController::addItem(Item item, OptionPicker picker)
{
    QPointer<SalesScreenController> self(this);
    const std::optional<double> weight = CartLineBuilder::weightAtTap(item, _scaleOn, this->weight());
    const QList<qint64> optionIds = CartLineBuilder::decodeOptionIds(item.optionIdsJson);
    CartController &cart = _services.cart();
    // Without option ids the line is added before the coroutine ever suspends, so quick taps on
    // plain items keep their order.
    if (optionIds.isEmpty()) {
        cart.addItem(CartLineBuilder::plainLine(item, weight));
        co_return;
    }
    const CatalogueQueries catalogue(_services.database());
    const std::vector<ItemOption> rows = co_await catalogue.options(optionIds);
    if (!self || isClosed())
        co_return;
    // The item may name options that are no longer active; if none is left, it is sold as a plain
    // line without opening the picker.
    const std::vector<ItemOption> offered = CartLineBuilder::activeOptions(rows);
    if (offered.empty()) {
        cart.addItem(CartLineBuilder::plainLine(item, weight));
        co_return;
    }
    if (!picker)
        co_return;
    const std::optional<OptionPickerResult> result = co_await picker(item.name, offered);
    // No result from the picker means that nothing is added to the cart.
    if (!self || isClosed() || !result)
        co_return;
    cart.addItem(CartLineBuilder::pickedLine(item, offered, result->selected, result->comment, weight));
}

QCoro::Task<> SalesScreenController::chooseTable(std::optional<qint64> tableId)
{
    QPointer<SalesScreenController> self(this);
    CartController &cart = _services.cart();
    // Set before the query, so the cart has its table without waiting; a menu belonging to the
    // table follows as a second change. Choosing no table ends here and does not select a menu.
    cart.selectTable(tableId);
    if (!tableId)
        co_return;
    const CatalogueQueries catalogue(_services.database());
    const std::optional<ZantoTable> table = co_await catalogue.table(*tableId);
    if (!self || isClosed())
        co_return;
    if (table && table->menuId)
        cart.selectMenu(*table->menuId);
}

QStringList SalesScreenController::menuEntries() const
{
    QStringList entries;
    const std::optional<Json> &staff = _services.staff().state();
    if (staffCanSeePrintQueue(staff))
        entries << u"print_queue"_s;
    if (staffCanAccessSettings(staff))
        entries << u"settings"_s;
    return entries;
}

bool SalesScreenController::showsCatalogEmpty(const std::vector<Item> *rows, const std::vector<Item> &visible)
{
    return rows && visible.empty();
}

std::shared_ptr<const std::vector<Item>> SalesScreenController::visibleItems(
    const std::shared_ptr<const std::vector<Item>> &rows) const
{
    // With the setting on, or without rows, the same pointer goes back and nothing is copied. With
    // it off a new vector is built at each call, even if no item drops out, so equal content does
    // not mean an equal pointer.
    if (!rows || _productsWithoutImage)
        return rows;
    auto shown = std::make_shared<std::vector<Item>>();
    shown->reserve(rows->size());
    for (const Item &item : *rows) {
        // A missing, empty or blank address counts as no image: of four items with none, "", "  "
        // and "a.png", only the last is shown.
        if (item.imageUrl && !item.imageUrl->trimmed().isEmpty())
            shown->push_back(item);
    }
    return shown;
}
