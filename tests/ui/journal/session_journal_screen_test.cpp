/*
 * Runs the journal screen as a member meets it: scrolled, tapped, covered by another page, read by
 * assistive tools, mirrored and typed into. Tests seed a JournalRig or a screen on its services,
 * load, act on the widgets and compare the controller's state with what is shown. Not every row
 * has a widget, so a tile is either asked for with sessionTile or looked up among the built ones,
 * where null is a valid answer. Counts of binds and of created widgets tell whether a change
 * redrew more than it had to.
 */
#include "support/wait_until.h"
#include "support/accessibility_driver.h"
#include "support/screenshots.h"
#include "support/taps.h"
#include "ui/kit/theme.h"
#include "ui/journal/journal_list.h"
#include "ui/journal/journal_rig.h"
#include "ui/journal/journal_tiles.h"
#include "ui/journal/session_detail_sheet.h"

#include "ui/kit/main_window.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/widgets/field_keyboard.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Clicks keys by accessible name, one after the other; the name must match exactly, case included.
// Hidden keys are passed over, and should several visible keys share a name, the last one found is
// clicked. A missing key ends this helper only, so the caller goes on with its own checks.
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

// Forty open sessions, an open day and a closed session: more lines than a screen holds.
void fillLongShift(JournalRig &rig)
{
    addStaffRow(rig.db(), 1, u"Nadia"_s, u"manager"_s);
    addStaffRow(rig.db(), 5, u"Karim"_s, u"waiter"_s);
    const QDateTime morning(QDate(2026, 3, 14), QTime(8, 0), Qt::UTC);
    // Odd ids go to Karim and even ones to Nadia, opened a minute apart: session 1 at 8:01,
    // session 40 at 8:40.
    for (qint64 id = 1; id <= 40; ++id)
        addSessionRow(rig.db(), {.id = id, .number = id, .waiterId = id % 2 ? 5 : 1, .openedAt = morning.addSecs(id * 60)});
    addSessionRow(rig.db(), {.id = 50, .number = 50, .waiterId = 5, .status = u"closed"_s, .openedAt = morning.addDays(-1),
                             .closedAt = morning.addDays(-1).addSecs(28800), .ordersCount = 23, .salesTotalCents = 184550});
    addDayRow(rig.db(), 1, u"d1"_s, u"2026-03-14"_s);
}

// The session lines built now, by session id.
QHash<qint64, QWidget *> builtTiles(JournalList *list)
{
    QHash<qint64, QWidget *> tiles;
    // Widgets of another kind, such as day lines, fail the cast and are skipped, so the map has
    // only sessions. It stores bare pointers and owns nothing.
    for (QWidget *widget : list->view()->builtWidgets()) {
        if (auto *tile = qobject_cast<JournalSessionTile *>(widget))
            tiles.insert(tile->row().session.id, tile);
    }
    return tiles;
}

