#pragma once

#include "ui/kit/retranslatable.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

class Navigator;

// A screen on the navigator's stack. Lifecycle: shown when it comes on top, hidden when covered
// or leaving, closed once when it leaves the stack (then deleted later). Screens start their timers
// in onShown or their constructor and stop them in onHidden/onClosed.
class Page : public QWidget, public Retranslatable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Page)

public:
    explicit Page(QWidget *parent = nullptr);
    ~Page() override;

    // The navigator holding the page, or null before a push and after it left.
    [[nodiscard]] Navigator *navigator() const;
    [[nodiscard]] bool isOnStack() const { return _onStack; }
    [[nodiscard]] bool isCurrent() const { return _current; }
    // Whether a page lies below this one: a pushed page shows a way back, the root never does.
    [[nodiscard]] bool canGoBack() const;

    // The page that holds widget (or is widget), or null.
    [[nodiscard]] static Page *of(QWidget *widget);

    // Leaves the stack with a result for whoever awaits it (pop when on top, remove otherwise).
    void finish(const QVariant &result = {});

    void retranslate() override {}

Q_SIGNALS:
    // Emitted once when the page leaves the stack, with the result it was popped with.
    void routeClosed(QVariant result);

protected:
    virtual void onShown() {}
    virtual void onHidden() {}
    virtual void onClosed() {}

private:
    friend class Navigator;
    void attach(Navigator *navigator);
    void becomeCurrent();
    void stopBeingCurrent();
    void close(const QVariant &result);

    QPointer<Navigator> _navigator;
    bool _onStack = false;
    bool _current = false;
    bool _closed = false;
};

// True while the page is on a navigator's stack: false once it left it, and once it is deleted.
[[nodiscard]] inline bool isOpen(const QPointer<Page> &page) { return page && page->isOnStack(); }
