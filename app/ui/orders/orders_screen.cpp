/*
 * Runs the orders screen: it joins the data, the member's rights and the view state into what the
 * widgets show, and passes what the user does on to replaceable actions. Changes arrive as signals
 * that mark parts dirty through _schedule, and one zero-delay timer draws them together in
 * _render. Filter changes go from _view through _refreshQuery to _data, whose answer comes back as
 * listChanged. The first list is read together with its session scope; other questions wait until
 * that scope is loaded or its reading has failed. Actions run as detached coroutines that hold
 * their own copy of the callback.
 */
#include "orders_screen.h"

#include "core/clock.h"
#include "core/detached.h"
#include "core/staff_rights.h"
#include "data/local/order_list_answer.h"
#include "data/local/order_queries.h"
#include "i18n/app_strings.h"
#include "order_card.h"
#include "order_filters_dialog.h"
#include "order_list_model.h"
#include "orders_access_denied.h"
#include "orders_background_work.h"
#include "orders_filter_bar.h"
#include "orders_header.h"
#include "orders_list.h"
#include "orders_rights.h"
#include "orders_screen_data.h"
#include "orders_total_bar.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "till/closing_hook.h"
#include "ui/kit/buttons.h"
#include "ui/kit/divider.h"
#include "ui/kit/first_frame.h"
#include "ui/kit/icons.h"
#include "ui/kit/money_text.h"
#include "ui/kit/navigator.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/language_dialog.h"
#include "ui/routes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrdersScreen, "zanto.orders.screen")

namespace {

constexpr LogWarning logOrdersScreenFailure(lcOrdersScreen);

// Keeps the action (and what it captured) alive for as long as it runs, whatever happens to the
// screen's own copy meanwhile.
QCoro::Task<> holdAndRun(std::function<QCoro::Task<>()> call)
{
    // The callable is a by-value parameter, so it lives in this coroutine's frame until the
    // awaited task ends. A coroutine lambda reads its captures from its closure and would lose
    // them if that closure went at the first suspension.
    co_await call();
}

} // namespace

// The hooks' closures may be dropped while their action runs (closing the session replaces this
// screen); everything the action needs travels in this frame.
QCoro::Task<> OrdersScreen::runHook(QPointer<OrdersScreen> screen, OrdersScreenActions::ScreenAction OrdersScreenActions::*which)
{
    if (!screen)
        co_return;
    // Copied out of the screen, not referenced: the action may destroy the screen, and _actions
    // with it, while it is still suspended below.
    const OrdersScreenActions::ScreenAction action = screen->_actions.*which;
    if (!action)
        co_return;
    co_await action(*screen);
}

OrdersScreen::OrdersScreen(ServiceContainer &services, OrdersScreenDeps deps, QWidget *parent)
    : Page(parent), _services(services),
      _actions(deps.actions ? std::move(*deps.actions) : OrdersScreenActions::defaults())
{
    setObjectName(u"orders_screen"_s);
    _work = new OrdersBackgroundWork(services, this);
    _data = new OrdersScreenData(services.database(), services.clock(), this);
    _renderTimer = new QTimer(this);
    _renderTimer->setSingleShot(true);
    // A zero interval fires when control is back in the event loop, so several _schedule calls
    // made in one go end in a single _render.
    _renderTimer->setInterval(0);
    connect(_renderTimer, &QTimer::timeout, this, &OrdersScreen::_render);

    // The hooks are kept by the services, outside this object, so their closures hold a guarded
    // pointer that turns null when the screen is destroyed.
    QPointer<OrdersScreen> self(this);
    services.ordersScreenCloseSessionHook().set(this, [self] { return runHook(self, &OrdersScreenActions::closeSession); });
    services.ordersScreenCloseDayHook().set(this, [self] { return runHook(self, &OrdersScreenActions::closeDay); });
    _work->open();
    // The list is read within the session scope from its very first query: the scope is read now,
    // with the list in the same job, not only after the start-up work, which waits for the network.
    // Asked before the widgets are built, so the database reads while they are.
    runDetached(_openScoped(self), logOrdersScreenFailure);

    // Must come before the _render call below, which uses the header, bars and buttons without
    // null checks.
    _build();
    connect(_work, &OrdersBackgroundWork::terminalRefused, this, &OrdersScreen::_terminalRefused);
    connect(_work, &OrdersBackgroundWork::reminderDue, this, &OrdersScreen::_showReminder);
    connect(_work, &OrdersBackgroundWork::onlineChanged, this, [this](bool online) {
        // A repeated report of the same state would only redraw an unchanged header.
        if (_online == online)
            return;
        _online = online;
        _schedule(Header);
    });
    connect(_work, &OrdersBackgroundWork::scopeChanged, this, &OrdersScreen::_refreshQuery);
    connect(&_work->shared(), &ScreenBackgroundWork::ticked, _data, &OrdersScreenData::tick);
    connect(_data, &OrdersScreenData::listChanged, this, [this] { _schedule(List); });
    connect(_data, &OrdersScreenData::lookupsChanged, this, [this] { _schedule(List); });
    connect(_data, &OrdersScreenData::headerChanged, this, [this] { _schedule(Header); });
    // The member's id is part of the list's question, and the rights drawn from the staff map
    // touch the header, filters, buttons and cards, so the query is renewed and every part
    // redrawn.
    connect(&services.staff(), &StaffController::changed, this, [this] {
        _refreshQuery();
        _schedule(Everything);
    });
    connect(&services.terminalConfig(), &TerminalConfigController::changed, this, [this] { _schedule(Everything); });

    // Gives _data the member and own session at once. While the scope is still being read, no list
    // question leaves from here.
    _refreshQuery();
    // Called directly and not through the timer, so what is dirty by now is drawn before control
    // returns to the event loop.
    _render();
    // The start-up work (the network's first answers, the peer service) waits until the screen's
    // first frame is painted: queued from here, it ran ahead of that frame and held it up.
    FirstFrame::then(this, this, [this] { _startWork(); });
}

