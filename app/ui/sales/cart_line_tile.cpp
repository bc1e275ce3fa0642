#include "ui/sales/cart_line_tile.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"
#include "ui/kit/clamped_text.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSide = 8;
constexpr int kTop = 6;
constexpr int kGap = 2;
constexpr int kQuantityWidth = 32;

// Fonts are resolved once: a layout asks every tile's height many times.
const QFont &nameFont()
{
    static const QFont font = Theme::font(Theme::bodySize, 700);
    return font;
}

const QFont &detailFont()
{
    static const QFont font = Theme::font(Theme::detailSize);
    return font;
}

const QFont &commentFont()
{
    static const QFont font = [] {
        QFont italic = Theme::font(Theme::detailSize);
        italic.setItalic(true);
        return italic;
    }();
    return font;
}

const QFont &priceFont()
{
    static const QFont font = Theme::font(Theme::bodySize);
    return font;
}

// A price too wide for the row beside the buttons steps down to this size first.
const QFont &smallPriceFont()
{
    static const QFont font = Theme::font(Theme::detailSize);
    return font;
}

constexpr int kNameLines = 1;
// A wide tile: the price column beside the buttons, the gap to the texts, and the least width the
// texts keep beside them.
constexpr int kPriceColumn = 130;
constexpr int kColumnGap = 12;
constexpr int kBesideTextWidth = 220;

int rowHeight()
{
    return Theme::minimumTouchTarget;
}

} // namespace

CartLineTile::CartLineTile(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"cart_line_tile"_s);
    // The name is cut to one line on purpose; its whole is the tile's accessible name.
    setProperty("elided", true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Named for their line by setLine.
    _minus = iconButton(Icon::Remove, QString(), this, u"cart_line_minus"_s);
    connect(_minus, &QToolButton::clicked, this, &CartLineTile::minusClicked);
    _plus = iconButton(Icon::Add, QString(), this, u"cart_line_plus"_s);
    connect(_plus, &QToolButton::clicked, this, &CartLineTile::plusClicked);
}

void CartLineTile::bind(const CartLineRow &row)
{
    if (row == _row)
        return;
    if (row.lessName != _row.lessName || row.moreName != _row.moreName || row.name != _row.name) {
        setIconButtonText(_minus, row.lessName);
        setIconButtonText(_plus, row.moreName);
        setAccessibleName(row.name);
    }
    const bool reshaped = row.name != _row.name || row.options != _row.options || row.comment != _row.comment
                          || row.price != _row.price;
    _row = row;
    if (reshaped) {
        _cachedWidth = -1;
        updateGeometry();
        _placeButtons();
    }
    update();
}

void CartLineTile::unbind()
{
    _row = CartLineRow();
    setIconButtonText(_minus, QString());
    setIconButtonText(_plus, QString());
    setAccessibleName(QString());
}

CartLineTile::Block CartLineTile::_wrap(const QString &text, const QFont &font, int width, int maxLines) const
{
    Block block;
    block.lines = ClampedText::lines(text, font, width, maxLines);
    block.height = int(block.lines.size()) * QFontMetrics(font).lineSpacing();
    return block;
}

CartLineTile::Texts CartLineTile::_texts(int width) const
{
    return {_wrap(_row.name, nameFont(), width, kNameLines), _wrap(_row.options, detailFont(), width, 2),
            _wrap(_row.comment, commentFont(), width, 3)};
}

QStringList CartLineTile::shownLines() const
{
    const Texts texts = _geometry(width()).texts;
    return texts.name.lines + texts.options.lines + texts.comment.lines;
}

int CartLineTile::Texts::height() const
{
    int total = 0;
    for (const Block *block : {&name, &options, &comment}) {
        if (block->height > 0)
            total += (total > 0 ? kGap : 0) + block->height;
    }
    return total;
}

const CartLineTile::Geometry &CartLineTile::_geometry(int width) const
{
    // Measured, placed and painted at the same width: the texts are laid out once for it.
    if (width != _cachedWidth) {
        _cached = _measure(width);
        _cachedWidth = width;
    }
    return _cached;
}

