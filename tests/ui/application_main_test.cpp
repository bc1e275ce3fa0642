/*
 * Launches the whole application against a temporary data folder, an in-memory keyring and a
 * loopback address, then looks at which screen the window shows. A launch builds the services
 * first and shows them afterwards; one test runs these two steps separately to observe what
 * happens in between. Successful starts lead to pairing or login, while a database that cannot
 * open or a build that takes too long leads to the error view and one log entry.
 */
#include "application_main.h"
#include "core/http_client_factory.h"
#include "core/signal_latch.h"
#include "core/windows_touch_keyboard.h"
#include "data/local/data_directory.h"
#include "data/local/zanto_database.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/env_guard.h"
#include "support/memory_secure_store.h"
#include "support/recording_host_channel.h"
#include "support/shell_fixture.h"
#include "support/temp_data_dir.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/pairing_screen.h"
#include "ui/startup_error_screen.h"
#include "ui/update_gate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A keyring that never answers: the build waits on it forever.
class SilentSecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        SignalLatch never;
        // The latch is local and nothing fires it, and the negative timeout sets no limit, so the
        // line after this is not reached.
        co_await never.wait(std::chrono::milliseconds(-1));
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

// A keyring without entries that answers each read only once released.
class HeldSecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // Counted before the wait, so the number tells how often the keyring was asked, not how
        // often it answered.
        ++reads;
        co_await released.wait(std::chrono::milliseconds(-1));
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }

    SignalLatch released;
    int reads = 0;
};

// Members are destroyed in reverse order, so the window goes first, while the keyboard, the
// factory, the keyring and the database are still there.
struct LaunchFixture
{
    TempDataDir dir;
    EnvGuard token{"TILLO_ZANTO_TOKEN", nullptr};
    // Screens talk to their server as they open: keep it on loopback, where nothing listens.
    EnvGuard origin{"TILLO_ZANTO_BASE_URL", "http://127.0.0.1:9"};
    EnvGuard proxy{"TILLO_ZANTO_PROXY", nullptr};
    // The file is not opened yet at this point: one test puts a folder in its place after building
    // the fixture and still expects the launch to fail.
    ZantoDatabase database{_openConnection()};
    MemorySecureStore secrets;
    HttpClientFactory factory;
    RecordingHostChannel channel;
    WindowsTouchKeyboard keyboard{channel};
    MainWindow window;

    // The order matters: background work of the services may still use the database, so it is
    // waited for first, then the database settles, and only then is it closed. After a failed
    // launch there is no container and the first step is skipped.
    ~LaunchFixture()
    {
        if (ServiceContainer *services = window.findChild<ServiceContainer *>())
            (void)waitForBackgroundWork(*services);
        settle(database);
        database.close();
    }

    LaunchOptions options(std::chrono::milliseconds limit = LaunchOptions::kDefaultTimeLimit)
    {
        LaunchOptions o;
        o.timeLimit = limit;
        o.systemLocaleName = u"en_US"_s;
        // The path lies in the temporary folder, where no token file is created, so a launch finds
        // no token unless a test sets one in the environment.
        o.tokenFiles = QStringList{dir.filePath(u"token.txt"_s)};
        o.httpFactory = &factory;
        o.loadRootCertificates = []() -> QCoro::Task<> { co_return; };
        o.systemProxy = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        return o;
    }

    // A log that cannot be opened gives an empty list, the same as a log without failures. Other
    // lines in the log are ignored.
    QStringList failureEntries() const
    {
        QFile file(dir.filePath(u"startup.log"_s));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList entries;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.contains(u" Démarrage impossible : "_s))
                entries << line;
        }
        return entries;
    }
};

} // namespace

TEST(LaunchApplication, FirstStartShowsPairingInsideTheUpdateGate)
{
    LaunchFixture f;
    EXPECT_TRUE(await(launchApplication(f.window, f.database, f.secrets, f.keyboard, f.options())));
    EXPECT_NE(qobject_cast<UpdateGate *>(f.window.centralWidget()), nullptr);
    EXPECT_NE(qobject_cast<PairingScreen *>(f.window.navigator()->currentPage()), nullptr);
    // The system locale en_US is reduced to its language.
    EXPECT_EQ(f.window.findChild<ServiceContainer *>()->locale(), u"en"_s);
    EXPECT_TRUE(f.failureEntries().isEmpty());
}

TEST(LaunchApplication, AProvisionedTokenLeadsToLogin)
{
    LaunchFixture f;
    // These guards override the fixture's for this test. Declared after it, they are undone before
    // the fixture is destroyed. The spaces around the token are there to be trimmed.
    EnvGuard token("TILLO_ZANTO_TOKEN", " provisioned ");
    EnvGuard origin("TILLO_ZANTO_BASE_URL", "http://127.0.0.1:7");
    EXPECT_TRUE(await(launchApplication(f.window, f.database, f.secrets, f.keyboard, f.options())));
    EXPECT_NE(qobject_cast<LoginScreen *>(f.window.navigator()->currentPage()), nullptr);
    const ServiceContainer *services = f.window.findChild<ServiceContainer *>();
    EXPECT_EQ(services->config().baseUrl, u"http://127.0.0.1:7"_s);
    // The token from the environment is also written to the keyring, already trimmed.
    EXPECT_EQ(f.secrets.values.value(u"zanto_terminal_token"_s), u"provisioned"_s);
}

