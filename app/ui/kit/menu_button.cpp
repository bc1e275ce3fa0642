#include "ui/kit/menu_button.h"

#include "ui/kit/tap_accessibility.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {

constexpr char closesOnTriggerProperty[] = "kitClosesOnTrigger";

// A tap hides the menu before its action runs; an action triggered any other way (the
// accessibility tree) leaves it open unless told.
void closeOnTrigger(QMenu *menu)
{
    if (menu->property(closesOnTriggerProperty).toBool())
        return;
    menu->setProperty(closesOnTriggerProperty, true);
    QObject::connect(menu, &QMenu::triggered, menu, [menu](QAction *) { menu->hide(); });
}

} // namespace

namespace MenuButtons {

void attach(QAbstractButton *button, QMenu *menu)
{
    TapAccessibility::markOpensMenu(button);
    closeOnTrigger(menu);
    QPointer<QMenu> guarded(menu);
    QObject::connect(button, &QAbstractButton::clicked, button, [button, guarded] {
        if (guarded)
            popup(guarded, button);
    });
}

void popup(QMenu *menu, QWidget *anchor)
{
    closeOnTrigger(menu);
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    menu->popup(QPoint(button.left(), button.bottom() + 1));
    // Its size is known once it is filled and shown: line its trailing edge up with the button's.
    const int left = anchor->layoutDirection() == Qt::LeftToRight ? button.right() + 1 - menu->width()
                                                                   : button.left();
    const QRect screen = anchor->screen() ? anchor->screen()->availableGeometry() : QRect();
    const int placed = screen.isValid()
        ? std::clamp(left, screen.left(), std::max(screen.left(), screen.right() + 1 - menu->width()))
        : left;
    if (menu->isVisible() && menu->x() != placed)
        menu->move(placed, menu->y());
}

} // namespace MenuButtons
