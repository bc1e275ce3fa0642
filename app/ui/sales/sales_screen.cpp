/*
 * Builds the sales screen and joins its widgets to the controller, the checkout and the cart. Taps
 * go straight to the cart or run as coroutines through _start; changes come back as the
 * controller's signal, whose parts tell _draw what to draw again from the cart, fresh rules and
 * the controller's data. Parts that change while another page covers the screen wait in _stale
 * until onShown. Coroutines that go on using the screen after a wait first check a QPointer to it
 * and _closedPage, since it may have closed or been destroyed meanwhile.
 */
#include "ui/sales/sales_screen.h"

#include "core/clock.h"
#include "core/detached.h"
#include "data/local/app_state_repository.h"
#include "i18n/app_strings.h"
#include "printing/print_service.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "ui/action_failure.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/divider.h"
#include "ui/kit/icons.h"
#include "ui/kit/menu_button.h"
#include "ui/kit/navigator.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/language_dialog.h"
#include "ui/routes.h"
#include "till/cart_controller.h"
#include "ui/sales/cart_panel.h"
#include "ui/sales/catalogue_images.h"
#include "ui/sales/category_rail.h"
#include "till/customer_cart_update.h"
#include "ui/sales/customer_dialog.h"
#include "ui/sales/delivery_dialog.h"
#include "ui/sales/destination_dialog.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/sales/sales_checkout.h"
#include "ui/sales/sales_context_bar.h"
#include "ui/sales/sales_screen_controller.h"
#include "ui/sales/sales_screen_data.h"
#include "ui/sales/sales_title_bar.h"
#include "ui/sign_out.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSalesScreen, "zanto.sales.screen")

namespace {

// A strip across its parent in a tone's background, holding one label: the weight and the kept
// payment banners.
QLabel *makeBanner(QFrame *banner, const QString &name, const QString &labelName, Theme::Tone tone)
{
    banner->setObjectName(name);
    banner->setAttribute(Qt::WA_StyledBackground);
    // The selector carries the frame's object name, so the background applies to the strip and not
    // to the label inside it.
    banner->setStyleSheet(u"QFrame#%1 { background: %2; }"_s.arg(name, Theme::toneBackground(tone).name()));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 6, 12, 6);
    auto *label = new QLabel(banner);
    label->setObjectName(labelName);
    row->addWidget(label, 1);
    return label;
}

constexpr LogWarning logSalesScreenFailure(lcSalesScreen);

} // namespace

SalesScreen::SalesScreen(ServiceContainer &services, SalesScreenDeps deps, QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(u"sales_screen"_s);
    // Order matters: the checkout takes a reference to the controller, and _build hands the images
    // to the rail and the grid, so these objects exist before the widgets do.
    _controller = new SalesScreenController(services, std::move(deps), this);
    _images = new CatalogueImages(&services.httpFactory(), this);
    _checkout = new SalesCheckout(services, *_controller, *this, this);

    _build();
    // Opened before changed is connected: changes signalled during open() cause no draws of their
    // own, and the full draw that follows covers them.
    _controller->open();
    _draw(SalesScreenController::everything);
    // The controller follows the cart, the member, the configuration and the queries, and says
    // what to draw again.
    connect(_controller, &SalesScreenController::changed, this, &SalesScreen::_draw);
    connect(_controller, &SalesScreenController::terminalRefused, this, &SalesScreen::_terminalRefused);
    connect(_controller, &SalesScreenController::tableRequired, this, [this] {
        if (_closedPage)
            return;
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(QString::fromUtf16(OrderTakingRules::tableRequiredText));
    });
    // The start-up work waits for the first frame, as the screen is shown.
    QTimer::singleShot(0, this, [this] { runDetached(_controller->start(), logSalesScreenFailure); });
}

SalesScreen::~SalesScreen() = default;

