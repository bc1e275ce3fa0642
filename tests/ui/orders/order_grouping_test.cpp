#include "i18n/app_strings.h"
#include "ui/orders/order_grouping.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime base(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

Order order(const QString &uuid, int minute, qint64 total = 1000)
{
    Order row;
    row.clientUuid = uuid;
    row.createdAt = base.addSecs(minute * 60);
    row.totalCents = total;
    row.status = u"pending"_s;
    row.paymentStatus = u"unpaid"_s;
    return row;
}

Order atTable(Order row, qint64 table)
{
    row.tableId = table;
    return row;
}

Order delivered(Order row, std::optional<QString> name, std::optional<QString> key = std::nullopt)
{
    row.deliveryMethodId = 1;
    row.deliveryMethodName = std::move(name);
    row.deliveryMethodKey = std::move(key);
    return row;
}

std::vector<std::pair<QString, QStringList>> shape(const QList<Order> &rows, bool newestFirst)
{
    std::vector<std::pair<QString, QStringList>> result;
    for (const OrderGroup &group : OrderGrouping::group(rows, newestFirst)) {
        QStringList uuids;
        for (const std::size_t member : group.members)
            uuids << rows[qsizetype(member)].clientUuid;
        result.emplace_back(group.key, uuids);
    }
    return result;
}

} // namespace

TEST(OrderGrouping, GroupsByPlaceKeepTheQueryOrderAndFollowTheirLatestOrder)
{
    // As the newest-first query gives them.
    const QList<Order> rows = {
        atTable(order(u"t3-b"_s, 50), 3),
        order(u"away-b"_s, 40),
        delivered(order(u"coursier-b"_s, 30), u"Coursier"_s),
        atTable(order(u"t3-a"_s, 20), 3),
        delivered(order(u"coursier-a"_s, 10, 250), u"Coursier"_s, u"coursier"_s),
        delivered(order(u"nameless"_s, 5), std::nullopt),
        order(u"away-a"_s, 0),
    };
    const std::vector<std::pair<QString, QStringList>> newest = {
        {u"table:3"_s, {u"t3-b"_s, u"t3-a"_s}},
        {u"takeaway"_s, {u"away-b"_s, u"away-a"_s}},
        {u"delivery:Coursier"_s, {u"coursier-b"_s, u"coursier-a"_s}},
        {u"delivery:"_s, {u"nameless"_s}},
    };
    EXPECT_EQ(shape(rows, true), newest);

    // Oldest first: the query hands the rows oldest first and the groups follow.
    const QList<Order> ascending(rows.rbegin(), rows.rend());
    const std::vector<std::pair<QString, QStringList>> oldest = {
        {u"delivery:"_s, {u"nameless"_s}},
        {u"delivery:Coursier"_s, {u"coursier-a"_s, u"coursier-b"_s}},
        {u"takeaway"_s, {u"away-a"_s, u"away-b"_s}},
        {u"table:3"_s, {u"t3-a"_s, u"t3-b"_s}},
    };
    EXPECT_EQ(shape(ascending, false), oldest);

    const auto groups = OrderGrouping::group(rows, true);
    EXPECT_EQ(groups[2].totalCents, 1250);
}

TEST(OrderGrouping, GroupTotalsCountEveryListedOrder)
{
    Order paid = order(u"paid"_s, 3, 500);
    paid.paymentStatus = u"paid"_s;
    Order merged = order(u"merged"_s, 2, 700);
    merged.status = u"merged"_s;
    const auto groups = OrderGrouping::group({paid, merged, order(u"open"_s, 1, 300)}, true);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].totalCents, 1500);
}

TEST(OrderGrouping, LabelsOfPlacesAndStates)
{
    const AppStrings fr = AppStrings::of(u"fr"_s);
    OrderListLookups lookups;
    lookups.tableNames.insert(3, u"Terrasse 3"_s);
    lookups.staffNames.insert(7, u"Amal"_s);
    lookups.itemCounts.insert(u"a"_s, 4);

    EXPECT_EQ(OrderGrouping::groupLabel(u"table:3"_s, lookups, fr, false), u"Terrasse 3"_s);
    EXPECT_EQ(OrderGrouping::groupLabel(u"table:9"_s, lookups, fr, false), fr.table() + u" 9"_s);
    EXPECT_EQ(OrderGrouping::groupLabel(u"delivery:"_s, lookups, fr, false), fr.delivery());
    EXPECT_EQ(OrderGrouping::groupLabel(u"delivery:Coursier"_s, lookups, fr, false), u"Coursier"_s);
    EXPECT_EQ(OrderGrouping::groupLabel(u"takeaway"_s, lookups, fr, false), fr.takeAway());
    EXPECT_EQ(OrderGrouping::groupLabel(u"takeaway"_s, lookups, fr, true), u"Sur place"_s);

    EXPECT_EQ(OrderGrouping::placeLabel(delivered(order(u"d"_s, 0), std::nullopt), lookups, fr, false), fr.delivery());
    EXPECT_EQ(OrderGrouping::placeLabel(atTable(order(u"t"_s, 0), 9), lookups, fr, false), fr.table() + u" 9"_s);

    Order a = order(u"a"_s, 0);
    a.waiterId = 7;
    EXPECT_EQ(OrderGrouping::detailLine(a, lookups, fr),
              OrderGrouping::timeText(a.createdAt) + u" · 4 "_s + fr.articles() + u" · "_s + fr.waiter() + u" : Amal"_s);
    Order b = order(u"b"_s, 0);
    b.waiterId = 99;
    EXPECT_EQ(OrderGrouping::detailLine(b, lookups, fr),
              OrderGrouping::timeText(b.createdAt) + u" · 0 "_s + fr.articles());

    Order merged = order(u"m"_s, 0);
    merged.status = u"merged"_s;
    Order cancelled = order(u"c"_s, 0);
    cancelled.status = u"cancelled"_s;
    Order paid = order(u"p"_s, 0);
    paid.paymentStatus = u"paid"_s;
    EXPECT_EQ(OrderGrouping::paymentState(merged, fr), fr.merge());
    EXPECT_EQ(OrderGrouping::paymentState(cancelled, fr), fr.filterUnpaid());
    EXPECT_EQ(OrderGrouping::paymentState(paid, fr), fr.filterPaid());
    EXPECT_FALSE(OrderGrouping::isOpen(merged));
    EXPECT_FALSE(OrderGrouping::isOpen(cancelled));
    EXPECT_FALSE(OrderGrouping::isOpen(paid));
    EXPECT_TRUE(OrderGrouping::isOpen(a));

    Order contact = delivered(order(u"x"_s, 0), u"Coursier"_s);
    contact.deliveryCustomerName = u"Amine"_s;
    contact.deliveryPhone = u""_s;
    contact.deliveryAddress = u"12 rue"_s;
    EXPECT_EQ(OrderGrouping::deliveryLine(contact), u"Amine · 12 rue"_s);
    EXPECT_EQ(OrderGrouping::deliveryLine(a), QString());
}
