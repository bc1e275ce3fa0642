#pragma once

#include <QList>
#include <QRect>

#include <optional>

// Where a notice may lie without swallowing a tap: pure geometry, in the coordinates of the area
// the notice floats over.
namespace NoticePlacement {

// A place a notice must leave, in the area's coordinates: a notice that reaches across its columns
// and from above `bottom` to below `top` (both lines included) lies over it.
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
    // Whether a notice at rect, with gap around it, lies over the place.
    [[nodiscard]] bool coveredBy(const QRect &rect, int gap) const
    {
        return !isEmpty() && rect.left() - gap <= right && rect.right() + gap >= left
               && rect.top() - gap <= bottom && rect.bottom() + gap >= top;
    }
};

// The lowest place of the size inside area that lies over no part with gap around it, nearest
// the middle of the area among places as low; none when there is no such place.
[[nodiscard]] std::optional<QRect> lowestClearSpot(const QRect &area, QSize size, const QList<Kept> &parts,
                                                   int gap);

// Whether a notice at rect, with gap around it, lies over no part.
[[nodiscard]] bool isClear(const QRect &rect, const QList<Kept> &parts, int gap);

} // namespace NoticePlacement
