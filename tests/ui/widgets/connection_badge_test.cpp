/*
 * Renders a badge for both states and both text directions and reads pixels back from the picture
 * to check where the dot is and what colour it has. A last pair of badges with the same text shows
 * that the two states differ in colour, which comparing each dot with its own badge's dotColor()
 * cannot tell.
 */
#include "ui/kit/icons.h"
#include "ui/widgets/connection_badge.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The dot is drawn, not typed: the text holds only the words, and the dot sits on the leading side
// in the state's colour whatever the direction.
TEST(ConnectionBadge, DrawsItsDotOnTheLeadingSideInTheStateColour)
{
    ASSERT_TRUE(Icons::loadFont());
    struct Case
    {
        bool online;
        Qt::LayoutDirection direction;
        QString text;
    };
    const QList<Case> cases{{true, Qt::LeftToRight, u"En ligne"_s},
                            {false, Qt::LeftToRight, u"Hors ligne • 3"_s},
                            {true, Qt::RightToLeft, u"متصل"_s},
                            {false, Qt::RightToLeft, u"غير متصل • 2"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        ConnectionBadge badge(nullptr, u"badge"_s);
        badge.setLayoutDirection(c.direction);
        badge.setState(c.online, c.text);
        badge.resize(badge.sizeHint().width(), 40);
        EXPECT_EQ(badge.text(), c.text);
        EXPECT_EQ(badge.property("online").toBool(), c.online);
        EXPECT_GE(badge.sizeHint().width(), badge.fontMetrics().horizontalAdvance(c.text)
                                                + ConnectionBadge::dotSize);

        const QImage picture = badge.grab().toImage();
        // The dot is expected to start 8 pixels from the leading edge. Right to left the sample is
        // mirrored: columns run from 0 to width - 1, so the centre falls at width - 1 - centre.
        const int centre = 8 + ConnectionBadge::dotSize / 2;
        const int x = c.direction == Qt::LeftToRight ? centre : badge.width() - 1 - centre;
        const QColor dot = picture.pixelColor(x, badge.height() / 2);
        EXPECT_EQ(dot.rgb(), badge.dotColor().rgb()) << dot.name().toStdString();
        // The trailing margin stays empty.
        const int far = c.direction == Qt::LeftToRight ? badge.width() - 3 : 2;
        // In either direction the sampled column is the third pixel from the trailing edge.
        EXPECT_NE(picture.pixelColor(far, badge.height() / 2).rgb(), badge.dotColor().rgb());
    }
    ConnectionBadge online(nullptr), offline(nullptr);
    online.setState(true, u"a"_s);
    offline.setState(false, u"a"_s);
    EXPECT_NE(online.dotColor(), offline.dotColor());
}
