/*
 * Completes without suspending, so a caller that awaits it goes on at once. It opens nothing and
 * runs none of the three actions; Q_UNUSED only keeps the compiler from warning about the
 * parameters.
 */
#include "order_details_dialog.h"

QCoro::Task<> showZantoOrderDetailsDialog(QWidget *context, ServiceContainer &services, Order order,
                                          AppStrings strings, QString currency, QString label,
                                          std::function<void()> onCheckout,
                                          std::function<void()> onPrintReceipt,
                                          std::function<void()> onPrintLabels, bool showSendToPreparation)
{
    Q_UNUSED(context)
    Q_UNUSED(services)
    Q_UNUSED(order)
    Q_UNUSED(strings)
    Q_UNUSED(currency)
    Q_UNUSED(label)
    Q_UNUSED(onCheckout)
    Q_UNUSED(onPrintReceipt)
    Q_UNUSED(onPrintLabels)
    Q_UNUSED(showSendToPreparation)
    co_return;
}
