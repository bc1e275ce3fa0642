#pragma once

#include "core/json.h"
#include "orders_screen_actions.h"
#include "orders_view_state.h"
#include "ui/kit/page.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class AppStrings;
class OrderCard;
class OrdersAccessDenied;
class OrdersFilterBar;
class OrdersHeader;
class OrdersList;
class OrdersTotalBar;
struct OrdersHeaderView;
class OrdersRights;
class OrdersBackgroundWork;
class OrdersScreenData;
class QFrame;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;
class ServiceContainer;

// What the orders screen uses beyond the container; an empty member takes the real one.
struct OrdersScreenDeps
{
    std::optional<OrdersScreenActions> actions;
};

// The cashier's working screen: the orders of the open sessions, grouped by place, with the
// filters, the identity and session-total bars, and the background work of the terminal while it
// is open. The rules live in OrdersViewState, OrdersRights, OrderGrouping and the background and
// data objects; this class only shows them.
class OrdersScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersScreen)

public:
    explicit OrdersScreen(ServiceContainer &services, OrdersScreenDeps deps = {}, QWidget *parent = nullptr);
    ~OrdersScreen() override;

    [[nodiscard]] ServiceContainer &services() const { return _services; }
    [[nodiscard]] OrdersBackgroundWork &backgroundWork() const { return *_work; }
    [[nodiscard]] OrdersScreenData &data() const { return *_data; }
    [[nodiscard]] const OrdersViewState &viewState() const { return _view; }

    // For the order actions: the busy state disables the screen's buttons while one runs.
    [[nodiscard]] bool isBusy() const { return _busy; }
    void setBusy(bool busy);
    // One sync step (the sync button's).
    QCoro::Task<> sync();
    [[nodiscard]] QStringList selectedOrders() const;
    void deselect(const QString &clientUuid);
    void clearSelection();
    [[nodiscard]] std::optional<qint64> ownSessionId() const;
    [[nodiscard]] QString currency() const;

    // The status chips, the search, the sort and the filters, as the member would use them.
    void chooseStatus(const QString &status);
    void setSearchText(const QString &text);
    void toggleSort();
    void applyFilters(const OrderFilters &filters);
    void clearFilters();
    QCoro::Task<> openFilters();
    void toggleGroup(const QString &key);

    [[nodiscard]] bool showsAccessDenied() const;
    // The cards built now: those in and near view, in list order.
    [[nodiscard]] QList<OrderCard *> cards() const;
    // Scrolls the order's card into view; null when the order is not listed.
    OrderCard *cardFor(const QString &clientUuid);
    // Orders the list holds (in unfolded groups), built or not.
    [[nodiscard]] int listedOrders() const;
    [[nodiscard]] OrdersList *list() const { return _list; }

    void retranslate() override;

protected:
    void onShown() override;
    void onHidden() override;
    void onClosed() override;

private:
    // What a render pass redraws.
    enum Part { Nothing = 0, Header = 1, Filters = 2, Bottom = 4, List = 8, Everything = 15 };

    static QCoro::Task<> runHook(QPointer<OrdersScreen> screen,
                                 OrdersScreenActions::ScreenAction OrdersScreenActions::*which);
    static QCoro::Task<> _openScoped(QPointer<OrdersScreen> screen);
    void _build();
    // Whether the list query started anew.
    bool _refreshQuery();
    void _filtersChanged();
    void _schedule(int parts);
    void _render();
    [[nodiscard]] OrdersHeaderView _headerView(const AppStrings &strings, const Json &config) const;
    void _renderList(const AppStrings &strings, const OrdersRights &rights);
    void _run(const OrdersScreenActions::ScreenAction &action);
    void _runOn(const OrdersScreenActions::OrderAction &action, const QString &clientUuid);
    void _fillMenu();
    void _showReminder(qint64 count);
    void _terminalRefused();
    void _closeHooks();
    // The start-up work, once.
    void _startWork();

    ServiceContainer &_services;
    OrdersScreenActions _actions;
    OrdersBackgroundWork *_work = nullptr;
    OrdersScreenData *_data = nullptr;
    OrdersViewState _view;
    bool _busy = false;
    bool _online = true;
    bool _scopeFailed = false;
    bool _scrollToTopOnAnswer = false;
    bool _startedWork = false;
    int _dirty = Everything;
    QTimer *_renderTimer = nullptr;

    QStackedWidget *_stack = nullptr;
    OrdersHeader *_header = nullptr;
    OrdersFilterBar *_filterBar = nullptr;
    OrdersTotalBar *_totalBar = nullptr;
    OrdersList *_list = nullptr;
    QFrame *_mergeBar = nullptr;
    QPushButton *_mergeButton = nullptr;
    QPushButton *_newOrder = nullptr;
    OrdersAccessDenied *_denied = nullptr;
};
