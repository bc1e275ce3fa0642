/*
 * Tracks a page's life on the navigator's stack through three flags: on the stack, current and
 * closed. The navigator attaches the page, switches it between current and not, and closes it;
 * finish() only asks the navigator to pop or remove it.
 */
#include "ui/kit/page.h"

#include "ui/kit/navigator.h"

Page::Page(QWidget *parent) : QWidget(parent) {}

Page::~Page()
{
    // Destroyed while still stacked (the whole window goes away): let awaiters learn it ended.
    if (!_closed) {
        // Only the signal goes out on this path; onClosed() is not called.
        _closed = true;
        Q_EMIT routeClosed(QVariant());
    }
}

Navigator *Page::navigator() const
{
    return _onStack ? _navigator.data() : nullptr;
}

Page *Page::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<Page *>(w))
            return page;
    }
    return nullptr;
}

bool Page::canGoBack() const
{
    Navigator *stack = navigator();
    // The root has index 0 and a page not in the list -1, so both answer false.
    return stack && stack->pages().indexOf(const_cast<Page *>(this)) > 0;
}

void Page::finish(const QVariant &result)
{
    if (!_onStack || !_navigator)
        return;
    if (_navigator->currentPage() == this)
        _navigator->pop(result);
    else
        _navigator->removePage(this, result);
}

void Page::attach(Navigator *navigator)
{
    _navigator = navigator;
    _onStack = true;
}

void Page::becomeCurrent()
{
    if (_current)
        return;
    _current = true;
    onShown();
}

void Page::stopBeingCurrent()
{
    if (!_current)
        return;
    _current = false;
    onHidden();
}

void Page::close(const QVariant &result)
{
    // onHidden() thus runs before onClosed(), and _closed below keeps the destructor from emitting
    // again.
    stopBeingCurrent();
    _onStack = false;
    if (_closed)
        return;
    _closed = true;
    onClosed();
    Q_EMIT routeClosed(result);
}