// Every line built both times kept its widget, and the lines of interest are among them.
::testing::AssertionResult sameTiles(const QHash<qint64, QWidget *> &before, const QHash<qint64, QWidget *> &after,
                                     std::initializer_list<qint64> shown)
{
    // A line built in just one of the two maps is passed over here, since the list need not build
    // the same rows both times.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.contains(it.key()) && before.value(it.key()) != it.value())
            return ::testing::AssertionFailure() << "session " << it.key() << " got another widget";
    }
    for (const qint64 id : shown) {
        // A session absent before gives a null pointer, which differs from its tile now, so the
        // ids asked for must be in both maps.
        if (!after.contains(id) || after.value(id) != before.value(id))
            return ::testing::AssertionFailure() << "session " << id << " is not the line it was";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(SessionJournalScreen, ATickOrAReloadBindsOnlyWhatChangedWhileScrollTicksAndFocusStay)
{
    JournalRig rig(manager(1));
    fillLongShift(rig);
    // Keyboard focus shows only in an active window, and the test later checks hasFocus.
    rig.navigator.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.navigator));
    rig.load();
    JournalList *list = rig.screen->list();
    WidgetListView *view = list->view();
    JournalSessionTile *ticked = list->sessionTile(25);
    ASSERT_NE(ticked, nullptr);
    const int scrolled = view->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0) << "the line is below the first screen";
    const QHash<qint64, QWidget *> lines = builtTiles(list);
    const int made = view->createdCount();
    int binds = view->bindCount();

    ticked->selectBox()->click();
    EXPECT_EQ(rig.journal().selectedIds(), QSet<qint64>{25});
    EXPECT_EQ(view->bindCount(), binds + 1) << "the tick binds its own line and no other";
    EXPECT_TRUE(sameTiles(lines, builtTiles(list), {24, 25, 26}));
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);

    // The focus goes to another line than the ticked one, so the reloads have to keep two marks on
    // two lines.
    QToolButton *print = list->builtSessionTile(24)->printButton();
    ASSERT_NE(print, nullptr);
    print->setFocus();
    ASSERT_TRUE(waitUntil([&] { return print->hasFocus(); }));
    // Counted anew, so the tick's own bind is left out of the comparisons with the two reloads.
    binds = view->bindCount();

    // The same rows read again: nothing to draw, nothing lost.
    rig.load();
    EXPECT_EQ(view->bindCount(), binds);
    EXPECT_EQ(view->createdCount(), made);
    EXPECT_TRUE(sameTiles(lines, builtTiles(list), {24, 25, 26}));
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(ticked->selectBox()->isChecked());
    EXPECT_TRUE(print->hasFocus());

    // One session's figures came from the server: its line alone is bound again.
    executeSql(rig.db(), u"UPDATE sessions SET orders_count = 4, sales_total_cents = 9900 WHERE id = 26"_s);
    rig.load();
    // One more than before both reloads: the first added none, so this bind belongs to the second.
    EXPECT_EQ(view->bindCount(), binds + 1);
    EXPECT_EQ(list->builtSessionTile(26)->findChild<QLabel *>(u"sessionCount"_s)->text(), u"4 Commandes"_s);
    EXPECT_EQ(view->createdCount(), made);
    EXPECT_TRUE(sameTiles(lines, builtTiles(list), {24, 25, 26}));
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
    EXPECT_TRUE(ticked->selectBox()->isChecked());
    EXPECT_TRUE(print->hasFocus());
}

// A session's tick box answers a tap anywhere on its finger-sized target, in either direction: a
// tap a little beside its square went to the line under it and opened the session's sheet.
TEST(SessionJournalScreen, ATapAnywhereOnATickBoxsTargetTicksTheSessionAndOpensNothing)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        JournalRig rig(manager(1));
        rig.navigator.setLayoutDirection(direction);
        addSessionRow(rig.db(), {.id = 2, .number = 2, .waiterId = 1, .status = u"closed"_s, .ordersCount = 1});
        rig.journal().setStatusFilter(u"all"_s);
        rig.load();
        // Taps need final positions: the rows are built and the layouts settled before the first
        // one.
        rig.screen->list()->view()->updateNow();
        settleLayouts();
        // The middle, the four sides at 14 pixels and the four corners at 20 each way, points that
        // must all lie inside the target.
        const QPoint offsets[] = {{0, 0}, {14, 0}, {-14, 0}, {0, 14}, {0, -14}, {20, 20}, {-20, -20}, {20, -20}, {-20, 20}};
        for (const QPoint offset : offsets) {
            SCOPED_TRACE(u"%1, %2 from the middle"_s.arg(offset.x()).arg(offset.y()).toStdString());
            JournalSessionTile *tile = rig.screen->list()->sessionTile(2);
            ASSERT_NE(tile, nullptr);
            QCheckBox *box = tile->selectBox();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->size(), QSize(Theme::minimumTouchTarget, Theme::minimumTouchTarget));
            // Each tap has to flip the state whatever it was, so the nine taps go on, off, on and
            // end ticked.
            const bool ticked = rig.journal().selectedIds().contains(2);
            taps::beside(box, offset);
            EXPECT_EQ(rig.journal().selectedIds().contains(2), !ticked);
        }
        // A sheet asked for would be on its way once the database answered.
        await(rig.db().run([](Connection &) {}));
        // Posted results are handled before looking; otherwise a missing sheet might only mean
        // that it had not come yet.
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.navigator.findChild<SessionDetailSheet *>(), nullptr);
    }
}

