#include "order_list_model.h"

#include "core/money.h"
#include "printing/ticket_reference.h"
#include "ui/kit/money_text.h"

using namespace Qt::StringLiterals;

OrderListModel::OrderListModel(QObject *parent) : QAbstractListModel(parent) {}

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
    _apply(rowsFor(inputs));
}

void OrderListModel::_apply(std::vector<OrderListRow> next)
{
    QSet<QString> nextKeys;
    nextKeys.reserve(static_cast<qsizetype>(next.size()));
    for (const OrderListRow &row : next)
        nextKeys.insert(row.key);

    // Rows that left, in runs from the end so the indexes of the rest stay true.
    for (int end = static_cast<int>(_rows.size()) - 1; end >= 0;) {
        if (nextKeys.contains(_rows[static_cast<std::size_t>(end)].key)) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && !nextKeys.contains(_rows[static_cast<std::size_t>(start - 1)].key))
            --start;
        beginRemoveRows({}, start, end);
        _rows.erase(_rows.begin() + start, _rows.begin() + end + 1);
        endRemoveRows();
        end = start - 1;
    }

    // Then, place by place, the row that belongs there: already there, moved up from further
    // down, or new.
    for (int i = 0; i < static_cast<int>(next.size()); ++i) {
        OrderListRow &wanted = next[static_cast<std::size_t>(i)];
        const bool there = i < static_cast<int>(_rows.size()) && _rows[static_cast<std::size_t>(i)].key == wanted.key;
        if (!there) {
            int from = -1;
            for (int j = i + 1; j < static_cast<int>(_rows.size()); ++j) {
                if (_rows[static_cast<std::size_t>(j)].key == wanted.key) {
                    from = j;
                    break;
                }
            }
            if (from >= 0) {
                beginMoveRows({}, from, from, {}, i);
                OrderListRow moving = std::move(_rows[static_cast<std::size_t>(from)]);
                _rows.erase(_rows.begin() + from);
                _rows.insert(_rows.begin() + i, std::move(moving));
                endMoveRows();
            } else {
                beginInsertRows({}, i, i);
                _rows.insert(_rows.begin() + i, std::move(wanted));
                endInsertRows();
                continue;
            }
        }
        OrderListRow &current = _rows[static_cast<std::size_t>(i)];
        if (!(current == wanted)) {
            current = std::move(wanted);
            const QModelIndex changed = index(i);
            Q_EMIT dataChanged(changed, changed);
        }
    }

    _cards = 0;
    for (const OrderListRow &row : _rows)
        _cards += std::holds_alternative<OrderCardData>(row.content) ? 1 : 0;
}

int OrderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(_rows.size());
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const OrderListRow &row = _rows[static_cast<std::size_t>(index.row())];
    const bool card = std::holds_alternative<OrderCardData>(row.content);
    switch (role) {
    case KeyRole:
        return row.key;
    case KindRole:
        return card ? CardKind : HeaderKind;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return card ? std::get<OrderCardData>(row.content).title : std::get<OrderGroupHeaderData>(row.content).label;
    default:
        return {};
    }
}

QHash<int, QByteArray> OrderListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KeyRole, "key");
    names.insert(KindRole, "kind");
    return names;
}
