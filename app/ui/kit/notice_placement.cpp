#include "ui/kit/notice_placement.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace NoticePlacement {

bool isClear(const QRect &rect, const QList<Kept> &parts, int gap)
{
    return std::none_of(parts.cbegin(), parts.cend(), [&](const Kept &part) { return part.coveredBy(rect, gap); });
}

std::optional<QRect> lowestClearSpot(const QRect &area, QSize size, const QList<Kept> &parts, int gap)
{
    if (size.width() > area.width() || size.height() > area.height())
        return std::nullopt;
    const int leftmost = area.left();
    const int rightmost = area.right() - size.width() + 1;
    const int lowest = area.bottom() - size.height() + 1;
    const int middle = area.left() + (area.width() - size.width()) / 2;
    // The lowest clear place, slid sideways until it touches something, stands against the side
    // of some part, or at the middle or an edge of the area.
    std::vector<int> columns{middle, leftmost, rightmost};
    for (const Kept &part : parts) {
        columns.push_back(part.right + 1 + gap);
        columns.push_back(part.left - gap - size.width());
    }
    std::optional<QRect> best;
    const auto better = [&](const QRect &spot) {
        if (!best || spot.top() != best->top())
            return !best || spot.top() > best->top();
        return std::abs(spot.left() - middle) < std::abs(best->left() - middle);
    };
    for (const int x : columns) {
        if (x < leftmost || x > rightmost)
            continue;
        // Standing on the area's bottom, or just above what it would otherwise lie over.
        std::vector<int> rows{lowest};
        QList<Kept> across;
        for (const Kept &part : parts) {
            if (part.right + gap >= x && part.left - gap <= x + size.width() - 1) {
                across << part;
                rows.push_back(part.top - gap - size.height());
            }
        }
        std::sort(rows.begin(), rows.end(), std::greater<>());
        for (const int y : rows) {
            if (y > lowest)
                continue;
            if (y < area.top() || (best && y < best->top()))
                break;
            const QRect spot(QPoint(x, y), size);
            if (isClear(spot, across, gap)) {
                if (better(spot))
                    best = spot;
                break;
            }
        }
    }
    return best;
}

} // namespace NoticePlacement
