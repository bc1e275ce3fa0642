#pragma once

#include "order_list_model.h"
#include "ui/kit/widget_list_view.h"

#include <QWidget>

class OrderCard;
class PlainLabel;
class QStackedLayout;

// The orders screen's list: the group headers and order cards of OrderListModel in a
// WidgetListView, and the "no orders" line while there is no order to show: an empty answer, or no
// answer yet (the first one comes well within the time a ring would flash, and when the first
// reads fail there is still nothing to list).
class OrdersList final : public QWidget, private WidgetListDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersList)

public:
    explicit OrdersList(QWidget *parent = nullptr);
    ~OrdersList() override;

    // Draws the list from these inputs, by difference with what it shows.
    void showOrders(const OrderListInputs &inputs);
    void setEmptyText(const QString &text);

    // Whether the "no orders" line is what the list shows.
    [[nodiscard]] bool showsEmpty() const;
    [[nodiscard]] const OrderListModel &model() const { return _model; }
    [[nodiscard]] WidgetListView *view() const { return _view; }
    // The cards built now (those in and near view), in list order.
    [[nodiscard]] QList<OrderCard *> cards() const;
    // Scrolls the order's card into view and answers it; null when the order is not listed.
    OrderCard *cardFor(const QString &clientUuid);
    // The card of an order whose card is built now, without scrolling.
    [[nodiscard]] OrderCard *builtCardFor(const QString &clientUuid) const;

Q_SIGNALS:
    void selectionToggled(const QString &clientUuid, bool selected);
    void printRequested(const QString &clientUuid);
    void splitRequested(const QString &clientUuid);
    void settleRequested(const QString &clientUuid);
    void detailsRequested(const Order &order);
    void groupToggled(const QString &groupKey);

private:
    QWidget *create(int kind, QWidget *parent) override;
    void bind(QWidget *widget, const QModelIndex &index) override;

    OrderListModel _model;
    QStackedLayout *_stack = nullptr;
    WidgetListView *_view = nullptr;
    PlainLabel *_empty = nullptr;
};
