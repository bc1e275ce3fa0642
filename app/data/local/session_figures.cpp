/*
 * Works out takings and sold items from orders, in integer cents until toJson. Takings arrive
 * either from loaded orders (totalsOfOrders) or from a narrow column read (forEachTakings); both
 * reduce an order to OrderTakings, and addTakings alone decides where the money goes. Sold items
 * take another path: soldItemsOf keeps the paid orders, reads their lines once, and uses them both
 * for the groups and for the warning.
 */
#include "session_figures.h"

#include "data/local/lines_and_total.h"
#include "data/local/row_statuses.h"
#include "data/local/order_lines.h"
#include "data/local/zanto_database.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

OrderTakings OrderTakings::of(const Order &order)
{
    // A missing payment method becomes empty text, which addTakings counts as cash when the order
    // has no parts.
    return OrderTakings{RowStatus::isPaid(order), order.paymentMethod.value_or(QString()),
                        order.totalCents, order.cashCents, order.cardCents};
}

Json SoldItem::toJson() const
{
    Json item = Json::object();
    item["name"] = toStd(name);
    item["quantity"] = quantity;
    // Cents become currency units only here, after all adding is done: 1250 gives 12.5.
    item["total"] = double(totalCents) / 100.0;
    return item;
}

void addTakings(SessionTotals &totals, const OrderTakings &order, FigureRules rules)
{
    ++totals.count;
    // An unpaid order stops here, so its cash and card parts and its method are ignored; it still
    // counts in totals.count.
    if (!order.paid) {
        totals.unpaidCents += order.totalCents;
        if (rules.totalHoldsUnpaid)
            totals.totalCents += order.totalCents;
        return;
    }
    totals.totalCents += order.totalCents;
    // Parts win over the method: a paid order of 1000 with 600 cash and 400 card adds to both,
    // even if its method says card. Once one part is above 0, totalCents goes only into the total.
    if (order.cashCents > 0 || order.cardCents > 0) {
        totals.cashCents += order.cashCents;
        totals.cardCents += order.cardCents;
    } else if (order.paymentMethod == u"card"_s) {
        totals.cardCents += order.totalCents;
    } else if (order.paymentMethod == u"online"_s && !rules.onlineAsCash) {
        totals.onlineCents += order.totalCents;
    } else {
        // Takes online orders too when onlineAsCash is set, as well as empty and unknown methods.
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

void forEachTakings(Connection &c, const ZantoDatabase &database, const Expr &key, const Expr &where,
                    const std::function<void(const SqlValue &, const OrderTakings &)> &add)
{
    const auto &orders = database.orders();
    // The order of the columns is fixed by the indexes used below: the key is 0, status 1, method
    // 2, then total, cash and card at 3 to 5.
    const auto rows = select(orders)
                          .where(RowStatus::counted(orders) && where)
                          .values(c, {key, orders.paymentStatus.ref(), orders.paymentMethod.ref(),
                                      orders.totalCents.ref(), orders.cashCents.ref(), orders.cardCents.ref()});
    for (const SqlValues &row : rows) {
        const auto text = [&row](std::size_t index) {
            const auto *value = std::get_if<QString>(&row.at(index));
            // A value that is not text, such as NULL, reads as empty, so a missing status means
            // unpaid.
            return value ? *value : QString();
        };
        add(row.at(0), OrderTakings{text(1) == RowStatus::kPaid, text(2), integerAt(row, 3), integerAt(row, 4),
                                    integerAt(row, 5)});
    }
}

SessionTotals sessionTotalsOf(Connection &c, const ZantoDatabase &database, qint64 sessionId, FigureRules rules)
{
    SessionTotals totals;
    const auto &orders = database.orders();
    // The filter leaves one session, so the key is the same in each row and the callback ignores
    // it.
    forEachTakings(c, database, orders.staffSessionId.ref(), orders.staffSessionId == sessionId,
                   [&](const SqlValue &, const OrderTakings &order) { addTakings(totals, order, rules); });
    return totals;
}

std::vector<SoldItem> soldItemsOfLines(const std::vector<OrderItem> &lines)
{
    std::vector<SoldItem> groups;
    QHash<QString, std::size_t> indexOf;
    for (const OrderItem &line : lines) {
        // The prefixes keep item 12 apart from a line without an item that is named "12". Names
        // are trimmed and lowered, so " Tea" and "tea" share a group.
        const QString key = line.itemId ? u"item:"_s + QString::number(*line.itemId)
                                        : u"name:"_s + line.name.trimmed().toLower();
        // The stored line total wins, even when it is 0; without it, 3 pieces at 250 give 750, and
        // a missing price counts as 0.
        const qint64 amount = line.lineTotalCents ? *line.lineTotalCents
                                                  : line.unitPriceCents.value_or(0) * line.quantity;
        auto found = indexOf.find(key);
        if (found == indexOf.end()) {
            // The size is taken before push_back, which makes it the index of the new group.
            // Indexes stay valid when the vector grows, where pointers would not.
            found = indexOf.insert(key, groups.size());
            // The group shows the name of its first line as written, not the lowered key.
            groups.push_back(SoldItem{line.name, 0, 0});
        }
        SoldItem &group = groups[*found];
        group.quantity += line.quantity;
        group.totalCents += amount;
    }
    // Groups equal in both total and name stay in the order in which they first appeared.
    std::stable_sort(groups.begin(), groups.end(), [](const SoldItem &a, const SoldItem &b) {
        if (a.totalCents != b.totalCents)
            return a.totalCents > b.totalCents;
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return groups;
}

SoldItems soldItemsOf(OrderLines::Pass pass, Connection &c, const ZantoDatabase &database,
                      const std::vector<Order> &orders)
{
    std::vector<Order> paid;
    for (const Order &order : orders) {
        if (RowStatus::isPaid(order))
            paid.push_back(order);
    }
    // With nothing paid, the lines are not read and linesWarned stays false.
    if (paid.empty())
        return {};
    const std::vector<OrderItem> lines = OrderLines::of(pass, c, database, paid);
    // The warning is judged order by order, so the lines read together are split by their order's
    // UUID.
    QHash<QString, std::vector<OrderItem>> byOrder;
    for (const OrderItem &line : lines)
        byOrder[line.orderUuid].push_back(line);
    SoldItems sold;
    sold.items = soldItemsOfLines(lines);
    sold.linesWarned = std::any_of(paid.cbegin(), paid.cend(), [&byOrder](const Order &order) {
        // value() gives an empty list for a paid order without lines, so that order is checked as
        // well.
        return LinesAndTotal::warned(order, byOrder.value(order.clientUuid));
    });
    return sold;
}

Json soldItemsJson(const std::vector<SoldItem> &items)
{
    Json list = Json::array();
    for (const SoldItem &item : items)
        list.push_back(item.toJson());
    return list;
}

std::vector<Order> ordersOfDay(Connection &c, const ZantoDatabase &database, const QString &dayUuid)
{
    const auto &orders = database.orders();
    return select(orders)
        .where(orders.businessDayUuid == dayUuid && RowStatus::counted(orders))
        .get(c);
}
