/*
 * Opens real drop-downs in a window and judges their lists by measured geometry rather than by
 * settings. The fixture's build() puts a combo box at the top or bottom of a page, then open()
 * shows its popup, reads every row into an Opened, hides it again and hands the findings to the
 * test. Layout direction is shared by the whole process, so a test sets it before building its
 * window and the fixture puts it back to left to right afterwards.
 */
#include "support/wait_until.h"
#include "support/accessibility_driver.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/kit/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The flags that start true are and-ed over the rows, so an empty list leaves them true; whole is
// what proves that something was seen.
struct Opened
{
    int rows = 0;
    int whole = 0;
    bool allTallEnough = true;
    bool noneCut = true;
    bool insideWindow = false;
    bool widthFits = true;
    bool scrolls = false;
    bool currentWhole = false;
};

// Opens the drop-down and reads its list as staff see it.
Opened open(MainWindow &window, QComboBox *box)
{
    box->showPopup();
    QAbstractItemView *view = box->view();
    // The view's window() is the popup that holds the list, not the main window. A timeout is
    // recorded but the measuring still goes on.
    EXPECT_TRUE(waitUntil([&] { return view->window()->isVisible(); }));
    QCoreApplication::processEvents();
    Opened seen;
    // A popup is a top-level window with its geometry in screen coordinates, so the window's area
    // is mapped to the screen before the two are compared.
    const QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    seen.insideWindow = area.contains(view->window()->geometry());
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < box->count(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        const QRect item = view->visualRect(index);
        ++seen.rows;
        // Height is checked before the visibility test below, so rows scrolled out of sight must
        // be tall enough too.
        seen.allTallEnough = seen.allTallEnough && item.height() >= Theme::minimumTouchTarget;
        // A row wholly out of view is neither cut nor whole; counting it as cut would fail every
        // list that scrolls.
        if (!item.intersects(shown))
            continue;
        if (!shown.contains(item))
            seen.noneCut = false;
        else
            ++seen.whole;
        // The hint is the width the entry asks for; more than the viewport offers would mean
        // shortened text.
        seen.widthFits = seen.widthFits && view->sizeHintForIndex(index).width() <= shown.width();
        if (row == box->currentIndex())
            seen.currentWhole = shown.contains(item);
    }
    // A maximum above zero means the rows are taller than the viewport. Both halves must hold:
    // something to scroll, and dragging enabled for it.
    seen.scrolls = view->verticalScrollBar()->maximum() > 0 && KineticScroll::isEnabled(view);
    box->hidePopup();
    return seen;
}

class DropDownTest : public ::testing::Test
{
protected:
    void SetUp() override { Theme::apply(*qApp); }
    void TearDown() override { LanguageDirection::apply(Qt::LeftToRight); }

    // A page with the drop-down at the top or at the bottom of the window.
    QComboBox *build(MainWindow &window, const QStringList &entries, bool atBottom, int width = 0)
    {
        auto *page = new Page;
        auto *column = new QVBoxLayout(page);
        auto *box = new QComboBox(page);
        box->addItems(entries);
        if (width > 0)
            box->setFixedWidth(width);
        // The stretch takes the spare height, so adding it before or after the box decides which
        // end the box lies at.
        if (atBottom)
            column->addStretch(1);
        // Leading alignment keeps the box at its own width instead of filling the column, and
        // moves it to the right edge in a right-to-left layout.
        column->addWidget(box, 0, Qt::AlignLeading);
        if (!atBottom)
            column->addStretch(1);
        window.navigator()->push(page);
        // Lets pending layout work run, so that the box has its final place before a popup is
        // positioned from it.
        QCoreApplication::processEvents();
        return box;
    }
};

// Numbers start at 1 while rows start at 0: manyTables(40) ends with "Table 40" at row 39.
QStringList manyTables(int count)
{
    QStringList tables;
    for (int i = 1; i <= count; ++i)
        tables << u"Table %1"_s.arg(i);
    return tables;
}

} // namespace

