/*
 * Keeps a stack of pages, shows the top one through a stacked layout and tracks the dialogs opened
 * over them. A change to the stack edits _pages first, then showCurrent hands over between the old
 * and new top, observers are told, and the leaving page is closed and deleted later. restoreAside
 * comes last, since it decides the fate of dialogs from the pages still held. Pages and overlays
 * sit behind QPointers because callbacks along the way may delete them.
 */
#include "ui/kit/navigator.h"

#include "ui/kit/app_bar.h"
#include "ui/kit/navigator_observer.h"
#include "ui/kit/overlay_dialog.h"

#include <QStackedLayout>

#include <algorithm>
#include <utility>

Navigator::Navigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    _layout = new QStackedLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator()
{
    // With the observers gone and _pages emptied, whatever a closing page calls back finds an
    // empty stack and notifies nobody. Pages close from the top down.
    _observers.clear();
    const auto pages = _pages;
    _pages.clear();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        if (*it)
            (*it)->close(QVariant());
    }
}

template<typename F>
void Navigator::notify(F &&call)
{
    // An observer may detach itself while being told.
    const auto observers = _observers;
    // The copy keeps the loop valid while _observers changes. If A detaches B during its call, B
    // is still in the copy but fails the lookup and is skipped; an observer added meanwhile hears
    // only of the next change.
    for (NavigatorObserver *observer : observers) {
        if (std::find(_observers.begin(), _observers.end(), observer) != _observers.end())
            call(observer);
    }
}

void Navigator::insertOnTop(Page *page)
{
    // A page built as the navigator's child is not re-parented: with the application's style
    // sheet, a new parent re-polishes every widget of the page.
    if (page->parentWidget() != this)
        page->setParent(this);
    page->attach(this);
    // The layout makes its first widget current by itself; a later page stays hidden until
    // showCurrent selects it.
    _layout->addWidget(page);
    _pages.emplace_back(page);
}

void Navigator::refreshBackControls()
{
    if (Page *current = currentPage()) {
        for (AppBar *bar : current->findChildren<AppBar *>())
            bar->followNavigator();
    }
}

void Navigator::showCurrent(Page *previouslyCurrent)
{
    Page *current = currentPage();
    // Done even when the top page is unchanged, because its place on the stack may have changed.
    refreshBackControls();
    if (current == previouslyCurrent)
        return;
    if (previouslyCurrent)
        previouslyCurrent->stopBeingCurrent();
    if (current) {
        _layout->setCurrentWidget(current);
        current->becomeCurrent();
    }
    Q_EMIT currentPageChanged(current);
}

void Navigator::dispose(Page *page, const QVariant &result)
{
    _layout->removeWidget(page);
    page->hide();
    // The page gets its result while still alive, and deleteLater lets a page that asked for its
    // own removal return from its handler first.
    page->close(result);
    page->deleteLater();
}

void Navigator::push(Page *page)
{
    if (!page || page->isOnStack())
        return;
    // Read before the insertion, after which currentPage() is the new page.
    Page *previous = currentPage();
    insertOnTop(page);
    showCurrent(previous);
    notify([&](NavigatorObserver *o) { o->didPush(page, previous); });
    restoreAside();
}

bool Navigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    QPointer<Page> leaving = _pages.back();
    // Off the stack before anyone is told, so handlers and observers already see the page below as
    // current.
    _pages.pop_back();
    Page *below = currentPage();
    showCurrent(leaving);
    notify([&](NavigatorObserver *o) { o->didPop(leaving, below); });
    if (leaving)
        dispose(leaving, result);
    restoreAside();
    return true;
}

void Navigator::popUntil(const std::function<bool(Page *)> &keep)
{
    // With one page left the predicate is not asked. For A, B, C and a predicate accepting A, C
    // and B are popped.
    while (canPop() && !(keep && keep(currentPage())))
        pop();
}

