#include "support/accessibility_driver.h"
#include "ui/journal/journal_rig.h"
#include "ui/journal/session_detail_sheet.h"

#include "ui/kit/main_window.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/widgets/field_keyboard.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void pressKeys(QWidget *keyboard, const QStringList &names)
{
    for (const QString &name : names) {
        QPushButton *found = nullptr;
        for (QPushButton *key : keyboard->findChildren<QPushButton *>()) {
            if (key->accessibleName() == name && key->isVisible())
                found = key;
        }
        ASSERT_NE(found, nullptr) << "no key " << name.toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
    }
}

} // namespace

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

TEST(SessionJournalScreen, TheArrowFromOpeningToClosingPointsTheWayTheLineReads)
{
    JournalRig rig(manager(1));
    addStaffRow(rig.db(), 1, u"Nadia"_s, u"manager"_s);
    addSessionRow(rig.db(), {.id = 12, .number = 12, .waiterId = 1,
                             .openedAt = QDateTime(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC)});
    rig.navigator.show();
    struct Case
    {
        Qt::LayoutDirection direction;
        QString arrow;
        QString wrongWay;
    };
    const Case cases[] = {{Qt::LeftToRight, u"→"_s, u"←"_s}, {Qt::RightToLeft, u"←"_s, u"→"_s}};
    for (const Case &c : cases) {
        rig.navigator.setLayoutDirection(c.direction);
        rig.load();
        auto *times = rig.screen->findChild<QLabel *>(u"sessionTimes"_s);
        ASSERT_NE(times, nullptr);
        EXPECT_TRUE(times->text().contains(c.arrow)) << times->text().toStdString();
        EXPECT_FALSE(times->text().contains(c.wrongWay)) << times->text().toStdString();
    }
}

TEST(SessionJournalScreen, TheSearchIsTypedOnTheTillsOwnKeysInTheBarAndInItsDialog)
{
    JournalRig rig(manager(1));
    addStaffRow(rig.db(), 1, u"Nadia"_s, u"manager"_s);
    addStaffRow(rig.db(), 5, u"Karim"_s, u"waiter"_s);
    const QDateTime morning(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC);
    addSessionRow(rig.db(), {.id = 12, .number = 12, .waiterId = 5, .openedAt = morning});
    addSessionRow(rig.db(), {.id = 11, .number = 11, .waiterId = 1, .openedAt = morning});
    MainWindow window;
    window.resize(1024, 768);
    auto *screen = new SessionJournalScreen(*rig.services, rig.deps());
    window.navigator()->push(screen);
    window.show();
    await(screen->controller().load());

    auto *field = screen->findChild<QLineEdit *>(u"journalSearchField"_s);
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton);
    QWidget *keys = FieldKeyboard::keyboardOf(field);
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(FieldKeyboard::isTarget(field));
    pressKeys(keys, {u"k"_s, u"a"_s});
    EXPECT_EQ(screen->controller().query(), u"ka"_s);
    EXPECT_EQ(JournalRig::ids(screen->controller().visibleOpenEntries()), (std::vector<qint64>{12}));

    // The dialog shows its keys from the start; enter searches.
    screen->showSearchDialog();
    OverlayDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = window.findChild<OverlayDialog *>(u"journalSearchDialog"_s)); }, 5000));
    auto *dialogField = dialog->findChild<QLineEdit *>(u"journalSearchDialogField"_s);
    QWidget *dialogKeys = FieldKeyboard::keyboardOf(dialogField);
    ASSERT_NE(dialogKeys, nullptr);
    EXPECT_TRUE(dialogKeys->isVisible());
    pressKeys(dialogKeys, {u"r"_s, u"⏎"_s});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<OverlayDialog *>(u"journalSearchDialog"_s); }, 5000));
    EXPECT_EQ(screen->controller().query(), u"kar"_s);
    EXPECT_EQ(field->text(), u"kar"_s);
}