// Runs a tap's coroutine so that a failure is logged and shown on the screen. The callable for the
// texts captures the services and not the screen, so it does not depend on the screen still being
// there, and it reads the language at the time of the failure.
void SalesScreen::_start(QCoro::Task<> task)
{
    ServiceContainer *services = &_services;
    runShowingFailure(this, std::move(task), [services] { return services->strings(); }, logSalesScreenFailure);
}

bool SalesScreen::isBusy() const
{
    return _controller->isBusy();
}

SalesRules SalesScreen::rules() const
{
    return _controller->rules();
}

void SalesScreen::_build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _titleBar = new SalesTitleBar(this);
    connect(_titleBar, &SalesTitleBar::syncTapped, this, [this] { _start(manualSync()); });
    connect(_titleBar, &SalesTitleBar::drawerTapped, this, [this] { _start(openDrawer()); });
    connect(_titleBar, &SalesTitleBar::customerTapped, this, [this] { _start(openCustomer()); });
    connect(_titleBar, &SalesTitleBar::destinationTapped, this, [this] { _start(openDestination()); });
    connect(_titleBar, &SalesTitleBar::languageTapped, this, [this] { _start(showLanguageDialog(this, _services)); });
    connect(_titleBar, &SalesTitleBar::logoutTapped, this, [this] { _start(logout()); });
    connect(_titleBar, &SalesTitleBar::menuTapped, this, &SalesScreen::_openMenu);
    column->addWidget(_titleBar->bar());

    _contextBar = new SalesContextBar(this);
    column->addWidget(_contextBar);

    _weightBanner = new QFrame(this);
    _weightLabel = makeBanner(_weightBanner, u"sales_weight_banner"_s, u"sales_weight"_s, Theme::Tone::Primary);
    // Rich text because _drawFrame puts the weight in bold tags; it escapes the weight itself for
    // the same reason.
    _weightLabel->setTextFormat(Qt::RichText);
    column->addWidget(_weightBanner);

    column->addWidget(makeDivider(this));

    _workArea = new QWidget(this);
    _workArea->setObjectName(u"sales_work_area"_s);
    _workLayout = new QBoxLayout(QBoxLayout::LeftToRight, _workArea);
    _workLayout->setContentsMargins(0, 0, 0, 0);
    _workLayout->setSpacing(0);
    _catalogue = new QWidget(_workArea);
    auto *catalogueColumn = new QVBoxLayout(_catalogue);
    catalogueColumn->setContentsMargins(0, 0, 0, 0);
    catalogueColumn->setSpacing(0);

    // Stays while a payment taken waits for its record, so staff never charge it again. It heads
    // the catalogue, not the screen: it goes whenever the record lands, and the cart staff are
    // tapping then must not move under their finger.
    _keptPaymentBanner = new QFrame(_catalogue);
    _keptPaymentLabel = makeBanner(_keptPaymentBanner, u"sales_kept_payment_banner"_s, u"sales_kept_payment"_s,
                                   Theme::Tone::Warning);
    // Plain text, so characters such as < in the message are shown as written.
    _keptPaymentLabel->setTextFormat(Qt::PlainText);
    _keptPaymentLabel->setWordWrap(true);
    _keptPaymentLabel->setFont(Theme::font(16, 600));
    QPalette keptPalette = _keptPaymentLabel->palette();
    keptPalette.setColor(QPalette::WindowText, Theme::toneText(Theme::Tone::Warning));
    _keptPaymentLabel->setPalette(keptPalette);
    _keptPaymentBanner->setVisible(false);
    catalogueColumn->addWidget(_keptPaymentBanner);

    auto *catalogueRow = new QHBoxLayout();
    catalogueRow->setContentsMargins(0, 0, 0, 0);
    catalogueRow->setSpacing(0);
    catalogueColumn->addLayout(catalogueRow, 1);
    _rail = new CategoryRail(*_images, _catalogue);
    // The tap changes the cart and nothing on the screen directly; the redraw comes back through
    // the controller, which follows the cart.
    connect(_rail, &CategoryRail::categoryChosen, this,
            [this](std::optional<qint64> category) { _services.cart().selectCategory(category); });
    catalogueRow->addWidget(_rail);
    catalogueRow->addWidget(makeDivider(_catalogue, Qt::Vertical));
    _itemsArea = new QStackedWidget(_catalogue);
    _grid = new ItemGrid(*_images, _itemsArea);
    connect(_grid, &ItemGrid::itemTapped, this, [this](const Item &item) { _start(addItem(item)); });
    // The first page added to a stacked widget becomes the current one, so the grid shows until
    // _drawItems finds the catalogue empty.
    _itemsArea->addWidget(_grid);
    _catalogEmpty = PlainLabel::create(QString(), _itemsArea, u"sales_catalog_empty"_s);
    _catalogEmpty->setAlignment(Qt::AlignCenter);
    _catalogEmpty->setWordWrap(true);
    _itemsArea->addWidget(_catalogEmpty);
    catalogueRow->addWidget(_itemsArea, 1);
    // The catalogue, the divider and the panel take positions 0, 1 and 2 in this layout.
    // _applyLayout sets the stretch by those numbers, so a widget added between them means
    // changing it too.
    _workLayout->addWidget(_catalogue, 1);
    _workDivider = makeDivider(_workArea, Qt::Vertical);
    _workLayout->addWidget(_workDivider);
    _panel = new CartPanel(_workArea);
    // A reference to the services' own controller. The lambdas below capture it by reference and
    // so reach that controller, not a local of _build, which makes them valid after this method
    // returns.
    CartController &cart = _services.cart();
    connect(_panel, &CartPanel::incrementRequested, this, [&cart](int index) { cart.increment(index); });
    connect(_panel, &CartPanel::decrementRequested, this, [&cart](int index) { cart.decrement(index); });
    connect(_panel, &CartPanel::clearRequested, this, [&cart] { cart.clear(); });
    connect(_panel, &CartPanel::checkoutRequested, this, [this] { _start(_checkout->checkout()); });
    connect(_panel, &CartPanel::holdRequested, this, [this] { _start(_checkout->hold()); });
    connect(_panel, &CartPanel::sendRequested, this, [this] { _start(_checkout->sendToPreparation()); });
    connect(_panel, &CartPanel::scheduleRequested, this, [this] { _start(_checkout->openSchedule()); });
    _workLayout->addWidget(_panel);
    column->addWidget(_workArea, 1);
    // The work area can change height while the screen keeps its size, for instance when the
    // weight banner appears or the chips wrap to a second line. The screen's own resizeEvent would
    // miss that, so the split follows this widget.
    _workArea->installEventFilter(this);
    _applyLayout();
}

