#include "ui/kit/notice_placement.h"

#include <gtest/gtest.h>

#include <optional>

using namespace NoticePlacement;

namespace {

// A viewport 400 high at y 100 over a column of rows 50 high, 10 apart, from y 0 of the content.
constexpr QRect kViewport(0, 100, 300, 400);

QRect rowAt(int index, int scrolled)
{
    return QRect(0, 100 + index * 60 - scrolled, 300, 50);
}

} // namespace

// Where a notice loses a control for good: what does not scroll, or scrolls too little to come
// out from under it, is lost; a row that scrolls clear is not.
TEST(NoticePlacement, AScrolledControlIsLostOnlyWhereNoScrollBringsItOut)
{
    struct Case
    {
        const char *what;
        QRect control;
        Scroll scroll;
        QRect notice;
        bool lost;
    };
    const Case cases[] = {
        {"a button in a column that fits, under the notice", rowAt(5, 0), {0, 0, 0}, QRect(0, 390, 300, 80), true},
        {"a button in a column that fits, beside the notice", rowAt(5, 0), {0, 0, 0}, QRect(0, 300, 300, 60), false},
        {"a row in the middle of a long list, under a notice", rowAt(20, 600), {600, 0, 1400}, QRect(0, 380, 300, 100),
         false},
        {"a row in the middle of a long list, under a notice as tall as the list", rowAt(20, 600), {600, 0, 1400},
         QRect(0, 120, 300, 360), true},
        {"the last row, the list at its top, under a notice at the list's bottom", rowAt(29, 0), {0, 0, 1400},
         QRect(0, 420, 300, 60), true},
        {"the last row, the list at its top, under a notice one row higher", rowAt(29, 0), {0, 0, 1400},
         QRect(0, 360, 300, 60), false},
        {"the first row, under a notice at the list's top", rowAt(0, 700), {700, 0, 1400}, QRect(0, 110, 300, 30),
         true},
        {"a row of a list that scrolls by less than a row, under a notice", rowAt(4, 20), {20, 0, 40},
         QRect(0, 330, 300, 40), true},
        {"a control taller than the viewport of a list that scrolls", QRect(0, 100, 300, 900), {0, 0, 500},
         QRect(0, 100, 300, 400), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Kept kept = scrolledControl(c.control, kViewport, c.scroll);
        EXPECT_EQ(kept.coveredBy(c.notice, 0), c.lost);
        EXPECT_EQ(isClear(c.notice, {kept}, 0), !c.lost);
    }
}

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
