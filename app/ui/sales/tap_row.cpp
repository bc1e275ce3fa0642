#include "ui/sales/tap_row.h"

#include <QKeyEvent>
#include <QMouseEvent>

TapRow::TapRow(QWidget *parent) : QFrame(parent)
{
    TapAccessibility::install();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
}

void TapRow::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TapRow::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    if (inside)
        tap();
}

void TapRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}
