/*
 * Checks the two ways out of the revoked terminal screen. Re-pairing must drop the stored token,
 * the pairing attempt and the token file, then leave the pairing page alone on the navigator;
 * retrying must open login alone and keep what was stored. The fixture plants all three items and
 * a page underneath first, so each check has something to find or miss.
 */
#include "data/local/settings_repository.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/orders/orders_screen.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/pairing_screen.h"
#include "ui/terminal_revoked_screen.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct RevokedFixture : ShellFixture
{
    MainWindow window;
    TerminalRevokedScreen *screen = nullptr;

    RevokedFixture()
    {
        ServiceContainer &services = makeServices();
        await(services.settings().setToken(u"terminal-token"_s));
        await(services.settings().savePairingAttempt(Json{{"uuid", "p-1"}, {"secret", "s"}}));
        // The token is planted on disk as well as in the settings, so that clearing only one of
        // the two would fail the re-pair test.
        QFile tokenFile(dir.filePath(u"token.txt"_s));
        tokenFile.open(QIODevice::WriteOnly);
        tokenFile.write("file-token");
        tokenFile.close();
        // An orders page goes in first, so replaceAll has a page to remove.
        window.navigator()->push(new OrdersScreen(services));
        screen = new TerminalRevokedScreen(services);
        window.navigator()->replaceAll(screen);
        window.resize(800, 600);
        window.show();
    }
};

} // namespace

TEST(TerminalRevokedScreen, RePairForgetsTheTokenEverywhereThenOpensPairingAlone)
{
    RevokedFixture f;
    EXPECT_EQ(f.screen->rePairButton()->text(), u"Réappairer"_s);
    QTest::mouseClick(f.screen->rePairButton(), Qt::LeftButton);
    Navigator *navigator = f.window.navigator();
    // The click does not wait for the clearing to finish, so the test polls for the pairing page
    // before it reads the settings and the file.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<PairingScreen *>(navigator->currentPage()); }));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(await(f.services->settings().token()).has_value());
    EXPECT_FALSE(await(f.services->settings().pairingAttempt()).has_value());
    EXPECT_FALSE(QFile::exists(f.dir.filePath(u"token.txt"_s)));
}

TEST(TerminalRevokedScreen, AFailedClearStaysOnTheScreen)
{
    RevokedFixture f;
    f.secrets.failRemoves(true);
    // Calling rePair directly lets its exception reach the test, which a button click would not
    // do.
    EXPECT_ANY_THROW(await(f.screen->rePair()));
    EXPECT_EQ(f.window.navigator()->currentPage(), f.screen);
}

TEST(TerminalRevokedScreen, RetryOpensLoginAloneAndKeepsTheToken)
{
    RevokedFixture f;
    QTest::mouseClick(f.screen->retryButton(), Qt::LeftButton);
    Navigator *navigator = f.window.navigator();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen *>(navigator->currentPage()); }));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(await(f.services->settings().token()), u"terminal-token"_s);
    EXPECT_TRUE(await(f.services->settings().pairingAttempt()).has_value());
}
