/*
 * Paints a checkable button as a track with a thumb, and keeps no state of its own: checked,
 * enabled and layout direction are read from the widget whenever geometry or colours are needed.
 * The track is centred in the widget, the thumb is placed from the track, and painting uses both,
 * so the drawn shape and the reported rectangles agree. Clicks and toggling are left to
 * QAbstractButton.
 */
#include "ui/kit/toggle_switch.h"

#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr QSize kTrack(52, 32);
constexpr int kOnThumb = 24;
constexpr int kOffThumb = 16;
constexpr int kBorder = 2;
// Room around the track so a finger aimed at its ends still lands on the switch.
constexpr int kSideRoom = 4;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent) : QAbstractButton(parent)
{
    TapAccessibility::install();
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

ToggleSwitch::~ToggleSwitch() = default;

QSize ToggleSwitch::sizeHint() const
{
    // 52 + 2 * 4 gives a width of 60, and the touch target raises the height from 32 to 48.
    return {std::max(Theme::minimumTouchTarget, kTrack.width() + 2 * kSideRoom),
            std::max(Theme::minimumTouchTarget, kTrack.height())};
}

QSize ToggleSwitch::minimumSizeHint() const
{
    return sizeHint();
}

QRect ToggleSwitch::trackRect() const
{
    QRect track(QPoint(0, 0), kTrack);
    track.moveCenter(rect().center());
    return track;
}

QRect ToggleSwitch::thumbRect() const
{
    const QRect track = trackRect();
    const int side = isChecked() ? kOnThumb : kOffThumb;
    // On is toward the trailing end, whichever side that is.
    const bool atRight = isChecked() == (layoutDirection() == Qt::LeftToRight);
    // The same gap serves the end and the top: 4 for the 24 px thumb, 8 for the 16 px one.
    const int inset = (track.height() - side) / 2;
    // QRect::right() is left + width - 1, hence the + 1. Left to right, the thumb starts at track
    // left + 24 when on and + 8 when off.
    const int x = atRight ? track.right() + 1 - inset - side : track.left() + inset;
    return {x, track.top() + inset, side, side};
}

bool ToggleSwitch::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    // The pen is centred on its path, so pulling the path in by half the border keeps the stroke
    // inside the track.
    const QRectF track = QRectF(trackRect()).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0);
    const qreal radius = track.height() / 2;

    QColor trackFill;
    QColor trackEdge;
    QColor thumb;
    if (on) {
        trackFill = enabled ? Theme::primary() : withAlpha(Theme::onSurface(), 0.12);
        trackEdge = trackFill;
        thumb = enabled ? Theme::onPrimary() : Theme::surface();
    } else {
        trackFill = Theme::surface();
        trackEdge = enabled ? Theme::onSurfaceVariant() : Theme::disabledText();
        thumb = trackEdge;
    }
    painter.setPen(QPen(trackEdge, kBorder));
    painter.setBrush(trackFill);
    painter.drawRoundedRect(track, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(thumbRect());

    QStyleOption option;
    option.initFrom(this);
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange)) {
        painter.setPen(QPen(Theme::primary(), 2));
        painter.setBrush(Qt::NoBrush);
        // With its 2 px pen the ring reaches 4 px beyond the track, just what kSideRoom leaves at
        // the sides.
        const QRectF ring = QRectF(trackRect()).adjusted(-3, -3, 3, 3);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}
