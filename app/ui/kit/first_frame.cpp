/*
 * Waits for a widget's first paint by watching its events, then runs the action once. A paint, the
 * widget's destruction, a check that it is hidden and a timeout all end in _run(), and whichever
 * comes first takes the action, so later ones find nothing. The waiter belongs to the context and
 * dies with it.
 */
#include "first_frame.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

FirstFrame::FirstFrame(QWidget *widget, QObject *context, std::function<void()> action)
    : QObject(context), _widget(widget), _action(std::move(action))
{
}

void FirstFrame::then(QWidget *widget, QObject *context, std::function<void()> action,
                      std::chrono::milliseconds notPainted)
{
    if (!widget || !context || !action)
        return;
    auto *waiter = new FirstFrame(widget, context, std::move(action));
    widget->installEventFilter(waiter);
    // Queued: the widget is being taken down by whoever removes it.
    connect(widget, &QObject::destroyed, waiter, [waiter] { QTimer::singleShot(0, waiter, &FirstFrame::_run); });
    QTimer::singleShot(0, waiter, [waiter] {
        if (waiter->_widget && !waiter->_widget->isVisible())
            waiter->_run();
    });
    QTimer::singleShot(notPainted, waiter, &FirstFrame::_run);
}

bool FirstFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Queued: the paint event comes before the rest of the frame is drawn.
    if (event->type() == QEvent::Paint && watched == _widget && !_queued) {
        _queued = true;
        QTimer::singleShot(0, this, &FirstFrame::_run);
    }
    return QObject::eventFilter(watched, event);
}

void FirstFrame::_run()
{
    if (!_action)
        return;
    // Taken out first, since the action may destroy the context and with it this waiter.
    const std::function<void()> action = std::move(_action);
    _action = nullptr;
    if (_widget)
        _widget->removeEventFilter(this);
    deleteLater();
    action();
}
