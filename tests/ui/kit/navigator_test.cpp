/*
 * Drives the navigator of a real window through pushes, pops, replacements and removals, and
 * checks the order of notifications, the stack that remains and the results given to those who
 * wait. Pages and observer write to one shared log, so a single list shows how their calls
 * interleave. The fixture shows the window and registers the observer before each test. Further
 * tests cover the back control, the Escape key and what becomes of a dialog when its page leaves.
 */
#include "support/await.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/navigator_observer.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {
// A missing widget becomes a dash, so the first push onto an empty stack reads "push A/-".
QString nameOf(QWidget *widget)
{
    return widget ? widget->objectName() : QStringLiteral("-");
}

// Turns each callback into one line, the move, the route and the other route. The other is the
// previous route, or for a replacement the one replaced. It borrows the log, which must outlive
// it.
class RecordingObserver final : public NavigatorObserver
{
public:
    explicit RecordingObserver(QStringList *log) : _log(log) {}
    void didPush(QWidget *route, QWidget *previous) override { add(u"push", route, previous); }
    void didPop(QWidget *route, QWidget *previous) override { add(u"pop", route, previous); }
    void didRemove(QWidget *route, QWidget *previous) override { add(u"remove", route, previous); }
    void didReplace(QWidget *route, QWidget *old) override { add(u"replace", route, old); }

private:
    void add(QStringView what, QWidget *route, QWidget *other)
    {
        _log->append(what.toString() + u' ' + nameOf(route) + u'/' + nameOf(other));
    }
    QStringList *_log;
};

// Logs the page's own hooks under its object name. The name is set in the constructor because the
// navigator may call onShown() during the push.
class LoggingPage final : public Page
{
public:
    LoggingPage(const QString &name, QStringList *log) : _log(log) { setObjectName(name); }

protected:
    void onShown() override { _log->append(u"shown "_qs + objectName()); }
    void onHidden() override { _log->append(u"hidden "_qs + objectName()); }
    void onClosed() override { _log->append(u"closed "_qs + objectName()); }

private:
    QStringList *_log;
};

// Carries out the pending deleteLater() calls at once. A test body does not return to an event
// loop that would do it, so tests call this to see what is left after deletion.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class NavigatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        navigator()->addObserver(&observer);
    }
    void TearDown() override { navigator()->removeObserver(&observer); }

public:
    // These helpers are public because the steps reach them through a NavigatorTest reference from
    // inside a class derived from it, where C++ refuses access to protected members.
    Navigator *navigator() { return window.navigator(); }
    LoggingPage *page(const char *name) { return new LoggingPage(QString::fromUtf8(name), &log); }
    QStringList stackNames()
    {
        QStringList names;
        for (Page *p : navigator()->pages())
            names << p->objectName();
        return names;
    }

    // The order of these three matters. Members are destroyed last to first, so the window and its
    // pages go while the log they may still write to exists.
    QStringList log;
    RecordingObserver observer{&log};
    MainWindow window;
};
} // namespace

