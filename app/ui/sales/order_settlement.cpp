/*
 * Answers false at once for any order: the arguments are left unread and no payment is recorded
 * here.
 */
#include "order_settlement.h"

QCoro::Task<bool> settleZantoOrder(QPointer<Page> context, ServiceContainer &services, Json config,
                                   QString currency, Order order, AppStrings strings)
{
    Q_UNUSED(context)
    Q_UNUSED(services)
    Q_UNUSED(config)
    Q_UNUSED(currency)
    Q_UNUSED(order)
    Q_UNUSED(strings)
    co_return false;
}
