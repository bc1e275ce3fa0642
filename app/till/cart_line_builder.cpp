/*
 * Turns a tapped item into a cart line. The weight is settled first by weightAtTap, then plainLine
 * or pickedLine works out price, labels and comment, and both finish in line(), which fills the
 * model. The functions are static and keep no state, so a result depends on the arguments alone.
 */
#include "till/cart_line_builder.h"

#include "core/json.h"

#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

bool CartLineBuilder::isWeighted(const Item &item)
{
    return item.unit == u"kg"_s || item.unit == u"g"_s || item.unit == u"lb"_s || item.unit == u"oz"_s;
}

QList<qint64> CartLineBuilder::decodeOptionIds(const QString &json)
{
    QList<qint64> ids;
    // Parsing without exceptions: malformed text gives a discarded value, which the next check
    // turns into an empty list.
    const Json parsed = Json::parse(toStd(json), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return ids;
    for (const Json &element : parsed) {
        if (element.is_number_integer()) {
            ids << element.get<qint64>();
        } else if (element.is_number_float()) {
            const double value = element.get<double>();
            // 12.0 is taken as 12 and 12.5 is left out. The bound lies just under 2^53, where
            // doubles still hold whole numbers exactly and the cast cannot overflow.
            if (std::isfinite(value) && std::fabs(value) < 9.0e15 && value == std::trunc(value))
                ids << static_cast<qint64>(value);
        }
    }
    return ids;
}

std::optional<double> CartLineBuilder::weightAtTap(const Item &item, bool scaleOn, double lastWeight)
{
    // A reading of 0, a negative one or NaN gives no weight, and neither does a weighed item while
    // the scale is off.
    if (scaleOn && isWeighted(item) && std::isfinite(lastWeight) && lastWeight > 0)
        return lastWeight;
    return std::nullopt;
}

std::vector<ItemOption> CartLineBuilder::activeOptions(const std::vector<ItemOption> &rows)
{
    std::vector<ItemOption> active;
    for (const ItemOption &row : rows) {
        if (row.isActive)
            active.push_back(row);
    }
    return active;
}

// Leaves lineId alone, as the cart gives it when the line is appended. The quantity is 1 for
// weighed lines too.
CartLineModel CartLineBuilder::line(const Item &item, QList<qint64> optionIds, qint64 unitPriceCents,
                                    std::optional<QString> comment, std::optional<double> weight,
                                    QStringList optionLabels)
{
    CartLineModel line;
    line.itemId = item.id;
    line.name = item.name;
    line.unitPriceCents = unitPriceCents;
    line.menuId = item.menuId;
    line.quantity = 1;
    line.weight = weight;
    line.unit = item.unit;
    line.optionIds = std::move(optionIds);
    line.optionLabels = std::move(optionLabels);
    line.comment = std::move(comment);
    return line;
}

CartLineModel CartLineBuilder::plainLine(const Item &item, std::optional<double> weight)
{
    // An item without a price goes in at 0 cents.
    return line(item, {}, item.priceCents.value_or(0), std::nullopt, weight);
}

CartLineModel CartLineBuilder::pickedLine(const Item &item, const std::vector<ItemOption> &offered,
                                          const QList<qint64> &selected, const QString &comment,
                                          std::optional<double> weight)
{
    const QSet<qint64> chosen(selected.begin(), selected.end());
    qint64 price = item.priceCents.value_or(0);
    QStringList labels;
    // Walks the offered options, not the ticked ids, so an id that isn't offered adds no price or
    // label and a repeated id counts once. An item at 800 with ticked deltas of 150 and -50 comes
    // to 900.
    for (const ItemOption &option : offered) {
        if (!chosen.contains(option.id))
            continue;
        price += option.priceDeltaCents;
        labels << option.name;
    }
    const QString trimmed = comment.trimmed();
    return line(item, selected, price, trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed), weight,
                std::move(labels));
}