// Switches the work area between side by side and stacked. Both branches must undo the fixed sizes
// the other one left on the widgets, since those would otherwise survive the switch.
void SalesScreen::_applyLayout()
{
    const bool wide = width() >= wideLayoutWidth;
    // Stored before anything else because _splitWorkArea returns at once while _wide is true, and
    // resizeEvent compares against it.
    _wide = wide;
    if (wide) {
        _workLayout->setDirection(QBoxLayout::LeftToRight);
        setDividerOrientation(_workDivider, Qt::Vertical);
        _rail->setFixedWidth(260);
        _panel->setMinimumHeight(0);
        _panel->setFixedWidth(260);
        _workLayout->setStretch(0, 1);
        _workLayout->setStretch(2, 0);
        // Lifts the fixed heights _splitWorkArea gave both parts; without this they would keep
        // their stacked heights when placed side by side.
        for (QWidget *part : {_catalogue, static_cast<QWidget *>(_panel)}) {
            part->setMinimumHeight(0);
            part->setMaximumHeight(QWIDGETSIZE_MAX);
        }
    } else {
        _workLayout->setDirection(QBoxLayout::TopToBottom);
        setDividerOrientation(_workDivider, Qt::Horizontal);
        _rail->setFixedWidth(180);
        // Lifts the fixed width of 260 from the wide layout, so the panel can span the whole width
        // under the catalogue.
        _panel->setMinimumWidth(0);
        _panel->setMaximumWidth(QWIDGETSIZE_MAX);
        _workLayout->setStretch(0, 3);
        _workLayout->setStretch(2, 2);
        // Called directly because a change of direction need not resize the work area, and then no
        // resize event would bring the split.
        _splitWorkArea();
    }
}