void Navigator::replace(Page *page, const QVariant &result)
{
    if (!page || page->isOnStack())
        return;
    if (_pages.empty()) {
        push(page);
        return;
    }
    QPointer<Page> old = _pages.back();
    _pages.pop_back();
    insertOnTop(page);
    showCurrent(old);
    notify([&](NavigatorObserver *o) { o->didReplace(page, old); });
    if (old)
        dispose(old, result);
    restoreAside();
}

void Navigator::pushAndRemoveUntil(Page *page, const std::function<bool(Page *)> &keep)
{
    if (!page || page->isOnStack())
        return;
    push(page);

    std::vector<QPointer<Page>> removed;
    while (_pages.size() > 1) {
        // The new page stays last, so the candidate is the one just below it. With A, B, C, then D
        // pushed and a predicate accepting A, C and B go and A, D remain. An entry whose page was
        // already deleted is removed without asking the predicate.
        Page *candidate = _pages[_pages.size() - 2];
        if (keep && candidate && keep(candidate))
            break;
        removed.emplace_back(candidate);
        _pages.erase(_pages.end() - 2);
    }
    // Notified only after every removal, so observers never see a half-cleared stack.
    for (const QPointer<Page> &gone : removed) {
        if (!gone)
            continue;
        // Whatever the removal stopped at now lies directly below the new page.
        Page *under = _pages.size() > 1 ? _pages[_pages.size() - 2].data() : nullptr;
        notify([&](NavigatorObserver *o) { o->didRemove(gone, under); });
        dispose(gone, QVariant());
    }
    // The push refreshed these while the old pages still lay below; the new page may be the root
    // now.
    refreshBackControls();
    restoreAside();
}

bool Navigator::removePage(Page *page, const QVariant &result)
{
    const auto it = std::find(_pages.begin(), _pages.end(), page);
    // A null page could match an entry whose page was deleted, hence the separate test.
    if (!page || it == _pages.end())
        return false;
    if (page == currentPage()) {
        if (canPop())
            return pop(result);
        // The last page leaves: the stack becomes empty.
        _pages.pop_back();
        showCurrent(page);
        notify([&](NavigatorObserver *o) { o->didRemove(page, nullptr); });
        dispose(page, result);
        restoreAside();
        return true;
    }
    // Taken before the erase, which invalidates the iterator.
    Page *below = it == _pages.begin() ? nullptr : (it - 1)->data();
    _pages.erase(it);
    notify([&](NavigatorObserver *o) { o->didRemove(page, below); });
    dispose(page, result);
    refreshBackControls();
    restoreAside();
    return true;
}

bool Navigator::back()
{
    for (auto it = _overlays.rbegin(); it != _overlays.rend(); ++it) {
        if (!*it)
            continue;
        // Called, not sent as a key: a key event would go through the window's back shortcut
        // again.
        if (auto *dialog = qobject_cast<OverlayDialog *>(it->data())) {
            // A dialog that can't be dismissed still consumes the back action, so the page under
            // it isn't popped.
            if (dialog->isDismissible())
                dialog->done(OverlayDialog::Dismissed);
        } else {
            (*it)->close();
        }
        return true;
    }
    return pop();
}

Page *Navigator::currentPage() const
{
    return _pages.empty() ? nullptr : _pages.back().data();
}

QList<Page *> Navigator::pages() const
{
    QList<Page *> list;
    for (const auto &page : _pages) {
        if (page)
            list.append(page);
    }
    return list;
}

void Navigator::addObserver(NavigatorObserver *observer)
{
    if (observer && std::find(_observers.begin(), _observers.end(), observer) == _observers.end())
        _observers.push_back(observer);
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
}

QWidget *Navigator::topRoute() const
{
    for (auto it = _overlays.rbegin(); it != _overlays.rend(); ++it) {
        if (*it)
            return *it;
    }
    return currentPage();
}