// Takes a guarded pointer because the screen can be destroyed while the database reads; it is
// tested again after the await and in the error path before use.
QCoro::Task<> OrdersScreen::_openScoped(QPointer<OrdersScreen> screen)
{
    // The member as signed in now: the stored map says the same, and reading it would cost the
    // first list another round trip.
    const std::optional<qint64> member = staffIdOf(screen->_services.staff().state());
    // Built with an empty scope, since none is known yet. The filter that comes back beside the
    // answer is the one given to seed, so the rows and the conditions held in _data belong
    // together.
    OrderListFilter filter = screen->_view.listFilter(member, {});
    try {
        const ScopedOrderList first = co_await OrderListAnswers::readScoped(
            screen->_services.database(), std::move(filter), member, screen->_services.clock().nowUtc());
        if (!screen)
            co_return;
        // Seeding comes before the scope is adopted: scopeChanged leads to _refreshQuery, which
        // should find these conditions already in place and not ask for the same list twice.
        screen->_data->seed(first.filter, first.answer);
        screen->_work->adoptScope(first.scope);
    } catch (const std::exception &error) {
        logOrdersScreenFailure(QString::fromUtf8(error.what()));
        // Unscoped, as before any scope is known, rather than no list at all.
        if (screen) {
            // Opens the gate in _refreshQuery, which otherwise returns before setFilter while no
            // scope is loaded.
            screen->_scopeFailed = true;
            screen->_refreshQuery();
        }
    }
}

OrdersScreen::~OrdersScreen()
{
    _closeHooks();
}

// Runs from onClosed and again from the destructor, so it has to bear being repeated. Passing this
// names the same owner that set the hooks.
void OrdersScreen::_closeHooks()
{
    _services.ordersScreenCloseSessionHook().clear(this);
    _services.ordersScreenCloseDayHook().clear(this);
}

// A closed screen may live on until it is deleted, so the hooks, the background work and the data
// updates are stopped here and not left to the destructor.
void OrdersScreen::onClosed()
{
    _closeHooks();
    _work->close();
    _data->setActive(false);
}

void OrdersScreen::_startWork()
{
    // Both the first painted frame and onHidden lead here, in either order; the flag lets only the
    // first of them start the work.
    if (_startedWork)
        return;
    _startedWork = true;
    runDetached(_work->start(), logOrdersScreenFailure);
}

void OrdersScreen::onShown()
{
    _data->setActive(true);
    // Scheduling Nothing adds no part but starts the timer for those left over, such as a List
    // that _render put back while the screen was covered.
    if (_dirty)
        _schedule(Nothing);
}

