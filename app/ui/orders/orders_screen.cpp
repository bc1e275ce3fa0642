#include "orders_screen.h"

#include "core/detached.h"
#include "core/money.h"
#include "core/staff_rights.h"
#include "data/local/zanto_database.h"
#include "i18n/app_strings.h"
#include "order_card.h"
#include "order_list_model.h"
#include "order_filters_dialog.h"
#include "order_grouping.h"
#include "orders_background_work.h"
#include "orders_list.h"
#include "orders_rights.h"
#include "orders_screen_data.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/closing/closing_hook.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/divider.h"
#include "ui/kit/icons.h"
#include "ui/kit/menu_button.h"
#include "ui/kit/navigator.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/language_dialog.h"
#include "ui/routes.h"
#include "ui/widgets/field_keyboard.h"
#include "ui/kit/money_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrdersScreen, "zanto.orders.screen")

namespace {

const QString kDeniedText = u"L’accès à la liste des commandes n’est pas autorisé pour ce compte. Contactez le gérant."_s;

// A compact chip: an icon and one line of text (the text label carries the name).
PlainLabel *chip(QWidget *parent, QHBoxLayout *row, Icon icon, const QString &name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name + u"_frame"_s);
    frame->setProperty("chip", true);
    frame->setAttribute(Qt::WA_StyledBackground);
    auto *inner = new QHBoxLayout(frame);
    inner->setContentsMargins(8, 4, 12, 4);
    inner->setSpacing(6);
    inner->addWidget(new IconView(icon, Theme::onSurfaceVariant(), 20, frame));
    PlainLabel *label = PlainLabel::create(QString(), frame, name);
    label->setWordWrap(false);
    Theme::setTextRole(label, Theme::TextRole::Detail);
    inner->addWidget(label);
    row->addWidget(frame);
    return label;
}

QPushButton *choiceChip(QWidget *parent, const QString &name)
{
    QPushButton *button = Buttons::outlined(QString(), parent, name);
    button->setCheckable(true);
    return button;
}

QString jsonText(const Json &map, const char *key)
{
    if (!map.is_object())
        return {};
    const auto found = map.find(key);
    return found != map.end() && found->is_string() ? fromStd(found->get<std::string>()) : QString();
}

void logOrdersScreenFailure(const QString &error)
{
    qCWarning(lcOrdersScreen).noquote() << error;
}

// Keeps the action (and what it captured) alive for as long as it runs, whatever happens to the
// screen's own copy meanwhile.
QCoro::Task<> holdAndRun(std::function<QCoro::Task<>()> call)
{
    co_await call();
}

} // namespace

// The hooks' closures may be dropped while their action runs (closing the session replaces this
// screen); everything the action needs travels in this frame.
QCoro::Task<> OrdersScreen::runHook(QPointer<OrdersScreen> screen, OrdersScreenActions::ScreenAction OrdersScreenActions::*which)
{
    if (!screen)
        co_return;
    const OrdersScreenActions::ScreenAction action = screen->_actions.*which;
    if (!action)
        co_return;
    co_await action(*screen);
}

OrdersScreen::OrdersScreen(ServiceContainer &services, QWidget *parent)
    : OrdersScreen(services, OrdersScreenActions::defaults(), parent)
{
}

