#include "orders_screen_actions.h"

#include "orders_screen.h"
#include "ui/navigator.h"
#include "ui/print_queue_services.h"
#include "ui/sales_screen.h"
#include "ui/sign_out.h"
#include "ui/tables_screen.h"

OrdersScreenActions OrdersScreenActions::defaults()
{
    OrdersScreenActions actions;
    actions.newOrder = [](OrdersScreen &screen) -> QCoro::Task<> {
        if (Navigator *navigator = screen.navigator())
            navigator->push(new SalesScreen(screen.services()));
        co_return;
    };
    actions.openTables = [](OrdersScreen &screen) -> QCoro::Task<> {
        if (Navigator *navigator = screen.navigator())
            navigator->push(new TablesScreen(screen.services()));
        co_return;
    };
    actions.openPrintQueue = [](OrdersScreen &screen) -> QCoro::Task<> {
        auto showing = showPrintQueueDialog(&screen, screen.services());
        co_await std::move(showing);
    };
    actions.logout = [](OrdersScreen &screen) -> QCoro::Task<> {
        auto signingOut = signOutToLogin(screen.services(), screen.navigator());
        co_await std::move(signingOut);
    };
    return actions;
}
