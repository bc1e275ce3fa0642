#pragma once

class QWidget;

// Told of every change of what is on top: pages pushed, popped, removed or replaced, and overlay
// dialogs opened (a push) or closed (a pop). previousRoute is what lies below the route, or null.
class NavigatorObserver
{
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(QWidget *route, QWidget *previousRoute) = 0;
    virtual void didPop(QWidget *route, QWidget *previousRoute) = 0;
    virtual void didRemove(QWidget *route, QWidget *previousRoute) = 0;
    virtual void didReplace(QWidget *newRoute, QWidget *oldRoute) = 0;
};
