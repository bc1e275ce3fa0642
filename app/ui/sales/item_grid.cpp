/*
 * Shows the catalogue as a wrapping grid of tiles and reports the item tapped. setItems formats
 * the prices and hands them with the shared item list to the model; the delegate reads both
 * straight from the model when it paints a tile. The cell size depends on the viewport's width and
 * on whether pictures are shown, so a resize or a change of that flag goes through _updateGrid,
 * which keeps the delegate's size hint and the view's grid equal. Clicks and the assistive entries
 * both end in itemTapped.
 */
#include "ui/sales/item_grid.h"

#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/theme.h"
#include "ui/sales/catalogue_images.h"

#include <QAbstractListModel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

using namespace Qt::StringLiterals;

// A flat list of items with a ready-made price text for each. Rows index shared and prices alike,
// so both must have the same length and change together through reset.
class ItemGridModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Shared with the screen's answer: a catalogue of thousands of items is not copied to be shown.
    std::shared_ptr<const std::vector<Item>> shared = std::make_shared<const std::vector<Item>>();
    QStringList prices;

    [[nodiscard]] const std::vector<Item> &items() const { return *shared; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent is an item, and items have no children; answering the full count there
        // would describe a tree.
        return parent.isValid() ? 0 : static_cast<int>(items().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Item &item = items()[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return item.name;
        case Qt::AccessibleTextRole:
            // The spoken text joins name and price, as in "Café, 2,50 €", since a tile is painted
            // and has no label widgets to read out.
            return QString(item.name + u", "_s + prices.at(index.row()));
        case Qt::ToolTipRole:
            return item.name;
        default:
            return {};
        }
    }
    void reset(std::shared_ptr<const std::vector<Item>> next, QStringList nextPrices)
    {
        // Both members are swapped inside one model reset, so the view is not told of new rows
        // while the prices still belong to the old ones.
        beginResetModel();
        // A null list becomes an empty one, because items() dereferences shared unchecked.
        shared = next ? std::move(next) : std::make_shared<const std::vector<Item>>();
        prices = std::move(nextPrices);
        endResetModel();
    }
};