TEST(SessionJournalScreen, ACoveredJournalDrawsNoListAndCatchesUpWhenShownAgain)
{
    JournalRig rig(manager(1));
    addSessionRow(rig.db(), {.id = 1, .number = 1, .waiterId = 1});
    addSessionRow(rig.db(), {.id = 2, .number = 2, .waiterId = 1, .status = u"closed"_s, .ordersCount = 1});
    rig.load();
    JournalList *list = rig.screen->list();
    ASSERT_NE(list->builtSessionTile(1), nullptr);
    // Session 2 is closed and the starting filter hides it, so it has no line yet; the counts
    // below are taken in that state.
    ASSERT_EQ(list->builtSessionTile(2), nullptr);
    const int binds = list->view()->bindCount();
    const int rows = list->model().rowCount();

    rig.navigator.push(new Page);
    // The controller moves on while the journal is covered, and the list's model and binds must
    // not follow.
    rig.journal().setStatusFilter(u"all"_s);
    rig.load();
    EXPECT_EQ(list->view()->bindCount(), binds);
    EXPECT_EQ(list->model().rowCount(), rows);

    rig.navigator.pop();
    // No wait in between: the list has caught up by the time pop returns.
    EXPECT_NE(list->builtSessionTile(2), nullptr);
    EXPECT_NE(rig.screen->findChild<QWidget *>(u"sessionTile_2"_s), nullptr);

    // A line that left keeps no name of its session, whatever becomes of its widget.
    rig.journal().setStatusFilter(u"closed"_s);
    EXPECT_EQ(rig.screen->findChild<QWidget *>(u"sessionTile_1"_s), nullptr);
    EXPECT_EQ(rig.screen->findChild<QWidget *>(u"sessionClose_1"_s), nullptr);
}

TEST(SessionJournalScreen, APushedJournalShowsItsWayBackAndLeavesThroughIt)
{
    JournalRig rig(manager(1));
    // isVisible holds only inside a shown window, so the navigator is shown first.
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
    // A plain button role would not tell assistive tools that a press opens a menu.
    EXPECT_EQ(menu->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), u"Menu"_s);

    auto *tile = rig.screen->findChild<QWidget *>(u"sessionTile_12"_s);
    ASSERT_NE(tile, nullptr);
    QAccessibleInterface *pressed = QAccessible::queryAccessibleInterface(tile);
    ASSERT_NE(pressed, nullptr);
    ASSERT_NE(pressed->actionInterface(), nullptr);
    EXPECT_TRUE(pressed->text(QAccessible::Name).contains(u"S-0012"_s));
    accessibility::press(pressed);
    // The sheet may come some time after the press, hence the wait instead of a direct check.
    EXPECT_TRUE(waitUntil([&] { return rig.navigator.findChild<SessionDetailSheet *>() != nullptr; }));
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
    // Arrow characters are not mirrored by the text layout in a right-to-left line, so the text
    // itself has to hold the other one.
    const Case cases[] = {{Qt::LeftToRight, u"→"_s, u"←"_s}, {Qt::RightToLeft, u"←"_s, u"→"_s}};
    for (const Case &c : cases) {
        rig.navigator.setLayoutDirection(c.direction);
        // Loaded again after each switch, and the label is looked up anew instead of being kept
        // from the direction before.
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
    // This test puts a screen of its own in a MainWindow and takes the database and services from
    // the rig. The rig's own journal is not the one being typed into, so the state is read from
    // screen->controller().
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
    // The query ka matches Karim, the waiter of session 12, and not Nadia, who has session 11.
    EXPECT_EQ(JournalRig::ids(screen->controller().visibleOpenEntries()), (std::vector<qint64>{12}));

    // The dialog shows its keys from the start; enter searches.
    screen->showSearchDialog();
    OverlayDialog *dialog = nullptr;
    // The assignment in the condition is meant: the pointer found by the last poll is used
    // afterwards.
    ASSERT_TRUE(waitUntil([&] { return (dialog = window.findChild<OverlayDialog *>(u"journalSearchDialog"_s)); }));
    auto *dialogField = dialog->findChild<QLineEdit *>(u"journalSearchDialogField"_s);
    QWidget *dialogKeys = FieldKeyboard::keyboardOf(dialogField);
    ASSERT_NE(dialogKeys, nullptr);
    EXPECT_TRUE(dialogKeys->isVisible());
    // The dialog starts with the bar's query, ka, so one r makes kar; the enter key then closes
    // it.
    pressKeys(dialogKeys, {u"r"_s, u"⏎"_s});
    ASSERT_TRUE(waitUntil([&] { return !window.findChild<OverlayDialog *>(u"journalSearchDialog"_s); }));
    EXPECT_EQ(screen->controller().query(), u"kar"_s);
    EXPECT_EQ(field->text(), u"kar"_s);
}

