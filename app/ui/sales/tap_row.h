#pragma once

#include <QFrame>

class QMouseEvent;

// A list row that answers a tap anywhere on it, like a button, and says so to assistive tools.
class TapRow final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TapRow)

public:
    explicit TapRow(QWidget *parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool _pressed = false;
};
