#pragma once

#include <QList>
#include <QRect>

#include <optional>

// Where a notice may lie without swallowing a tap: pure geometry, in the coordinates of the area
// the notice floats over.
namespace NoticePlacement {

// The scroll position of a scroll area, along its vertical bar.
struct Scroll
{
    int value = 0;
    int minimum = 0;
    int maximum = 0;
};

// What a notice must leave a control: across, the control's columns; along the height, a notice
// that reaches from above `bottom` to below `top` (both lines included) lies over it. For a
// control that stays put these are its own top and bottom. For one that scrolls, `top` is the
// top of its lowest place and `bottom` the bottom of its highest: a notice lies over it wherever
// it is scrolled exactly when it reaches both, and `top` may then lie below `bottom` (a row that
// scrolls further than its height is only lost under a notice taller than the rest of the list).
struct Kept
{
    int left = 0;
    int right = -1;
    int top = 0;
    int bottom = -1;

    [[nodiscard]] static Kept of(const QRect &rect)
    {
        return {rect.left(), rect.right(), rect.top(), rect.bottom()};
    }
    [[nodiscard]] bool isEmpty() const { return right < left; }
    // Whether a notice at rect, with gap around it, lies over the control wherever it scrolls.
    [[nodiscard]] bool coveredBy(const QRect &rect, int gap) const
    {
        return !isEmpty() && rect.left() - gap <= right && rect.right() + gap >= left
               && rect.top() - gap <= bottom && rect.bottom() + gap >= top;
    }
};

// What a control inside a scroll area asks of a notice: scrolled so that it is whole in view, it
// moves between its highest and its lowest place. Its own place when the area does not scroll;
// nothing when it can never be whole in view and the area scrolls.
[[nodiscard]] Kept scrolledControl(const QRect &control, const QRect &viewport, const Scroll &scroll);

// The lowest place of the size inside area that lies over no part with gap around it, nearest
// the middle of the area among places as low; none when there is no such place.
[[nodiscard]] std::optional<QRect> lowestClearSpot(const QRect &area, QSize size, const QList<Kept> &parts,
                                                   int gap);

// Whether a notice at rect, with gap around it, lies over no part.
[[nodiscard]] bool isClear(const QRect &rect, const QList<Kept> &parts, int gap);

} // namespace NoticePlacement