namespace {

// The inner width from which two lines hold the names of a real menu.
constexpr int kRoomyTileWidth = 170;

// Up to maxLines lines of text in rect, the last cut with an ellipsis; answers the height used.
int drawLines(QPainter &painter, const QRect &rect, const QString &text, const QFont &font, int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignHCenter);
    layout.setTextOption(option);
    const QFontMetrics metrics(font);
    layout.beginLayout();
    int y = 0;
    int lines = 0;
    QList<QPair<QString, int>> shown;
    // This pass only breaks and measures the lines. Drawing waits until the layout has ended, and
    // the painter then draws the stored strings rather than the layout's own lines.
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        ++lines;
        const bool last = lines == maxLines;
        // The last allowed line takes all the remaining text, not just what fits, so that
        // elidedText can tell whether something must be cut. With maxLines 2, a name needing three
        // lines ends its second line in an ellipsis.
        QString part = text.mid(line.textStart(), last ? -1 : line.textLength());
        // simplified turns line breaks inside the remainder into spaces, so it stays on one line.
        if (last)
            part = metrics.elidedText(part.simplified(), Qt::ElideRight, rect.width());
        shown.append({part.trimmed(), y});
        y += metrics.lineSpacing();
        if (last)
            break;
    }
    layout.endLayout();
    painter.setFont(font);
    // Each line in its own direction: a French name cut on an Arabic screen ends in its ellipsis.
    const Qt::LayoutDirection screen = painter.layoutDirection();
    for (const auto &[part, top] : shown) {
        painter.setLayoutDirection(part.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        painter.drawText(QRect(rect.left(), rect.top() + top, rect.width(), metrics.lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignVCenter, part);
    }
    painter.setLayoutDirection(screen);
    return y;
}

class ItemTileDelegate final : public QStyledItemDelegate
{
public:
    // showImages is kept as a reference to the grid's own flag, so the next paint sees a change
    // without the delegate being told. The model, the images and the flag must outlive the
    // painting.
    ItemTileDelegate(ItemGridModel &model, CatalogueImages &images, const bool &showImages, QObject *parent)
        : QStyledItemDelegate(parent), _model(model), _images(images), _showImages(showImages)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const Item &item = _model.items()[std::size_t(index.row())];
        const QString price = _model.prices.at(index.row());
        // Half the spacing is taken off each side, 3 px of 6, so two neighbouring tiles stand 6 px
        // apart.
        const QRect tile = option.rect.adjusted(spacing / 2, spacing / 2, -spacing / 2, -spacing / 2);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(Theme::outlineVariant(), 1));
        painter->setBrush(option.state & QStyle::State_Sunken ? Theme::toneBackground(Theme::Tone::Primary)
                                                              : Theme::surface());
        // A 1 px outline reaches one pixel past the rectangle's right and bottom edges; shrinking
        // it by one keeps the border inside the tile.
        painter->drawRect(tile.adjusted(0, 0, -1, -1));
        painter->setPen(Theme::onSurface());
        const QRect inner = tile.adjusted(6, 6, -6, -6);
        const Qt::LayoutDirection direction = option.direction;
        if (_showImages) {
            const QFont nameFont = Theme::font(Theme::detailSize, 600);
            const QFont priceFont = Theme::font(Theme::detailSize, 700);
            // A narrow tile gives a long dish name a third line, taken from its picture: cut at two,
            // "Salade d'oranges à la cannelle" would read as another salad.
            const int nameLines = inner.width() < kRoomyTileWidth ? 3 : 2;
            const int textHeight =
                QFontMetrics(nameFont).lineSpacing() * nameLines + QFontMetrics(priceFont).lineSpacing() + 4;
            // The picture gets what the text leaves, but at least 16 px. In a 149 by 180 cell the
            // tile is 143 by 174 and the inner area 131 by 162, so the name may take three lines
            // and the picture has 162 less textHeight.
            const QRect picture(inner.left(), inner.top(), inner.width(), qMax(16, inner.height() - textHeight));
            QPixmap pixmap;
            // In any state but Ready the placeholder below is painted. The images' updated signal
            // repaints the viewport, which brings the tile back here to ask again.
            const CatalogueImages::State state = _images.picture(item.imageUrl, 240, &pixmap, picture.size());
            if (state == CatalogueImages::State::Ready) {
                painter->drawPixmap(picture.center() - QPoint(pixmap.width() / 2, pixmap.height() / 2), pixmap);
            } else {
                painter->fillRect(picture, Theme::pageBackground());
                painter->drawPixmap(picture.center() - QPoint(16, 16),
                                    Icons::pixmap(Icon::Restaurant, Theme::onSurfaceVariant(), 32, direction));
            }
            // The height really used places the price, so it follows a one-line name directly
            // instead of sitting under empty reserved lines.
            const int used = drawLines(*painter, QRect(inner.left(), picture.bottom() + 4, inner.width(), textHeight),
                                       item.name, nameFont, nameLines);
            painter->setFont(priceFont);
            painter->drawText(QRect(inner.left(), picture.bottom() + 4 + used, inner.width(),
                                    QFontMetrics(priceFont).lineSpacing()),
                              Qt::AlignHCenter | Qt::AlignVCenter, price);
        } else {
            const QFont nameFont = Theme::font(Theme::bodySize + 1, 700);
            const QFont priceFont = Theme::font(Theme::detailSize, 700);
            const QFontMetrics nameMetrics(nameFont);
            // The line count is estimated from the unwrapped width, to centre name and price as
            // one block. qMax keeps a block taller than the tile starting at its top edge.
            const int lines = nameMetrics.horizontalAdvance(item.name) > inner.width() ? 2 : 1;
            const int height = nameMetrics.lineSpacing() * lines + QFontMetrics(priceFont).lineSpacing();
            const int top = inner.top() + qMax(0, (inner.height() - height) / 2);
            const int used = drawLines(*painter, QRect(inner.left(), top, inner.width(), height), item.name,
                                       nameFont, 2);
            painter->setFont(priceFont);
            painter->drawText(QRect(inner.left(), top + used, inner.width(), QFontMetrics(priceFont).lineSpacing()),
                              Qt::AlignHCenter | Qt::AlignVCenter, price);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return _size; }
    void setSize(QSize size) { _size = size; }

private:
    static constexpr int spacing = ItemGrid::spacing;
    ItemGridModel &_model;
    CatalogueImages &_images;
    const bool &_showImages;
    QSize _size{120, 96};
};

} // namespace

