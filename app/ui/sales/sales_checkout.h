#pragma once

#include "till/cart_state.h"
#include "till/sale_recorder.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class Navigator;
class Page;
class Prompter;
class SalesScreenController;
class ServiceContainer;

// The cart panel's way to an order: paid at once (checkout), held, or sent to preparation unpaid,
// and the schedule of a take-away or delivery order. The sales screen owns it and wires its cart
// panel's buttons to these entries. It asks the member's order-taking rules, opens the payment
// screen and the dialogs, and hands the cart, the member and the payment down to the till's
// SaleRecorder, which records the order. Its rules, busy flag, staff and sync step come from the
// screen's controller; the page is only where the payment screen and the dialogs open, and what a
// checkout or a send to preparation closes. Work that outlives the screen keeps services and ids.
class SalesCheckout final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesCheckout)

public:
    static const QString kScheduleExpired;

    SalesCheckout(ServiceContainer &services, SalesScreenController &controller, Page &page,
                  QObject *parent = nullptr);

    QCoro::Task<> checkout();
    QCoro::Task<> hold();
    QCoro::Task<> sendToPreparation();
    // The scheduling dialog of the schedule button.
    QCoro::Task<> openSchedule();

    // Whether one of the entries above is running (a second tap meanwhile does nothing).
    [[nodiscard]] bool isActionInFlight() const { return _inFlight; }

    // The settings action of a printer notice raised after the screen closed: pushes the settings
    // hub on the navigator that showed the sales screen when the signed-in member may open it.
    [[nodiscard]] static std::function<void()> settingsAction(ServiceContainer &services,
                                                              QPointer<Navigator> navigator);

private:
    class InFlight;
    class BusyHold;
    enum class OpenOrderResult { recorded, stopped, failed };

    [[nodiscard]] bool _passesTableRules(const CartState &snapshot);
    QCoro::Task<> _checkout();
    QCoro::Task<> _sendToPreparation();
    QCoro::Task<OpenOrderResult> _createOpenOrder(bool preparation);
    QCoro::Task<> _openSchedule();

    [[nodiscard]] static SaleRecorder _recorder(ServiceContainer &services);
    static QCoro::Task<bool> _ensureFreshSchedule(ServiceContainer &services, QPointer<Page> page,
                                                  CartState snapshot);
    static QCoro::Task<bool> _confirmTightSchedule(ServiceContainer &services, QPointer<Page> page,
                                                   Prompter *prompter, QDateTime scheduled, int preparationMinutes);
    static QCoro::Task<> _syncStep(QPointer<SalesCheckout> checkout, QPointer<Page> page, ServiceContainer &services);
    static void _notify(const QPointer<Page> &page, const QString &text);
    // Runs an entry unless one is in flight, and shows any failure it did not handle itself while
    // the screen is open.
    QCoro::Task<> _run(std::function<QCoro::Task<>()> body);

    ServiceContainer &_services;
    SalesScreenController &_controller;
    QPointer<Page> _page;
    bool _inFlight = false;
};