OrdersScreen::OrdersScreen(ServiceContainer &services, OrdersScreenActions actions, QWidget *parent)
    : Page(parent), _services(services), _actions(std::move(actions))
{
    setObjectName(u"orders_screen"_s);
    _work = new OrdersBackgroundWork(services, this);
    _data = new OrdersScreenData(services.database(), services.clock(), this);
    _renderTimer = new QTimer(this);
    _renderTimer->setSingleShot(true);
    _renderTimer->setInterval(0);
    connect(_renderTimer, &QTimer::timeout, this, &OrdersScreen::_render);

    QPointer<OrdersScreen> self(this);
    services.ordersScreenCloseSessionHook().set(this, [self] { return runHook(self, &OrdersScreenActions::closeSession); });
    services.ordersScreenCloseDayHook().set(this, [self] { return runHook(self, &OrdersScreenActions::closeDay); });
    _work->open();

    _build();
    connect(_work, &OrdersBackgroundWork::terminalRefused, this, &OrdersScreen::_terminalRefused);
    connect(_work, &OrdersBackgroundWork::reminderDue, this, &OrdersScreen::_showReminder);
    connect(_work, &OrdersBackgroundWork::onlineChanged, this, [this](bool online) {
        if (_online == online)
            return;
        _online = online;
        _schedule(Header);
    });
    connect(_work, &OrdersBackgroundWork::scopeChanged, this, &OrdersScreen::_refreshQuery);
    connect(_data, &OrdersScreenData::listChanged, this, [this] { _schedule(List); });
    connect(_data, &OrdersScreenData::lookupsChanged, this, [this] { _schedule(List); });
    connect(_data, &OrdersScreenData::headerChanged, this, [this] { _schedule(Header); });
    connect(&services.staff(), &StaffController::changed, this, [this] {
        _refreshQuery();
        _schedule(Everything);
    });
    connect(&services.terminalConfig(), &TerminalConfigController::changed, this, [this] { _schedule(Everything); });

    _refreshQuery();
    _render();
    // The list is read within the session scope from its very first query: the scope is read now,
    // not only after the start-up work, which waits for the network.
    runDetached(_loadScope(self), logOrdersScreenFailure);
    // The start-up work waits for the first frame, as the screen is shown.
    QTimer::singleShot(0, this, [this] { runDetached(_work->start(), logOrdersScreenFailure); });
}

QCoro::Task<> OrdersScreen::_loadScope(QPointer<OrdersScreen> screen)
{
    try {
        co_await screen->_work->refreshSessionScope();
    } catch (const std::exception &error) {
        logOrdersScreenFailure(QString::fromUtf8(error.what()));
        // Unscoped, as before any scope is known, rather than no list at all.
        if (screen) {
            screen->_scopeFailed = true;
            screen->_refreshQuery();
        }
    }
}

OrdersScreen::~OrdersScreen()
{
    _closeHooks();
}

void OrdersScreen::_closeHooks()
{
    _services.ordersScreenCloseSessionHook().clear(this);
    _services.ordersScreenCloseDayHook().clear(this);
}

void OrdersScreen::onClosed()
{
    _closeHooks();
    _work->close();
    _data->setActive(false);
}

void OrdersScreen::onShown()
{
    _data->setActive(true);
    if (_dirty)
        _schedule(Nothing);
}

void OrdersScreen::onHidden()
{
    _data->setActive(false);
}

