/*
 * Completes a set of callbacks by putting the real settlement, dialogs and pages into the entries
 * that were left empty. Entries already set are kept, so a caller can replace just one of them.
 */
#include "ui/tables/tables_screen_deps.h"

#include "ui/routes.h"
#include "ui/settlement/order_details_dialog.h"

TablesScreenDeps TablesScreenDeps::withDefaults() &&
{
    // Callable on an rvalue only, because the entries are moved out of the object, which should
    // not be used afterwards.
    TablesScreenDeps deps = std::move(*this);
    // An empty std::function tests as false. With only settle given, this branch is skipped and
    // the other five entries are filled.
    if (!deps.settle)
        deps.settle = settleZantoOrder;
    if (!deps.showDetails) {
        deps.showDetails = [](QWidget *context, ServiceContainer &services, Order order, AppStrings strings,
                              QString currency, QString label, std::function<void()> onCheckout,
                              std::function<void()> onPrintReceipt, std::function<void()> onPrintLabels,
                              bool showSendToPreparation) {
            return showZantoOrderDetailsDialog(context, services, std::move(order), std::move(strings),
                                               std::move(currency), std::move(label), std::move(onCheckout),
                                               std::move(onPrintReceipt), std::move(onPrintLabels),
                                               showSendToPreparation);
        };
    }
    if (!deps.makeSales)
        deps.makeSales = [](ServiceContainer &services) { return Routes::make(Screen::Sales, services); };
    if (!deps.makeOrders)
        deps.makeOrders = [](ServiceContainer &services) { return Routes::make(Screen::Orders, services); };
    if (!deps.makeSettings)
        deps.makeSettings = [](ServiceContainer &services) { return Routes::make(Screen::Settings, services); };
    if (!deps.showPrintQueue) {
        deps.showPrintQueue = [](QWidget *context, ServiceContainer &services) {
            return Routes::showPrintQueue(context, services);
        };
    }
    return deps;
}
