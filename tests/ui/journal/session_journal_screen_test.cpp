#include "support/accessibility_driver.h"
#include "ui/journal/journal_rig.h"
#include "ui/journal/session_detail_sheet.h"

#include <QAccessible>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SessionJournalScreen, APushedJournalShowsItsWayBackAndLeavesThroughIt)
{
    JournalRig rig(manager(1));
    rig.navigator.show();
    rig.load();
    auto *back = rig.screen->findChild<QToolButton *>(u"appBarBack"_s);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isVisible());
    EXPECT_FALSE(back->accessibleName().isEmpty());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(rig.navigator.currentPage(), rig.below);
}

TEST(SessionJournalScreen, AssistiveToolsFindTheMenuAsAMenuAndPressATileAsATap)
{
    JournalRig rig(manager(1));
    const QDateTime morning(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC);
    addStaffRow(rig.db(), 1, u"Nadia"_s, u"manager"_s);
    addSessionRow(rig.db(), {.id = 12, .number = 12, .waiterId = 1, .openedAt = morning});
    rig.navigator.show();
    rig.load();

    QAccessibleInterface *menu =
        QAccessible::queryAccessibleInterface(rig.screen->findChild<QToolButton *>(u"journalMenu"_s));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), u"Menu"_s);

    auto *tile = rig.screen->findChild<QWidget *>(u"sessionTile_12"_s);
    ASSERT_NE(tile, nullptr);
    QAccessibleInterface *pressed = QAccessible::queryAccessibleInterface(tile);
    ASSERT_NE(pressed, nullptr);
    ASSERT_NE(pressed->actionInterface(), nullptr);
    EXPECT_TRUE(pressed->text(QAccessible::Name).contains(u"S-0012"_s));
    accessibility::press(pressed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.navigator.findChild<SessionDetailSheet *>() != nullptr; }, 5000));
}