void OrdersScreen::_build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);

    auto *page = new QWidget(_stack);
    page->setObjectName(u"orders_list_page"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    _bar = new AppBar(QString(), page);
    auto *badge = new QFrame(_bar);
    badge->setObjectName(u"orders_online_chip"_s);
    badge->setProperty("chip", true);
    badge->setAttribute(Qt::WA_StyledBackground);
    auto *badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 4, 12, 4);
    badgeRow->setSpacing(6);
    _onlineDot = new IconView(Icon::Circle, Theme::toneText(Theme::Tone::Success), 12, badge);
    _onlineDot->setObjectName(u"orders_online_dot"_s);
    badgeRow->addWidget(_onlineDot);
    _onlineBadge = PlainLabel::create(QString(), badge, u"orders_online_badge"_s);
    _onlineBadge->setWordWrap(false);
    Theme::setTextRole(_onlineBadge, Theme::TextRole::Detail);
    badgeRow->addWidget(_onlineBadge);
    _bar->addAction(badge);
    _syncButton = iconButton(Icon::Sync, QString(), _bar, u"orders_sync"_s);
    connect(_syncButton, &QToolButton::clicked, this, [this] { runDetached(sync(), logOrdersScreenFailure); });
    _bar->addAction(_syncButton);
    _tablesButton = iconButton(Icon::TableRestaurant, QString(), _bar, u"orders_tables"_s);
    connect(_tablesButton, &QToolButton::clicked, this, [this] { _run(_actions.openTables); });
    _bar->addAction(_tablesButton);
    _languageButton = iconButton(Icon::Language, QString(), _bar, u"orders_language"_s);
    connect(_languageButton, &QToolButton::clicked, this,
            [this] { runDetached(showLanguageDialog(this, _services), logOrdersScreenFailure); });
    _bar->addAction(_languageButton);
    _logoutButton = iconButton(Icon::Logout, QString(), _bar, u"orders_logout"_s);
    connect(_logoutButton, &QToolButton::clicked, this, [this] { _run(_actions.logout); });
    _bar->addAction(_logoutButton);
    // The member's menu: a menu button, so assistive tools announce what a press opens.
    _menuButton = iconButton(Icon::MoreVert, QString(), _bar, u"orders_menu"_s);
    _menu = new QMenu(_menuButton);
    _menu->setObjectName(u"orders_member_menu"_s);
    MenuButtons::attach(_menuButton, _menu);
    connect(_menu, &QMenu::aboutToShow, this, &OrdersScreen::_fillMenu);
    _bar->addAction(_menuButton);
    column->addWidget(_bar);

    auto *identity = new QWidget(page);
    identity->setObjectName(u"orders_identity_bar"_s);
    auto *identityRow = new QHBoxLayout(identity);
    identityRow->setContentsMargins(12, 4, 12, 4);
    identityRow->setSpacing(8);
    _memberChip = chip(identity, identityRow, Icon::Person, u"orders_member_chip"_s);
    _sessionChip = chip(identity, identityRow, Icon::Badge, u"orders_session_chip"_s);
    _dayChip = chip(identity, identityRow, Icon::CalendarMonth, u"orders_day_chip"_s);
    identityRow->addStretch(1);
    column->addWidget(identity);

    _offlineBanner = new QFrame(page);
    _offlineBanner->setObjectName(u"orders_offline_banner"_s);
    _offlineBanner->setAttribute(Qt::WA_StyledBackground);
    _offlineBanner->setStyleSheet(
        u"QFrame#orders_offline_banner { background: %1; }"_s.arg(Theme::toneBackground(Theme::Tone::Warning).name()));
    auto *bannerRow = new QHBoxLayout(_offlineBanner);
    bannerRow->setContentsMargins(12, 0, 12, 0);
    bannerRow->addWidget(new IconView(Icon::CloudOff, Theme::toneText(Theme::Tone::Warning), Theme::iconSize,
                                      _offlineBanner));
    _offlineText = PlainLabel::create(QString(), _offlineBanner, u"orders_offline_text"_s);
    bannerRow->addWidget(_offlineText, 1);
    _offlineSync = Buttons::text(QString(), _offlineBanner, u"orders_offline_sync"_s);
    connect(_offlineSync, &QPushButton::clicked, this, [this] { runDetached(sync(), logOrdersScreenFailure); });
    bannerRow->addWidget(_offlineSync);
    column->addWidget(_offlineBanner);

    auto *searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(12, 8, 12, 0);
    searchRow->setSpacing(8);
    searchRow->addWidget(new IconView(Icon::Search, Theme::onSurfaceVariant(), Theme::iconSize, page));
    _search = new QLineEdit(page);
    _search->setObjectName(u"orders_search"_s);
    _search->setMinimumHeight(Theme::minimumTouchTarget);
    FieldKeyboard::attach(_search);
    // Beside the field, not inside it: an icon inside a field is too small a target for a finger.
    _searchClear = iconButton(Icon::Clear, QString(), page, u"orders_search_clear"_s);
    _searchClear->setVisible(false);
    connect(_searchClear, &QToolButton::clicked, _search, &QLineEdit::clear);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchClear->setVisible(!text.isEmpty());
        if (text == _view.search())
            return;
        _view.setSearch(text);
        _filtersChanged();
    });
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_searchClear);
    _sortButton = iconButton(Icon::ArrowDownward, QString(), page, u"orders_sort"_s);
    connect(_sortButton, &QToolButton::clicked, this, &OrdersScreen::toggleSort);
    searchRow->addWidget(_sortButton);
    _filtersButton = iconButton(Icon::FilterList, QString(), page, u"orders_filters"_s);
    connect(_filtersButton, &QToolButton::clicked, this, [this] { runDetached(openFilters(), logOrdersScreenFailure); });
    searchRow->addWidget(_filtersButton);
    _filtersBadge = PlainLabel::create(QString(), page, u"orders_filters_badge"_s);
    _filtersBadge->setWordWrap(false);
    _filtersBadge->setAlignment(Qt::AlignCenter);
    Theme::setTextRole(_filtersBadge, Theme::TextRole::Caption);
    _filtersBadge->setStyleSheet(u"QLabel { background: %1; color: %2; padding: 0px 6px; }"_s.arg(
        Theme::error().name(), Theme::onPrimary().name()));
    searchRow->addWidget(_filtersBadge);
    column->addLayout(searchRow);

    auto *chipRow = new QHBoxLayout();
    chipRow->setContentsMargins(12, 8, 12, 0);
    chipRow->setSpacing(8);
    _chipAll = choiceChip(page, u"orders_chip_all"_s);
    _chipUnpaid = choiceChip(page, u"orders_chip_unpaid"_s);
    _chipPaid = choiceChip(page, u"orders_chip_paid"_s);
    connect(_chipAll, &QPushButton::clicked, this, [this] { chooseStatus(u"all"_s); });
    connect(_chipUnpaid, &QPushButton::clicked, this, [this] { chooseStatus(u"unpaid"_s); });
    connect(_chipPaid, &QPushButton::clicked, this, [this] { chooseStatus(u"paid"_s); });
    chipRow->addWidget(_chipAll);
    chipRow->addWidget(_chipUnpaid);
    chipRow->addWidget(_chipPaid);
    chipRow->addStretch(1);
    _clearButton = Buttons::text(QString(), page, u"orders_clear_filters"_s);
    _clearButton->setIcon(iconFor(Icon::Clear, Theme::primary()));
    connect(_clearButton, &QPushButton::clicked, this, &OrdersScreen::clearFilters);
    chipRow->addWidget(_clearButton);
    column->addLayout(chipRow);

    _hint = new QFrame(page);
    _hint->setObjectName(u"orders_own_hint"_s);
    auto *hintRow = new QHBoxLayout(_hint);
    hintRow->setContentsMargins(12, 4, 12, 0);
    hintRow->addWidget(new IconView(Icon::Person, Theme::onSurfaceVariant(), 20, _hint), 0, Qt::AlignTop);
    _hintText = PlainLabel::create(QString(), _hint, u"orders_own_hint_text"_s);
    _hintText->setWordWrap(true);
    Theme::setTextRole(_hintText, Theme::TextRole::Detail);
    hintRow->addWidget(_hintText, 1);
    column->addWidget(_hint);

    _totalBar = new QFrame(page);
    _totalBar->setObjectName(u"orders_total_bar"_s);
    _totalBar->setProperty("band", true);
    _totalBar->setAttribute(Qt::WA_StyledBackground);
    auto *totalRow = new QHBoxLayout(_totalBar);
    totalRow->setContentsMargins(12, 8, 12, 8);
    totalRow->setSpacing(8);
    totalRow->addWidget(new IconView(Icon::Receipt, Theme::onSurfaceVariant(), Theme::iconSize, _totalBar));
    _totalCount = PlainLabel::create(QString(), _totalBar, u"orders_total_count"_s);
    _totalCount->setWordWrap(false);
    totalRow->addWidget(_totalCount, 1);
    _totalAmount = PlainLabel::create(QString(), _totalBar, u"orders_total_amount"_s);
    _totalAmount->setWordWrap(false);
    Theme::setTextRole(_totalAmount, Theme::TextRole::RowTitle);
    totalRow->addWidget(_totalAmount);
    auto *totalSpacing = new QWidget(page);
    totalSpacing->setFixedHeight(8);
    column->addWidget(totalSpacing);
    column->addWidget(_totalBar);
    column->addWidget(divider(page));

    _list = new OrdersList(page);
    connect(_list, &OrdersList::selectionToggled, this, [this](const QString &uuid, bool on) {
        _view.setSelected(uuid, on);
        _schedule(List | Bottom);
    });
    connect(_list, &OrdersList::printRequested, this, [this](const QString &uuid) { _runOn(_actions.printOrder, uuid); });
    connect(_list, &OrdersList::splitRequested, this, [this](const QString &uuid) { _runOn(_actions.split, uuid); });
    connect(_list, &OrdersList::settleRequested, this, [this](const QString &uuid) { _runOn(_actions.settle, uuid); });
    connect(_list, &OrdersList::detailsRequested, this, [this](const Order &order) {
        if (_actions.openDetails) {
            runDetached(holdAndRun([details = _actions.openDetails, this, order] { return details(*this, order); }),
                        logOrdersScreenFailure);
        }
    });
    connect(_list, &OrdersList::groupToggled, this, &OrdersScreen::toggleGroup);
    column->addWidget(_list, 1);

    // The merge button and the new-order button share a bar under the list: nothing they could
    // cover lies beneath them, and the last card scrolls into view above them.
    auto *bottom = new QFrame(page);
    bottom->setObjectName(u"orders_bottom_bar"_s);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(12, 8, 12, 12);
    bottomRow->setSpacing(12);
    _mergeBar = new QFrame(bottom);
    _mergeBar->setObjectName(u"orders_merge_bar"_s);
    auto *mergeRow = new QHBoxLayout(_mergeBar);
    mergeRow->setContentsMargins(0, 0, 0, 0);
    _mergeButton = Buttons::filled(QString(), _mergeBar, u"orders_merge"_s);
    _mergeButton->setIcon(iconFor(Icon::Merge, Theme::onPrimary()));
    connect(_mergeButton, &QPushButton::clicked, this, [this] {
        if (_busy || !_actions.merge)
            return;
        runDetached(holdAndRun([merge = _actions.merge, this, uuids = selectedOrders()] {
                        return merge(*this, uuids);
                    }),
                    logOrdersScreenFailure);
    });
    mergeRow->addWidget(_mergeButton);
    bottomRow->addWidget(_mergeBar);
    bottomRow->addStretch(1);
    _newOrder = Buttons::filled(QString(), bottom, u"orders_new_order"_s);
    _newOrder->setIcon(iconFor(Icon::Add, Theme::onPrimary()));
    connect(_newOrder, &QPushButton::clicked, this, [this] {
        if (!_busy)
            _run(_actions.newOrder);
    });
    bottomRow->addWidget(_newOrder);
    column->addWidget(bottom);
    _stack->addWidget(page);

    auto *denied = new QWidget(_stack);
    denied->setObjectName(u"orders_access_denied"_s);
    _buildDenied(denied);
    _stack->addWidget(denied);
}