void SalesScreen::_splitWorkArea()
{
    // Three fifths and two fifths whatever either would like: a long cart must not squeeze the
    // catalogue, nor a big catalogue the cart.
    if (_wide)
        return;
    // An area 601 high with a divider of 1 leaves 600, split into 360 and 240. With 599 left the
    // catalogue gets 359 and the panel 240: the panel takes the remainder, so rounding loses no
    // pixel. qMax keeps the heights from going negative while the area is smaller than the
    // divider.
    const int height = qMax(0, _workArea->height() - _workDivider->height());
    _catalogue->setFixedHeight(height * 3 / 5);
    _panel->setFixedHeight(height - height * 3 / 5);
}

bool SalesScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _workArea && event->type() == QEvent::Resize)
        _splitWorkArea();
    // The event is watched, not consumed, so the work area still handles its own resize.
    return Page::eventFilter(watched, event);
}

void SalesScreen::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    // Rearranges when the width crosses the threshold and not at each step of a resize; the
    // heights within the narrow layout are left to the event filter.
    if ((width() >= wideLayoutWidth) != _wide)
        _applyLayout();
}

void SalesScreen::onShown()
{
    _controller->printerNotices().setDefaults(SnackBarMessenger::of(this), _settingsAction());
    _controller->setShown(true);
    // _stale is emptied before the draw, so parts that _draw has to put off again are gathered in
    // a fresh set and not wiped afterwards.
    if (const SalesScreenController::Parts stale = std::exchange(_stale, {}))
        _draw(stale);
}

void SalesScreen::onHidden()
{
    _controller->setShown(false);
}

// Closing comes before destruction, so coroutines and slots may still run on this object;
// _closedPage is set first to make them stop. The screen to resume is stored detached, as the page
// does not wait for it, and is skipped when the terminal was refused.
void SalesScreen::onClosed()
{
    _closedPage = true;
    _controller->close();
    if (!_revoked) {
        runDetached(_services.appState().put(QString::fromUtf16(AppStateRepository::resumeScreenKey), u"orders"_s),
                    logSalesScreenFailure);
    }
}

// Builds an action that may be tapped after the screen is gone, so it holds guarded pointers to
// the screen and the navigator. It tries three ways in turn: back to settings already open, the
// screen's own openSettings, then a route that needs no screen.
std::function<void()> SalesScreen::_settingsAction()
{
    QPointer<SalesScreen> self(this);
    QPointer<Navigator> navigator(this->navigator());
    ServiceContainer *services = &_services;
    return [self, navigator, services] {
        // The notice stays while staff open the settings from the menu: its action then goes back
        // to them rather than stacking a second one.
        if (navigator && Routes::backToOpen(Screen::Settings, *navigator))
            return;
        // Preferred while the screen lives, because openSettings also reloads the controller once
        // the settings close.
        if (self && !self->_closedPage) {
            self->_start(self->openSettings());
            return;
        }
        SalesCheckout::settingsAction(*services, navigator)();
    };
}

// The widgets get their texts while drawing, so a full draw translates them. The grid is filled
// again as well, since the language code is part of its key in _drawItems.
void SalesScreen::retranslate()
{
    _controller->printerNotices().setStrings(_services.strings());
    _draw(SalesScreenController::everything);
}

SalesScreenData &SalesScreen::data() const
{
    return _controller->data();
}

