#pragma once

#include "data/local/tables.h"
#include "ui/kit/tap_frame.h"

class AppStrings;
class QCheckBox;
class QToolButton;
struct OrderListLookups;

// What a card shows beside its order.
struct OrderCardContext
{
    const AppStrings *strings = nullptr;
    const OrderListLookups *lookups = nullptr;
    QString currency;
    bool canPrintOrders = false;
    bool directWaiter = false;
    bool selected = false;
    bool busy = false;
};

// One order of the list: a tick box (open orders) or a state icon, place and ticket, total and
// payment, time, item count and waiter, the delivery contact, and the print, split and settle
// buttons. A tap anywhere else (or its accessible press) asks for the details, also while busy.
class OrderCard final : public TapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderCard)

public:
    OrderCard(Order order, const OrderCardContext &context, QWidget *parent = nullptr);

    [[nodiscard]] const Order &order() const { return _order; }
    [[nodiscard]] QCheckBox *selectBox() const { return _select; }
    [[nodiscard]] QToolButton *printButton() const { return _print; }
    [[nodiscard]] QToolButton *splitButton() const { return _split; }
    [[nodiscard]] QToolButton *settleButton() const { return _settle; }

Q_SIGNALS:
    void selectionToggled(const QString &clientUuid, bool selected);
    void printRequested(const QString &clientUuid);
    void splitRequested(const QString &clientUuid);
    void settleRequested(const QString &clientUuid);
    void detailsRequested(const QString &clientUuid);

private:
    Order _order;
    QCheckBox *_select = nullptr;
    QToolButton *_print = nullptr;
    QToolButton *_split = nullptr;
    QToolButton *_settle = nullptr;
};
