#pragma once

#include "data/local/table_rows.h"
#include "till/cart_line_model.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// How a tap on an item becomes a cart line: by the piece or by weight, with the prices and names
// of the options ticked in the option picker and a free comment.
class CartLineBuilder final
{
public:
    CartLineBuilder() = delete;

    // Units that mark an item sold by weight, compared exactly.
    [[nodiscard]] static bool isWeighted(const Item &item);
    // The option ids of an item; empty when the text is not a JSON array. Elements that are not
    // whole numbers are left out.
    [[nodiscard]] static QList<qint64> decodeOptionIds(const QString &json);
    // The weight a tap takes: the last weight read, when the scale is on, the item is weighed and
    // the weight is above 0.
    [[nodiscard]] static std::optional<double> weightAtTap(const Item &item, bool scaleOn, double lastWeight);
    // Options offered by the picker: the active ones, in the order read.
    [[nodiscard]] static std::vector<ItemOption> activeOptions(const std::vector<ItemOption> &rows);

    // A line without options.
    [[nodiscard]] static CartLineModel plainLine(const Item &item, std::optional<double> weight);
    // The line of a confirmed picker: the item's price plus the deltas of the ticked offered
    // options, their names in the order offered, the comment trimmed (none when blank).
    [[nodiscard]] static CartLineModel pickedLine(const Item &item, const std::vector<ItemOption> &offered,
                                                  const QList<qint64> &selected, const QString &comment,
                                                  std::optional<double> weight);
    [[nodiscard]] static CartLineModel line(const Item &item, QList<qint64> optionIds, qint64 unitPriceCents,
                                            std::optional<QString> comment, std::optional<double> weight,
                                            QStringList optionLabels = {});
};
