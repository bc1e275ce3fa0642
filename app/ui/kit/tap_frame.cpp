#include "ui/kit/tap_frame.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace {

// Assistive tools see a button whose press action is the tap: without it they would find a
// plain frame and offer nothing to do.
class TapFrameAccessible final : public QAccessibleWidget
{
public:
    explicit TapFrameAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction()) {
            if (auto *frame = qobject_cast<TapFrame *>(widget()); frame && frame->isEnabled())
                frame->press();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *tapFrameAccessible(const QString &className, QObject *object)
{
    if (className == "TapFrame"_L1 && object && object->isWidgetType())
        return new TapFrameAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

TapFrame::TapFrame(QWidget *parent) : QFrame(parent)
{
    // Widgets live on the UI thread alone, so a plain flag is enough.
    static bool factoryInstalled = false;
    if (!factoryInstalled) {
        factoryInstalled = true;
        QAccessible::installFactory(tapFrameAccessible);
    }
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::press()
{
    Q_EMIT tapped();
}

void TapFrame::mousePressEvent(QMouseEvent *event)
{
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tap = _pressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    if (tap)
        press();
}

void TapFrame::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        press();
        event->accept();
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
