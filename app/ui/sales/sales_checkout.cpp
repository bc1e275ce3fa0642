#include "sales_checkout.h"

#include "sales_checkout_host.h"

SalesCheckout::SalesCheckout(ServiceContainer &services, SalesCheckoutHost &host, QObject *parent)
    : QObject(parent), _services(services), _host(host)
{
}

QCoro::Task<> SalesCheckout::checkout()
{
    co_return;
}

QCoro::Task<> SalesCheckout::hold()
{
    co_return;
}

QCoro::Task<> SalesCheckout::sendToPreparation()
{
    co_return;
}

QCoro::Task<> SalesCheckout::openSchedule()
{
    co_return;
}
