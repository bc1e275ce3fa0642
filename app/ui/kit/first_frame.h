#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class QWidget;

// Runs an action once a widget's first frame is painted, queued behind that frame so the work it
// starts never holds the frame up. A widget that is not shown when the loop next turns, or that
// goes before it is painted, runs it then; one shown but never painted (a window minimised as the
// till starts) runs it after `notPainted`. The action runs at most once, never after `context`
// is gone.
class FirstFrame final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirstFrame)

public:
    static constexpr std::chrono::milliseconds defaultNotPainted{1000};

    static void then(QWidget *widget, QObject *context, std::function<void()> action,
                     std::chrono::milliseconds notPainted = defaultNotPainted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FirstFrame(QWidget *widget, QObject *context, std::function<void()> action);
    void _run();

    QPointer<QWidget> _widget;
    std::function<void()> _action;
    bool _queued = false;
};