void OrdersScreen::_buildDenied(QWidget *page)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    _deniedBar = new AppBar(QString(), page);
    column->addWidget(_deniedBar);
    column->addStretch(1);
    column->addWidget(new IconView(Icon::Lock, Theme::onSurfaceVariant(), Theme::largeIconSize, page), 0,
                      Qt::AlignHCenter);
    _deniedText = PlainLabel::create(kDeniedText, page, u"orders_denied_text"_s);
    _deniedText->setAlignment(Qt::AlignCenter);
    _deniedText->setWordWrap(true);
    _deniedText->setContentsMargins(24, 16, 24, 16);
    column->addWidget(_deniedText);
    auto *buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    // The way out: the tables, where the member works when the orders are refused.
    _deniedTables = Buttons::filled(QString(), page, u"orders_denied_tables"_s);
    _deniedTables->setIcon(iconFor(Icon::TableRestaurant, Theme::onPrimary()));
    connect(_deniedTables, &QPushButton::clicked, this, [this] { _run(_actions.openTables); });
    buttonRow->addWidget(_deniedTables);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    column->addStretch(2);
}

bool OrdersScreen::_refreshQuery()
{
    const std::optional<qint64> member = staffIdOf(_services.staff().state());
    _data->setMember(member);
    _data->setOwnSession(_work->ownSessionId());
    if (!_work->scope().loaded && !_scopeFailed)
        return false;
    return _data->setFilter(_view.listFilter(member, _work->scope()));
}

