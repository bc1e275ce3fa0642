/*
 * Interprets stored catalogue, table and peer rows with plain functions that touch no database.
 * The current time comes in as an argument, so a result depends on the arguments alone. The
 * sorting functions reorder the caller's vector in place, and the choice of offered options rests
 * on the id-list parser, so an unreadable list offers nothing.
 */
#include "data/local/catalogue_rules.h"

#include "core/json.h"
#include "core/outside_json.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

using namespace Qt::StringLiterals;

// The comparison is exact and case-sensitive: "KG" or " kg" sells by count.
bool isSoldByWeight(const QString &unit)
{
    return unit == u"kg"_s || unit == u"g"_s || unit == u"lb"_s || unit == u"oz"_s;
}

// All or nothing: [3, 4.7] gives 3 and 4, but [3, "4"] gives an empty list and not 3 alone.
std::vector<qint64> parseIdList(const QString &json)
{
    const QString text = json.trimmed();
    if (text.isEmpty() || text == u"null"_s)
        return {};
    const Json parsed = parseOutsideJson(text);
    if (!parsed.is_array())
        return {};
    std::vector<qint64> ids;
    for (const Json &entry : parsed) {
        if (entry.is_number_integer()) {
            ids.push_back(entry.get<qint64>());
        } else if (entry.is_number_float()) {
            const double value = entry.get<double>();
            // Cutting a huge or non-finite number to an integer would be undefined.
            if (!std::isfinite(value) || std::fabs(value) > 9.0e15)
                return {};
            // The conversion cuts toward zero, so 4.7 becomes 4 and -4.7 becomes -4.
            ids.push_back(qint64(value));
        } else {
            return {};
        }
    }
    return ids;
}

void sortCategoriesForDisplay(std::vector<Category> &categories)
{
    std::stable_sort(categories.begin(), categories.end(), [](const Category &a, const Category &b) {
        return std::tie(a.sortOrder, a.id) < std::tie(b.sortOrder, b.id);
    });
}

void sortItemsForDisplay(std::vector<Item> &items, const std::vector<Category> &categories)
{
    // Looked up for every comparison of the sort, hence a hash instead of a search through the
    // categories.
    QHash<qint64, qint64> categoryOrder;
    for (const Category &category : categories)
        categoryOrder.insert(category.id, category.sortOrder);
    auto key = [&](const Item &item) {
        // An item without a known category ranks with the categories of order 0: after one of
        // order -1, before one of order 1.
        const qint64 category = item.categoryId ? categoryOrder.value(*item.categoryId, 0) : 0;
        return std::make_tuple(category, item.sortOrder, item.id);
    };
    std::stable_sort(items.begin(), items.end(),
                     [&](const Item &a, const Item &b) { return key(a) < key(b); });
}

std::vector<ItemOption> offeredOptions(const Item &item, const std::vector<ItemOption> &options)
{
    const std::vector<qint64> ids = parseIdList(item.optionIdsJson);
    // Walking the options and not the ids means that an id listed twice offers its option once.
    std::vector<ItemOption> offered;
    for (const ItemOption &option : options)
        if (option.isActive && std::find(ids.begin(), ids.end(), option.id) != ids.end())
            offered.push_back(option);
    return offered;
}

qint64 itemPriceCents(const Item &item)
{
    return item.priceCents.value_or(0);
}

TableStatusKind tableStatusKind(const QString &status)
{
    if (status == u"occupied"_s)
        return TableStatusKind::Occupied;
    if (status == u"reserved"_s)
        return TableStatusKind::Reserved;
    return TableStatusKind::Free;
}

QStringList roomChoices(const std::vector<ZantoTable> &tables)
{
    QStringList rooms;
    // Trimming serves the blank test only; the name is kept as stored, so "Hall" and "Hall " are
    // two rooms.
    for (const ZantoTable &table : tables)
        if (table.roomName && !table.roomName->trimmed().isEmpty() && !rooms.contains(*table.roomName))
            rooms << *table.roomName;
    rooms.sort();
    return rooms;
}

bool isLiveHub(const Peer &peer, const QDateTime &now)
{
    // The limit is strict: a hub heard 119 seconds ago is live, one heard exactly 120 seconds ago
    // is not. A peer that was never heard is not live.
    return peer.isHub && peer.lastSeenAt && *peer.lastSeenAt > now.addSecs(-kLiveHubSeconds);
}
