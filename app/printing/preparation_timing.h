#pragma once

#include "core/json.h"
#include "data/local/tables.h"

#include <QHash>

#include <optional>
#include <vector>

// What the kitchen timing of scheduled orders reads: the configured minutes, the minutes of each
// category, the category of each item and the current kitchen load.
struct _PreparationContext
{
    static constexpr qint64 kDefaultBaseMinutes = 12;
    static constexpr qint64 kDefaultMinutesPerItem = 2;
    static constexpr qint64 kMaxLoadMinutes = 90;
    static constexpr qint64 kLoadWindowSeconds = 6 * 3600;

    qint64 baseMinutes = kDefaultBaseMinutes;
    qint64 minutesPerItem = kDefaultMinutesPerItem;
    qint64 parallelStations = 1;
    QHash<qint64, qint64> categoryMinutes;
    QHash<qint64, std::optional<qint64>> itemCategories;
    qint64 loadMinutes = 0;

    // The `scheduled_orders` numbers of the terminal configuration's `settings` map, and the
    // catalogue maps. The load is left at 0.
    [[nodiscard]] static _PreparationContext from(const Json &terminalConfig,
                                                  const std::vector<Category> &categories,
                                                  const std::vector<Item> &items);

    // Minutes of one unit of the item.
    [[nodiscard]] qint64 unitMinutes(std::optional<qint64> itemId) const;
    // max(0, quantity) x max(0, minutes of one unit).
    [[nodiscard]] qint64 lineWeight(std::optional<qint64> itemId, qint64 quantity) const;
    // The sum of the weights of these lines, spread over the stations, rounded up, at most 90.
    [[nodiscard]] qint64 loadFor(const std::vector<OrderItem> &lines) const;
};
