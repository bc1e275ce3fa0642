#pragma once

// Told by the navigator after its stack of pages and dialogs changed.
class NavigationObserver
{
public:
    virtual ~NavigationObserver() = default;
    virtual void didPush() {}
    virtual void didPop() {}
    virtual void didRemove() {}
    virtual void didReplace() {}
};
