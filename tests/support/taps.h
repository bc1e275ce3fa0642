#pragma once

#include <QPoint>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Taps the way a finger does: at a point of the window, on whatever widget is drawn there, never
// on a widget chosen beforehand (QTest::mouseClick on a widget hands it the tap wherever it lies).
namespace taps {

// Taps the window at a point of its own; answers the widget that was under it. The tap goes
// through the window as the platform's would, past the kinetic scrolling that watches presses.
// That scrolling hands a press on to the widget under its point of the screen, and the test
// platform's screen (800x600) is smaller than a till's window: the window is first moved so the
// point lies on the screen.
inline QWidget *at(QWidget *window, const QPoint &inWindow)
{
    QWidget *hit = window->childAt(inWindow);
    if (!hit)
        hit = window;
    if (QScreen *screen = window->screen())
        window->move(screen->geometry().center() - inWindow);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, inWindow);
    return hit;
}

// Taps offset from the middle of a widget (its target as assistive tools see it).
inline QWidget *beside(const QWidget *target, const QPoint &offset)
{
    QWidget *window = target->window();
    return at(window, target->mapTo(window, target->rect().center()) + offset);
}

// Taps the middle of a widget, as a finger aimed at it does.
inline QWidget *on(const QWidget *target)
{
    return beside(target, {});
}

// Whether a finger at this point of the window lands on the target (or on a widget inside it),
// not on something drawn over it.
inline bool lands(const QWidget *window, const QWidget *target, const QPoint &inWindow)
{
    const QWidget *hit = window->childAt(inWindow);
    return hit && (hit == target || target->isAncestorOf(hit));
}

// Where a widget lies in its window.
inline QRect placeOf(const QWidget *widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

} // namespace taps
