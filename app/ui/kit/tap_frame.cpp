/*
 * Turns a left click, or a press of Enter, Space or Select, into one call to tap(). The mouse
 * handlers leave it to TapPress to remember the press until its release.
 */
#include "ui/kit/tap_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapFrame::TapFrame(QWidget *parent) : QFrame(parent)
{
    // Assistive tools see it as a button whose press action is the tap.
    TapAccessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TapPress::press(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

bool TapPress::release(QMouseEvent *event, const QWidget *widget)
{
    // The position is in the widget's own coordinates, so a press dragged off it and let go
    // outside is no tap.
    const bool released = _pressed && event->button() == Qt::LeftButton
        && widget->rect().contains(event->position().toPoint());
    // Cleared whichever button came up, so the next tap needs a new press.
    _pressed = false;
    event->accept();
    return released;
}

void TapFrame::mousePressEvent(QMouseEvent *event)
{
    _press.press(event);
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (_press.release(event, this))
        tap();
}

void TapFrame::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        tap();
        event->accept();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
