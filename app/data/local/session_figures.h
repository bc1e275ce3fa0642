#pragma once

#include "data/local/order_lines_pass.h"
#include "data/local/sql_value.h"
#include "data/local/table_rows.h"

#include "core/json.h"

#include <QString>

#include <functional>
#include <vector>

class Connection;
class ZantoDatabase;
struct Expr;

// A session's or a business day's takings, for its closing, its report and the session journal.
struct SessionTotals
{
    qint64 cardCents = 0;
    qint64 cashCents = 0;
    qint64 count = 0;
    qint64 onlineCents = 0;
    qint64 totalCents = 0;
    qint64 unpaidCents = 0;

    bool operator==(const SessionTotals &) const = default;
};

// The two ways in which the figures of one screen or report differ from a session's own. How a
// paid order splits into cash, card and online is written once (addTakings); these say only where
// its online takings go and what its total covers.
struct FigureRules
{
    // Orders paid online without cash or card parts count as cash: onlineCents stays 0.
    bool onlineAsCash = false;
    // The total holds the unpaid orders too, not only the paid ones.
    bool totalHoldsUnpaid = false;

    // A session's own figures (the orders repository, the journal's sessions): online apart.
    static constexpr FigureRules session() { return {}; }
    // The closing dialogs of the own session and of the day, and the reports printed from them.
    static constexpr FigureRules closing() { return {.onlineAsCash = true}; }
    // A business day of the journal, whose line shows what the day took in, paid or not.
    static constexpr FigureRules journalDay() { return {.onlineAsCash = true, .totalHoldsUnpaid = true}; }
};

// What one order (neither cancelled nor merged) brings to the figures.
struct OrderTakings
{
    bool paid = false;
    QString paymentMethod;
    qint64 totalCents = 0;
    qint64 cashCents = 0;
    qint64 cardCents = 0;

    [[nodiscard]] static OrderTakings of(const Order &order);
};

// One group of sold lines: the same catalogue item, or the same name for lines without one.
struct SoldItem
{
    QString name;
    qint64 quantity = 0;
    qint64 totalCents = 0;

    // {"name", "quantity", "total" (currency units)}
    [[nodiscard]] Json toJson() const;
    bool operator==(const SoldItem &) const = default;
};

// Counts one order: an unpaid one by its total; a paid one by its cash and card parts when it has
// one above 0, else wholly by its method (card, online, anything else as cash).
void addTakings(SessionTotals &totals, const OrderTakings &order, FigureRules rules);
// Figures over orders already reduced to the session's or the day's.
[[nodiscard]] SessionTotals totalsOfOrders(const std::vector<Order> &orders,
                                           FigureRules rules = FigureRules::session());
// Each order matching `where` that is neither cancelled nor merged, as its value of `key` and
// what it brings to the figures: only the columns the figures read are read, since a day's figures
// read every order that has a day.
void forEachTakings(Connection &c, const ZantoDatabase &database, const Expr &key, const Expr &where,
                    const std::function<void(const SqlValue &key, const OrderTakings &order)> &add);
// The figures of one session's orders (the orders screen's count and paid total among them).
[[nodiscard]] SessionTotals sessionTotalsOf(Connection &c, const ZantoDatabase &database, qint64 sessionId,
                                            FigureRules rules = FigureRules::session());
// Groups the lines of paid orders, by total descending then name ascending.
[[nodiscard]] std::vector<SoldItem> soldItemsOfLines(const std::vector<OrderItem> &lines);
// As report maps (SoldItem::toJson).
[[nodiscard]] Json soldItemsJson(const std::vector<SoldItem> &items);

// The sold items of some orders, with whether the lines they come from must say that they do not
// make their orders' totals (LinesAndTotal::warned for one order of them at least), as one read
// found both.
struct SoldItems
{
    std::vector<SoldItem> items;
    bool linesWarned = false;

    [[nodiscard]] Json itemsJson() const { return soldItemsJson(items); }
    bool operator==(const SoldItems &) const = default;
};
// The sold items of the paid ones among `orders`, their lines read in the order they were written;
// none when none is paid.
[[nodiscard]] SoldItems soldItemsOf(OrderLinesPass pass, Connection &c, const ZantoDatabase &database,
                                    const std::vector<Order> &orders);
// The orders of one business day that are neither cancelled nor merged.
[[nodiscard]] std::vector<Order> ordersOfDay(Connection &c, const ZantoDatabase &database, const QString &dayUuid);
