/*
 * Keeps how many units of each line move and builds the request for the new order from that.
 * Counts are stored by line id and only from 1 up, so an id missing from _chosen means 0.
 * setItems() has to come first: an unknown id can be neither ticked nor increased.
 */
#include "split_selection.h"

#include "core/json.h"
#include "core/outside_json.h"

using namespace Qt::StringLiterals;

void SplitSelection::setItems(std::vector<OrderItem> items)
{
    _items = std::move(items);
    // The old counts belong to the replaced lines; the chosen table stays.
    _chosen.clear();
}

const OrderItem *SplitSelection::_item(qint64 lineId) const
{
    for (const OrderItem &item : _items) {
        if (item.id == lineId)
            return &item;
    }
    return nullptr;
}

qint64 SplitSelection::count(qint64 lineId) const
{
    return _chosen.value(lineId, 0);
}

bool SplitSelection::canIncrease(qint64 lineId) const
{
    const OrderItem *item = _item(lineId);
    return item && count(lineId) < item->quantity;
}

void SplitSelection::setTicked(qint64 lineId, bool ticked)
{
    const OrderItem *item = _item(lineId);
    // Ticking an unknown line, or one with quantity 0, ends in the removal below, so no count of 0
    // is stored.
    if (ticked && item && item->quantity > 0)
        _chosen.insert(lineId, item->quantity);
    else
        _chosen.remove(lineId);
}

void SplitSelection::increase(qint64 lineId)
{
    if (canIncrease(lineId))
        _chosen.insert(lineId, count(lineId) + 1);
}

void SplitSelection::decrease(qint64 lineId)
{
    const qint64 n = count(lineId);
    // A count of 3 becomes 2; 1 drops the entry, and 0 stays 0.
    if (n <= 1)
        _chosen.remove(lineId);
    else
        _chosen.insert(lineId, n - 1);
}

std::optional<SplitRequest> SplitSelection::request() const
{
    SplitRequest request;
    request.tableId = _tableId;
    for (const OrderItem &item : _items) {
        const qint64 n = count(item.id);
        if (n < 1)
            continue;
        // The comment stays with the source line: the new order starts without one.
        CartLine line;
        line.menuItemId = item.itemId;
        line.name = item.name;
        // The chosen units, not the line's quantity: 2 chosen of 5 gives a line of 2.
        line.quantity = n;
        line.unitPriceCents = item.unitPriceCents;
        line.options = decodeOptions(item.optionIdsJson);
        request.lines.push_back(std::move(line));
    }
    if (request.lines.empty())
        return std::nullopt;
    return request;
}

QString SplitSelection::title(const OrderItem &item)
{
    const qsizetype options = decodeOptions(item.optionIdsJson).size();
    return options > 0 ? item.name + u" (+"_s + QString::number(options) + u')' : item.name;
}

QList<qint64> SplitSelection::decodeOptions(const QString &json)
{
    // Read leniently: stored text that is not JSON reads as no options.
    const Json decoded = parseOutsideJson(json);
    if (!decoded.is_array())
        return {};
    QList<qint64> ids;
    for (const Json &value : decoded) {
        // One wrong element voids the whole list: [3, 8] gives both ids, but [3, "x"] gives none.
        if (!value.is_number_integer())
            return {};
        ids << value.get<qint64>();
    }
    return ids;
}