// The language read at start reaches the direction and the back control's name before the first
// screen, and a language set later turns them again.
TEST(LaunchApplication, TheLanguageReachesTheWidgetsFromTheStart)
{
    LaunchFixture f;
    LaunchOptions options = f.options();
    options.systemLocaleName = u"ar_MA"_s;
    EXPECT_TRUE(await(launchApplication(f.window, f.database, f.secrets, f.keyboard, std::move(options))));
    ServiceContainer *services = f.window.findChild<ServiceContainer *>();
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    auto *pushed = new Page;
    auto *bar = new AppBar(u"Pushed"_s, pushed);
    f.window.navigator()->push(pushed);
    EXPECT_EQ(bar->backButton()->accessibleName().toStdString(), AppStrings::of(u"ar"_s).close().toStdString());

    // The bar that is already open must follow, without a new page being built. The layout
    // direction belongs to the whole application, so this step also leaves it left to right for
    // tests that run later.
    services->setLocale(u"fr"_s);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(bar->backButton()->accessibleName().toStdString(), AppStrings::of(u"fr"_s).close().toStdString());
}

TEST(LaunchApplication, ADatabaseThatCannotOpenShowsTheErrorViewAndLogsOnce)
{
    LaunchFixture f;
    // A folder where the database file should be: SQLite cannot open it.
    ASSERT_TRUE(QDir(f.dir.path()).mkdir(QString::fromUtf16(kDatabaseFileName)));
    EXPECT_FALSE(await(launchApplication(f.window, f.database, f.secrets, f.keyboard, f.options())));
    auto *screen = qobject_cast<StartupErrorScreen *>(f.window.centralWidget());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QLabel *>(u"startup_error_title"_s)->text(),
              u"La caisse n'a pas pu démarrer."_s);
    const QString shown = screen->findChild<QLabel *>(u"startup_error_message"_s)->text();
    EXPECT_FALSE(shown.isEmpty());
    const QStringList entries = f.failureEntries();
    ASSERT_EQ(entries.size(), 1);
    // The log entry ends with only the first line of the message shown, which may have more lines.
    EXPECT_TRUE(entries.first().endsWith(u"Démarrage impossible : "_s + shown.section(u'\n', 0, 0)));
    // A failed start leaves no services attached to the window.
    EXPECT_EQ(f.window.findChild<ServiceContainer *>(), nullptr);
}

// The keyring is asked as the build starts, before the window exists, and the start values it has
// no part in are read while it answers: on a fresh folder the terminal's id is made meanwhile.
TEST(LaunchApplication, TheDatabaseAnswersWhileTheKeyringIsAsked)
{
    // The keyring outlives the fixture: the screens it built may still ask it while it settles.
    HeldSecureStore held;
    LaunchFixture f;
    PendingBuild build = startBuildingApplication(f.database, held, f.options());
    // Holds without running the event loop in between: the build reaches the keyring before
    // startBuildingApplication() returns.
    EXPECT_EQ(held.reads, 1);
    // The id appears while the read is still held, so it cannot depend on the keyring's answer.
    EXPECT_TRUE(waitUntil([&f] { return readSetting(f.database, u"terminal_uuid"_s).has_value(); }));
    EXPECT_EQ(held.reads, 1) << "nothing else is asked of the keyring before it answers";
    // Must come before the await below, or the build would wait for the keyring until its time
    // limit.
    held.released.fire();
    EXPECT_TRUE(await(showBuiltApplication(f.window, std::move(build), f.keyboard)));
    EXPECT_NE(qobject_cast<PairingScreen *>(f.window.navigator()->currentPage()), nullptr);
}

TEST(LaunchApplication, ABuildOverTheTimeLimitShowsTheErrorView)
{
    LaunchFixture f;
    SilentSecureStore silent;
    // The keyring gives no answer, so only the limit can end this build; 50 milliseconds keeps the
    // test short.
    EXPECT_FALSE(await(launchApplication(f.window, f.database, silent, f.keyboard,
                                         f.options(std::chrono::milliseconds(50)))));
    EXPECT_NE(qobject_cast<StartupErrorScreen *>(f.window.centralWidget()), nullptr);
    EXPECT_EQ(f.failureEntries().size(), 1);
}

TEST(LaunchApplication, TheProductionLimitIsThirtySeconds)
{
    // Pins the default that applies when a caller sets no limit.
    EXPECT_EQ(LaunchOptions().timeLimit, std::chrono::seconds(30));
}