TEST_F(NavigatorTest, EveryMoveTellsObserversAndPagesInOrder)
{
    // Steps share one stack, each starting from what the one before it left. A step added or moved
    // changes what the later ones expect.
    struct Step {
        const char *what;
        std::function<void(NavigatorTest &)> run;
        QStringList expectedLog;
        QStringList expectedStack;
    };
    // The order kept throughout is: old page hidden, new page shown, observer told of the move,
    // and only then the page that left told it is closed. Replacing everything is reported as a
    // push followed by removals from the top down: E over D, then D, then A. A pop refused at the
    // last page logs nothing.
    const std::vector<Step> steps = {
        {"push A", [](NavigatorTest &t) { t.navigator()->push(t.page("A")); },
         {u"shown A"_qs, u"push A/-"_qs}, {u"A"_qs}},
        {"push B", [](NavigatorTest &t) { t.navigator()->push(t.page("B")); },
         {u"hidden A"_qs, u"shown B"_qs, u"push B/A"_qs}, {u"A"_qs, u"B"_qs}},
        {"replace B by C", [](NavigatorTest &t) { t.navigator()->replace(t.page("C")); },
         {u"hidden B"_qs, u"shown C"_qs, u"replace C/B"_qs, u"closed B"_qs}, {u"A"_qs, u"C"_qs}},
        {"pop C", [](NavigatorTest &t) { EXPECT_TRUE(t.navigator()->pop()); },
         {u"hidden C"_qs, u"shown A"_qs, u"pop C/A"_qs, u"closed C"_qs}, {u"A"_qs}},
        {"pop the last page", [](NavigatorTest &t) { EXPECT_FALSE(t.navigator()->pop()); },
         {}, {u"A"_qs}},
        {"push D", [](NavigatorTest &t) { t.navigator()->push(t.page("D")); },
         {u"hidden A"_qs, u"shown D"_qs, u"push D/A"_qs}, {u"A"_qs, u"D"_qs}},
        {"replace all by E", [](NavigatorTest &t) { t.navigator()->replaceAll(t.page("E")); },
         {u"hidden D"_qs, u"shown E"_qs, u"push E/D"_qs, u"remove D/-"_qs, u"closed D"_qs,
          u"remove A/-"_qs, u"closed A"_qs},
         {u"E"_qs}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        step.run(*this);
        EXPECT_EQ(log, step.expectedLog);
        EXPECT_EQ(stackNames(), step.expectedStack);
        ASSERT_NE(navigator()->currentPage(), nullptr);
        EXPECT_TRUE(navigator()->currentPage()->isVisible());
        EXPECT_TRUE(navigator()->currentPage()->isCurrent());
    }
}

TEST_F(NavigatorTest, RemovalsKeepWhatThePredicateAcceptsAndDeletePagesLater)
{
    navigator()->push(page("Home"));
    // A QPointer turns null when its page is destroyed, which lets the test tell removal from the
    // stack and deletion apart.
    QPointer<Page> middle = page("Middle");
    navigator()->push(middle);
    navigator()->push(page("Top"));
    log.clear();

    EXPECT_TRUE(navigator()->removePage(middle));
    // Middle lies under Top, so no page is hidden or shown; the log has the removal and the close
    // alone.
    EXPECT_EQ(log, (QStringList{u"remove Middle/Home"_qs, u"closed Middle"_qs}));
    // The page object still exists here, but it has left the stack, so a second removal finds
    // nothing.
    EXPECT_FALSE(navigator()->removePage(middle));
    ASSERT_FALSE(middle.isNull()) << "deleted later, not during the call";
    flushDeletes();
    EXPECT_TRUE(middle.isNull());

    navigator()->push(page("Other"));
    log.clear();
    // The stack is Home, Top, Other at this point. Other and Top go, and Home stops the removal.
    // Both removals name Home, the page that stays, even though Top still lay between Other and
    // Home.
    navigator()->pushAndRemoveUntil(page("Login"),
                                    [](Page *p) { return p->objectName() == u"Home"_qs; });
    EXPECT_EQ(stackNames(), (QStringList{u"Home"_qs, u"Login"_qs}));
    EXPECT_EQ(log, (QStringList{u"hidden Other"_qs, u"shown Login"_qs, u"push Login/Other"_qs,
                                u"remove Other/Home"_qs, u"closed Other"_qs, u"remove Top/Home"_qs,
                                u"closed Top"_qs}));

    navigator()->push(page("X"));
    navigator()->push(page("Y"));
    navigator()->popUntil([](Page *p) { return p->objectName() == u"Login"_qs; });
    EXPECT_EQ(stackNames(), (QStringList{u"Home"_qs, u"Login"_qs}));
}

TEST_F(NavigatorTest, PushForResultGivesTheValueThePageFinishesWith)
{
    navigator()->push(page("Home"));

    struct Case {
        const char *what;
        std::function<void(Page *)> end;
        std::optional<int> expected;
    };
    const std::vector<Case> cases = {
        {"finished with a value", [](Page *p) { p->finish(42); }, 42},
        {"popped with a value", [this](Page *) { navigator()->pop(7); }, 7},
        {"popped without a value", [this](Page *) { navigator()->pop(); }, std::nullopt},
        {"finished with another type", [](Page *p) { p->finish(QVariant::fromValue(QSize(1, 2))); },
         std::nullopt},
        {"removed by a replace-all", [this](Page *) { navigator()->replaceAll(page("Next")); },
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto *child = page("Child");
        // The push takes place before the task is awaited: the child is already the current page
        // on the next line. That lets each case end the page first and read the stored result
        // afterwards.
        auto task = navigator()->pushForResult<int>(child);
        ASSERT_EQ(navigator()->currentPage(), child);
        c.end(child);
        // A pop without a value, a value that is not an int (the QSize) and a removal all give the
        // same empty result, so the caller cannot tell them apart.
        EXPECT_EQ(await(std::move(task)), c.expected);
    }
}

TEST_F(NavigatorTest, APageThatFinishesAsItIsShownStillDeliversItsResult)
{
    // Finishes from within the push itself, before the caller has had a chance to wait. The result
    // must be kept for it rather than lost.
    class Immediate final : public Page
    {
    protected:
        void onShown() override { finish(QStringLiteral("done")); }
    };
    navigator()->push(page("Home"));
    EXPECT_EQ(await(navigator()->pushForResult<QString>(new Immediate)), u"done"_qs);
    EXPECT_EQ(stackNames(), QStringList{u"Home"_qs});
}

TEST_F(NavigatorTest, OverlaysAreRoutesAboveThePages)
{
    navigator()->push(page("Home"));
    log.clear();
    auto *dialog = new OverlayDialog(navigator()->currentPage());
    // Named before it is shown, as the observer reads the name at the push.
    dialog->setObjectName(u"Dialog"_qs);
    auto task = showOverlay(dialog);
    EXPECT_EQ(navigator()->topRoute(), dialog);
    dialog->accept();
    EXPECT_EQ(await(std::move(task)), OverlayDialog::Accepted);
    // There is no "hidden Home" here: an overlay goes above the page without taking its place as
    // current page.
    EXPECT_EQ(log, (QStringList{u"push Dialog/Home"_qs, u"pop Dialog/Home"_qs}));
    EXPECT_EQ(navigator()->topRoute(), navigator()->currentPage());
}

TEST(NavigatorLifetime, ClosingTheWindowEndsAwaitedPagesAndOverlays)
{
    // Made on the heap so that it can be destroyed while both tasks are still waiting; the
    // fixture's window lives until its test is over. Each task must end with its empty answer
    // instead of waiting forever.
    auto *window = new MainWindow;
    window->navigator()->push(new Page);
    auto pageTask = window->navigator()->pushForResult<int>(new Page);
    auto overlayTask = showOverlay(new OverlayDialog(window));
    delete window;
    EXPECT_EQ(await(std::move(pageTask)), std::nullopt);
    EXPECT_EQ(await(std::move(overlayTask)), OverlayDialog::Dismissed);
}

TEST(MainWindowHost, FillsTheHostViewItIsAttachedTo)
{
    QWidget host;
    host.resize(1024, 768);
    MainWindow *window = MainWindow::attachTo(&host);
    host.show();
    // Lets the show and resize events reach the window before its geometry is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->geometry(), host.rect());
    EXPECT_EQ(MainWindow::of(window->navigator()), window);
    host.resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->geometry(), host.rect());
}

namespace {

Page *pageWithBar(const QString &name)
{
    auto *page = new Page;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new AppBar(name, page));
    layout->addStretch(1);
    return page;
}

// Finds the control by object name and gives null for a page without an AppBar; the callers use
// the result unchecked, so they pass pages from pageWithBar().
QToolButton *backOf(Page *page)
{
    return page->findChild<QToolButton *>(u"appBarBack"_qs);
}

} // namespace

