/*
 * Builds a set of callbacks that lead to the real settlement, order details dialog, pages and
 * print queue. Each page factory makes its page through Routes only when it is called, so creating
 * the set opens nothing.
 */
#include "ui/tables/tables_screen_calls.h"

#include "ui/settlement/order_details_dialog.h"
#include "ui/printing/print_queue_services.h"
#include "ui/settlement/order_settlement.h"
#include "ui/routes.h"

TablesScreenCalls TablesScreenCalls::defaults()
{
    TablesScreenCalls calls;
    calls.settle = settleZantoOrder;
    // The by-value arguments are moved on into the dialog call, so this extra layer adds no
    // further copies. The context and the services are only passed through and must live as long
    // as the dialog's task needs them.
    calls.showDetails = [](QWidget *context, ServiceContainer &services, Order order, AppStrings strings,
                           QString currency, QString label, std::function<void()> onCheckout,
                           std::function<void()> onPrintReceipt, std::function<void()> onPrintLabels,
                           bool showSendToPreparation) {
        return showZantoOrderDetailsDialog(context, services, std::move(order), std::move(strings),
                                           std::move(currency), std::move(label), std::move(onCheckout),
                                           std::move(onPrintReceipt), std::move(onPrintLabels),
                                           showSendToPreparation);
    };
    calls.makeSales = [](ServiceContainer &services) { return Routes::make(Screen::Sales, services); };
    calls.makeOrders = [](ServiceContainer &services) { return Routes::make(Screen::Orders, services); };
    calls.makeSettings = [](ServiceContainer &services) { return Routes::make(Screen::Settings, services); };
    calls.showPrintQueue = [](QWidget *context, ServiceContainer &services) {
        return showPrintQueueDialog(context, services);
    };
    return calls;
}
