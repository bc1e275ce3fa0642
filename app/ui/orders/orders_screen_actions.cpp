/*
 * Builds the default table of what the orders screen's buttons run. Empty dependencies are filled
 * first, then copied into the entries that need them, so the table does not rely on the argument
 * it was built from; the prompter alone is a bare pointer and has to outlive the merge entry.
 * Entries on orders wrap the screen in a QPointer and hand over to OrderActions, while both
 * closings share one flow object kept as a child of the screen.
 */
#include "orders_screen_actions.h"

#include "order_actions.h"
#include "orders_screen.h"
#include "providers.h"
#include "ui/closing/closing_dialogs.h"
#include "ui/closing/closing_flows.h"
#include "ui/kit/navigator.h"
#include "ui/settlement/order_settlement.h"
#include "ui/routes.h"

namespace {

// The closings of one orders screen: one flow per screen, so a second tap while a closing runs
// finds it running; its questions are overlays over that screen.
class ScreenClosing final : public QObject
{
public:
    explicit ScreenClosing(OrdersScreen &screen)
        : QObject(&screen), prompter(&screen, screen.services().strings()),
          flows(new ClosingFlows(screen.services(), &screen, prompter))
    {
        // The key closingOf looks up: if the two names differed, each tap would make another flow
        // and a running one would not be found.
        setObjectName(QStringLiteral("screenClosing"));
    }

    // Declared before flows because members are initialised in this order and the flows are built
    // with the prompter.
    OverlayClosingPrompter prompter;
    ClosingFlows *flows;
};

ClosingFlows &closingOf(OrdersScreen &screen)
{
    // The class has no Q_OBJECT, so the type test here is only that of QObject; the name has to
    // stay unique among the screen's direct children.
    auto *closing = screen.findChild<ScreenClosing *>(QStringLiteral("screenClosing"), Qt::FindDirectChildrenOnly);
    if (!closing)
        closing = new ScreenClosing(screen);
    // Set on each call, as the helper lives as long as the screen and the strings may have changed
    // since it was made.
    closing->prompter.setStrings(screen.services().strings());
    return *closing->flows;
}

} // namespace

OrdersScreenActions OrdersScreenActions::defaults()
{
    return defaults({});
}

OrdersScreenActions OrdersScreenActions::defaults(OrderActionDeps deps)
{
    if (!deps.settle)
        deps.settle = settleZantoOrder;
    if (!deps.salesScreen)
        deps.salesScreen = [](ServiceContainer &services) { return Routes::make(Screen::Sales, services); };
    if (!deps.settingsScreen)
        deps.settingsScreen = [](ServiceContainer &services) { return Routes::make(Screen::Settings, services); };
    if (!deps.loginScreen)
        deps.loginScreen = [](ServiceContainer &services) { return Routes::make(Screen::Login, services); };

    OrdersScreenActions actions;
    actions.printOrder = [](OrdersScreen &screen, QString uuid) {
        return OrderActions::printOrder(QPointer<OrdersScreen>(&screen), std::move(uuid));
    };
    actions.printLabels = [](OrdersScreen &screen, QString uuid) {
        return OrderActions::printLabels(QPointer<OrdersScreen>(&screen), std::move(uuid));
    };
    // The capture holds its own copy of the function, which stays valid after deps is gone.
    actions.settle = [settle = deps.settle](OrdersScreen &screen, QString uuid) {
        return OrderActions::settle(QPointer<OrdersScreen>(&screen), settle, std::move(uuid));
    };
    actions.split = [](OrdersScreen &screen, QString uuid) {
        return OrderActions::split(QPointer<OrdersScreen>(&screen), std::move(uuid));
    };
    actions.merge = [prompter = deps.prompter](OrdersScreen &screen, QStringList uuids) {
        return OrderActions::merge(QPointer<OrdersScreen>(&screen), std::move(uuids), prompter);
    };
    actions.newOrder = [make = deps.salesScreen](OrdersScreen &screen) {
        return OrderActions::newOrder(QPointer<OrdersScreen>(&screen), make);
    };
    actions.logout = [make = deps.loginScreen](OrdersScreen &screen) {
        return OrderActions::logout(QPointer<OrdersScreen>(&screen), make);
    };
    actions.openSettings = [make = deps.settingsScreen](OrdersScreen &screen) {
        return OrderActions::openSettings(QPointer<OrdersScreen>(&screen), make);
    };
    // Without a navigator the tap does nothing. The co_return makes the lambda a coroutine
    // although it never waits.
    actions.openTables = [](OrdersScreen &screen) -> QCoro::Task<> {
        if (Navigator *navigator = screen.navigator())
            navigator->push(Routes::make(Screen::Tables, screen.services(), navigator));
        co_return;
    };
    actions.openPrintQueue = [](OrdersScreen &screen) -> QCoro::Task<> {
        co_await Routes::showPrintQueue(&screen, screen.services());
    };
    // The session id is read before the first wait, and the screen is not touched after it.
    actions.closeSession = [](OrdersScreen &screen) -> QCoro::Task<> {
        co_await closingOf(screen).closeSession(screen.ownSessionId());
    };
    actions.closeDay = [](OrdersScreen &screen) -> QCoro::Task<> {
        co_await closingOf(screen).closeDay();
    };
    actions.openSessionJournal = [](OrdersScreen &screen) -> QCoro::Task<> {
        if (Navigator *navigator = screen.navigator())
            navigator->push(Routes::make(Screen::SessionJournal, screen.services(), navigator));
        co_return;
    };
    // The details offer the row's own actions, as the screen's entries run them.
    OrdersScreenActions entries = actions;
    // The copy was taken before this assignment, so the openDetails inside it is empty.
    actions.openDetails = [entries](OrdersScreen &screen, Order order) {
        return OrderActions::openDetails(QPointer<OrdersScreen>(&screen), entries, std::move(order));
    };
    return actions;
}
