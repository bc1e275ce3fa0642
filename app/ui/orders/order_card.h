#pragma once

#include "data/local/table_rows.h"
#include "ui/kit/tap_frame.h"

class IconView;
class PlainLabel;
class CheckBox;
class QCheckBox;
class QHBoxLayout;
class QToolButton;
struct OrderCardData;

// One order of the list: a tick box (open orders) or a state icon, place and ticket, total and
// payment, time, item count and waiter, the delivery contact, and the print, split and settle
// buttons. A tap anywhere else (or its accessible press) asks for the details, also while busy.
// The list shows it again for another order, or for the same order changed, by bind(): its
// widgets are kept and only their texts, states and presence change.
class OrderCard final : public TapFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderCard)

public:
    explicit OrderCard(QWidget *parent = nullptr);
    OrderCard(const OrderCardData &data, QWidget *parent);

    void bind(const OrderCardData &data);

    [[nodiscard]] const Order &order() const { return _order; }
    // Each is null while the card's order does not offer it.
    [[nodiscard]] QCheckBox *selectBox() const;
    [[nodiscard]] QToolButton *printButton() const;
    [[nodiscard]] QToolButton *splitButton() const;
    [[nodiscard]] QToolButton *settleButton() const;

Q_SIGNALS:
    void selectionToggled(const QString &clientUuid, bool selected);
    void printRequested(const QString &clientUuid);
    void splitRequested(const QString &clientUuid);
    void settleRequested(const QString &clientUuid);
    void detailsRequested(const Order &order);

private:
    Order _order;
    CheckBox *_select = nullptr;
    IconView *_state = nullptr;
    PlainLabel *_title = nullptr;
    PlainLabel *_total = nullptr;
    PlainLabel *_paymentState = nullptr;
    PlainLabel *_paymentMethod = nullptr;
    PlainLabel *_details = nullptr;
    PlainLabel *_delivery = nullptr;
    QToolButton *_print = nullptr;
    QToolButton *_split = nullptr;
    QToolButton *_settle = nullptr;
};