// The amounts of the sessions and of the days stand in one column, whichever buttons a line offers
// (an open line has a close button, a closed one not), on either side.
TEST(SessionJournalScreen, TheAmountsOfSessionsAndDaysStandInOneColumn)
{
    Json staff = manager(1);
    // Without this right the open day would offer no close button, and its line would not test the
    // column beside one.
    staff["can_close_day"] = true;
    JournalRig rig(staff);
    addStaffRow(rig.db(), 1, u"Nadia"_s, u"manager"_s);
    const QDateTime morning(QDate(2026, 3, 14), QTime(8, 0), Qt::UTC);
    addSessionRow(rig.db(), {.id = 1, .number = 1, .waiterId = 1, .openedAt = morning, .ordersCount = 3,
                             .salesTotalCents = 4500});
    addSessionRow(rig.db(), {.id = 2, .number = 2, .waiterId = 1, .status = u"closed"_s, .openedAt = morning.addDays(-1),
                             .closedAt = morning.addDays(-1).addSecs(28800), .ordersCount = 23,
                             .salesTotalCents = 184550});
    addDayRow(rig.db(), 1, u"d1"_s, u"2026-03-14"_s);
    addDayRow(rig.db(), 2, u"d2"_s, u"2026-03-13"_s, u"closed"_s);
    rig.journal().setStatusFilter(u"all"_s);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        rig.navigator.setLayoutDirection(direction);
        rig.load();
        JournalList *list = rig.screen->list();
        list->view()->updateNow();
        settleLayouts();
        // The edge each amount ends on: its right one, its left one right to left.
        const auto end = [&](QWidget *line, const QString &name) -> int {
            // A line that was not found gives -1, so the comparison with the column fails without
            // dereferencing null.
            if (!line)
                return -1;
            auto *amount = line->findChild<QLabel *>(name);
            // Positions are taken in the list's coordinates, so that session and day lines can be
            // compared. The amounts differ in length, 4500 against 184550 cents, so the edge
            // compared is the ending one: left.x() plus the width, or left.x() alone when
            // mirrored.
            const QPoint left = amount->mapTo(list, QPoint(0, 0));
            return direction == Qt::LeftToRight ? left.x() + amount->width() : left.x();
        };
        JournalSessionTile *open = list->sessionTile(1);
        ASSERT_NE(open, nullptr);
        ASSERT_NE(open->closeButton(), nullptr) << "the open session offers its close";
        // The open session sets the column for the other three lines.
        const int column = end(open, u"sessionTotal"_s);
        EXPECT_EQ(end(list->sessionTile(2), u"sessionTotal"_s), column) << "closed session";
        JournalDayTile *openDay = list->dayTile(1);
        ASSERT_NE(openDay, nullptr);
        ASSERT_NE(openDay->closeButton(), nullptr) << "the open day offers its close";
        EXPECT_EQ(end(openDay, u"dayTotal"_s), column) << "open day";
        EXPECT_EQ(end(list->dayTile(2), u"dayTotal"_s), column) << "closed day";
    }
}