TEST_F(NavigatorTest, OnlyAPushedPageShowsTheBackControlAndItGoesBack)
{
    // The language listener gives the name in the language in use; a page may give its own.
    AppBar::setDefaultBackText(u"Fermer"_qs);
    Page *home = pageWithBar(u"Home"_qs);
    navigator()->push(home);
    QCoreApplication::processEvents();
    EXPECT_FALSE(backOf(home)->isVisible()) << "the root has no way back";

    Page *detail = pageWithBar(u"Detail"_qs);
    navigator()->push(detail);
    QCoreApplication::processEvents();
    EXPECT_TRUE(backOf(detail)->isVisible());
    EXPECT_EQ(backOf(detail)->accessibleName(), u"Fermer"_qs);
    // A text set on one bar wins over the default. After the default changes and the texts are
    // renewed, Detail keeps its own name while Home takes the new one, even with its control
    // hidden.
    detail->findChild<AppBar *>()->setBackText(u"Retour"_qs);
    AppBar::setDefaultBackText(u"Close"_qs);
    LanguageDirection::retranslateAll();
    EXPECT_EQ(backOf(detail)->accessibleName(), u"Retour"_qs);
    EXPECT_EQ(backOf(home)->accessibleName(), u"Close"_qs);

    QTest::mouseClick(backOf(detail), Qt::LeftButton);
    EXPECT_EQ(stackNames(), QStringList{u"Home"_qs});
    EXPECT_FALSE(backOf(home)->isVisible());

    // A page that replaces the whole stack becomes the root: no way back either.
    Page *fresh = pageWithBar(u"Fresh"_qs);
    navigator()->push(pageWithBar(u"Between"_qs));
    navigator()->replaceAll(fresh);
    QCoreApplication::processEvents();
    EXPECT_FALSE(backOf(fresh)->isVisible());
}