void SalesScreen::_draw(SalesScreenController::Parts parts)
{
    // A covered screen draws nothing: what changed meanwhile is drawn once it is on top again.
    if (isOnStack() && !isCurrent()) {
        // Parts add up while the screen is covered: a Cart change and then an Items change end in
        // one draw of both. A page not yet on the stack passes this test, which lets the
        // constructor's first draw through.
        _stale |= parts;
        return;
    }
    // One set of rules for the whole pass, so the parts drawn together agree on the member, the
    // currency and the language.
    const SalesRules rules = this->rules();
    if (parts & SalesScreenController::Part::Categories)
        _drawCategories();
    if (parts & SalesScreenController::Part::Items)
        _drawItems(rules);
    if (parts & SalesScreenController::Part::Frame)
        _drawFrame(rules);
    if (parts & SalesScreenController::Part::Cart)
        _panel->setContent(_services.cart().state(), rules, _controller->isBusy(), _services.clock().nowLocal());
}

void SalesScreen::_drawFrame(const SalesRules &rules)
{
    const CartState &cart = _services.cart().state();
    const SalesScreenData &data = _controller->data();
    SalesTitleBar::State bar;
    bar.online = _controller->online();
    bar.pendingOperations = data.pendingOperations();
    bar.busy = _controller->isBusy();
    // The button goes away when the menu would open empty.
    bar.menuShown = !_controller->menuEntries().isEmpty();
    _titleBar->render(rules, cart, bar);
    _contextBar->setChips(rules.contextChips(cart, data.tableName(), data.sessionNumber(), data.dayDate()));
    _weightBanner->setVisible(_controller->scaleOn());
    // The weight is escaped because the label reads its text as markup.
    _weightLabel->setText(u"Poids : <b>"_s + _controller->weightText().toHtmlEscaped() + u"</b>"_s);
    // An empty text means there is no kept payment to announce, and it hides the banner.
    const QString kept = _controller->keptPaymentText();
    _keptPaymentLabel->setText(kept);
    _keptPaymentLabel->setAccessibleName(kept);
    _keptPaymentBanner->setVisible(!kept.isEmpty());
    _rail->setSelectedCategory(cart.categoryId);
    const AppStrings &strings = rules.strings();
    _grid->setAccessibleName(strings.catalog());
    _rail->setAccessibleName(strings.catalog() + u" · "_s + strings.all());
    _panel->setAccessibleName(strings.cart());
}

void SalesScreen::_drawCategories()
{
    _rail->setCategories(_controller->data().categories(), _services.strings().all());
    // Set again after the list was replaced. When the cart's category alone changes, _drawFrame
    // moves the selection without filling the rail.
    _rail->setSelectedCategory(_services.cart().state().categoryId);
}

void SalesScreen::_drawItems(const SalesRules &rules)
{
    const SalesScreenData &data = _controller->data();
    const bool withoutImage = _controller->showProductsWithoutImage();
    // The grid is filled again only when its items or the way they read changed.
    const QString drawn = QString::number(data.itemsGeneration()) + u'|' + (withoutImage ? u'1' : u'0') + u'|'
                          + rules.money(0) + u'|' + rules.strings().languageCode();
    if (drawn != _drawnItems) {
        _drawnItems = drawn;
        const auto &rows = data.items();
        std::shared_ptr<const std::vector<Item>> visible = _controller->visibleItems(rows);
        // Worked out before visible is moved into the grid. A null list counts as having no
        // visible items.
        const bool empty = SalesScreenController::showsCatalogEmpty(rows.get(), visible ? *visible : std::vector<Item>());
        // A menu repeats its prices: each is formatted once.
        QHash<qint64, QString> prices;
        // The formatter refers to the rules and the price table of this call, so it is good only
        // while setItems runs.
        _grid->setItems(std::move(visible), [&rules, &prices](std::optional<qint64> cents) {
            // An item without a price shares the entry of a zero price.
            const qint64 amount = cents.value_or(0);
            auto price = prices.constFind(amount);
            if (price == prices.constEnd())
                price = prices.insert(amount, rules.money(amount));
            return *price;
        });
        _itemsArea->setCurrentWidget(empty ? static_cast<QWidget *>(_catalogEmpty) : _grid);
    }
    // Kept out of the key, so turning images on or off does not fill the grid again.
    _grid->setShowImages(_controller->showProductImages());
    _catalogEmpty->setText(rules.strings().catalogEmpty());
}