// Payment currencies, the orders period, the tables' rooms, the printer mode, the language: a
// short list opens whole in finger-high rows, wherever its drop-down lies.
TEST_F(DropDownTest, AShortListShowsEveryEntryWholeInTouchHighRows)
{
    struct Case
    {
        const char *what;
        QStringList entries;
        QSize window;
        bool atBottom;
        // Zero leaves the box at its natural width; 90 makes it narrower than its longest entry
        // needs.
        int width;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {
        {"currencies", {u"MAD"_s, u"EUR"_s}, QSize(1024, 768), false, 0, Qt::LeftToRight},
        {"periods at the bottom", {u"Aujourd’hui"_s, u"Hier"_s, u"7 derniers jours"_s, u"30 derniers jours"_s,
                                   u"Tout"_s}, QSize(1366, 768), true, 0, Qt::LeftToRight},
        {"rooms, right to left", {u"Toutes les salles"_s, u"Salle"_s, u"Terrasse"_s}, QSize(1024, 768), false, 0,
         Qt::RightToLeft},
        {"a narrow drop-down", {u"Réseau"_s, u"Agent d’impression"_s, u"Windows"_s}, QSize(800, 1280), false, 90,
         Qt::LeftToRight},
        {"languages at the bottom, right to left", {u"Français"_s, u"العربية"_s, u"English"_s, u"Español"_s},
         QSize(800, 1280), true, 0, Qt::RightToLeft},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LanguageDirection::apply(c.direction);
        MainWindow window;
        window.resize(c.window);
        window.show();
        QComboBox *box = build(window, c.entries, c.atBottom, c.width);
        // Choosing the last entry catches a list that scrolls to, or places itself around, the
        // current row and so loses the first ones.
        box->setCurrentIndex(int(c.entries.size()) - 1);
        const Opened seen = open(window, box);
        // noneCut alone would pass with rows scrolled out of view; a whole count equal to the
        // number of entries rules that out.
        EXPECT_EQ(seen.whole, c.entries.size()) << "every entry shows whole";
        EXPECT_TRUE(seen.noneCut);
        EXPECT_TRUE(seen.allTallEnough);
        EXPECT_TRUE(seen.insideWindow);
        EXPECT_TRUE(seen.widthFits) << "no entry is shortened";
    }
}

TEST_F(DropDownTest, ALongListOverASmallWindowShowsWholeRowsAndScrollsByDrag)
{
    for (const bool atBottom : {false, true}) {
        SCOPED_TRACE(atBottom ? "at the bottom" : "at the top");
        MainWindow window;
        window.resize(480, 400);
        window.show();
        QComboBox *box = build(window, manyTables(40), atBottom);
        // Row 25 is the 26th, which a 400 pixel window could show without scrolling only if rows
        // were 15 pixels high or less.
        box->setCurrentIndex(25);
        const Opened seen = open(window, box);
        EXPECT_TRUE(seen.insideWindow);
        EXPECT_TRUE(seen.noneCut) << "the list's edges fall between rows";
        EXPECT_TRUE(seen.allTallEnough);
        // The division gives how many rows of minimum height fit the window, and two are allowed
        // for what else takes up height. If the minimum were 48, that would be 400 / 48 = 8, so at
        // least 6.
        EXPECT_GE(seen.whole, 400 / Theme::minimumTouchTarget - 2) << "as many rows as the window holds";
        EXPECT_LT(seen.whole, 40);
        EXPECT_TRUE(seen.scrolls);
        EXPECT_TRUE(seen.currentWhole) << "the entry chosen now is in sight";
    }
}

// Pressed through the accessibility tree under an open dialog, a drop-down stays closed.
TEST_F(DropDownTest, ADropDownUnderAnOpenDialogDoesNotOpen)
{
    MainWindow window;
    window.resize(1024, 768);
    window.show();
    QComboBox *box = build(window, {u"MAD"_s, u"EUR"_s}, false);
    auto *dialog = new OverlayDialog(box);
    dialog->setTitle(u"Commande #12"_s);
    dialog->open();
    // Reaching the box through the tree matters because a mouse press would land on the dialog
    // instead.
    QAccessibleInterface *drop = accessibility::findInTree(QAccessible::queryAccessibleInterface(&window),
                                                           [](QAccessibleInterface *candidate) {
                                                               return candidate->role() == QAccessible::ComboBox;
                                                           });
    ASSERT_NE(drop, nullptr);
    // Qt's own interface of a drop-down opens its list on "ShowMenu", whatever lies over it.
    ASSERT_TRUE(accessibility::act(drop, QAccessibleActionInterface::showMenuAction()));
    // Gives a popup that was merely queued the chance to appear before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->view()->window()->isVisible());

    // The same box must open after the dialog goes, which shows that the dialog kept it closed and
    // not some fault in the setup.
    dialog->reject();
    box->showPopup();
    EXPECT_TRUE(waitUntil([&] { return box->view()->window()->isVisible(); })) << "it opens once the dialog closed";
    box->hidePopup();
}
