#include "session_figures.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

Json SoldItem::toJson() const
{
    Json item = Json::object();
    item["name"] = toStd(name);
    item["quantity"] = quantity;
    item["total"] = double(totalCents) / 100.0;
    return item;
}

SessionTotals totalsOfOrders(const std::vector<Order> &orders)
{
    SessionTotals totals;
    for (const Order &order : orders) {
        ++totals.count;
        if (order.paymentStatus != u"paid"_s) {
            totals.unpaidCents += order.totalCents;
            continue;
        }
        totals.totalCents += order.totalCents;
        if (order.cashCents > 0 || order.cardCents > 0) {
            totals.cashCents += order.cashCents;
            totals.cardCents += order.cardCents;
        } else if (order.paymentMethod == u"card"_s) {
            totals.cardCents += order.totalCents;
        } else if (order.paymentMethod == u"online"_s) {
            totals.onlineCents += order.totalCents;
        } else {
            totals.cashCents += order.totalCents;
        }
    }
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
