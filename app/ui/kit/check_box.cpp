#include "ui/kit/check_box.h"

#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace {

constexpr int kTrailingRoom = 8;

} // namespace

CheckBox::CheckBox(QWidget *parent) : CheckBox(QString(), parent) {}

CheckBox::CheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    TapAccessibility::install();
}

CheckBox::~CheckBox() = default;

QSize CheckBox::sizeHint() const
{
    ensurePolished();
    const int cell = Theme::minimumTouchTarget;
    if (text().isEmpty())
        return {cell, cell};
    const QSize shown = fontMetrics().size(0, text());
    return {textIndent + shown.width() + kTrailingRoom, std::max(cell, shown.height())};
}

QSize CheckBox::minimumSizeHint() const
{
    return sizeHint();
}

QRect CheckBox::squareRect() const
{
    const int cell = Theme::minimumTouchTarget;
    const QRect leading(0, 0, cell, std::min(height(), cell));
    const QRect placed = QStyle::visualRect(layoutDirection(), rect(), leading);
    const int side = Theme::iconSize;
    return {placed.center().x() + 1 - side / 2, placed.center().y() + 1 - side / 2, side, side};
}

bool CheckBox::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void CheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton square = option;
    square.rect = squareRect();
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, square);
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = square.rect.adjusted(-4, -4, 4, 4);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    if (text().isEmpty())
        return;
    const QRect line(textIndent, 0, std::max(0, width() - textIndent), std::min(height(), Theme::minimumTouchTarget));
    const QRect placed = QStyle::visualRect(layoutDirection(), rect(), line);
    // Option names come from outside: an "&" is drawn as it is, never read as a shortcut mark.
    const Qt::Alignment alignment = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    painter.drawItemText(placed, int(alignment), option.palette, isEnabled(), text(),
                         QPalette::WindowText);
}
