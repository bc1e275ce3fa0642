#pragma once

#include "ui/kit/close_awaiter.h"
#include "ui/kit/page.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class NavigatorObserver;
class QStackedLayout;

// The application's stack of pages. Only the top page is visible; a page that leaves the stack is
// closed and deleted later. Observers hear of every change, overlay dialogs included.
class Navigator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Navigator)

public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    void push(Page *page);
    // Pushes the page and waits, without a nested event loop, for the value it is popped or
    // finished with; nothing when it leaves without a value of type T.
    template<typename T>
    QCoro::Task<std::optional<T>> pushForResult(Page *page);

    // Pops the top page; the last page is never popped. Returns whether a page was popped.
    bool pop(const QVariant &result = {});
    // The system back action (Escape, the back key, a page's back control): the dialog on top
    // is dismissed as its own Escape would, else the top page is popped. The root stays.
    bool back();
    [[nodiscard]] bool canPop() const { return _pages.size() > 1; }
    // Pops until the predicate accepts the top page (or one page is left).
    void popUntil(const std::function<bool(Page *)> &keep);
    // Puts the page in place of the top page (or pushes it on an empty stack).
    void replace(Page *page, const QVariant &result = {});
    // Pushes the page, then removes the pages below it, from the top down, until the predicate
    // accepts one; an empty predicate removes them all.
    void pushAndRemoveUntil(Page *page, const std::function<bool(Page *)> &keep);
    void replaceAll(Page *page) { pushAndRemoveUntil(page, {}); }
    // Takes a page out of the stack wherever it lies. Returns whether it was there.
    bool removePage(Page *page, const QVariant &result = {});

    [[nodiscard]] Page *currentPage() const;
    [[nodiscard]] QList<Page *> pages() const;
    [[nodiscard]] int depth() const { return static_cast<int>(_pages.size()); }

    // Observers are not owned; remove one before it is destroyed.
    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

    // Overlay dialogs report here so observers see them as routes above the pages. A dialog belongs
    // to the page on top when it opens: once that page has left the stack (every page replaced by
    // a sign-out or a refused terminal), it ends as dismissed, so whoever waits for it goes on and
    // writes nothing.
    void notifyOverlayOpened(QWidget *overlay);
    void notifyOverlayClosed(QWidget *overlay);
    // The overlay on top, else the current page.
    [[nodiscard]] QWidget *topRoute() const;

    // Brings page, pushed while dialogs were open (from a notice's action), above them: they wait
    // hidden, as they are, while it is on the stack, and come back once the page they were opened
    // over is on top again. One whose page left the stack meanwhile is dismissed.
    void setDialogsAsideUnder(Page *page);

Q_SIGNALS:
    void currentPageChanged(Page *page);

private:
    void insertOnTop(Page *page);
    // The back controls of the current page follow its place on the stack.
    void refreshBackControls();
    void showCurrent(Page *previouslyCurrent);
    void dispose(Page *page, const QVariant &result);
    template<typename F>
    void notify(F &&call);
    [[nodiscard]] bool holds(const Page *page) const;
    // Brings back, or dismisses, the dialogs set aside under pages that left the stack, and
    // dismisses the open dialogs whose page left it.
    void restoreAside();

    QStackedLayout *_layout = nullptr;
    std::vector<QPointer<Page>> _pages;
    std::vector<QPointer<QWidget>> _overlays;
    // The page each open dialog was opened over; a dialog opened over an empty stack has none.
    struct Owner
    {
        QPointer<Page> page;
        bool any = false;
    };
    QHash<const QWidget *, Owner> _overlayOwners;
    struct Aside
    {
        QPointer<QWidget> overlay;
        // The page it was opened over, and the page it waits under.
        QPointer<Page> owner;
        QPointer<Page> under;
    };
    std::vector<Aside> _aside;
    std::vector<NavigatorObserver *> _observers;
};

template<typename T>
QCoro::Task<std::optional<T>> Navigator::pushForResult(Page *page)
{
    CloseAwaiter<Page, QVariant> closed(page, &Page::routeClosed);
    push(page);
    const std::optional<QVariant> value = co_await closed;
    if (!value || !value->isValid() || !value->template canConvert<T>())
        co_return std::nullopt;
    co_return value->template value<T>();
}
