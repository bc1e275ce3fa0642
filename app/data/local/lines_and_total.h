#pragma once

#include "data/local/row_statuses.h"
#include "data/local/table_rows.h"

#include <vector>

// Whether an order's lines make its total. Every write of lines by this build or an older one
// makes the total from them (the sale and a merge's target: their sum; a split: that sum, with the
// delivery fee on the new order) and leaves none under a merged order. A total the back office set
// is its own (fees, its own rounding) and says nothing of the lines.
namespace LinesAndTotal {

[[nodiscard]] inline bool agree(const Order &order, qint64 lines, qint64 sum)
{
    if (order.status == RowStatus::kMerged)
        return lines == 0;
    return order.totalCents == sum || order.totalCents == sum + order.deliveryFeeCents;
}

// Whether the till made the order's total from its lines (false for a back-office total, and for
// an order written before that was kept).
[[nodiscard]] inline bool madeByTheTill(const Order &order)
{
    return order.totalFromLines.value_or(false);
}

// Whether lines shown or printed under the order's total must say that they do not make it: the
// order was found damaged, or the till made its total and these lines do not.
[[nodiscard]] inline bool warned(const Order &order, const std::vector<OrderItem> &lines)
{
    if (order.linesDamaged)
        return true;
    if (!madeByTheTill(order))
        return false;
    qint64 sum = 0;
    for (const OrderItem &line : lines)
        sum += line.lineTotalCents.value_or(0);
    return !agree(order, qint64(lines.size()), sum);
}

} // namespace LinesAndTotal
