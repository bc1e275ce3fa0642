#pragma once

#include "data/local/table_rows.h"
#include "i18n/app_strings.h"

#include <QHash>
#include <QScrollArea>

#include <vector>

class TableCard;

// The grid of table cards: square cells with 8 px between and around them, and only the cards in
// view built (a floor of many tables scrolls without making a card per table).
class TablesGrid final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TablesGrid)

public:
    static constexpr int spacing = 8;

    explicit TablesGrid(QWidget *parent = nullptr);

    void setColumns(int columns);
    [[nodiscard]] int columns() const { return _columns; }
    // New rows and texts: every card is built again from them.
    void setContent(std::vector<ZantoTable> tables, QHash<qint64, std::vector<Order>> orders, AppStrings strings);
    [[nodiscard]] int tableCount() const { return static_cast<int>(_tables.size()); }
    // The side of one square cell at the current width.
    [[nodiscard]] int cellSize() const;
    // The cards built now, in table order.
    [[nodiscard]] QList<TableCard *> cards() const;

Q_SIGNALS:
    void openRequested(const ZantoTable &table);
    void orderRequested(const ZantoTable &table, const Order &order);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _clear();
    void _place();

    QWidget *_content = nullptr;
    int _columns = 8;
    std::vector<ZantoTable> _tables;
    QHash<qint64, std::vector<Order>> _orders;
    AppStrings _strings = AppStrings::of(QString());
    QHash<int, TableCard *> _built;
};
