#pragma once

#include "core/navigation_observer.h"
#include "ui/kit/navigator_observer.h"

// Lets a core observer, which knows nothing of widgets, follow the navigator.
class NavigatorKeyboardAdapter final : public NavigatorObserver
{
public:
    explicit NavigatorKeyboardAdapter(NavigationObserver &target) : _target(target) {}

    void didPush(QWidget *, QWidget *) override { _target.didPush(); }
    void didPop(QWidget *, QWidget *) override { _target.didPop(); }
    void didRemove(QWidget *, QWidget *) override { _target.didRemove(); }
    void didReplace(QWidget *, QWidget *) override { _target.didReplace(); }

private:
    NavigationObserver &_target;
};