void OrdersScreen::_filtersChanged()
{
    // The list keeps showing the last answer until the new one comes, then starts at its top.
    const bool asked = _refreshQuery();
    _scrollToTopOnAnswer = _scrollToTopOnAnswer || asked;
    // Without a new question (the same conditions), the ticks a chip emptied show at once.
    _schedule(Filters | Bottom | (asked ? Nothing : List));
}

void OrdersScreen::_schedule(int parts)
{
    _dirty |= parts;
    if (!_renderTimer->isActive())
        _renderTimer->start();
}

void OrdersScreen::retranslate()
{
    _dirty |= Everything;
    _render();
}

void OrdersScreen::_render()
{
    _renderTimer->stop();
    int parts = std::exchange(_dirty, 0);
    const AppStrings strings = _services.strings();
    const std::optional<Json> &staff = _services.staff().state();
    const Json &config = _services.terminalConfig().state();
    const OrdersRights rights(staff, config);

    if (parts & Bar) {
        _stack->setCurrentIndex(rights.canViewOrders() ? 0 : 1);
        _deniedBar->setTitle(strings.orders());
        Buttons::setPlainText(_deniedTables, strings.tablesLabel());
        _deniedTables->setAccessibleName(strings.tablesLabel());
        const Json client = config.is_object() && config.contains("client") ? config.at("client") : Json();
        const bool namedClient = client.is_object() && client.contains("name") && client.at("name").is_string();
        _bar->setTitle(namedClient ? jsonText(client, "name") : strings.orders());
        _bar->setBackText(strings.close());
        _deniedBar->setBackText(strings.close());
        setIconButtonText(_syncButton, strings.sync());
        _syncButton->setEnabled(!_busy);
        setIconButtonText(_tablesButton, strings.tablesLabel());
        setIconButtonText(_languageButton, strings.language());
        setIconButtonText(_logoutButton, strings.logout());
        setIconButtonText(_menuButton, strings.menu());
        Buttons::setPlainText(_offlineSync, strings.sync());
        _offlineSync->setAccessibleName(strings.sync());
        _offlineSync->setEnabled(!_busy);
        _offlineText->setText(strings.offline());
    }
    if (parts & Header) {
        const QString badge = _online ? strings.online()
                                      : strings.offline() + u" • "_s + QString::number(_data->pendingOperations());
        _onlineBadge->setText(badge);
        _onlineDot->setColor(Theme::toneText(_online ? Theme::Tone::Success : Theme::Tone::Warning));
        _offlineBanner->setVisible(!_online);
        _renderIdentity();
        _totalBar->setVisible(rights.showsSessionTotal());
        const SessionTotal total = _data->sessionTotal();
        _totalCount->setText(QString::number(total.count) + u' ' + strings.talons());
        _totalAmount->setText(strings.sessionTotal() + u" : "_s + moneyText(total.paidCents, currency()));
    }
    if (parts & Filters)
        _renderFilters();
    if (parts & Bottom) {
        const QStringList selected = selectedOrders();
        _mergeBar->setVisible(selected.size() >= 2);
        Buttons::setPlainText(_mergeButton,
                              strings.mergeSelect() + u" ("_s + QString::number(selected.size()) + u')');
        _mergeButton->setAccessibleName(_mergeButton->text());
        _mergeButton->setEnabled(!_busy);
        Buttons::setPlainText(_newOrder, strings.newOrder());
        _newOrder->setAccessibleName(strings.newOrder());
        _newOrder->setEnabled(!_busy);
        _newOrder->setVisible(rights.canViewOrders());
    }
    if (parts & List) {
        // A covered screen draws nothing: it draws once when it comes back on top.
        if (isCurrent() || !isOnStack())
            _renderList(strings, rights);
        else
            _dirty |= List;
    }
}