CartLineTile::Geometry CartLineTile::_measure(int width) const
{
    const int buttons = 2 * Theme::minimumTouchTarget + kQuantityWidth;
    Geometry g;
    // A wide tile (the panel under the catalogue) sets its price and buttons beside the texts, so
    // the panel shows twice the lines; the narrow column stacks them under the texts.
    const int price = qMax(kPriceColumn, QFontMetrics(priceFont()).horizontalAdvance(_row.price) + 8);
    const int besideText = width - 2 * kSide - buttons - price - kColumnGap;
    if (besideText >= kBesideTextWidth) {
        g.beside = true;
        g.textWidth = besideText;
        g.texts = _texts(g.textWidth);
        g.rowTop = kTop;
        g.textTop = kTop + (rowHeight() - QFontMetrics(nameFont()).lineSpacing()) / 2;
        g.price = QRect(width - kSide - buttons - price, g.rowTop, price - 4, rowHeight());
        g.height = qMax(g.rowTop + rowHeight(), g.textTop + g.texts.height()) + kTop;
        return g;
    }
    g.textWidth = qMax(40, width - 2 * kSide);
    g.texts = _texts(g.textWidth);
    g.textTop = kTop;
    int y = kTop + g.texts.height() + kGap;
    const int room = qMax(0, width - 2 * kSide - buttons - 4);
    if (QFontMetrics(priceFont()).horizontalAdvance(_row.price) <= room) {
        g.price = QRect(kSide, y, room, rowHeight());
    } else if (QFontMetrics(smallPriceFont()).horizontalAdvance(_row.price) <= room) {
        g.smallPrice = true;
        g.price = QRect(kSide, y, room, rowHeight());
    } else {
        // Too long even so (a large amount in the narrow column): a line of its own, whole.
        const int spacing = QFontMetrics(priceFont()).lineSpacing();
        g.price = QRect(kSide, y, g.textWidth, spacing);
        y += spacing + kGap;
    }
    g.rowTop = y;
    g.height = y + rowHeight() + kTop;
    return g;
}

int CartLineTile::heightForWidth(int width) const
{
    return _geometry(width).height;
}

QSize CartLineTile::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 240;
    return QSize(240, heightForWidth(width));
}

QSize CartLineTile::minimumSizeHint() const
{
    return QSize(2 * kSide + 2 * Theme::minimumTouchTarget + kQuantityWidth, heightForWidth(240));
}

void CartLineTile::_placeButtons()
{
    const int size = Theme::minimumTouchTarget;
    const int top = _geometry(width()).rowTop;
    const QRect plus(width() - kSide - size, top, size, size);
    const QRect minus(plus.left() - kQuantityWidth - size, top, size, size);
    _plus->setGeometry(QStyle::visualRect(layoutDirection(), rect(), plus));
    _minus->setGeometry(QStyle::visualRect(layoutDirection(), rect(), minus));
}

void CartLineTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeButtons();
}

void CartLineTile::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        _placeButtons();
}

void CartLineTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Qt::LayoutDirection direction = layoutDirection();
    const Geometry g = _geometry(width());
    // Texts line up with the layout's leading edge, whatever their own script; each is laid out
    // in its own direction, so a French name cut on an Arabic screen ends in its ellipsis.
    const Qt::Alignment leading = Qt::AlignLeading | Qt::AlignVCenter;
    const auto draw = [&](const QRect &logical, const QString &text, const QFont &font, Qt::Alignment alignment) {
        painter.setFont(font);
        QTextOption option(QStyle::visualAlignment(direction, alignment));
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QStyle::visualRect(direction, rect(), logical), text, option);
    };
    painter.setPen(Theme::onSurface());
    int y = g.textTop;
    const std::pair<const Block *, const QFont *> parts[] = {
        {&g.texts.name, &nameFont()}, {&g.texts.options, &detailFont()}, {&g.texts.comment, &commentFont()}};
    for (const auto &[block, font] : parts) {
        if (block->lines.isEmpty())
            continue;
        if (y > g.textTop)
            y += kGap;
        const int spacing = QFontMetrics(*font).lineSpacing();
        for (const QString &line : block->lines) {
            draw(QRect(kSide, y, g.textWidth, spacing), line, *font, leading);
            y += spacing;
        }
        painter.setPen(Theme::onSurfaceVariant());
    }
    painter.setPen(Theme::onSurface());
    const QFont &price = g.smallPrice ? smallPriceFont() : priceFont();
    draw(g.price, QFontMetrics(price).elidedText(_row.price, Qt::ElideRight, g.price.width()), price,
         g.beside ? Qt::AlignTrailing | Qt::AlignVCenter : leading);
    draw(QRect(width() - kSide - Theme::minimumTouchTarget - kQuantityWidth, g.rowTop, kQuantityWidth, rowHeight()),
         quantityText(), nameFont(), Qt::AlignCenter);
    painter.setPen(Theme::outlineVariant());
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
