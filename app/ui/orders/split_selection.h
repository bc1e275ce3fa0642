#pragma once

#include "data/local/cart_line.h"
#include "data/local/table_rows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// What the split dialog hands back: the lines of the new order and its table (none: take-away).
struct SplitRequest
{
    std::vector<CartLine> lines;
    std::optional<qint64> tableId;
};

// The split dialog's choices, without widgets: how many units of each line of the source order
// move to the new order, and the new order's table. A line moves between 0 and its quantity.
class SplitSelection final
{
public:
    SplitSelection() = default;
    explicit SplitSelection(std::optional<qint64> sourceTableId) : _tableId(sourceTableId) {}

    void setItems(std::vector<OrderItem> items);
    [[nodiscard]] const std::vector<OrderItem> &items() const { return _items; }

    // The units of the line chosen to move (0 when none).
    [[nodiscard]] qint64 count(qint64 lineId) const;
    [[nodiscard]] bool canDecrease(qint64 lineId) const { return count(lineId) > 0; }
    [[nodiscard]] bool canIncrease(qint64 lineId) const;
    // Ticking takes the whole line; unticking moves none of it.
    void setTicked(qint64 lineId, bool ticked);
    void increase(qint64 lineId);
    void decrease(qint64 lineId);

    [[nodiscard]] std::optional<qint64> tableId() const { return _tableId; }
    void setTableId(std::optional<qint64> tableId) { _tableId = tableId; }

    // The lines with at least one unit chosen, in load order; none chosen gives no request.
    [[nodiscard]] std::optional<SplitRequest> request() const;

    // The line's name, with " (+k)" when it carries k option ids.
    [[nodiscard]] static QString title(const OrderItem &item);
    // The stored option ids when they are a JSON list of integers; anything else is no option.
    [[nodiscard]] static QList<qint64> decodeOptions(const QString &json);

private:
    [[nodiscard]] const OrderItem *_item(qint64 lineId) const;

    std::vector<OrderItem> _items;
    QHash<qint64, qint64> _chosen;
    std::optional<qint64> _tableId;
};
