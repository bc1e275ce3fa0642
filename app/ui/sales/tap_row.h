#pragma once

#include "ui/widgets/tap_accessibility.h"

#include <QFrame>

class QMouseEvent;

// A list row that answers a tap anywhere on it, like a button, and says so to assistive tools.
class TapRow final : public QFrame, public TapTarget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapRow)

public:
    explicit TapRow(QWidget *parent = nullptr);

    void tap() override { Q_EMIT tapped(); }

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool _pressed = false;
};
