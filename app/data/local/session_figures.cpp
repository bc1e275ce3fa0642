#include "session_figures.h"

#include "data/local/row_statuses.h"
#include "data/local/zanto_database.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

OrderTakings OrderTakings::of(const Order &order)
{
    return OrderTakings{order.paymentStatus == RowStatus::kPaid, order.paymentMethod.value_or(QString()),
                        order.totalCents, order.cashCents, order.cardCents};
}

Json SoldItem::toJson() const
{
    Json item = Json::object();
    item["name"] = toStd(name);
    item["quantity"] = quantity;
    item["total"] = double(totalCents) / 100.0;
    return item;
}

void addTakings(SessionTotals &totals, const OrderTakings &order, FigureRules rules)
{
    ++totals.count;
    if (!order.paid) {
        totals.unpaidCents += order.totalCents;
        if (rules.totalHoldsUnpaid)
            totals.totalCents += order.totalCents;
        return;
    }
    totals.totalCents += order.totalCents;
    if (order.cashCents > 0 || order.cardCents > 0) {
        totals.cashCents += order.cashCents;
        totals.cardCents += order.cardCents;
    } else if (order.paymentMethod == u"card"_s) {
        totals.cardCents += order.totalCents;
    } else if (order.paymentMethod == u"online"_s && !rules.onlineAsCash) {
        totals.onlineCents += order.totalCents;
    } else {
        totals.cashCents += order.totalCents;
    }
}

SessionTotals totalsOfOrders(const std::vector<Order> &orders, FigureRules rules)
{
    SessionTotals totals;
    for (const Order &order : orders)
        addTakings(totals, OrderTakings::of(order), rules);
    return totals;
}

std::vector<SoldItem> soldItemsOfLines(const std::vector<OrderItem> &lines)
{
    std::vector<SoldItem> groups;
    QHash<QString, std::size_t> indexOf;
    for (const OrderItem &line : lines) {
        const QString key = line.itemId ? u"item:"_s + QString::number(*line.itemId)
                                        : u"name:"_s + line.name.trimmed().toLower();
        const qint64 amount = line.lineTotalCents ? *line.lineTotalCents
                                                  : line.unitPriceCents.value_or(0) * line.quantity;
        auto found = indexOf.find(key);
        if (found == indexOf.end()) {
            found = indexOf.insert(key, groups.size());
            groups.push_back(SoldItem{line.name, 0, 0});
        }
        SoldItem &group = groups[*found];
        group.quantity += line.quantity;
        group.totalCents += amount;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const SoldItem &a, const SoldItem &b) {
        if (a.totalCents != b.totalCents)
            return a.totalCents > b.totalCents;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return groups;
}

Json soldItemsOfOrders(Connection &c, const ZantoDatabase &database, const std::vector<Order> &orders)
{
    QStringList paid;
    for (const Order &order : orders) {
        if (order.paymentStatus == RowStatus::kPaid)
            paid << order.clientUuid;
    }
    Json list = Json::array();
    if (paid.isEmpty())
        return list;
    const auto &items = database.orderItems();
    for (const SoldItem &item : soldItemsOfLines(select(items).where(items.orderUuid.in(paid)).orderBy(items.id.asc()).get(c)))
        list.push_back(item.toJson());
    return list;
}

std::vector<Order> ordersOfDay(Connection &c, const ZantoDatabase &database, const QString &dayUuid)
{
    const auto &orders = database.orders();
    return select(orders)
        .where(orders.businessDayUuid == dayUuid && orders.status.notIn({RowStatus::kCancelled, RowStatus::kMerged}))
        .get(c);
}
