#include "ui/kit/clamped_text.h"

#include "ui/kit/theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

using namespace Qt::StringLiterals;

ClampedText::ClampedText(int maxLines, QWidget *parent)
    : QWidget(parent), _maxLines(qMax(1, maxLines)), _color(Theme::onSurface())
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Cut to its lines on purpose; the whole text is its accessible name.
    setProperty("elided", true);
}

void ClampedText::setText(const QString &text)
{
    if (text == _text)
        return;
    _text = text;
    _cachedWidth = -1;
    setAccessibleName(text);
    setProperty("fullText", text);
    updateGeometry();
    update();
}

void ClampedText::setMaxLines(int maxLines)
{
    maxLines = qMax(1, maxLines);
    if (maxLines == _maxLines)
        return;
    _maxLines = maxLines;
    _cachedWidth = -1;
    updateGeometry();
    update();
}

void ClampedText::setTextColor(const QColor &color)
{
    _color = color;
    update();
}

QStringList ClampedText::lines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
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
        const bool last = lines.size() + 1 == maxLines;
        QString part = text.mid(line.textStart(), last ? -1 : line.textLength());
        if (last)
            part = metrics.elidedText(part.simplified(), Qt::ElideRight, width);
        lines << part.trimmed();
        if (last)
            break;
    }
    layout.endLayout();
    return lines;
}

bool ClampedText::fits(const QString &text, const QFont &font, int width, int maxLines)
{
    // One line more than allowed is laid out only when the text needs it.
    return lines(text, font, qMax(1, width), maxLines + 1).size() <= maxLines;
}

const QStringList &ClampedText::_linesAt(int width) const
{
    if (width != _cachedWidth) {
        _cachedWidth = width;
        _cachedLines = lines(_text, font(), qMax(1, width), _maxLines);
    }
    return _cachedLines;
}

QStringList ClampedText::shownLines() const
{
    return _linesAt(contentsRect().width());
}

int ClampedText::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const int lines = static_cast<int>(_linesAt(width - margins.left() - margins.right()).size());
    return qMax(1, lines) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ClampedText::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(_text) + margins.left() + margins.right() + 1;
    return QSize(width, heightForWidth(this->width() > 0 ? this->width() : width));
}

QSize ClampedText::minimumSizeHint() const
{
    // It takes the width it gets: only one line's height is a minimum.
    const QMargins margins = contentsMargins();
    return QSize(fontMetrics().horizontalAdvance(u"\u2026"_s) * 3 + margins.left() + margins.right(),
                 fontMetrics().lineSpacing() + margins.top() + margins.bottom());
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(_color);
    const QRect box = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    const Qt::LayoutDirection direction = layoutDirection();
    int y = box.top();
    for (const QString &line : _linesAt(box.width())) {
        // Lined up with the layout's leading edge, each line in its own direction: a French
        // address cut on an Arabic screen ends in its ellipsis.
        QTextOption option(QStyle::visualAlignment(direction, Qt::AlignLeading | Qt::AlignVCenter));
        option.setTextDirection(line.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        painter.drawText(QRect(box.left(), y, box.width(), spacing), line, option);
        y += spacing;
    }
}

void ClampedText::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        _cachedWidth = -1;
        updateGeometry();
    }
}