void Navigator::notifyOverlayOpened(QWidget *overlay)
{
    QWidget *previous = topRoute();
    _overlays.emplace_back(overlay);
    // The flag tells a dialog opened over no page from one whose page was since deleted; both have
    // a null page pointer.
    _overlayOwners.insert(overlay, Owner{currentPage(), currentPage() != nullptr});
    notify([&](NavigatorObserver *o) { o->didPush(overlay, previous); });
}

void Navigator::notifyOverlayClosed(QWidget *overlay)
{
    _aside.erase(std::remove_if(_aside.begin(), _aside.end(),
                                [overlay](const Aside &aside) { return !aside.overlay || aside.overlay == overlay; }),
                 _aside.end());
    const auto it = std::find(_overlays.begin(), _overlays.end(), overlay);
    if (it == _overlays.end())
        return;
    _overlayOwners.remove(overlay);
    _overlays.erase(it);
    QWidget *below = topRoute();
    notify([&](NavigatorObserver *o) { o->didPop(overlay, below); });
}

bool Navigator::holds(const Page *page) const
{
    return page && std::find(_pages.begin(), _pages.end(), page) != _pages.end();
}

void Navigator::setDialogsAsideUnder(Page *page)
{
    const auto at = std::find(_pages.begin(), _pages.end(), page);
    if (!page || at == _pages.end())
        return;
    // The dialogs belong to the page directly below, and return when that one is on top again.
    Page *owner = at == _pages.begin() ? nullptr : (at - 1)->data();
    const auto overlays = std::exchange(_overlays, {});
    _overlayOwners.clear();
    for (const QPointer<QWidget> &overlay : overlays) {
        if (!overlay)
            continue;
        overlay->hide();
        _aside.push_back(Aside{overlay, owner, page});
    }
    if (page == currentPage() && !overlays.empty())
        page->setFocus(Qt::OtherFocusReason);
}

void Navigator::restoreAside()
{
    // Gathered first and acted on after the loops, since showing or dismissing a dialog can call
    // back in here and change both lists.
    std::vector<QPointer<QWidget>> back;
    std::vector<QPointer<QWidget>> dismissed;
    // Open dialogs whose page left, the topmost first.
    for (auto it = _overlays.rbegin(); it != _overlays.rend(); ++it) {
        const Owner owner = _overlayOwners.value(it->data());
        // A dialog opened over an empty stack has no page to lose and stays open.
        if (*it && owner.any && !holds(owner.page))
            dismissed.push_back(*it);
    }
    for (auto it = _aside.begin(); it != _aside.end();) {
        if (!it->overlay) {
            it = _aside.erase(it);
            continue;
        }
        if (holds(it->under)) {
            ++it;
            continue;
        }
        // Take a dialog of A waiting under B. Popping B from A, B brings it back; if C was pushed
        // over B before B was removed, A, C remains and it now waits under C; if A has left as
        // well, it is dismissed.
        if (it->owner && it->owner == currentPage())
            back.push_back(it->overlay);
        else if (!holds(it->owner))
            dismissed.push_back(it->overlay);
        else {
            // Another page came over the one it belongs to: it waits under that one now.
            it->under = currentPage();
            ++it;
            continue;
        }
        it = _aside.erase(it);
    }
    // They were set aside from the bottom up, so showing and raising them in that order restores
    // their stacking.
    for (const QPointer<QWidget> &overlay : back) {
        if (!overlay)
            continue;
        QWidget *previous = topRoute();
        _overlays.emplace_back(overlay);
        _overlayOwners.insert(overlay, Owner{currentPage(), currentPage() != nullptr});
        overlay->show();
        overlay->raise();
        overlay->setFocus(Qt::OtherFocusReason);
        notify([&](NavigatorObserver *o) { o->didPush(overlay, previous); });
    }
    // Its page is gone: it ends as if dismissed, so whoever waits for it goes on.
    for (const QPointer<QWidget> &overlay : dismissed) {
        if (auto *dialog = qobject_cast<OverlayDialog *>(overlay.data()))
            dialog->done(OverlayDialog::Dismissed);
        else if (overlay)
            overlay->close();
    }
}
