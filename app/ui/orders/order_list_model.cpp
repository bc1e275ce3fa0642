#include "order_list_model.h"

#include "core/money.h"
#include "printing/ticket_reference.h"
#include "ui/kit/money_text.h"

using namespace Qt::StringLiterals;

OrderListModel::OrderListModel(QObject *parent) : KeyedListModel(parent) {}

OrderListModel::~OrderListModel() = default;

QString OrderListModel::keyOf(const Order &order)
{
    return u"order:"_s + order.clientUuid;
}

QString OrderListModel::keyOfGroup(const QString &groupKey)
{
    return u"group:"_s + groupKey;
}

std::vector<OrderListRow> OrderListModel::rowsFor(const OrderListInputs &in)
{
    std::vector<OrderListRow> rows;
    const AppStrings &strings = in.strings;
    for (const OrderGroup &group : OrderGrouping::group(in.orders, in.newestFirst)) {
        OrderGroupHeaderData header;
        header.groupKey = group.key;
        header.icon = group.key.startsWith(u"delivery:"_s) ? Icon::DeliveryDining
                      : group.key.startsWith(u"table:"_s)  ? Icon::TableRestaurant
                                                           : Icon::TakeoutDining;
        header.label = OrderGrouping::groupLabel(group.key, in.lookups, strings, in.directWaiter);
        header.summary = QString::number(group.orders.size()) + u' ' + strings.talons() + u" · "_s
                         + moneyText(group.totalCents, in.currency);
        header.folded = in.collapsedGroups.contains(group.key);
        rows.push_back({keyOfGroup(group.key), header});
        if (header.folded)
            continue;
        for (const Order &order : group.orders) {
            OrderCardData card;
            card.order = order;
            card.open = OrderGrouping::isOpen(order);
            card.paid = order.paymentStatus == u"paid"_s;
            card.title = OrderGrouping::placeLabel(order, in.lookups, strings, in.directWaiter) + u" · "_s
                         + ticketReferencePair(order.localNumber, order.serverNumber);
            card.total = moneyText(order.totalCents, in.currency);
            card.paymentState = OrderGrouping::paymentState(order, strings);
            card.details = OrderGrouping::detailLine(order, in.lookups, strings);
            card.delivery = OrderGrouping::deliveryLine(order);
            card.printTip = strings.printer();
            card.splitTip = strings.split();
            card.settleTip = strings.checkout();
            card.canPrint = in.canPrintOrders;
            card.selected = card.open && in.selectedOrders.contains(order.clientUuid);
            card.busy = in.busy;
            rows.push_back({keyOf(order), std::move(card)});
        }
    }
    return rows;
}

void OrderListModel::update(const OrderListInputs &inputs)
{
    apply(rowsFor(inputs));
    _cards = 0;
    for (const OrderListRow &row : rows())
        _cards += std::holds_alternative<OrderCardData>(row.content) ? 1 : 0;
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const OrderListRow &shown = row(index.row());
    const bool card = std::holds_alternative<OrderCardData>(shown.content);
    switch (role) {
    case KeyRole:
        return shown.key;
    case KindRole:
        return card ? CardKind : HeaderKind;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return card ? std::get<OrderCardData>(shown.content).title
                    : std::get<OrderGroupHeaderData>(shown.content).label;
    default:
        return {};
    }
}
