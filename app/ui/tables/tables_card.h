#pragma once

#include "data/local/table_rows.h"
#include "ui/tables/tables_rules.h"

#include <QPushButton>

#include <vector>

class AppStrings;
class QLabel;

// One table of the grid: its name and status, a line per listed order (a tap shows that order)
// and the sum of those orders. A tap anywhere else opens the table.
class TableCard final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableCard)

public:
    TableCard(ZantoTable table, std::vector<Order> orders, const AppStrings &strings, QWidget *parent = nullptr);

    [[nodiscard]] const ZantoTable &table() const { return _table; }
    [[nodiscard]] const std::vector<Order> &orders() const { return _orders; }
    [[nodiscard]] TableStatus status() const { return _status; }
    // The sum at the bottom right, as shown.
    [[nodiscard]] QString totalText() const;

    // The status mark drawn beside the name: a filled circle, a clock or a check in a circle.
    [[nodiscard]] static QPixmap statusPixmap(TableStatus status, int px, Qt::LayoutDirection direction);

Q_SIGNALS:
    void openRequested(const ZantoTable &table);
    void orderRequested(const Order &order);

private:
    ZantoTable _table;
    std::vector<Order> _orders;
    TableStatus _status;
    QLabel *_total = nullptr;
};
