#include "support/accessibility_driver.h"
#include "support/screenshots.h"
#include "support/taps.h"
#include "ui/kit/check_box.h"
#include "ui/kit/switch_row.h"
#include "ui/kit/tap_frame.h"
#include "ui/kit/theme.h"
#include "ui/kit/toggle_switch.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const char *directionName(Qt::LayoutDirection direction)
{
    return direction == Qt::LeftToRight ? "left to right" : "right to left";
}

} // namespace

// A tick box answers a tap anywhere within a finger's reach of its square, in either direction,
// with or without a text, and never hands the tap on to the card it lies on.
TEST(KitCheckBox, TicksOnATapAnywhereOnItsTargetAndKeepsTheTap)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const QString &text : {QString(), u"Sauce piquante"_s}) {
            SCOPED_TRACE(u"%1, %2"_s.arg(QString::fromUtf8(directionName(direction)), text).toStdString());
            TapFrame card;
            card.setLayoutDirection(direction);
            card.resize(400, 120);
            auto *row = new QHBoxLayout(&card);
            auto *box = new CheckBox(text, &card);
            row->addWidget(box);
            row->addStretch(1);
            int cardTaps = 0;
            QObject::connect(&card, &TapFrame::tapped, [&] { ++cardTaps; });
            card.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
            settleLayouts();
            EXPECT_GE(box->height(), Theme::minimumTouchTarget);

            const QPoint middle = box->mapTo(&card, box->squareRect().center());
            const QPoint offsets[] = {{0, 0}, {14, 0}, {-14, 0}, {0, -14}, {0, 14}, {-22, -22}, {22, 22}, {-22, 22}};
            for (const QPoint offset : offsets) {
                const bool ticked = box->isChecked();
                taps::at(&card, middle + offset);
                EXPECT_NE(box->isChecked(), ticked) << offset.x() << "," << offset.y() << " from the square";
            }
            if (!text.isEmpty()) {
                const bool ticked = box->isChecked();
                const int along = CheckBox::textIndent + 20;
                taps::beside(box, {direction == Qt::LeftToRight ? along - box->width() / 2 : box->width() / 2 - along, 0});
                EXPECT_NE(box->isChecked(), ticked) << "a tap on its text";
            }
            EXPECT_EQ(cardTaps, 0);
        }
    }
}

// The switch draws its thumb at the trailing end while on (the right in French, the left in Arabic)
// in the theme's colours, at the leading end while off; its box is a finger's size at least.
TEST(KitToggleSwitch, DrawsItsThumbTowardTheTrailingEndWhileOn)
{
    struct Case
    {
        Qt::LayoutDirection direction;
        bool on;
        bool thumbAtRight;
    };
    const Case cases[] = {
        {Qt::LeftToRight, false, false},
        {Qt::LeftToRight, true, true},
        {Qt::RightToLeft, false, true},
        {Qt::RightToLeft, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u"%1, %2"_s.arg(QString::fromUtf8(directionName(c.direction)), c.on ? u"on"_s : u"off"_s)
                         .toStdString());
        ToggleSwitch toggle;
        toggle.setLayoutDirection(c.direction);
        toggle.setChecked(c.on);
        toggle.resize(toggle.sizeHint());
        EXPECT_GE(toggle.width(), Theme::minimumTouchTarget);
        EXPECT_GE(toggle.height(), Theme::minimumTouchTarget);
        const QImage picture = toggle.grab().toImage();
        const QRect track = toggle.trackRect();
        const int inset = track.height() / 2;
        const QPoint right(track.right() - inset, track.center().y());
        const QPoint left(track.left() + inset, track.center().y());
        const QPoint thumb = c.thumbAtRight ? right : left;
        const QPoint free = c.thumbAtRight ? left : right;
        EXPECT_EQ(picture.pixelColor(thumb).rgb(), (c.on ? Theme::onPrimary() : Theme::onSurfaceVariant()).rgb());
        EXPECT_EQ(picture.pixelColor(free).rgb(), (c.on ? Theme::primary() : Theme::surface()).rgb());
    }
}

// A tap anywhere on a switch's line toggles the switch once and says so with the new value; a value
// shown by the program says nothing; a disabled line does nothing. Assistive tools find the switch
// as a check box named by the title and described by the subtitle, whose action is the tap.
TEST(KitSwitchRow, ATapAnywhereOnTheLineTogglesItsSwitch)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(directionName(direction));
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(600, 200);
        auto *column = new QVBoxLayout(&page);
        auto *row = new SwitchRow(Icon::Sync, &page, u"updates"_s);
        row->setTexts(u"Mises à jour automatiques"_s, u"Bloquées : l’appairage et les données locales sont conservés."_s);
        column->addWidget(row);
        column->addStretch(1);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        settleLayouts();
        QSignalSpy said(row, &SwitchRow::toggledByUser);

        row->setChecked(true);
        row->setChecked(false);
        EXPECT_EQ(said.count(), 0) << "a value shown by the program";

        const QRect line = taps::placeOf(row);
        const bool leftToRight = direction == Qt::LeftToRight;
        const QPoint spots[] = {
            taps::placeOf(page.findChild<QWidget *>(u"updates_title"_s)).center(),
            taps::placeOf(page.findChild<QWidget *>(u"updates_subtitle"_s)).center(),
            {leftToRight ? line.left() + 30 : line.right() - 30, line.center().y()}, // the icon
            {leftToRight ? line.left() + 4 : line.right() - 4, line.top() + 4},      // the line's margin
            taps::placeOf(row->toggle()).center(),
        };
        bool on = false;
        for (const QPoint spot : spots) {
            taps::at(&page, spot);
            on = !on;
            EXPECT_EQ(row->isChecked(), on) << spot.x() << "," << spot.y();
            ASSERT_FALSE(said.isEmpty());
            EXPECT_EQ(said.takeFirst().value(0).toBool(), on);
            EXPECT_TRUE(said.isEmpty()) << "one tap, one toggle";
        }

        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(row->toggle());
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->role(), QAccessible::CheckBox);
        EXPECT_EQ(named->text(QAccessible::Name), u"Mises à jour automatiques"_s);
        EXPECT_EQ(named->text(QAccessible::Description), u"Bloquées : l’appairage et les données locales sont conservés."_s);
        EXPECT_EQ(named->state().checked, on);
        ASSERT_TRUE(accessibility::toggle(named));
        EXPECT_NE(row->isChecked(), on);
        ASSERT_EQ(said.count(), 1);
        EXPECT_EQ(said.takeFirst().value(0).toBool(), !on);

        row->setEnabled(false);
        const bool before = row->isChecked();
        taps::at(&page, spots[0]);
        EXPECT_EQ(row->isChecked(), before) << "a disabled line";
        EXPECT_TRUE(said.isEmpty());
    }
}
