// ctest-label: core
#include "support/wait_until.h"
#include "top_level_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
class CountingWindow final : public TopLevelWindow
{
public:
    bool accept = true;
    int created = 0;
    int destroyed = 0;

protected:
    bool onWindowCreated() override
    {
        ++created;
        return accept;
    }
    void onWindowDestroyed() override { ++destroyed; }
};
} // namespace

TEST(TopLevelWindow, CoversThePrimaryScreenWhateverSizeIsAsked)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (const QSize asked : {QSize(1280, 720), QSize(10, 10), QSize(5000, 4000)}) {
        CountingWindow window;
        ASSERT_TRUE(window.openWindow(QStringLiteral("Tillo ZANTO"), QPoint(0, 0), asked));
        ASSERT_NE(window.window(), nullptr);
        EXPECT_EQ(window.window()->geometry(), screen);
        EXPECT_EQ(window.window()->windowTitle(), QStringLiteral("Tillo ZANTO"));
        EXPECT_TRUE(window.window()->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(window.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
}

TEST(TopLevelWindow, StaysHiddenUntilRevealedAndTheChildFillsIt)
{
    CountingWindow window;
    EXPECT_FALSE(window.revealOnTop());
    ASSERT_TRUE(window.openWindow(QStringLiteral("Tillo ZANTO"), QPoint(0, 0), QSize(1280, 720)));
    auto *content = new QWidget;
    window.attachChild(content);
    EXPECT_EQ(content->parentWidget(), window.window());
    EXPECT_EQ(content->geometry(), window.window()->rect());
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_TRUE(window.revealOnTop());
    EXPECT_TRUE(window.window()->isVisible());
    window.window()->resize(300, 200);
    EXPECT_EQ(content->size(), QSize(300, 200));
}

// The offscreen platform activates every window it shows, so what is checked here is what the
// native platforms honour: shown without activation and above the windows that are not top-most.
TEST(TopLevelWindow, RevealingStaysOnTopWithoutAskingForTheFocus)
{
    CountingWindow window;
    ASSERT_TRUE(window.openWindow(QStringLiteral("Tillo ZANTO"), QPoint(0, 0), QSize(1280, 720)));
    window.attachChild(new QWidget);
    ASSERT_TRUE(window.revealOnTop());
    EXPECT_TRUE(window.window()->isVisible());
    EXPECT_TRUE(window.window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window.window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(TopLevelWindow, RefusedCreationAndClosing)
{
    CountingWindow refused;
    refused.accept = false;
    EXPECT_FALSE(refused.openWindow(QStringLiteral("Tillo ZANTO"), QPoint(0, 0), QSize(1280, 720)));

    CountingWindow window;
    ASSERT_TRUE(window.openWindow(QStringLiteral("Tillo ZANTO"), QPoint(0, 0), QSize(1280, 720)));
    // Opening again replaces the first window.
    ASSERT_TRUE(window.openWindow(QStringLiteral("Tillo ZANTO"), QPoint(0, 0), QSize(1280, 720)));
    EXPECT_EQ(window.created, 2);
    const int destroyedBefore = window.destroyed;
    window.revealOnTop();
    QPointer<QWidget> native = window.window();
    native->close();
    EXPECT_TRUE(waitUntil([&] { return native.isNull(); }));
    EXPECT_EQ(window.window(), nullptr);
    EXPECT_EQ(window.destroyed, destroyedBefore + 1);
    EXPECT_FALSE(window.revealOnTop());
}

// Work still in flight when the user closes the till (a reply, a keyring answer) can be delivered
// in the same pass of the loop as the close: it must find the application whole, not torn down
// under it. The content goes once the loop has ended.
TEST(TopLevelWindow, ACloseThatEndsTheLoopKeepsTheContentUntilTheLoopHasEnded)
{
    CountingWindow window;
    ASSERT_TRUE(window.openWindow(QStringLiteral("Tillo ZANTO"), QPoint(0, 0), QSize(1280, 720)));
    QPointer<QWidget> content = new QWidget;
    window.attachChild(content);
    window.setEndsLoopOnClose(true);
    ASSERT_TRUE(window.revealOnTop());

    const int destroyedBefore = window.destroyed;
    bool wholeAfterClose = false;
    QTimer::singleShot(0, [&] {
        window.window()->close();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { wholeAfterClose = !content.isNull(); },
                                  Qt::QueuedConnection);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(wholeAfterClose);
    ASSERT_NE(window.window(), nullptr);
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_EQ(window.destroyed, destroyedBefore);

    window.closeWindow();
    EXPECT_TRUE(content.isNull());
    EXPECT_EQ(window.window(), nullptr);
    EXPECT_EQ(window.destroyed, destroyedBefore + 1);
}
