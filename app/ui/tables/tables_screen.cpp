/*
 * Puts the tables held by TablesFloor on screen and turns taps into coroutines that open other
 * pages and dialogs. A change in the floor, the staff state or the terminal configuration leads to
 * _render, which reads the current state again and fills the bar and the grid. Taps go through
 * runTapped into coroutines that can still be suspended when the screen is destroyed, so those
 * that use it after an await hold a QPointer and check it first. The flags _busy, _settling and
 * _leaving each keep one such action from running twice at once. _build must come before the first
 * _render, which uses the widgets it makes.
 */
#include "ui/tables/tables_screen.h"

#include "core/detached.h"
#include "core/errors.h"
#include "core/staff_rights.h"
#include "data/local/app_state_repository.h"
#include "data/local/row_statuses.h"
#include "i18n/app_strings.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/icons.h"
#include "ui/kit/menu_button.h"
#include "ui/kit/navigator.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/action_failure.h"
#include "ui/language_dialog.h"
#include "till/cart_controller.h"
#include "ui/routes.h"
#include "ui/sign_out.h"
#include "till/till_sync.h"
#include "ui/tables/tables_card.h"
#include "ui/tables/tables_floor.h"
#include "ui/tables/tables_grid.h"
#include "ui/tables/tables_rules.h"
#include "ui/widgets/connection_badge.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTablesScreen, "zanto.tables.screen")

namespace {

// runTapped passes this on, and _settle and _logout call it directly for the failures they catch
// themselves.
constexpr LogWarning logTablesScreenFailure(lcTablesScreen);

// A tapped action: its failure is logged and shown over the screen.
void runTapped(QWidget *screen, ServiceContainer &services, QCoro::Task<> task)
{
    // The string callback can run after this function has returned, so it holds a pointer by
    // value; the container itself has to outlive the task. The strings are fetched when the
    // callback runs, not at the tap.
    ServiceContainer *container = &services;
    runShowingFailure(screen, std::move(task), [container] { return container->strings(); }, logTablesScreenFailure);
}

QLabel *legendDot(TableStatus status, QWidget *parent)
{
    const int px = 12;
    QPixmap dot(px, px);
    // A new QPixmap has undefined content, so the corners outside the circle must be cleared
    // first.
    dot.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the label; a pixmap must
        // not be copied while it is still being painted on.
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TablesRules::color(status));
        painter.drawEllipse(QRectF(0, 0, px, px));
    }
    auto *label = new QLabel(parent);
    label->setPixmap(dot);
    return label;
}

// A flat drop-down: styled without its frame, the combo box loses its arrow, so it draws its own.
class RoomFilterBox final : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QComboBox::paintEvent(event);
        const int px = 20;
        QPainter painter(this);
        const QPixmap arrow = Icons::pixmap(Icon::ExpandMore, Theme::onSurfaceVariant(), px, layoutDirection(),
                                            devicePixelRatioF());
        // The arrow sits 4 px from the trailing edge, which is the left one in a right-to-left
        // layout. In a box 120 px wide and 48 px high it starts at x = 120 - 20 - 4 = 96 and y =
        // (48 - 20) / 2 = 14.
        const int x = layoutDirection() == Qt::RightToLeft ? 4 : width() - px - 4;
        painter.drawPixmap(QRect(x, (height() - px) / 2, px, px), arrow);
    }
};

} // namespace

// The restriction is set before the connections are made, so a signal from it cannot reach _render
// while the widget pointers are still null. The closing _render fills the title and the room list,
// which _build leaves empty.
TablesScreen::TablesScreen(ServiceContainer &services, TablesScreenDeps deps, QWidget *parent)
    : Page(parent), _services(services), _deps(std::move(deps).withDefaults())
{
    setObjectName(u"tables_screen"_s);
    _floor = new TablesFloor(services.database(), this);
    _floor->setRestriction(TablesRules::restrictedWaiter(services.staff().state()));
    _build();
    connect(_floor, &TablesFloor::changed, this, &TablesScreen::_render);
    // A change of staff can alter both the tables that may be seen and the buttons and menu
    // entries on offer. The explicit _render covers the second part even when the restriction
    // stays the same.
    connect(&services.staff(), &StaffController::changed, this, [this] {
        _floor->setRestriction(TablesRules::restrictedWaiter(_services.staff().state()));
        _render();
    });
    connect(&services.terminalConfig(), &TerminalConfigController::changed, this, &TablesScreen::_render);
    _render();
}

