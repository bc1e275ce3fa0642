#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

class SalesCheckoutHost;
class ServiceContainer;

// Turns the cart into an order: paid at once (checkout), held, or sent to preparation unpaid,
// and schedules a take-away or delivery order. The sales screen owns it and wires its cart
// panel's buttons to these entries.
class SalesCheckout final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesCheckout)

public:
    SalesCheckout(ServiceContainer &services, SalesCheckoutHost &host, QObject *parent = nullptr);

    QCoro::Task<> checkout();
    QCoro::Task<> hold();
    QCoro::Task<> sendToPreparation();
    // The scheduling dialog of the schedule button.
    QCoro::Task<> openSchedule();

private:
    ServiceContainer &_services;
    SalesCheckoutHost &_host;
};