void OrdersScreen::_renderIdentity()
{
    const AppStrings strings = _services.strings();
    const std::optional<Json> &staff = _services.staff().state();
    QString member = strings.waiter() + u" : "_s;
    if (!staff || !staff->is_object()) {
        member += u"—"_s;
    } else {
        member += jsonText(*staff, "name");
        const auto id = staff->find("id");
        if (id != staff->end() && id->is_number())
            member += u" #"_s + QString::number(static_cast<qint64>(id->get<double>()));
    }
    _memberChip->setText(member);
    const auto number = _data->sessionNumber();
    _sessionChip->setText(number ? strings.session() + u" : "_s + QString::number(*number) : strings.noSession());
    const auto day = _data->dayDate();
    _dayChip->setText(day ? strings.day() + u" : "_s + *day : strings.noDay());
}

void OrdersScreen::_renderFilters()
{
    const AppStrings strings = _services.strings();
    const OrdersRights rights(_services.staff().state(), _services.terminalConfig().state());
    _search->setPlaceholderText(strings.searchOrders());
    _search->setAccessibleName(strings.searchOrders());
    if (_search->text() != _view.search())
        _search->setText(_view.search());
    _sortButton->setIcon(
        iconFor(_view.newestFirst() ? Icon::ArrowDownward : Icon::ArrowUpward, Theme::onSurfaceVariant()));
    setIconButtonText(_sortButton, _view.newestFirst() ? u"Date : plus récent d’abord"_s
                                                       : u"Date : plus ancien d’abord"_s);
    setIconButtonText(_filtersButton, strings.filters());
    _filtersButton->setEnabled(!_busy);
    const int active = _view.activeFilterCount();
    _filtersBadge->setVisible(active > 0);
    _filtersBadge->setText(QString::number(active));

    const std::pair<QPushButton *, std::pair<QString, QString>> chips[] = {
        {_chipAll, {u"all"_s, strings.all()}},
        {_chipUnpaid, {u"unpaid"_s, strings.filterUnpaid()}},
        {_chipPaid, {u"paid"_s, strings.filterPaid()}},
    };
    for (const auto &[button, value] : chips) {
        Buttons::setPlainText(button, value.second);
        button->setAccessibleName(value.second);
        button->setChecked(_view.status() == value.first);
    }
    _clearButton->setVisible(active > 0);
    Buttons::setPlainText(_clearButton, strings.filterClear());
    _clearButton->setAccessibleName(strings.filterClear());
    setIconButtonText(_searchClear, strings.filterClear());
    _hint->setVisible(rights.showsOwnOrdersHint(active));
    _hintText->setText(strings.myOrdersHint());
}

