/*
 * Checks how a flat list of orders is divided into groups by table, delivery method or take-away,
 * and how groups and orders are put into words. The rows are built in memory by small helpers that
 * can be nested, and no database is involved. Grouping yields keys such as "table:3" along with
 * member indices, counts and totals; the label functions then turn a key or an order into text
 * with the help of lookups, falling back to general words where a lookup has no entry.
 */
#include "data/local/row_statuses.h"
#include "i18n/app_strings.h"
#include "ui/orders/order_grouping.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A fixed start in UTC, so creation times and their order do not depend on the clock of the
// machine.
const QDateTime base(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

// Gives a pending, unpaid order. With neither a table nor a delivery method set it falls into the
// "takeaway" group, which the helpers below change by filling in one or the other.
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

// The name decides the group, not the key: below, coursier-b has no key and coursier-a has one,
// yet both land in "delivery:Coursier". Without a name the group key is just "delivery:".
Order delivered(Order row, std::optional<QString> name, std::optional<QString> key = std::nullopt)
{
    row.deliveryMethodId = 1;
    row.deliveryMethodName = std::move(name);
    row.deliveryMethodKey = std::move(key);
    return row;
}

// Reduces the groups to keys and uuids for comparison. Members are indices into the rows passed
// in, so they mean something only against that same list.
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
    // Groups stand by their latest order: table 3 at minute 50, take-away at 40, Coursier at 30,
    // the nameless delivery at 5.
    const std::vector<std::pair<QString, QStringList>> newest = {
        {u"table:3"_s, {u"t3-b"_s, u"t3-a"_s}},
        {u"takeaway"_s, {u"away-b"_s, u"away-a"_s}},
        {u"delivery:Coursier"_s, {u"coursier-b"_s, u"coursier-a"_s}},
        {u"delivery:"_s, {u"nameless"_s}},
    };
    EXPECT_EQ(shape(rows, true), newest);

    // Oldest first: the query hands the rows oldest first and the groups follow.
    const QList<Order> ascending(rows.rbegin(), rows.rend());
    // The latest order still decides, now ascending: 5, 30, 40, 50. Placing groups by their first
    // row would put take-away in front, since away-a at minute 0 opens the list.
    const std::vector<std::pair<QString, QStringList>> oldest = {
        {u"delivery:"_s, {u"nameless"_s}},
        {u"delivery:Coursier"_s, {u"coursier-a"_s, u"coursier-b"_s}},
        {u"takeaway"_s, {u"away-a"_s, u"away-b"_s}},
        {u"table:3"_s, {u"t3-a"_s, u"t3-b"_s}},
    };
    EXPECT_EQ(shape(ascending, false), oldest);

    const auto groups = OrderGrouping::group(rows, true);
    // Coursier is the third group: 1000 by default for coursier-b plus 250 for coursier-a.
    EXPECT_EQ(groups[2].totalCents, 1250);
}

// Members lists every order of the group, while count and total pass over the merged and cancelled
// ones. After the merge, six orders are listed and five counted: 122300 paid plus 15500 open gives
// 137800, where adding the source's 9000 again would give 146800.
TEST(OrderGrouping, GroupCountsAndTotalsLeaveOutCancelledAndMergedOrders)
{
    const auto paid = [](const QString &uuid, qint64 total) {
        Order row = order(uuid, 1, total);
        row.paymentStatus = u"paid"_s;
        return row;
    };
    // Changes the status alone, so a paid order can also be merged: its 700 is left out in spite
    // of the payment. Exclusion goes by those two statuses, and so "served" counts: 500 plus 300
    // is 800.
    const auto withStatus = [](Order row, const QString &status) {
        row.status = status;
        return row;
    };
    struct Case
    {
        const char *what;
        QList<Order> rows;
        qint64 count;
        qint64 totalCents;
    };
    const Case cases[] = {
        // Paid 1,223.00 and open 155.00, the merged 90.00 already inside the 155.00.
        {"after a merge",
         {paid(u"p1"_s, 50000), paid(u"p2"_s, 40000), paid(u"p3"_s, 20000), paid(u"p4"_s, 12300),
          order(u"target"_s, 2, 15500), withStatus(order(u"source"_s, 3, 9000), u"merged"_s)},
         5, 137800},
        {"a merged order that was paid before it went", {paid(u"p"_s, 500), withStatus(paid(u"m"_s, 700), u"merged"_s)}, 1, 500},
        {"the source a split emptied", {order(u"target"_s, 1, 1200), withStatus(order(u"source"_s, 2, 0), u"cancelled"_s)}, 1, 1200},
        {"only merged and cancelled orders",
         {withStatus(order(u"m"_s, 1, 700), u"merged"_s), withStatus(order(u"c"_s, 2, 0), u"cancelled"_s)}, 0, 0},
        {"a status of the server's own counts", {paid(u"p"_s, 500), withStatus(order(u"s"_s, 2, 300), u"served"_s)}, 2, 800},
    };
    for (const Case &c : cases) {
        const auto groups = OrderGrouping::group(c.rows, true);
        // None of these rows has a table or a delivery, so they share one group. ASSERT stops the
        // test before groups[0] is read if there is none.
        ASSERT_EQ(groups.size(), 1u) << c.what;
        EXPECT_EQ(groups[0].members.size(), std::size_t(c.rows.size())) << c.what << ": every order is still listed";
        EXPECT_EQ(groups[0].count, c.count) << c.what;
        EXPECT_EQ(groups[0].totalCents, c.totalCents) << c.what;
    }
}

TEST(OrderGrouping, LabelsOfPlacesAndStates)
{
    const AppStrings fr = AppStrings::of(u"fr"_s);
    // Holds one table, one staff member and one item count. Table 9, waiter 99 and order b are
    // absent on purpose, to reach the fallbacks.
    OrderListLookups lookups;
    lookups.tableNames.insert(3, u"Terrasse 3"_s);
    lookups.staffNames.insert(7, u"Amal"_s);
    lookups.itemCounts.insert(u"a"_s, 4);

    EXPECT_EQ(OrderGrouping::groupLabel(u"table:3"_s, lookups, fr, false), u"Terrasse 3"_s);
    // An unknown table is worded as the general word and its id.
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
    // An unknown waiter drops that part of the line altogether, whereas a missing item count is
    // written as 0.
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
    // A cancelled order that was not paid reads as unpaid but is not open, so the payment text
    // cannot stand in for isOpen(). For the merged order, the status takes precedence over the
    // payment.
    EXPECT_EQ(OrderGrouping::paymentState(cancelled, fr), fr.filterUnpaid());
    EXPECT_EQ(OrderGrouping::paymentState(paid, fr), fr.filterPaid());
    EXPECT_FALSE(RowStatus::isOpen(merged));
    EXPECT_FALSE(RowStatus::isOpen(cancelled));
    EXPECT_FALSE(RowStatus::isOpen(paid));
    EXPECT_TRUE(RowStatus::isOpen(a));

    Order contact = delivered(order(u"x"_s, 0), u"Coursier"_s);
    contact.deliveryCustomerName = u"Amine"_s;
    contact.deliveryPhone = u""_s;
    contact.deliveryAddress = u"12 rue"_s;
    // The phone contributes neither text nor a separator here.
    EXPECT_EQ(OrderGrouping::deliveryLine(contact), u"Amine · 12 rue"_s);
    EXPECT_EQ(OrderGrouping::deliveryLine(a), QString());
}