void SalesScreen::_openMenu()
{
    const AppStrings strings = _services.strings();
    auto *menu = new QMenu(this);
    menu->setObjectName(u"sales_menu_popup"_s);
    // A new menu is made at each opening; this attribute frees it on closing, where it would
    // otherwise stay a child of the screen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &entry : _controller->menuEntries()) {
        if (entry == u"print_queue"_s) {
            menu->addAction(iconFor(Icon::Print, Theme::onSurface()), strings.printQueue(), this,
                            [this] { _start(Routes::showPrintQueue(this, _services)); })
                ->setObjectName(entry);
        } else {
            // Entries other than print_queue land here and open the settings, so a new kind of
            // entry needs its own branch.
            menu->addAction(iconFor(Icon::Settings, Theme::onSurface()), strings.settings(), this,
                            [this] { _start(openSettings()); })
                ->setObjectName(entry);
        }
    }
    MenuButtons::popup(menu, _titleBar->menuButton());
}

void SalesScreen::_terminalRefused()
{
    if (_closedPage)
        return;
    // Set before replaceAll, which closes this page: onClosed must find it set, or it would store
    // the sales screen as the one to resume.
    _revoked = true;
    if (Navigator *navigator = this->navigator())
        navigator->replaceAll(Routes::make(Screen::TerminalRevoked, _services, navigator));
}

QCoro::Task<> SalesScreen::manualSync()
{
    QPointer<SalesScreen> self(this);
    // The static call is given the controller and the services instead of the screen, so the sync
    // itself does not rest on this page staying open.
    const QString notice = co_await SalesScreenController::manualSync(_controller, _services);
    // self is tested first because _closedPage may not be read once the screen is destroyed. self
    // itself lives in the coroutine's frame and survives the screen.
    if (!self || _closedPage || notice.isEmpty())
        co_return;
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(notice);
}

QCoro::Task<> SalesScreen::openSettings()
{
    QPointer<SalesScreen> self(this);
    // Checked here and not just in the menu, because the printer notice's action also calls this
    // method and may be tapped when the entry is not offered.
    if (!_controller->menuEntries().contains(u"settings"_s))
        co_return;
    Navigator *navigator = this->navigator();
    if (!navigator)
        co_return;
    // Resumes when the settings page gives its result. The value is not used: whatever it is, the
    // controller reloads.
    co_await navigator->pushForResult<QVariant>(Routes::make(Screen::Settings, _services, navigator));
    if (!self || _closedPage)
        co_return;
    co_await _controller->reloadAfterSettings();
}

QCoro::Task<> SalesScreen::logout()
{
    // A failed sign-out leaves the member signed in: it fails the action, and the screen says so.
    (void)co_await signOutToLogin(_services, this);
}

QCoro::Task<> SalesScreen::openDrawer()
{
    QPointer<SalesScreen> self(this);
    if (_controller->isBusy())
        co_return;
    bool opened = false;
    // Caught here so that an exception ends in the same drawer notice as a plain false, with the
    // cause in the log, and does not reach the general failure handling of _start.
    try {
        opened = co_await _services.printService().openCashDrawer();
    } catch (const std::exception &error) {
        logSalesScreenFailure(QString::fromUtf8(error.what()));
    }
    if (!self || _closedPage)
        co_return;
    const AppStrings strings = _services.strings();
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(opened ? strings.drawerOpened() : strings.drawerFailed());
}

