#pragma once

#include "ui/kit/tap_accessibility.h"

#include <QFrame>

class QKeyEvent;
class QMouseEvent;

// What a widget that answers a tap anywhere on it counts as one: the left button pressed on it and
// released over it. Both events are the widget's own, accepted.
class TapPress
{
public:
    void press(QMouseEvent *event);
    // Whether this release ends a tap on widget.
    [[nodiscard]] bool release(QMouseEvent *event, const QWidget *widget);

private:
    bool _pressed = false;
};

// A card or a list row that answers a tap anywhere outside its own buttons, as a button would:
// a finger or the mouse, Enter or Space while it has the focus, and the press action of assistive
// tools all emit tapped. Unless given an accessible name it is named by what it shows: its visible
// labels' texts, trimmed, in the order they were made, joined with ", ".
class TapFrame : public QFrame, public TapTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapFrame)

public:
    explicit TapFrame(QWidget *parent = nullptr);

    void tap() override { Q_EMIT tapped(); }

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TapPress _press;
};
