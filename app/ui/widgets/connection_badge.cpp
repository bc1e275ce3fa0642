/*
 * A label that paints a dot into a margin it keeps free beside its text. setState picks one colour
 * for both, and _placeMargins and paintEvent work from the same constants, so a change to one
 * needs the other.
 */
#include "connection_badge.h"

#include "ui/kit/icons.h"

#include <QEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBadgeSide = 8; // outer space on either side
constexpr int kBadgeGap = 6;  // between the dot and the text

QColor onlineColor() { return QColor(0x2E, 0x7D, 0x32); }
QColor offlineColor() { return QColor(0xE6, 0x51, 0x00); }

} // namespace

ConnectionBadge::ConnectionBadge(QWidget *parent, const QString &objectName) : QLabel(parent)
{
    if (!objectName.isEmpty())
        setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    _placeMargins();
    setState(true, QString());
}

void ConnectionBadge::setState(bool online, const QString &text)
{
    _color = online ? onlineColor() : offlineColor();
    // Set before the style sheet, whose change polishes the label again, so that rules selecting
    // on the property see its new value.
    setProperty("online", online);
    setStyleSheet(u"QLabel { color: %1; }"_s.arg(_color.name()));
    setText(text);
    update();
}

void ConnectionBadge::_placeMargins()
{
    // 8 + 12 + 6 = 26 pixels on the dot's side. Contents margins are plain left and right, so
    // right-to-left has to swap them by hand.
    const int leading = kBadgeSide + dotSize + kBadgeGap;
    if (layoutDirection() == Qt::RightToLeft)
        setContentsMargins(kBadgeSide, 0, leading, 0);
    else
        setContentsMargins(leading, 0, kBadgeSide, 0);
}

void ConnectionBadge::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        _placeMargins();
    QLabel::changeEvent(event);
}

void ConnectionBadge::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    // Mirrors the margins: a badge 100 wide has its dot at 8, or at 80 in right-to-left.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - kBadgeSide - dotSize : kBadgeSide;
    const QRect dot(x, (height() - dotSize) / 2, dotSize, dotSize);
    iconFor(Icon::Circle, _color, dotSize).paint(&painter, dot);
}