// Sets up a static, unselectable icon view that scrolls by pixel. The model and the delegate are
// children of the grid and go with it.
ItemGrid::ItemGrid(CatalogueImages &images, QWidget *parent)
    : QListView(parent), _images(images), _model(new ItemGridModel(this))
{
    TapAccessibility::install();
    setObjectName(u"sales_item_grid"_s);
    setModel(_model);
    setItemDelegate(new ItemTileDelegate(*_model, images, _showImages, this));
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // Lets the view take one size hint for all items instead of asking for each, which holds
    // because the delegate answers the same size for every index.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, so the columns never flip between two widths as the bar comes and goes.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    KineticScroll::enable(this);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        // The signal passes a reference into the model's list, so a receiver that needs the item
        // later must copy it.
        if (index.isValid())
            Q_EMIT itemTapped(_model->items()[std::size_t(index.row())]);
    });
    // The tiles are painted on the viewport, so that is the widget to update, not the grid itself.
    connect(&images, &CatalogueImages::updated, viewport(), qOverload<>(&QWidget::update));
}

ItemGrid::~ItemGrid() = default;

// Formats every price once here, so painting only looks a string up. An item without a price is
// formatted as 0 cents.
void ItemGrid::setItems(std::shared_ptr<const std::vector<Item>> items,
                        const std::function<QString(std::optional<qint64>)> &money)
{
    QStringList prices;
    if (!items)
        items = std::make_shared<const std::vector<Item>>();
    prices.reserve(static_cast<qsizetype>(items->size()));
    for (const Item &item : *items)
        prices << money(item.priceCents.value_or(0));
    _model->reset(std::move(items), std::move(prices));
}

void ItemGrid::setShowImages(bool show)
{
    if (show == _showImages)
        return;
    _showImages = show;
    _updateGrid();
}

int ItemGrid::columns() const
{
    return viewport()->width() >= 560 ? 4 : 3;
}

int ItemGrid::itemCount() const
{
    return _model->rowCount();
}

// row must be below itemCount(): at() throws std::out_of_range otherwise. The reference lasts only
// as long as the model holds this list.
const Item &ItemGrid::itemAt(int row) const
{
    return _model->items().at(std::size_t(row));
}

int ItemGrid::rowOf(qint64 itemId) const
{
    for (std::size_t i = 0; i < _model->items().size(); ++i) {
        if (_model->items()[i].id == itemId)
            return static_cast<int>(i);
    }
    return -1;
}

// Ignores a row outside the list, which also covers the -1 that rowOf answers for an unknown id.
void ItemGrid::tap(int row)
{
    if (row >= 0 && row < itemCount())
        Q_EMIT itemTapped(_model->items()[std::size_t(row)]);
}

QString ItemGrid::tapEntryName(int entry) const
{
    return _model->data(_model->index(entry), Qt::AccessibleTextRole).toString();
}

// visualRect answers in viewport coordinates; the result is moved into the grid's own. A tile
// scrolled out of sight gives an empty rectangle, and a partly visible one only its visible part.
QRect ItemGrid::tapEntryRect(int entry) const
{
    const QRect shown = visualRect(_model->index(entry)).intersected(viewport()->rect());
    return shown.isEmpty() ? QRect() : shown.translated(viewport()->pos());
}

void ItemGrid::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    _updateGrid();
}

void ItemGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second of two quick taps arrives as a double click after its press: it is a tap like any
    // other, so its release adds again (the view's own handling would drop it).
    QListView::mousePressEvent(event);
}

bool ItemGrid::viewportEvent(QEvent *event)
{
    // A scroll bar that comes or goes changes the viewport's width, not the view's.
    if (event->type() == QEvent::Resize)
        _updateGrid();
    return QListView::viewportEvent(event);
}

// Fits the cell to the viewport. At 600 px there are 4 columns: 599 / 4 gives a width of 149, and
// with pictures the height is 143 / 0.82, cut to 174, plus 6, so 180. Without pictures it is 102.
void ItemGrid::_updateGrid()
{
    const int available = viewport()->width();
    const int count = columns();
    // The spare pixel keeps a full row narrower than the viewport: at 600 px, four cells of 150
    // would fill it exactly.
    const int width = qMax(40, (available - 1) / count);
    const int height = _showImages ? static_cast<int>((width - spacing) / 0.82) + spacing : 96 + spacing;
    const QSize cell(width, height);
    // Both resize handlers can call this for the same change; an unchanged cell skips a needless
    // new layout.
    if (gridSize() == cell)
        return;
    static_cast<ItemTileDelegate *>(itemDelegate())->setSize(cell);
    setGridSize(cell);
    doItemsLayout();
}