QCoro::Task<> SalesScreen::openDestination()
{
    QPointer<SalesScreen> self(this);
    if (_controller->isBusy())
        co_return;
    ServiceContainer &services = _services;
    const std::optional<qint64> choice = co_await DestinationDialog::ask(this, services.database(), services.strings(),
                                                                         rules().orderTaking().canUseOffPremise());
    if (!self || _closedPage || !choice)
        co_return;
    // The dialog returns table ids and two special values in the same number type, so delivery and
    // takeAway are told apart before the number is used as an id. A choice of 7 selects table 7,
    // takeAway passes no table, and an absent choice has already left the cart as it was.
    if (*choice == DestinationDialog::delivery) {
        co_await openDelivery();
        co_return;
    }
    co_await _controller->chooseTable(*choice == DestinationDialog::takeAway ? std::nullopt
                                                                             : std::optional<qint64>(*choice));
}

QCoro::Task<> SalesScreen::openDelivery()
{
    QPointer<SalesScreen> self(this);
    ServiceContainer &services = _services;
    // A copy, because the cart can change while the dialog is open. applyDelivery gets both this
    // state and the live cart, so it can tell what the dialog started from.
    const CartState snapshot = services.cart().state();
    const std::optional<DeliverySelection> selection = co_await DeliveryDialog::ask(
            this, services, DeliveryDialogInputs::fromCart(snapshot, rules().deliveryMethods()));
    if (!self || _closedPage)
        co_return;
    // An absent selection is passed on as well; applyDelivery decides what it means for the cart.
    CustomerCartUpdate::applyDelivery(services.cart(), snapshot, selection);
}

QCoro::Task<> SalesScreen::openCustomer()
{
    QPointer<SalesScreen> self(this);
    if (_controller->isBusy())
        co_return;
    ServiceContainer &services = _services;
    // Copied before the wait for the same reason as in openDelivery, and handed to applyCustomer
    // with the live cart.
    const CartState snapshot = services.cart().state();
    const std::optional<CustomerSelection> selection = co_await CustomerDialog::ask(
            this, services, CustomerDialogInputs::fromCart(snapshot));
    if (!self || _closedPage)
        co_return;
    CustomerCartUpdate::applyCustomer(services.cart(), snapshot, selection);
}

namespace {

// A free coroutine with parameters by value, because a coroutine copies its parameters into its
// own frame. A coroutine lambda would read its captures from the lambda object, which may be gone
// by the time the dialog answers.
QCoro::Task<std::optional<OptionPickerResult>> askOptions(QPointer<SalesScreen> screen, ServiceContainer *services,
                                                          SalesRules rules, QString name,
                                                          std::vector<ItemOption> options)
{
    // The controller may ask for options after the screen was destroyed; there is then no parent
    // for the dialog, and the answer is that nothing was picked.
    if (!screen)
        co_return std::nullopt;
    const std::optional<OptionPickerResult> result = co_await OptionPickerDialog::ask(
            screen, std::move(name), std::move(options), services->strings(),
            [rules](qint64 cents) {
                return rules.signedMoney(cents);
            },
            [services](bool show) {
                services->showTouchKeyboard(show);
            });
    co_return result;
}

} // namespace

QCoro::Task<> SalesScreen::addItem(Item item)
{
    QPointer<SalesScreen> self(this);
    ServiceContainer *services = &_services;
    // Taken when the item is tapped, so the option prices in the dialog keep one format even if
    // the configuration changes while it is open.
    const SalesRules rules = this->rules();
    // This lambda is no coroutine itself: it copies its captures into askOptions and returns that
    // task, so the task does not need the lambda afterwards.
    SalesScreenController::OptionPicker picker = [self, services, rules](QString name, std::vector<ItemOption> options) {
        return askOptions(self, services, rules, std::move(name), std::move(options));
    };
    // Nothing after this wait touches the screen, so no check of self follows; the picker carries
    // its own.
    co_await _controller->addItem(std::move(item), std::move(picker));
}
