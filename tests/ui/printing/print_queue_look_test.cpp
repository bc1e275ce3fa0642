/*
 * Pins the hex values of the done and waiting tones, and checks that the readable form of the
 * done, waiting and error tones stays within 2 degrees of its hue while reaching a contrast of
 * 4.5.
 */
#include "ui/printing/print_queue_look.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PrintQueueLook, StatusColoursKeepTheirStatedHueAndRead)
{
    EXPECT_EQ(printQueueToneColor(PrintQueueTone::Done), u"#388E3C"_s);
    EXPECT_EQ(printQueueToneColor(PrintQueueTone::Waiting), u"#EF6C00"_s);
    for (const PrintQueueTone tone : {PrintQueueTone::Done, PrintQueueTone::Waiting, PrintQueueTone::Error}) {
        SCOPED_TRACE(int(tone));
        const QColor shown = printQueueReadableColor(tone);
        EXPECT_GE(Theme::contrast(shown, Theme::surface()), 4.5);
        EXPECT_NEAR(shown.hslHue(), QColor(printQueueToneColor(tone)).hslHue(), 2);
    }
    EXPECT_EQ(printQueueReadableColor(PrintQueueTone::Primary), Theme::primary());
}
