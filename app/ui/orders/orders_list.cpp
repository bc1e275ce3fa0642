/*
 * Switches between two pages, the scrolling list of rows and a centred line of text for when there
 * are none. Each showOrders call passes its inputs to the model, and the view gets its row widgets
 * through this class as delegate: create makes and wires a widget, bind fills it from the model's
 * row. What the user does on a card or header leaves as this class's own signals. Orders are found
 * by the row key "order:" plus their client uuid.
 */
#include "orders_list.h"

#include "order_card.h"
#include "order_group_header.h"
#include "ui/kit/plain_label.h"

#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OrdersList::OrdersList(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"orders_list"_s);
    _stack = new QStackedLayout(this);

    _view = new WidgetListView(this);
    _view->setObjectName(u"orders_list_view"_s);
    _view->widget()->setObjectName(u"orders_list_body"_s);
    _view->setListMargins(QMargins(12, 8, 12, 8));
    _view->setRowSpacing(6);
    _view->setModel(&_model, OrderListModel::KeyRole, OrderListModel::KindRole);
    _view->setDelegate(this);
    _stack->addWidget(_view);

    auto *empty = new QWidget(this);
    auto *emptyColumn = new QVBoxLayout(empty);
    _empty = PlainLabel::create(QString(), empty, u"orders_empty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    emptyColumn->addWidget(_empty);
    _stack->addWidget(empty);
    // A QStackedLayout makes the first page added the current one, which is the list here, so the
    // empty page is chosen by hand until showOrders finds rows.
    _stack->setCurrentWidget(empty);
}

// Left to Qt's parent-child cleanup, the view would go in ~QWidget, when _model and the delegate
// base are already destroyed.
OrdersList::~OrdersList()
{
    // The view's widgets go before the model and the delegate they were made by.
    delete _view;
}

void OrdersList::showOrders(const OrderListInputs &inputs)
{
    _model.update(inputs);
    QWidget *page = _model.rowCount() > 0 ? static_cast<QWidget *>(_view) : _empty->parentWidget();
    if (_stack->currentWidget() != page)
        _stack->setCurrentWidget(page);
}

void OrdersList::setEmptyText(const QString &text)
{
    _empty->setText(text);
}

bool OrdersList::showsEmpty() const
{
    return _stack->currentWidget() == _empty->parentWidget();
}

QList<OrderCard *> OrdersList::cards() const
{
    // The rows as the model has them now, not as the last pass left them.
    _view->updateNow();
    QList<OrderCard *> cards;
    // Built widgets include group headers; the cast leaves those out.
    for (QWidget *widget : _view->builtWidgets()) {
        if (auto *card = qobject_cast<OrderCard *>(widget))
            cards << card;
    }
    return cards;
}

OrderCard *OrdersList::cardFor(const QString &clientUuid)
{
    // Pending model changes are applied first, so an order from the latest showOrders already has
    // a row to scroll to.
    _view->updateNow();
    return qobject_cast<OrderCard *>(_view->scrollTo(u"order:"_s + clientUuid));
}

OrderCard *OrdersList::builtCardFor(const QString &clientUuid) const
{
    return qobject_cast<OrderCard *>(_view->widgetFor(u"order:"_s + clientUuid));
}

QWidget *OrdersList::create(int kind, QWidget *parent)
{
    // Signals are connected here and not in bind, so a widget keeps one connection per signal
    // however often it is bound.
    if (kind == OrderListModel::HeaderKind) {
        auto *header = new OrderGroupHeader(parent);
        connect(header, &OrderGroupHeader::toggleRequested, this, &OrdersList::groupToggled);
        return header;
    }
    auto *card = new OrderCard(parent);
    connect(card, &OrderCard::selectionToggled, this, &OrdersList::selectionToggled);
    connect(card, &OrderCard::printRequested, this, &OrdersList::printRequested);
    connect(card, &OrderCard::splitRequested, this, &OrdersList::splitRequested);
    connect(card, &OrderCard::settleRequested, this, &OrdersList::settleRequested);
    connect(card, &OrderCard::detailsRequested, this, &OrdersList::detailsRequested);
    return card;
}

void OrdersList::bind(QWidget *widget, const QModelIndex &index)
{
    // The static casts rely on create having made the widget for this row's kind. A row without a
    // card must hold a header, which is dereferenced unchecked.
    const OrderListRow &row = _model.row(index.row());
    if (const OrderCardData *card = row.card())
        static_cast<OrderCard *>(widget)->bind(*card);
    else
        static_cast<OrderGroupHeader *>(widget)->bind(*row.header());
}
