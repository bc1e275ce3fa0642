#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {
class SnackBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        window.show();
        messenger()->setDefaultDurations(40ms, 60ms);
    }
    SnackBarMessenger *messenger() { return window.messenger(); }
    QList<SnackBar *> visibleBars()
    {
        QList<SnackBar *> bars;
        for (SnackBar *bar : window.findChildren<SnackBar *>(u"snackBar"_qs)) {
            if (bar->isVisible())
                bars.append(bar);
        }
        return bars;
    }
    bool goesAway() { return QTest::qWaitFor([&] { return messenger()->current() == nullptr; }, 3000); }

    MainWindow window;
};
} // namespace

TEST(SnackBarDefaults, AreFourSecondsPlainAndSixDismissible)
{
    MainWindow window;
    EXPECT_EQ(SnackBarMessenger::plainDuration, 4000ms);
    EXPECT_EQ(SnackBarMessenger::dismissibleDuration, 6000ms);
    EXPECT_EQ(window.messenger()->defaultPlainDuration(), 4000ms);
    EXPECT_EQ(window.messenger()->defaultDismissibleDuration(), 6000ms);
    EXPECT_EQ(SnackBarMessenger::of(window.navigator()), window.messenger());
}

TEST_F(SnackBarTest, ANewNoticeReplacesTheOneOnScreenAtOnce)
{
    showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"Imprimante injoignable"_qs, std::nullopt,
                            10s);
    ASSERT_EQ(visibleBars().size(), 1);
    messenger()->showSnackBar(u"Vente enregistrée"_qs, 10s);
    showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"<img src=x>"_qs, std::nullopt, 10s);
    const auto bars = visibleBars();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.front(), messenger()->current());
    EXPECT_EQ(bars.front()->message(), u"<img src=x>"_qs);
    // Floating: inside the window, off its edges, at the bottom.
    const QRect area = bars.front()->geometry();
    EXPECT_TRUE(window.rect().contains(area));
    EXPECT_GT(area.left(), 0);
    EXPECT_LT(area.bottom(), window.height() - 1);
    EXPECT_GT(area.top(), window.height() / 2);
}

TEST_F(SnackBarTest, NoticesLastTheirDurationUnlessTheyCarryAnAction)
{
    struct Case {
        const char *what;
        std::function<void()> show;
    };
    const std::vector<Case> expiring = {
        {"plain, default length", [&] { messenger()->showSnackBar(u"ok"_qs); }},
        {"plain, given length", [&] { messenger()->showSnackBar(u"ok"_qs, 30ms); }},
        {"dismissible, default length",
         [&] { showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"x"_qs); }},
        {"dismissible, given length",
         [&] { showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"x"_qs, std::nullopt, 30ms); }},
    };
    for (const Case &c : expiring) {
        SCOPED_TRACE(c.what);
        c.show();
        ASSERT_NE(messenger()->current(), nullptr);
        EXPECT_TRUE(messenger()->currentExpires());
        EXPECT_TRUE(goesAway());
    }

    int used = 0;
    showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"Rappel"_qs,
                            SnackBarAction{u"Voir"_qs, [&] { ++used; }}, 20ms);
    SnackBar *bar = messenger()->current();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(messenger()->currentExpires());
    EXPECT_EQ(messenger()->current(), bar);
    QTest::mouseClick(bar->actionButton(), Qt::LeftButton);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(messenger()->current(), nullptr);
}

TEST_F(SnackBarTest, TheCloseButtonIsCompactAndHidesTheNotice)
{
    showDismissibleSnackBar(messenger(), u"Fermer"_qs, u"Imprimante injoignable"_qs,
                            SnackBarAction{u"Réessayer"_qs, {}});
    SnackBar *bar = messenger()->current();
    ASSERT_NE(bar, nullptr);
    auto *close = bar->findChild<QToolButton *>(u"snackBarClose"_qs);
    ASSERT_NE(close, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(close->toolTip(), u"Fermer"_qs);
    EXPECT_GE(close->width(), Theme::compactIconButtonSize);
    EXPECT_GE(close->height(), Theme::compactIconButtonSize);
    EXPECT_EQ(close->iconSize(), QSize(18, 18));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(messenger()->current(), nullptr);
    EXPECT_TRUE(visibleBars().isEmpty());

    messenger()->showSnackBar(u"ok"_qs);
    EXPECT_EQ(messenger()->current()->closeButton(), nullptr) << "plain snack bars have none";
}