void OrdersScreen::_renderList(const AppStrings &strings, const OrdersRights &rights)
{
    _list->setEmptyText(strings.noOrders());
    const auto &orders = _data->orders();
    if (!orders) {
        _list->showLoading();
        return;
    }
    OrderListInputs inputs;
    inputs.orders = *orders;
    inputs.lookups = _data->lookups();
    inputs.strings = strings;
    inputs.currency = currency();
    inputs.canPrintOrders = rights.canPrintOrders();
    inputs.directWaiter = rights.directWaiter();
    inputs.newestFirst = _view.newestFirst();
    inputs.busy = _busy;
    inputs.collapsedGroups = _view.collapsedGroups();
    const QStringList &selected = _view.selectedOrders();
    inputs.selectedOrders = QSet<QString>(selected.cbegin(), selected.cend());
    _list->showOrders(inputs);
    if (std::exchange(_scrollToTopOnAnswer, false))
        _list->view()->scrollToTop();
}

void OrdersScreen::_run(const OrdersScreenActions::ScreenAction &action)
{
    if (action)
        runDetached(holdAndRun([action, this] { return action(*this); }), logOrdersScreenFailure);
}

void OrdersScreen::_runOn(const OrdersScreenActions::OrderAction &action, const QString &clientUuid)
{
    if (action && !_busy)
        runDetached(holdAndRun([action, this, clientUuid] { return action(*this, clientUuid); }), logOrdersScreenFailure);
}

