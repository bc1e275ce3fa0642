#include "ui/kit/notice_placement.h"

#include <gtest/gtest.h>

#include <optional>

using namespace NoticePlacement;

// The notice lies as low as it can, nearest the middle among places as low, with a gap around
// what it keeps clear of; none when nothing is clear.
TEST(NoticePlacement, TheLowestClearPlaceNearestTheMiddle)
{
    const QRect area(16, 16, 992, 736); // a 1024x768 window less its margins
    const QSize notice(640, 100);
    struct Case
    {
        const char *what;
        QList<QRect> parts;
        std::optional<QRect> spot;
    };
    const Case cases[] = {
        {"nothing in the way: centred at the bottom", {}, QRect(192, 652, 640, 100)},
        {"a button at the bottom's trailing end: centred still, beside it", {QRect(860, 700, 150, 52)},
         QRect(192, 652, 640, 100)},
        {"a column of buttons at the trailing side: moved aside, at the bottom", {QRect(764, 400, 260, 352)},
         QRect(116, 652, 640, 100)},
        {"a bar across the bottom: just above it", {QRect(0, 690, 1024, 78)}, QRect(192, 582, 640, 100)},
        {"controls everywhere: nowhere", {QRect(0, 0, 1024, 768)}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<Kept> parts;
        for (const QRect &part : c.parts)
            parts << Kept::of(part);
        EXPECT_EQ(lowestClearSpot(area, notice, parts, 8), c.spot);
    }
}