TablesScreen::~TablesScreen() = default;

void TablesScreen::_build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _bar = new AppBar(QString(), this);

    _roomFilter = new RoomFilterBox(_bar);
    _roomFilter->setObjectName(u"tables_room_filter"_s);
    _roomFilter->setFont(Theme::font(Theme::detailSize));
    _roomFilter->setFrame(false);
    _roomFilter->setMinimumHeight(Theme::minimumTouchTarget);
    _roomFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The side padding of 28 px holds the 20 px arrow with 4 px on either side of it. It is set
    // left and right because the text direction decides where the arrow goes.
    _roomFilter->setStyleSheet(u"QComboBox { border: none; background: transparent; font-size: 14px; padding: 0px 28px; }"
                               " QComboBox::drop-down { border: none; width: 0px; }"_s);
    // Qt emits activated for a choice by the user, not for setCurrentIndex, so _renderRooms does
    // not loop back into this slot. The first entry carries no data: its invalid QVariant becomes
    // nullopt, which selects no single room.
    connect(_roomFilter, &QComboBox::activated, this, [this](int index) {
        const QVariant value = _roomFilter->itemData(index);
        selectRoom(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    _bar->addAction(_roomFilter);

    _onlineBadge = new ConnectionBadge(_bar, u"tables_online_badge"_s);
    _bar->addAction(_onlineBadge);

    const AppStrings strings = _services.strings();
    _ordersButton = iconButton(Icon::ReceiptLong, strings.orders(), _bar, u"tables_orders"_s);
    // Nothing is awaited here, so coming back from the orders page starts no refresh from this
    // slot, unlike the return from settings. Without a navigator the tap does nothing.
    connect(_ordersButton, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = this->navigator())
            navigator->push(_deps.makeOrders(_services));
    });
    _bar->addAction(_ordersButton);
    _refreshButton = iconButton(Icon::Refresh, strings.refresh(), _bar, u"tables_refresh"_s);
    connect(_refreshButton, &QToolButton::clicked, this, [this] { runTapped(this, _services, _refresh()); });
    _bar->addAction(_refreshButton);
    _languageButton = iconButton(Icon::Language, strings.language(), _bar, u"tables_language"_s);
    connect(_languageButton, &QToolButton::clicked, this,
            [this] { runTapped(this, _services, showLanguageDialog(this, _services)); });
    _bar->addAction(_languageButton);
    _logoutButton = iconButton(Icon::Logout, strings.logout(), _bar, u"tables_logout"_s);
    connect(_logoutButton, &QToolButton::clicked, this, [this] { runTapped(this, _services, _logout()); });
    _bar->addAction(_logoutButton);
    _menuButton = iconButton(Icon::MoreVert, strings.menu(), _bar, u"tables_menu"_s);
    // Starts without entries; _renderBar fills it by the staff member's rights.
    _menu = new QMenu(this);
    _menu->setObjectName(u"tables_menu_entries"_s);
    MenuButtons::attach(_menuButton, _menu);
    _bar->addAction(_menuButton);
    column->addWidget(_bar);

    _body = new QStackedWidget(this);
    _body->setObjectName(u"tables_body"_s);
    _emptyText = PlainLabel::create(QString(), _body, u"tables_empty"_s);
    _emptyText->setAlignment(Qt::AlignCenter);
    // Added first, so the text is page 0 and the floor added below is page 1. _render and
    // showsGrid rely on these numbers, so the order of the two addWidget calls must stay.
    _body->addWidget(_emptyText);

    auto *floorPage = new QWidget(_body);
    auto *floorColumn = new QVBoxLayout(floorPage);
    floorColumn->setContentsMargins(0, 0, 0, 0);
    floorColumn->setSpacing(0);
    auto *legendArea = new QScrollArea(floorPage);
    legendArea->setObjectName(u"tables_legend_area"_s);
    legendArea->setFrameShape(QFrame::NoFrame);
    legendArea->setWidgetResizable(true);
    legendArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legendArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    legendArea->setFixedHeight(44);
    // Needs no parent here, because setWidget makes the scroll area its owner.
    _legend = new QWidget();
    _legend->setObjectName(u"tables_legend"_s);
    legendArea->setWidget(_legend);
    floorColumn->addWidget(legendArea);
    auto *divider = new QFrame(floorPage);
    divider->setObjectName(u"tables_divider"_s);
    divider->setFixedHeight(1);
    divider->setStyleSheet(u"QFrame { background: %1; border: none; }"_s.arg(Theme::outlineVariant().name()));
    floorColumn->addWidget(divider);
    _grid = new TablesGrid(floorPage);
    // The signal hands over references, while the coroutines take the table and the order by
    // value. The copies live in the coroutine frame and stay valid after the signal has returned,
    // even if the grid is filled again meanwhile.
    connect(_grid, &TablesGrid::openRequested, this,
            [this](const ZantoTable &table) { runTapped(this, _services, _openTable(table)); });
    connect(_grid, &TablesGrid::orderRequested, this, [this](const ZantoTable &table, const Order &order) {
        runTapped(this, _services, _openDetails(table, order));
    });
    floorColumn->addWidget(_grid, 1);
    _body->addWidget(floorPage);
    column->addWidget(_body, 1);
    // The legend depends on the language alone, so _render leaves it out and only retranslate
    // draws it again.
    _renderLegend();
}

