#include "order_grouping.h"

#include "i18n/app_strings.h"

#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kDeliveryPrefix = u"delivery:"_s;
const QString kTablePrefix = u"table:"_s;
const QString kSeparator = u" · "_s;

QString tableLabel(qint64 id, const OrderListLookups &lookups, const AppStrings &strings)
{
    const auto name = lookups.tableNames.constFind(id);
    if (name != lookups.tableNames.constEnd())
        return *name;
    return strings.table() + u' ' + QString::number(id);
}

QString takeawayLabel(const AppStrings &strings, bool directWaiter)
{
    return directWaiter ? u"Sur place"_s : strings.takeAway();
}

} // namespace

bool OrderGrouping::isOpen(const Order &order)
{
    return order.paymentStatus == u"unpaid"_s && order.status != u"cancelled"_s
           && order.status != u"merged"_s;
}

QString OrderGrouping::groupKey(const Order &order)
{
    if (order.deliveryMethodId)
        return kDeliveryPrefix + order.deliveryMethodName.value_or(order.deliveryMethodKey.value_or(QString()));
    if (order.tableId)
        return kTablePrefix + QString::number(*order.tableId);
    return takeawayKey;
}

std::vector<OrderGroup> OrderGrouping::group(const QList<Order> &orders, bool newestFirst)
{
    std::vector<OrderGroup> groups;
    // Found by the table's number or the delivery's name, not by the key's text: the list is
    // grouped again at every sale, and a key built for each of its orders would be most of it.
    QHash<qint64, std::size_t> tables;
    QHash<QString, std::size_t> deliveries;
    std::optional<std::size_t> takeaway;
    for (qsizetype position = 0; position < orders.size(); ++position) {
        const Order &order = orders[position];
        std::size_t *slot = nullptr;
        if (order.deliveryMethodId)
            slot = &deliveries[order.deliveryMethodName.value_or(order.deliveryMethodKey.value_or(QString()))];
        else if (order.tableId)
            slot = &tables[*order.tableId];
        const bool known = slot != nullptr ? *slot != 0 : takeaway.has_value();
        if (!known) {
            OrderGroup group;
            group.key = groupKey(order);
            group.latest = order.createdAt;
            // One more than the group's place, so that a slot just made (0) reads as no group yet.
            if (slot != nullptr)
                *slot = groups.size() + 1;
            else
                takeaway = groups.size() + 1;
            groups.push_back(std::move(group));
        }
        OrderGroup &group = groups[(slot != nullptr ? *slot : *takeaway) - 1];
        if (order.createdAt > group.latest)
            group.latest = order.createdAt;
        group.totalCents += order.totalCents;
        group.members.push_back(std::size_t(position));
    }
    std::stable_sort(groups.begin(), groups.end(), [newestFirst](const OrderGroup &a, const OrderGroup &b) {
        return newestFirst ? a.latest > b.latest : a.latest < b.latest;
    });
    return groups;
}

QString OrderGrouping::groupLabel(const QString &key, const OrderListLookups &lookups,
                                  const AppStrings &strings, bool directWaiter)
{
    if (key.startsWith(kDeliveryPrefix)) {
        const QString name = key.mid(kDeliveryPrefix.size());
        return name.isEmpty() ? strings.delivery() : name;
    }
    if (key.startsWith(kTablePrefix))
        return tableLabel(key.mid(kTablePrefix.size()).toLongLong(), lookups, strings);
    return takeawayLabel(strings, directWaiter);
}

QString OrderGrouping::placeLabel(const Order &order, const OrderListLookups &lookups,
                                  const AppStrings &strings, bool directWaiter)
{
    if (order.deliveryMethodId)
        return order.deliveryMethodName.value_or(strings.delivery());
    if (!order.tableId)
        return takeawayLabel(strings, directWaiter);
    return tableLabel(*order.tableId, lookups, strings);
}

QString OrderGrouping::paymentState(const Order &order, const AppStrings &strings)
{
    if (order.paymentStatus == u"paid"_s)
        return strings.filterPaid();
    if (order.status == u"merged"_s)
        return strings.merge();
    return strings.filterUnpaid();
}

QString OrderGrouping::detailLine(const Order &order, const OrderListLookups &lookups,
                                  const AppStrings &strings)
{
    QStringList parts;
    parts << timeText(order.createdAt);
    parts << QString::number(lookups.itemCounts.value(order.clientUuid, 0)) + u' ' + strings.articles();
    if (order.waiterId) {
        const auto name = lookups.staffNames.constFind(*order.waiterId);
        if (name != lookups.staffNames.constEnd())
            parts << strings.waiter() + u" : "_s + *name;
    }
    return parts.join(kSeparator);
}

QString OrderGrouping::deliveryLine(const Order &order)
{
    if (!order.deliveryMethodId)
        return {};
    QStringList parts;
    for (const auto &part : {order.deliveryCustomerName, order.deliveryPhone, order.deliveryAddress}) {
        if (part && !part->isEmpty())
            parts << *part;
    }
    return parts.join(kSeparator);
}

QString OrderGrouping::timeText(const QDateTime &at)
{
    return at.toLocalTime().toString(u"HH:mm"_s);
}
