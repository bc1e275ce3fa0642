#pragma once

#include "data/local/tables.h"

#include "core/json.h"

#include <QString>

#include <vector>

// A session's takings for its closing report and the session journal.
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

// Figures over orders already reduced to the session's (neither cancelled nor merged).
[[nodiscard]] SessionTotals totalsOfOrders(const std::vector<Order> &orders);
// Groups the lines of paid orders, by total descending then name ascending.
[[nodiscard]] std::vector<SoldItem> soldItemsOfLines(const std::vector<OrderItem> &lines);