void TablesScreen::retranslate()
{
    _renderLegend();
    _render();
}

// The column count follows the window, which can change size while another page is in front, so it
// is worked out again on every return.
void TablesScreen::onShown()
{
    _updateColumns();
}

void TablesScreen::resizeEvent(QResizeEvent *event)
{
    Page::resizeEvent(event);
    _updateColumns();
}

void TablesScreen::_updateColumns()
{
    // The screen's orientation, not the page's: a keyboard docked under the page takes height from
    // it, not from the screen.
    const QSize screen = window() ? window()->size() : size();
    _grid->setColumns(TablesRules::columns(screen.width(), screen.height()));
}

bool TablesScreen::showsGrid() const
{
    return _body->currentIndex() == 1;
}

void TablesScreen::selectRoom(std::optional<QString> room)
{
    _floor->selectRoom(std::move(room));
    _render();
}

void TablesScreen::_renderLegend()
{
    const AppStrings strings = _services.strings();
    // Deleting a layout does not delete the widgets it arranged, so the labels are removed
    // separately. The old layout has to go before the new one is constructed, because a widget
    // accepts only one layout at a time.
    delete _legend->layout();
    qDeleteAll(_legend->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *row = new QHBoxLayout(_legend);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    for (const TableStatus status : {TableStatus::Free, TableStatus::Reserved, TableStatus::Occupied}) {
        row->addWidget(legendDot(status, _legend));
        auto *text = PlainLabel::create(TablesRules::legendText(status, strings), _legend,
                                        u"tables_legend_"_s + QString::number(static_cast<int>(status)));
        row->addWidget(text);
        row->addSpacing(12);
    }
    row->addStretch(1);
}

void TablesScreen::_render()
{
    _renderBar();
    const std::optional<std::vector<ZantoTable>> &tables = _floor->tables();
    const AppStrings strings = _services.strings();
    _emptyText->setText(strings.noTables());
    // A missing list and an empty one both lead to the text. The test looks at tables() and not at
    // visibleTables(), so a chosen room that has no tables shows an empty grid, not the message
    // that there are none.
    const bool any = tables && !tables->empty();
    _body->setCurrentIndex(any ? 1 : 0);
    if (!any) {
        // Hands over empty content so that the hidden grid does not keep the tables of an earlier
        // render.
        _grid->setContent({}, {}, strings);
        return;
    }
    const std::vector<ZantoTable> visible = _floor->visibleTables();
    QHash<qint64, std::vector<Order>> orders;
    for (const ZantoTable &table : visible)
        orders.insert(table.id, _floor->ordersOf(table.id));
    _grid->setContent(visible, std::move(orders), strings);
}

void TablesScreen::_renderBar()
{
    const AppStrings strings = _services.strings();
    const std::optional<Json> &staff = _services.staff().state();
    _bar->setTitle(strings.tablesLabel());
    _bar->setBackText(strings.close());
    _renderRooms();

    // The pending count appears only while offline: a pendingCount of 3 gives the offline word, a
    // bullet and 3.
    const QString badge = _online ? strings.online()
                                  : strings.offline() + u" • "_s + QString::number(_floor->pendingCount());
    _onlineBadge->setState(_online, badge);

    _ordersButton->setVisible(TablesRules::showsOrdersButton(staff));
    setIconButtonText(_ordersButton, strings.orders());
    setIconButtonText(_refreshButton, strings.refresh());
    // _refresh calls _renderBar right after setting _busy and again after clearing it, so the
    // button is disabled for as long as the sync runs.
    _refreshButton->setEnabled(!_busy);
    setIconButtonText(_languageButton, strings.language());
    setIconButtonText(_logoutButton, strings.logout());
    setIconButtonText(_menuButton, strings.menu());

    // Rebuilt on each call because the entries depend on rights and language. clear() deletes the
    // actions the menu owns, so no pointer to one may be kept between renders. With neither right
    // the menu stays empty.
    _menu->clear();
    if (staffCanSeePrintQueue(staff)) {
        _menu->addAction(iconFor(Icon::Print, Theme::onSurface()), strings.printQueue(), this, [this] {
                  runTapped(this, _services, _deps.showPrintQueue(this, _services));
              })
            ->setObjectName(u"print_queue"_s);
    }
    if (staffCanAccessSettings(staff)) {
        _menu->addAction(iconFor(Icon::Settings, Theme::onSurface()), strings.settings(), this,
                         [this] { runTapped(this, _services, _openSettings()); })
            ->setObjectName(u"settings"_s);
    }
}

void TablesScreen::_renderRooms()
{
    const AppStrings strings = _services.strings();
    const QStringList &rooms = _floor->rooms();
    _roomFilter->setVisible(!rooms.isEmpty());
    _roomFilter->setAccessibleName(strings.rooms());
    _roomFilter->setToolTip(strings.rooms());
    _roomFilter->setPlaceholderText(strings.rooms());
    // The entries are rebuilt only when the rooms or the language differ from what was last shown;
    // the language counts because the first entry is translated text. The blocker keeps the box
    // silent while its current index moves during the rebuild.
    if (rooms != _shownRooms || strings.languageCode() != _shownLanguage) {
        const QSignalBlocker blocker(_roomFilter);
        _roomFilter->clear();
        _roomFilter->addItem(strings.allFeminine());
        for (const QString &room : rooms)
            _roomFilter->addItem(room, room);
        _shownRooms = rooms;
        _shownLanguage = strings.languageCode();
    }
    const std::optional<QString> &selected = _floor->selectedRoom();
    // Entry 0 stands for all rooms, so with two rooms the second one is found at index 2. A
    // selected room that is no longer listed gives -1, which leaves the box without a current
    // entry and shows the placeholder.
    const int index = selected ? _roomFilter->findData(*selected) : 0;
    if (_roomFilter->currentIndex() != index) {
        const QSignalBlocker blocker(_roomFilter);
        _roomFilter->setCurrentIndex(index);
    }
}

QCoro::Task<> TablesScreen::_openTable(ZantoTable table)
{
    Navigator *navigator = this->navigator();
    // A further tap that arrives once another page is in front is dropped here, so the cart's
    // table does not change under an open sales screen.
    if (!isCurrent() || !navigator)
        co_return;
    ServiceContainer &services = _services;
    // The cart gets its table before the sales page is built, so the page can find it from the
    // start.
    services.cart().selectTable(table.id);
    co_await navigator->pushForResult<bool>(_deps.makeSales(services));
    // The sales screen recorded itself as the screen to resume; from here a start shows the home
    // screen again. The container outlives this screen, so this is written even if it closed.
    co_await services.appState().put(QString::fromUtf16(AppStateRepository::resumeScreenKey), u"orders"_s);
}

QCoro::Task<> TablesScreen::_refresh()
{
    if (_busy)
        co_return;
    // The screen can be destroyed while the sync is awaited. After the await, self is checked
    // before any member is touched; this holds for the other coroutines here too.
    QPointer<TablesScreen> self(this);
    ServiceContainer &services = _services;
    _busy = true;
    _renderBar();
    // A refused terminal is not acted on here: the badge simply turns orange.
    const bool online = co_await services.tillSync().refreshAndCycle();
    if (!self)
        co_return;
    _online = online;
    _busy = false;
    _renderBar();
}

QCoro::Task<> TablesScreen::_settle(Order order)
{
    // A second checkout is ignored while one is under way, whichever order it is for.
    if (_settling)
        co_return;
    QPointer<TablesScreen> self(this);
    _settling = true;
    // A copy, so the whole settlement works with one configuration even if the controller's state
    // changes during the await.
    const Json config = _services.terminalConfig().state();
    const QString currency = TablesRules::currency(config);
    std::exception_ptr failure;
    try {
        co_await _deps.settle(QPointer<Page>(this), _services, config, currency, std::move(order),
                               _services.strings());
    } catch (...) {
        // Only stored here, so that self can be checked before the flag is reset and the message
        // is shown over the screen.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _settling = false;
    if (failure) {
        // The order stays unpaid: the waiter must see it. Nothing is refreshed after a failure.
        logTablesScreenFailure(u"Settlement failed: "_s + describeFailure(failure, u"unknown error"_s));
        showActionFailure(this, failure, _services.strings());
        co_return;
    }
    // Follows every settlement that returns without an exception, whatever its outcome. If a
    // refresh is already running, this one returns at once.
    co_await _refresh();
}

QCoro::Task<> TablesScreen::_logout()
{
    if (_leaving)
        co_return;
    _leaving = true;
    QPointer<TablesScreen> self(this);
    ServiceContainer &services = _services;
    try {
        (void)co_await signOutToLogin(services, self.data());
    } catch (...) {
        // Still signed in: the screen stays, says so, and the button works again.
        const std::exception_ptr failure = std::current_exception();
        logTablesScreenFailure(u"Sign-out failed: "_s + describeFailure(failure, u"unknown error"_s));
        // The failure is logged in either case, but the message needs a screen to appear over.
        if (self) {
            self->_leaving = false;
            showActionFailure(self, failure, services.strings());
        }
        co_return;
    }
    // After a successful sign-out the screen may already be gone, hence the check before the flag
    // is reset.
    if (self)
        self->_leaving = false;
}

QCoro::Task<> TablesScreen::_openDetails(ZantoTable table, Order order)
{
    std::function<void()> checkout;
    if (!RowStatus::isPaid(order)) {
        QPointer<TablesScreen> self(this);
        // The order is copied into the callback before it is moved into the dialog call below; the
        // reverse order would leave the callback with a moved-from order. For a paid order the
        // callback stays empty.
        checkout = [self, order] {
            if (self)
                runTapped(self, self->_services, self->_settle(order));
        };
    }
    const QString currency = TablesRules::currency(_services.terminalConfig().state());
    const bool sendToPreparation = TablesRules::offersSendToPreparation(_services.staff().state());
    // The two empty arguments are onPrintReceipt and onPrintLabels. Nothing is refreshed when the
    // dialog closes; that happens through _settle if checkout was chosen.
    co_await _deps.showDetails(this, _services, std::move(order), _services.strings(), currency, table.name,
                                std::move(checkout), {}, {}, sendToPreparation);
}

QCoro::Task<> TablesScreen::_openSettings()
{
    Navigator *navigator = this->navigator();
    if (!navigator)
        co_return;
    QPointer<TablesScreen> self(this);
    co_await navigator->pushForResult<bool>(_deps.makeSettings(_services));
    if (!self)
        co_return;
    // Runs however the settings page was closed, since its result is not looked at.
    co_await _refresh();
}