void OrdersScreen::_fillMenu()
{
    // Rights changed in the back office show at the next opening.
    runDetached(_work->refreshStaffProfile(true), logOrdersScreenFailure);
    const AppStrings strings = _services.strings();
    const OrdersRights rights(_services.staff().state(), _services.terminalConfig().state());
    _menu->clear();
    const QColor color = Theme::onSurfaceVariant();
    if (rights.canViewSessionJournal()) {
        _menu->addAction(iconFor(Icon::History, color), strings.sessionJournal(), this,
                         [this] { _run(_actions.openSessionJournal); })
            ->setObjectName(u"session_journal"_s);
    }
    if (rights.canSeePrintQueue()) {
        _menu->addAction(iconFor(Icon::Print, color), strings.printQueue(), this,
                         [this] { _run(_actions.openPrintQueue); })
            ->setObjectName(u"print_queue"_s);
    }
    if (rights.canAccessSettings()) {
        _menu->addAction(iconFor(Icon::Settings, color), strings.settings(), this,
                         [this] { _run(_actions.openSettings); })
            ->setObjectName(u"settings"_s);
    }
}

void OrdersScreen::_showReminder(qint64 count)
{
    showDismissibleSnackBar(SnackBarMessenger::of(this), _services.strings().close(),
                            u"Rappel : "_s + QString::number(count) + u" commande(s) à encaisser."_s);
}

void OrdersScreen::_terminalRefused()
{
    if (Navigator *navigator = this->navigator())
        navigator->replaceAll(Routes::make(Screen::TerminalRevoked, _services));
}

void OrdersScreen::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    _schedule(Bar | Filters | Bottom | List);
}

QCoro::Task<> OrdersScreen::sync()
{
    co_await _work->sync();
}

QStringList OrdersScreen::selectedOrders() const
{
    return _view.selectedOrders();
}

void OrdersScreen::deselect(const QString &clientUuid)
{
    _view.setSelected(clientUuid, false);
    _schedule(List | Bottom);
}

void OrdersScreen::clearSelection()
{
    _view.clearSelection();
    _schedule(List | Bottom);
}

std::optional<qint64> OrdersScreen::ownSessionId() const
{
    return _work->ownSessionId();
}

QString OrdersScreen::currency() const
{
    const Json &config = _services.terminalConfig().state();
    const QString text = jsonText(config, "currency");
    const bool isText = config.is_object() && config.contains("currency") && config.at("currency").is_string();
    return isText ? text : u"MAD"_s;
}

void OrdersScreen::chooseStatus(const QString &status)
{
    _view.setStatus(status);
    _filtersChanged();
}

void OrdersScreen::setSearchText(const QString &text)
{
    _search->setText(text);
}

void OrdersScreen::toggleSort()
{
    _view.toggleSort();
    _filtersChanged();
}

void OrdersScreen::applyFilters(const OrderFilters &filters)
{
    _view.apply(filters);
    _filtersChanged();
}

void OrdersScreen::clearFilters()
{
    _view.clearFilters();
    _filtersChanged();
}

void OrdersScreen::toggleGroup(const QString &key)
{
    _view.toggleGroup(key);
    _schedule(List);
}

QCoro::Task<> OrdersScreen::openFilters()
{
    if (_busy)
        co_return;
    QPointer<OrdersScreen> self(this);
    ZantoDatabase &db = _services.database();
    const std::optional<Json> staff = _services.staff().state();
    std::vector<StaffData> rows =
            co_await db.select(db.staff()).orderBy({db.staff().name.asc(), db.staff().id.asc()}).get();
    if (!self)
        co_return;
    const Json &config = _services.terminalConfig().state();
    Json methods = Json::array();
    if (config.is_object() && config.contains("delivery_methods") && config.at("delivery_methods").is_array()) {
        for (const Json &method : config.at("delivery_methods")) {
            if (method.is_object())
                methods.push_back(method);
        }
    }
    const std::optional<OrderFilters> chosen = co_await showOrderFiltersDialog(
            this, _services.strings(), std::move(rows), std::move(methods), _view.dialogFilters(staffIdOf(staff)));
    if (!self || !chosen)
        co_return;
    applyFilters(*chosen);
}

bool OrdersScreen::showsAccessDenied() const
{
    return _stack->currentIndex() == 1;
}

QList<OrderCard *> OrdersScreen::cards() const
{
    return _list->cards();
}

OrderCard *OrdersScreen::cardFor(const QString &clientUuid)
{
    return _list->cardFor(clientUuid);
}

int OrdersScreen::listedOrders() const
{
    return _list->model().cardCount();
}
