/*
 * Works out how many minutes of kitchen work a set of order lines stands for. The settings and
 * catalogue are first turned into lookup maps; a line then goes from item to category to minutes,
 * is multiplied by its quantity, and the sum is spread over the stations. Numbers are bounded on
 * the way in, which keeps later products and sums within qint64.
 */
#include "printing/preparation_timing.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any kitchen, small enough that sums of products never overflow.
constexpr qint64 kMaxFactor = 1'000'000;

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. A missing, non-numeric or non-finite value
// gives nothing, which lets the caller's default apply; negative values pass through.
std::optional<qint64> truncatedNumber(const Json &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value))
        return std::nullopt;
    return qint64(std::clamp(std::trunc(value), double(-kMaxFactor), double(kMaxFactor)));
}

} // namespace

_PreparationContext _PreparationContext::from(const Json &terminalConfig,
                                              const std::vector<Category> &categories,
                                              const std::vector<Item> &items)
{
    _PreparationContext context;
    const Json &scheduled = jsonMember(jsonMember(terminalConfig, "settings"), "scheduled_orders");
    context.baseMinutes = truncatedNumber(scheduled, "base_minutes").value_or(kDefaultBaseMinutes);
    context.minutesPerItem = truncatedNumber(scheduled, "minutes_per_item").value_or(kDefaultMinutesPerItem);
    context.parallelStations = truncatedNumber(scheduled, "parallel_stations").value_or(1);
    for (const Category &category : categories) {
        // minutesPerItem must be read before this loop, because a category without its own time
        // takes it.
        const qint64 minutes = category.prepMinutes ? std::clamp(*category.prepMinutes, -kMaxFactor, kMaxFactor)
                                                    : context.minutesPerItem;
        context.categoryMinutes.insert(category.id, minutes);
    }
    for (const Item &item : items)
        context.itemCategories.insert(item.id, item.categoryId);
    return context;
}

// An absent or unknown item, an item without a category and a category not in the map all end at
// minutesPerItem.
qint64 _PreparationContext::unitMinutes(std::optional<qint64> itemId) const
{
    if (itemId) {
        const auto item = itemCategories.constFind(*itemId);
        if (item != itemCategories.constEnd() && item.value()) {
            const auto minutes = categoryMinutes.constFind(*item.value());
            if (minutes != categoryMinutes.constEnd())
                return minutes.value();
        }
    }
    return minutesPerItem;
}

qint64 _PreparationContext::lineWeight(std::optional<qint64> itemId, qint64 quantity) const
{
    const qint64 units = std::clamp<qint64>(quantity, 0, kMaxFactor);
    return units * std::clamp<qint64>(unitMinutes(itemId), 0, kMaxFactor);
}

qint64 _PreparationContext::loadFor(const std::vector<OrderItem> &lines) const
{
    qint64 sum = 0;
    for (const OrderItem &line : lines) {
        sum += lineWeight(line.itemId, line.quantity);
        // from caps the stations at 1,000,000, so past 90,000,000 the result is 90 whatever the
        // divisor.
        if (sum > kMaxLoadMinutes * kMaxFactor)
            break;
    }
    // Adding stations - 1 rounds up: 7 minutes over 3 stations give (7 + 2) / 3 = 3. Zero or
    // negative stations count as one.
    const qint64 stations = parallelStations > 0 ? parallelStations : 1;
    return std::min<qint64>((sum + stations - 1) / stations, kMaxLoadMinutes);
}
