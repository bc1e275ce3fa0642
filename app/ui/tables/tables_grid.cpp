/*
 * Lays out square table cards by hand in a scroll area and builds only those in or near view.
 * Scrolling, resizing, a change of layout direction, new columns and new content all end in
 * _place(), which sizes the body, drops cards out of range and creates or moves the rest. _built
 * maps a table's index in _tables to its card, so _clear() must run before _place() whenever the
 * tables or their orders change. Signals from the cards are passed on as the grid's own.
 */
#include "ui/tables/tables_grid.h"

#include "ui/kit/kinetic_scroll.h"
#include "ui/tables/tables_card.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

TablesGrid::TablesGrid(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("tables_grid"));
    setFrameShape(QFrame::NoFrame);
    // _place() sizes the body itself, to the height of all rows, so the scroll bar covers cards
    // not built yet.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _content = new QWidget();
    _content->setObjectName(QStringLiteral("tables_grid_body"));
    setWidget(_content);
    KineticScroll::enable(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TablesGrid::_place);
}

void TablesGrid::setColumns(int columns)
{
    // At least one column, since cellSize() and _place() divide by this number.
    columns = std::max(1, columns);
    if (columns == _columns)
        return;
    _columns = columns;
    _clear();
    _place();
}

void TablesGrid::setContent(std::vector<ZantoTable> tables, QHash<qint64, std::vector<Order>> orders, AppStrings strings)
{
    // The same content keeps its cards: a pending-count change must not swallow a tap under way.
    if (tables == _tables && orders == _orders && strings.languageCode() == _strings.languageCode())
        return;
    _tables = std::move(tables);
    _orders = std::move(orders);
    _strings = std::move(strings);
    _clear();
    _place();
}

// Takes the gaps, one more than the columns, off the width and shares out the rest: 808 px with 8
// columns gives (808 - 72) / 8 = 92. The floor of 1 keeps a very narrow viewport from giving a
// zero or negative cell.
int TablesGrid::cellSize() const
{
    const int width = viewport()->width();
    return std::max(1, (width - spacing * (_columns + 1)) / _columns);
}

QList<TableCard *> TablesGrid::cards() const
{
    // A QHash has no order of its own, so the indexes are sorted to give table order.
    QList<int> indexes = _built.keys();
    std::sort(indexes.begin(), indexes.end());
    QList<TableCard *> cards;
    for (int index : indexes)
        cards << _built.value(index);
    return cards;
}

void TablesGrid::_clear()
{
    for (TableCard *card : std::as_const(_built)) {
        // The card disappears at once but is deleted later, because this may run from a handler of
        // that card's own signal.
        card->hide();
        card->deleteLater();
    }
    _built.clear();
}

void TablesGrid::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _place();
}

void TablesGrid::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // Positions are computed by hand, so no layout mirrors them when the direction changes.
    if (event->type() == QEvent::LayoutDirectionChange)
        _place();
}

void TablesGrid::_place()
{
    const int count = static_cast<int>(_tables.size());
    const int cell = cellSize();
    const int step = cell + spacing;
    const int rows = (count + _columns - 1) / _columns;
    const int width = viewport()->width();
    // Rows are rounded up: 20 tables in 8 columns make 3, and a step of 100 gives a body 308 high.
    // Shrinking the body can lower the scroll value, so this comes before that value is read.
    _content->resize(width, rows * step + spacing);

    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // With a step of 100, 8 columns, a scroll value of 250 and a viewport 300 high, rows 2 to 5
    // are needed, so indexes 16 to 47, capped by the table count. With no tables, last is -1 and
    // nothing is built.
    const int firstRow = std::max(0, (top - spacing) / step);
    const int lastRow = std::min(rows - 1, bottom / step);
    const int first = firstRow * _columns;
    const int last = std::min(count - 1, (lastRow + 1) * _columns - 1);

    for (auto it = _built.begin(); it != _built.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            it.value()->deleteLater();
            // erase() returns the next entry, so the iterator is advanced by hand only when the
            // card is kept.
            it = _built.erase(it);
        } else {
            ++it;
        }
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int index = first; index <= last; ++index) {
        // An index without a card gives a null pointer. A card already built is only moved, so
        // scrolling does not disturb it.
        TableCard *card = _built.value(index);
        if (!card) {
            const ZantoTable &table = _tables[static_cast<std::size_t>(index)];
            card = new TableCard(table, _orders.value(table.id), _strings, _content);
            connect(card, &TableCard::openRequested, this, &TablesGrid::openRequested);
            // The card's signal carries the order alone; the table is added from a captured copy,
            // which does not depend on _tables staying as it is.
            connect(card, &TableCard::orderRequested, this,
                    [this, table](const Order &order) { Q_EMIT orderRequested(table, order); });
            _built.insert(index, card);
        }
        const int row = index / _columns;
        const int column = index % _columns;
        const int x = spacing + column * step;
        // From right to left the column is mirrored: at width 808 with cells of 92, column 0 moves
        // from x = 8 to 808 - 8 - 92 = 708.
        card->setGeometry(rtl ? width - x - cell : x, spacing + row * step, cell, cell);
        // A child added to a parent already on screen stays hidden until it is shown.
        card->show();
    }
}
