#include "ui/sales/cart_line_tile.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"
#include "ui/widgets/step_names.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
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

int rowHeight()
{
    return Theme::minimumTouchTarget;
}

} // namespace

CartLineTile::CartLineTile(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"cart_line_tile"_s);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Named for their line by setLine.
    _minus = iconButton(Icon::Remove, QString(), this, u"cart_line_minus"_s);
    connect(_minus, &QToolButton::clicked, this, &CartLineTile::minusClicked);
    _plus = iconButton(Icon::Add, QString(), this, u"cart_line_plus"_s);
    connect(_plus, &QToolButton::clicked, this, &CartLineTile::plusClicked);
}

void CartLineTile::setLine(const CartLineModel &line, const QString &unitPrice, const AppStrings &strings)
{
    const bool first = _first;
    _first = false;
    const bool relabel = first || line.name != _line.name || strings.languageCode() != _language;
    if (!relabel && line == _line && unitPrice == _price)
        return;
    if (relabel) {
        _language = strings.languageCode();
        const StepNames steps = StepNames::of(_language);
        setIconButtonText(_minus, steps.less + u", "_s + line.name);
        setIconButtonText(_plus, steps.more + u", "_s + line.name);
        setAccessibleName(line.name);
    }
    const bool reshaped = first || line.name != _line.name || line.optionLabels != _line.optionLabels
                          || line.comment != _line.comment;
    _line = line;
    _price = unitPrice;
    _options = line.optionLabels.join(u" - "_s);
    _comment = line.comment ? line.comment->trimmed() : QString();
    if (reshaped) {
        _cachedWidth = -1;
        updateGeometry();
    }
    update();
}

int CartLineTile::_textWidth(int width) const
{
    return qMax(40, width - 2 * kSide);
}

CartLineTile::Block CartLineTile::_wrap(const QString &text, const QFont &font, int width, int maxLines) const
{
    Block block;
    if (text.isEmpty())
        return block;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const bool last = block.lines.size() + 1 == maxLines;
        QString part = text.mid(line.textStart(), last ? -1 : line.textLength());
        if (last)
            part = metrics.elidedText(part.simplified(), Qt::ElideRight, width);
        block.lines << part.trimmed();
        if (last)
            break;
    }
    layout.endLayout();
    block.height = int(block.lines.size()) * metrics.lineSpacing();
    return block;
}

int CartLineTile::heightForWidth(int width) const
{
    if (width == _cachedWidth)
        return _cachedHeight;
    const int text = _textWidth(width);
    int height = kTop + QFontMetrics(nameFont()).lineSpacing();
    const Block options = _wrap(_options, detailFont(), text, 2);
    if (options.height > 0)
        height += kGap + options.height;
    const Block comment = _wrap(_comment, commentFont(), text, 3);
    if (comment.height > 0)
        height += kGap + comment.height;
    height += kGap + rowHeight() + kTop;
    _cachedWidth = width;
    _cachedHeight = height;
    return height;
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
    const int top = height() - kTop - rowHeight();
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
    const int textWidth = _textWidth(width());
    // Texts line up with the layout's leading edge, whatever their own script.
    const Qt::Alignment leading = Qt::AlignLeading | Qt::AlignVCenter;
    const auto draw = [&](const QRect &logical, const QString &text, const QFont &font, Qt::Alignment alignment) {
        painter.setFont(font);
        painter.drawText(QStyle::visualRect(direction, rect(), logical),
                         int(QStyle::visualAlignment(direction, alignment)), text);
    };
    painter.setPen(Theme::onSurface());
    int y = kTop;
    const QFontMetrics nameMetrics(nameFont());
    draw(QRect(kSide, y, textWidth, nameMetrics.lineSpacing()),
         nameMetrics.elidedText(_line.name, Qt::ElideRight, textWidth), nameFont(), leading);
    y += nameMetrics.lineSpacing();
    painter.setPen(Theme::onSurfaceVariant());
    for (const auto &[text, font, maxLines] : {std::tuple{_options, detailFont(), 2}, std::tuple{_comment, commentFont(), 3}}) {
        const Block block = _wrap(text, font, textWidth, maxLines);
        if (block.lines.isEmpty())
            continue;
        y += kGap;
        const int spacing = QFontMetrics(font).lineSpacing();
        for (const QString &part : block.lines) {
            draw(QRect(kSide, y, textWidth, spacing), part, font, leading);
            y += spacing;
        }
    }
    painter.setPen(Theme::onSurface());
    const int rowTop = height() - kTop - rowHeight();
    const int buttons = 2 * Theme::minimumTouchTarget + kQuantityWidth;
    const int priceWidth = qMax(0, width() - 2 * kSide - buttons - 4);
    draw(QRect(kSide, rowTop, priceWidth, rowHeight()),
         QFontMetrics(priceFont()).elidedText(_price, Qt::ElideRight, priceWidth), priceFont(), leading);
    draw(QRect(width() - kSide - Theme::minimumTouchTarget - kQuantityWidth, rowTop, kQuantityWidth, rowHeight()),
         quantityText(), nameFont(), Qt::AlignCenter);
    painter.setPen(Theme::outlineVariant());
    painter.drawLine(0, height() - 1, width(), height() - 1);
}
