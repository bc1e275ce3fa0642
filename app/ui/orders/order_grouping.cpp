/*
 * Sorts orders into groups by place and words the texts shown for groups and orders. A delivery
 * method counts before a table, and an order with neither is take-away; groupKey(), group() and
 * placeLabel() all test in that order and must stay in step. The key made by groupKey() is later
 * taken apart by groupLabel(), so both share the prefixes. Everything works on its arguments
 * alone, without state kept between calls.
 */
#include "order_grouping.h"

#include "data/local/row_statuses.h"
#include "i18n/app_strings.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// OrderListModel picks a header's icon by the same prefix texts written out there, so a change
// here must be made there too.
const QString kDeliveryPrefix = u"delivery:"_s;
const QString kTablePrefix = u"table:"_s;
const QString kSeparator = u" · "_s;

// A table without a known name, as before the names are loaded, is shown by the translated word
// for table and its id, such as 12.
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

// What a delivery's group goes by: its method's name, else its key.
QString deliveryPlace(const Order &order)
{
    // A name that is present wins even when empty. Deliveries with neither name nor key share the
    // empty place, and groupLabel() shows that group under the general word for delivery.
    return order.deliveryMethodName.value_or(order.deliveryMethodKey.value_or(QString()));
}

} // namespace

bool OrderGrouping::counts(const Order &order)
{
    return RowStatus::counts(order.status);
}

QString OrderGrouping::groupKey(const Order &order)
{
    if (order.deliveryMethodId)
        return kDeliveryPrefix + deliveryPlace(order);
    if (order.tableId)
        return kTablePrefix + QString::number(*order.tableId);
    return takeawayKey;
}

std::vector<OrderGroup> OrderGrouping::group(const QList<Order> &orders, bool newestFirst)
{
    std::vector<OrderGroup> groups;
    // Found by the table's number or the delivery's name, not by the key's text: the list is
    // grouped again at every sale, and a key built for each of its orders would be most of it.
    std::unordered_map<qint64, std::size_t> tables;
    std::unordered_map<QString, std::size_t> deliveries;
    std::optional<std::size_t> takeaway;
    for (qsizetype position = 0; position < orders.size(); ++position) {
        const Order &order = orders[position];
        // The order's group keeps the place it was given at its first order; a new one is next.
        const std::size_t next = groups.size();
        // try_emplace() stores `next` only for a place not seen before and otherwise answers the
        // index stored earlier. Orders of tables 3, 5 and 3 thus get places 0, 1 and 0, and place
        // == next tells that the group must still be created.
        std::size_t place = next;
        if (order.deliveryMethodId) {
            place = deliveries.try_emplace(deliveryPlace(order), next).first->second;
        } else if (order.tableId) {
            place = tables.try_emplace(*order.tableId, next).first->second;
        } else {
            if (!takeaway)
                takeaway = next;
            place = *takeaway;
        }
        if (place == next) {
            OrderGroup group;
            group.key = groupKey(order);
            group.latest = order.createdAt;
            groups.push_back(std::move(group));
        }
        OrderGroup &group = groups[place];
        if (order.createdAt > group.latest)
            group.latest = order.createdAt;
        // An order that does not count stays a member and can still move the group's latest time.
        // One counted order of 1000 cents and one cancelled of 500 give a count of 1, a total of
        // 1000 and two members.
        if (counts(order)) {
            ++group.count;
            group.totalCents += order.totalCents;
        }
        group.members.push_back(std::size_t(position));
    }
    // Sorting moves the groups, so the indexes held in the maps above are no longer valid after
    // it. The sort must be stable to keep groups of equal time in their order of first appearance.
    std::stable_sort(groups.begin(), groups.end(), [newestFirst](const OrderGroup &a, const OrderGroup &b) {
        return newestFirst ? a.latest > b.latest : a.latest < b.latest;
    });
    return groups;
}

QString OrderGrouping::groupLabel(const QString &key, const OrderListLookups &lookups,
                                  const AppStrings &strings, bool directWaiter)
{
    // Only the leading prefix is cut off, so a method name may itself contain a colon. "table:12"
    // likewise leaves "12", which is turned back into the id.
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
    // A delivery without a name reads as the general word here, whereas its group goes by the
    // method's key.
    if (order.deliveryMethodId)
        return order.deliveryMethodName.value_or(strings.delivery());
    if (!order.tableId)
        return takeawayLabel(strings, directWaiter);
    return tableLabel(*order.tableId, lookups, strings);
}

QString OrderGrouping::paymentState(const Order &order, const AppStrings &strings)
{
    // Paid is tested before merged, so an order that is both would read as paid.
    if (RowStatus::isPaid(order))
        return strings.filterPaid();
    if (order.status == RowStatus::kMerged)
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
        // The waiter is left out, not shown as a number, while the name is unknown.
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
    // Missing and empty parts are skipped before joining, so a contact without a phone reads "name
    // · address" with a single separator.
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