TEST_F(NavigatorTest, EscapeDismissesTheDialogOnTopThenPopsButNeverTheRoot)
{
    window.activateWindow();
    // Key handling depends on the window being active, so the test stops here if it does not
    // become so.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    navigator()->push(pageWithBar(u"Home"_qs));
    navigator()->push(pageWithBar(u"Detail"_qs));
    auto *dialog = new OverlayDialog(navigator()->currentPage());
    auto shown = showOverlay(dialog);

    // The key goes to the window, not to the dialog. Three presses walk down the routes: first the
    // dialog, then Detail, then nothing, since Home is the root.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(await(std::move(shown)), OverlayDialog::Dismissed);
    EXPECT_EQ(stackNames(), (QStringList{u"Home"_qs, u"Detail"_qs})) << "the dialog alone went";

    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(stackNames(), QStringList{u"Home"_qs});
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(stackNames(), QStringList{u"Home"_qs}) << "the root stays";
    EXPECT_FALSE(navigator()->back());
}

// A dialog belongs to the page it was opened over. When that page leaves the stack (every page
// replaced as the terminal is refused or staff sign out, or the page taken away), the dialog ends
// as dismissed: whoever waits for it goes on and writes nothing, and nothing of it stays over the
// new page to answer a tap. A dialog whose page stays, under a page pushed over it, stays open.
TEST_F(NavigatorTest, ADialogWhosePageLeavesEndsDismissed)
{
    struct Case
    {
        const char *how;
        std::function<void(Navigator *, Page *owner)> leave;
        bool ends;
    };
    const Case cases[] = {
        {"every page replaced", [](Navigator *n, Page *) { n->replaceAll(new Page); }, true},
        {"replaced down to the home page",
         [](Navigator *n, Page *) { n->pushAndRemoveUntil(new Page, [](Page *p) { return p->objectName() == u"Home"_qs; }); },
         true},
        {"its page popped", [](Navigator *n, Page *) { n->pop(); }, true},
        {"its page removed", [](Navigator *n, Page *owner) { n->removePage(owner); }, true},
        {"its page replaced", [](Navigator *n, Page *) { n->replace(new Page); }, true},
        {"a page pushed over it", [](Navigator *n, Page *) { n->push(new Page); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Brings every case to the same start, Home with Sales above it, whatever the case before
        // left on the stack.
        while (navigator()->canPop())
            navigator()->pop();
        navigator()->replaceAll(page("Home"));
        Page *owner = page("Sales");
        navigator()->push(owner);
        // The parent is the window, not the page, so deleting the page would not take the dialog
        // along. What ties them is that Sales is the current page when the dialog is shown.
        QPointer<OverlayDialog> dialog = new OverlayDialog(&window);
        dialog->addButton(u"Enregistrer"_qs, Buttons::Variant::Filled, OverlayDialog::Accepted);
        auto task = showOverlay(dialog);
        c.leave(navigator(), owner);
        // After this the dialog may be destroyed or merely closed. Both are accepted, hence the
        // null checks below.
        flushDeletes();
        if (!c.ends) {
            ASSERT_FALSE(dialog.isNull());
            EXPECT_TRUE(dialog->isOpen());
            EXPECT_EQ(navigator()->topRoute(), dialog.data());
            // Rejected is the answer given in the dialog itself, distinct from the Dismissed given
            // when the page leaves.
            dialog->reject();
            EXPECT_EQ(await(std::move(task)), OverlayDialog::Rejected);
            continue;
        }
        EXPECT_TRUE(dialog.isNull() || !dialog->isOpen());
        EXPECT_TRUE(dialog.isNull() || !dialog->isVisible()) << "nothing of it answers a tap";
        EXPECT_EQ(await(std::move(task)), OverlayDialog::Dismissed);
        EXPECT_EQ(navigator()->topRoute(), navigator()->currentPage());
    }
}

// A dialog opened before any page (the first screen's own question) has no page to leave with.
TEST_F(NavigatorTest, ADialogOpenedOverNoPageStaysAsPagesCome)
{
    QPointer<OverlayDialog> dialog = new OverlayDialog(&window);
    auto task = showOverlay(dialog);
    // The first page arrives on an empty stack, and the flush shows that the dialog was not marked
    // for deletion by it.
    navigator()->replaceAll(page("Login"));
    flushDeletes();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isOpen());
    dialog->accept();
    EXPECT_EQ(await(std::move(task)), OverlayDialog::Accepted);
}
