/*
 * Checks that a tool button opens its menu without holding up the caller, both for an assistive
 * tool and for a mouse click, and that the menu lines up with the button in either layout
 * direction. MenuRig builds the window, button and menu, and counts fills and chosen items. Each
 * test opens the menu with a zero timer standing by against a nested event loop, then reads the
 * rig.
 */
#include "support/accessibility_driver.h"
#include "ui/kit/icons.h"
#include "ui/kit/menu_button.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QRect globalRect(const QWidget *widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

// A bar's trailing menu button whose menu is filled each time it opens.
struct MenuRig
{
    QWidget window;
    QToolButton *button = iconButton(Icon::MoreVert, u"Menu"_s, &window, u"menu_button"_s);
    QMenu *menu = new QMenu(button);
    QStringList chosen;
    int fills = 0;

    explicit MenuRig(Qt::LayoutDirection direction)
    {
        window.setLayoutDirection(direction);
        window.resize(600, 300);
        // No layout places the button, so it is put in the trailing corner by hand.
        button->move(direction == Qt::LeftToRight ? 600 - button->width() : 0, 0);
        // Clearing first keeps a second opening at two items instead of four.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this] {
            ++fills;
            menu->clear();
            menu->addAction(u"File d’impression"_s, menu, [this] { chosen << u"print_queue"_s; });
            menu->addAction(u"Paramètres"_s, menu, [this] { chosen << u"settings"_s; });
        });
        MenuButtons::attach(button, menu);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

TEST(MenuButtons, AnAssistiveToolsPressReturnsWithTheMenuShownAndAnItemItPressesClosesIt)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        MenuRig rig(direction);
        QAccessibleInterface *button = QAccessible::queryAccessibleInterface(rig.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::ButtonMenu);

        // A menu run in a loop of its own would still hold the call when this fires: it closes
        // that menu so the test ends, and the menu is then found closed.
        bool returned = false;
        QTimer::singleShot(0, &rig.window, [&] {
            if (!returned && QApplication::activePopupWidget())
                QApplication::activePopupWidget()->close();
        });
        ASSERT_TRUE(accessibility::act(button, QAccessibleActionInterface::showMenuAction()));
        returned = true;
        ASSERT_TRUE(rig.menu->isVisible());
        EXPECT_GE(rig.fills, 1);
        // Under the button, its trailing edge on the button's.
        const QRect anchor = globalRect(rig.button);
        // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row
        // below the button.
        EXPECT_EQ(rig.menu->geometry().top(), anchor.bottom() + 1);
        if (direction == Qt::LeftToRight)
            EXPECT_EQ(rig.menu->geometry().right(), anchor.right());
        else
            EXPECT_EQ(rig.menu->geometry().left(), anchor.left());

        QAccessibleInterface *item = accessibility::find(rig.menu, u"Paramètres"_s);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(accessibility::press(item));
        EXPECT_EQ(rig.chosen, QStringList{u"settings"_s});
        EXPECT_FALSE(rig.menu->isVisible());
    }
}

TEST(MenuButtons, ATapOpensTheMenuWithoutHoldingTheTap)
{
    MenuRig rig(Qt::LeftToRight);
    bool returned = false;
    // If the click ran the menu in its own loop, this would close it and the visibility check
    // below would fail.
    QTimer::singleShot(0, &rig.window, [&] {
        if (!returned && QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
    QTest::mouseClick(rig.button, Qt::LeftButton);
    returned = true;
    ASSERT_TRUE(rig.menu->isVisible());
    // Shows the menu was filled before it appeared, as it holds no items until aboutToShow.
    EXPECT_EQ(rig.menu->actions().size(), 2);
    rig.menu->close();
}