void OrdersScreen::onHidden()
{
    _data->setActive(false);
    // Covered before its first frame (the sales screen put back on top at start): its work does not
    // wait for a frame it may not paint soon.
    _startWork();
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

    _header = new OrdersHeader(page);
    connect(_header, &OrdersHeader::syncRequested, this, [this] { runDetached(sync(), logOrdersScreenFailure); });
    connect(_header, &OrdersHeader::tablesRequested, this, [this] { _run(_actions.openTables); });
    connect(_header, &OrdersHeader::languageRequested, this,
            [this] { runDetached(showLanguageDialog(this, _services), logOrdersScreenFailure); });
    connect(_header, &OrdersHeader::logoutRequested, this, [this] { _run(_actions.logout); });
    connect(_header, &OrdersHeader::menuOpening, this, &OrdersScreen::_fillMenu);
    column->addWidget(_header);

    _filterBar = new OrdersFilterBar(page);
    connect(_filterBar, &OrdersFilterBar::searchEdited, this, &OrdersScreen::setSearchText);
    connect(_filterBar, &OrdersFilterBar::sortToggled, this, &OrdersScreen::toggleSort);
    connect(_filterBar, &OrdersFilterBar::filtersRequested, this,
            [this] { runDetached(openFilters(), logOrdersScreenFailure); });
    connect(_filterBar, &OrdersFilterBar::statusChosen, this, &OrdersScreen::chooseStatus);
    connect(_filterBar, &OrdersFilterBar::clearRequested, this, &OrdersScreen::clearFilters);
    column->addWidget(_filterBar);

    auto *totalSpacing = new QWidget(page);
    totalSpacing->setFixedHeight(8);
    column->addWidget(totalSpacing);
    _totalBar = new OrdersTotalBar(page);
    column->addWidget(_totalBar);
    column->addWidget(divider(page));

    _list = new OrdersList(page);
    // A tick changes both the card and the merge button's count, hence the two parts.
    connect(_list, &OrdersList::selectionToggled, this, [this](const QString &uuid, bool on) {
        _view.setSelected(uuid, on);
        _schedule(List | Bottom);
    });
    connect(_list, &OrdersList::printRequested, this, [this](const QString &uuid) { _runOn(_actions.printOrder, uuid); });
    connect(_list, &OrdersList::splitRequested, this, [this](const QString &uuid) { _runOn(_actions.split, uuid); });
    connect(_list, &OrdersList::settleRequested, this, [this](const QString &uuid) { _runOn(_actions.settle, uuid); });
    // The order is captured by value because the signal's reference need not outlive the emission.
    // Details open even while the screen is busy, unlike print, split and settle.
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
    // The busy test is needed although the button gets disabled: setBusy only schedules that, so a
    // click can land before the next _render. The selected uuids are captured at the click, so
    // later ticks do not alter a merge under way.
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
    // Being added first gives this page index 0. The access-denied page, made later by _render,
    // gets index 1, and both _render and showsAccessDenied count on these numbers.
    _stack->addWidget(page);
}

// Answers whether a new list question was asked, which _filtersChanged uses to choose between
// waiting for the answer and redrawing now. The member and own session are passed on even when the
// question is held back.
bool OrdersScreen::_refreshQuery()
{
    const std::optional<qint64> member = staffIdOf(_services.staff().state());
    _data->setMember(member);
    _data->setOwnSession(_work->ownSessionId());
    // Asking without a scope would list orders outside the member's session, so nothing is asked
    // until the scope is loaded. A failed read lifts the wait, and the list is then read unscoped.
    if (!_work->scope().loaded && !_scopeFailed)
        return false;
    return _data->setFilter(_view.listFilter(member, _work->scope()));
}

void OrdersScreen::_filtersChanged()
{
    // The list keeps showing the last answer until the new one comes, then starts at its top.
    const bool asked = _refreshQuery();
    // Kept once set: if a first change asks and a second one asks nothing before the answer is in,
    // the scroll to the top is still due.
    _scrollToTopOnAnswer = _scrollToTopOnAnswer || asked;
    // Without a new question (the same conditions), the ticks a chip emptied show at once.
    _schedule(Filters | Bottom | (asked ? Nothing : List));
}

// Parts are bit flags that add up in _dirty until the next draw. A running timer is not restarted,
// so a steady stream of changes cannot keep putting the draw off.
void OrdersScreen::_schedule(int parts)
{
    _dirty |= parts;
    if (!_renderTimer->isActive())
        _renderTimer->start();
}

// Draws at once; _render stops the timer, so a draw already scheduled is not done a second time.
void OrdersScreen::retranslate()
{
    _dirty |= Everything;
    _render();
}

void OrdersScreen::_render()
{
    _renderTimer->stop();
    // Emptied before drawing, so a part marked from here on is kept for the next pass. With Header
    // and List pending on a covered screen, the header is drawn and List alone goes back into
    // _dirty.
    int parts = std::exchange(_dirty, 0);
    const AppStrings strings = _services.strings();
    const std::optional<Json> &staff = _services.staff().state();
    const Json &config = _services.terminalConfig().state();
    // Worked out afresh on each pass, so a changed staff map or configuration needs no separate
    // update.
    const OrdersRights rights(staff, config);

    if (parts & Header) {
        if (!rights.canViewOrders() && !_denied) {
            // Made only for a member it is shown to: most never see it.
            _denied = new OrdersAccessDenied(_stack);
            connect(_denied, &OrdersAccessDenied::tablesRequested, this, [this] { _run(_actions.openTables); });
            _stack->addWidget(_denied);
        }
        // Index 1 is chosen only for a member without the right, and the block above has made that
        // page by then. Once made, it is kept and its texts are renewed with the header.
        _stack->setCurrentIndex(rights.canViewOrders() ? 0 : 1);
        if (_denied)
            _denied->present(strings);
        _header->present(_headerView(strings, config), strings);
        _totalBar->setVisible(rights.showsSessionTotal());
        // The session's own figures: its total is what was paid.
        const SessionTotals &total = _data->sessionTotal();
        _totalBar->present(QString::number(total.count) + u' ' + strings.talons(),
                           strings.sessionTotal() + u" : "_s + moneyText(total.totalCents, currency()));
    }
    if (parts & Filters)
        _filterBar->present(_view, strings, _busy, rights.showsOwnOrdersHint(_view.activeFilterCount()));
    if (parts & Bottom) {
        const QStringList selected = selectedOrders();
        // Merging takes at least two orders: with one tick the bar stays hidden, with two it
        // appears and the count in the button reads (2).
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
    // A screen that is not on the stack still draws, as when the constructor renders it. When
    // covered, List stays dirty without starting the timer, and onShown picks it up.
    if (parts & List) {
        // A covered screen draws nothing: it draws once when it comes back on top.
        if (isCurrent() || !isOnStack())
            _renderList(strings, rights);
        else
            _dirty |= List;
    }
}

OrdersHeaderView OrdersScreen::_headerView(const AppStrings &strings, const Json &config) const
{
    OrdersHeaderView view;
    // A configuration that is no object, or has no client, gives a null value here, so the title
    // falls back to the translated word for orders.
    const Json client = config.is_object() && config.contains("client") ? config.at("client") : Json();
    const bool namedClient = client.is_object() && client.contains("name") && client.at("name").is_string();
    view.title = namedClient ? jsonString(client, "name").value_or(QString()) : strings.orders();
    view.online = _online;
    view.pendingOperations = _data->pendingOperations();
    view.busy = _busy;
    const std::optional<Json> &staff = _services.staff().state();
    view.member = strings.waiter() + u" : "_s;
    // Without a staff map the chip shows a dash. With one it shows the name, then the id if there
    // is one: id 7 adds " #7".
    if (!staff || !staff->is_object()) {
        view.member += u"—"_s;
    } else {
        view.member += jsonString(*staff, "name").value_or(QString());
        if (const auto id = staffIdOf(staff))
            view.member += u" #"_s + QString::number(*id);
    }
    const auto number = _data->sessionNumber();
    view.session = number ? strings.session() + u" : "_s + QString::number(*number) : strings.noSession();
    const auto day = _data->dayDate();
    view.day = day ? strings.day() + u" : "_s + *day : strings.noDay();
    return view;
}

// Gathers all that the rows depend on into one value, from which the list works out what changed.
// A new input that affects the cards has to be added here, and its change has to schedule List.
void OrdersScreen::_renderList(const AppStrings &strings, const OrdersRights &rights)
{
    _list->setEmptyText(strings.noOrders());
    const auto &orders = _data->orders();
    OrderListInputs inputs;
    // No answer yet, or none after failed reads: nothing to list, which the list says.
    if (orders)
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
    // Scrolls after showOrders so that the top is that of the new rows. The flag is cleared as it
    // is read, so later redraws leave the user's position alone.
    if (std::exchange(_scrollToTopOnAnswer, false))
        _list->view()->scrollToTop();
}

// An unset action does nothing. QCoro tasks start at once, so this is valid when the action is
// called; after its first suspension the action must check for itself that the screen still
// exists. Being busy does not stop it, unlike _runOn.
void OrdersScreen::_run(const OrdersScreenActions::ScreenAction &action)
{
    if (action)
        runDetached(holdAndRun([action, this] { return action(*this); }), logOrdersScreenFailure);
}

void OrdersScreen::_runOn(const OrdersScreenActions::OrderAction &action, const QString &clientUuid)
{
    // Busy is tested here because the cards are redrawn as busy only at the next _render. The uuid
    // is copied for the time the action runs.
    if (action && !_busy)
        runDetached(holdAndRun([action, this, clientUuid] { return action(*this, clientUuid); }), logOrdersScreenFailure);
}

void OrdersScreen::_fillMenu()
{
    // Rights changed in the back office show at the next opening.
    runDetached(_work->refreshStaffProfile(true), logOrdersScreenFailure);
    const AppStrings strings = _services.strings();
    const OrdersRights rights(_services.staff().state(), _services.terminalConfig().state());
    QMenu *menu = _header->menu();
    // The menu is rebuilt at each opening; without clearing, the entries would pile up. An entry
    // whose right is missing is left out, not greyed.
    menu->clear();
    const QColor color = Theme::onSurfaceVariant();
    if (rights.canViewSessionJournal()) {
        menu->addAction(iconFor(Icon::History, color), strings.sessionJournal(), this,
                         [this] { _run(_actions.openSessionJournal); })
            ->setObjectName(u"session_journal"_s);
    }
    if (rights.canSeePrintQueue()) {
        menu->addAction(iconFor(Icon::Print, color), strings.printQueue(), this,
                         [this] { _run(_actions.openPrintQueue); })
            ->setObjectName(u"print_queue"_s);
    }
    if (rights.canAccessSettings()) {
        menu->addAction(iconFor(Icon::Settings, color), strings.settings(), this,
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
    // Outside a navigator there is nothing to replace. The whole stack goes, this screen included,
    // so no further work on the screen should follow the call.
    if (Navigator *navigator = this->navigator())
        navigator->replaceAll(Routes::make(Screen::TerminalRevoked, _services, navigator));
}

// A flag, not a count: if two actions overlap, the first setBusy(false) ends the busy state for
// both.
void OrdersScreen::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    _schedule(Header | Filters | Bottom | List);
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
    // The session total and the cards both take their currency from here, so they fall back to the
    // same code when the configuration names none.
    return jsonString(config, "currency").value_or(u"MAD"_s);
}

void OrdersScreen::chooseStatus(const QString &status)
{
    _view.setStatus(status);
    _filtersChanged();
}

void OrdersScreen::setSearchText(const QString &text)
{
    // An edit signal that repeats the text already held would otherwise count as a filter change.
    if (text == _view.search())
        return;
    _view.setSearch(text);
    _filtersChanged();
}

void OrdersScreen::toggleSort()
{
    // If turning the order round does not change the question, _filtersChanged schedules List
    // itself, and the new direction reaches the cards through newestFirst.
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
    // Folding a group asks the database nothing: the same orders are drawn again with the changed
    // set of collapsed groups.
    _view.toggleGroup(key);
    _schedule(List);
}

QCoro::Task<> OrdersScreen::openFilters()
{
    if (_busy)
        co_return;
    QPointer<OrdersScreen> self(this);
    // Copied, because it is used again after the await, when the controller's own state may have
    // changed. The dialog thus opens for the member who asked for it.
    const std::optional<Json> staff = _services.staff().state();
    std::vector<StaffData> rows = co_await OrderQueries::staffByName(_services.database());
    if (!self)
        co_return;
    // Read after the await, so the reference is not held across that suspension; the entries are
    // copied into methods before the dialog suspends again.
    const Json &config = _services.terminalConfig().state();
    Json methods = Json::array();
    if (config.is_object() && config.contains("delivery_methods") && config.at("delivery_methods").is_array()) {
        for (const Json &method : config.at("delivery_methods")) {
            // Only objects are passed on: a list holding one object, a number and a null gives one
            // method. Without the array the dialog gets an empty list.
            if (method.is_object())
                methods.push_back(method);
        }
    }
    const std::optional<OrderFilters> chosen = co_await showOrderFiltersDialog(
            this, _services.strings(), std::move(rows), std::move(methods), _view.dialogFilters(staffIdOf(staff)));
    // The screen may have gone while the dialog was open, and a dialog left without a choice keeps
    // the filters as they were.
    if (!self || !chosen)
        co_return;
    applyFilters(*chosen);
}

bool OrdersScreen::showsAccessDenied() const
{
    // Tells what the last _render chose, so after a change of rights it holds the earlier answer
    // until the scheduled draw has run.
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
    // Counts the model's cards, built or not, as of the last list draw. On a covered screen it can
    // lag behind the data until onShown has it redrawn.
    return _list->model().cardCount();
}
