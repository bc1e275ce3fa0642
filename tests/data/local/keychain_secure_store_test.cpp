/*
 * Checks the keyring-backed store by running this same test program again as a child process in a
 * prepared environment. The parent tests set up the environment, start the child with a filter
 * that picks one KeychainChildTest case, and judge it by its exit code and printed output. The
 * child cases make the real store calls and skip themselves unless the marker variable names their
 * mode. Three of the parents then scan the throw-away home for the value, which must not lie there
 * in plain bytes.
 */
#include "data/local/keychain_secure_store.h"

#include "support/await.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The keyring tests run in a child of this program, inside a private D-Bus session with its own
// gnome-keyring daemon and a throw-away HOME, so the developer's own keyring is never touched.
namespace {

// Name of the environment variable that carries the mode into the child. The parent tests skip
// when it is set at all, so a child never starts children of its own.
constexpr char kChildMarker[] = "ZANTO_KEYRING_CHILD";
// Holds letters outside ASCII so the round trip also covers the text encoding. The parent looks
// for the UTF-8 bytes of this same value.
const QString kSecret = u"tok-7f3a9c-ÉÈ-secret"_s;

// An unset variable reads as an empty byte array, which equals no mode, so the child cases skip in
// an ordinary run of the whole program.
bool inChild(const char *mode) { return qgetenv(kChildMarker) == mode; }

struct ChildRun
{
    // Stays -1 when the child times out or crashes, so a check for 0 fails in those cases too.
    int exitCode = -1;
    QString output;
};

// Runs the tests matching `filter` in a child of this program with a throw-away HOME.
ChildRun runChild(const QString &home, const char *mode, const QString &program,
                  const QStringList &arguments, bool withBus)
{
    // Starts from the parent's environment, so PATH and library settings survive; what follows
    // overrides just the parts that lead to the developer's own session.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMarker), QString::fromLatin1(mode));
    env.insert(u"HOME"_s, home);
    env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    // Sockets looked up in the runtime folder are now searched for in the throw-away home, not in
    // the real login session.
    env.insert(u"XDG_RUNTIME_DIR"_s, home);
    if (qstrcmp(mode, "nosession") == 0) {
        // Nothing a D-Bus library could reach a session bus by: no address, no display to start
        // one for, no "bus" socket in the runtime or cache folder.
        env.remove(u"DISPLAY"_s);
        // With this variable gone, the cache folder falls back to .cache under HOME, which is the
        // throw-away one.
        env.remove(u"XDG_CACHE_HOME"_s);
    }
    // True means the inherited address is dropped, not that a bus exists. Under dbus-run-session
    // the child gets a fresh address; in "nosession" mode, which also passes true, nothing sets
    // one. False leaves an address whose socket does not exist, so connecting fails.
    if (withBus)
        env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    else
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/zanto-no-bus"_s);
    QProcess child;
    child.setProcessEnvironment(env);
    // Both streams land in one text, so the summary line and any error output are found in the
    // same place.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    ChildRun run;
    // Two minutes is the outer limit and has to exceed the child's own waits. The second wait
    // after kill() lets the process end before the QProcess is destroyed.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        run.output = u"the child did not finish"_s;
        return run;
    }
    run.output = QString::fromUtf8(child.readAll());
    // The exit code means something only after a normal exit; a crash is turned into -1.
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

// Returns the paths of files under root that hold the needle as raw bytes. An empty skipFolder
// skips nothing; otherwise it is compared as a plain prefix of the path.
QStringList filesContaining(const QString &root, const QByteArray &needle,
                            const QString &skipFolder)
{
    QStringList hits;
    // Without QDir::Hidden, dot files would be left out of the scan.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skipFolder.isEmpty() && path.startsWith(skipFolder))
            continue;
        QFile file(path);
        // A file that cannot be opened counts as no hit.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            hits << path;
    }
    return hits;
}

} // namespace

// sh -c takes the first argument after the script as $0, so here $0 is this program and $1 the
// daemon. The daemon is unlocked first, then exec replaces the shell with the test program, whose
// exit code becomes the result of the run.
TEST(KeychainSecureStoreTest, RealKeyringInPrivateSession)
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs in the parent only";
    const QString dbusRun = QStandardPaths::findExecutable(u"dbus-run-session"_s);
    const QString daemon = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
    if (dbusRun.isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed "
                        "(scripts/install_deps.sh installs them)";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The daemon creates the login keyring with the password read from its input; an empty
    // password leaves it without a default collection.
    const auto run = runChild(
        home.path(), "keyring", dbusRun,
        {u"--"_s, u"sh"_s, u"-c"_s,
         u"printf 'throw-away' | \"$1\" --unlock --components=secrets >/dev/null 2>&1; "
         "exec \"$0\" --gtest_filter='KeychainChildTest.RealKeyring*'"_s,
         QCoreApplication::applicationFilePath(), daemon},
        true);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Exit code 0 alone proves little, since a run whose test was skipped also ends with 0. This
    // line shows that one test really ran and passed.
    EXPECT_TRUE(run.output.contains(u"[  PASSED  ] 1 test"_s)) << run.output.toStdString();

    // The keyring itself is encrypted: the value must appear in no file at all.
    EXPECT_EQ(filesContaining(home.path(), kSecret.toUtf8(), {}), QStringList());
}

// The program is started directly, without dbus-run-session, and with a bus address that leads
// nowhere. The scan at the end shows that a refused write did not fall back to a plain file.
TEST(KeychainSecureStoreTest, NoKeyringGivesAClearErrorAndNoFile)
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs in the parent only";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto run = runChild(home.path(), "nobus", QCoreApplication::applicationFilePath(),
                              {u"--gtest_filter=KeychainChildTest.NoKeyring*"_s}, false);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(u"[  PASSED  ] 1 test"_s)) << run.output.toStdString();
    EXPECT_EQ(filesContaining(home.path(), "never-stored-value", {}), QStringList());
}

// Differs from the test above in that the child has no bus address at all, instead of a dead one.
// Passing true to runChild is what removes it.
TEST(KeychainSecureStoreTest, NoSessionBusFailsEveryOperationWithoutTheKeyringLibrary)
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs in the parent only";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto run = runChild(home.path(), "nosession", QCoreApplication::applicationFilePath(),
                              {u"--gtest_filter=KeychainChildTest.NoSessionBus*"_s}, true);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(u"[  PASSED  ] 1 test"_s)) << run.output.toStdString();
    EXPECT_EQ(filesContaining(home.path(), "never-stored-value", {}), QStringList());
}

TEST(KeychainChildTest, RealKeyringReadWriteOverwriteAndDelete)
{
    if (!inChild("keyring"))
        GTEST_SKIP() << "runs inside the private keyring session only";
    KeychainSecureStore store(u"Tillo ZANTO test"_s);
    const QString key = u"zanto_terminal_token"_s;

    // The home is new, so the key has no entry yet: that reads as nullopt, not as an error.
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    EXPECT_NO_THROW(await(store.remove(key))) << "a missing entry is no error";

    await(store.write(key, u"first"_s));
    EXPECT_EQ(await(store.read(key)), u"first"_s);
    await(store.write(key, kSecret));
    EXPECT_EQ(await(store.read(key)), kSecret);
    // An empty value is a real entry. It must read back as an empty string, which differs from the
    // nullopt of a missing key.
    await(store.write(u"zanto_staff_token"_s, QString()));
    EXPECT_EQ(await(store.read(u"zanto_staff_token"_s)), QString());

    // Another instance (another service container) sees the same entries.
    KeychainSecureStore other(u"Tillo ZANTO test"_s);
    EXPECT_EQ(await(other.read(key)), kSecret);

    await(store.remove(key));
    EXPECT_EQ(await(store.read(key)), std::nullopt);
    await(store.write(key, kSecret)); // left for the parent's scan of plain files
}

TEST(KeychainChildTest, NoKeyringFailsEveryOperation)
{
    if (!inChild("nobus"))
        GTEST_SKIP() << "runs in a child without a session bus only";
    // Three operations that each used up 20 seconds would take 60, still inside the 120 that
    // runChild allows.
    KeychainSecureStore store(u"Tillo ZANTO test"_s, std::chrono::seconds(20));
    const QString key = u"zanto_terminal_token"_s;
    // The parameter is auto so that one lambda serves write, read and remove. An exception of
    // another type is not caught here and fails the test.
    const auto expectStoreError = [](auto task) {
        try {
            await(std::move(task));
            ADD_FAILURE() << "the operation succeeded without a keyring";
        } catch (const SecureStoreError &error) {
            // The message has to name the storage and the key, but must not repeat the value that
            // was to be written.
            EXPECT_TRUE(error.message().contains(u"protected storage"_s)) << error.what();
            EXPECT_TRUE(error.message().contains(u"zanto_terminal_token"_s)) << error.what();
            EXPECT_FALSE(error.message().contains(u"never-stored-value"_s));
        }
    };
    expectStoreError(store.write(key, u"never-stored-value"_s));
    expectStoreError(store.read(key));
    expectStoreError(store.remove(key));
}

// In the script $0 is this program, $1 the daemon and $2 dbus-send. The loop waits until the
// daemon owns its bus name, giving up after 100 pauses of 0.1 s, about ten seconds. The test's
// exit code is saved in rc before the clean-up commands can replace it, and the daemon is
// continued before the kill because a stopped process does not act on the ending signal.
TEST(KeychainSecureStoreTest, AKeyringThatDoesNotAnswerGivesItsOwnErrorInBoundedTime)
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs in the parent only";
    // Checked when compiling: raising the default above 10 seconds breaks the build of this test.
    static_assert(KeychainSecureStore::kDefaultTimeout <= std::chrono::seconds(10),
                  "the keyring wait must stay well inside the 30-second start limit");
    const QString dbusRun = QStandardPaths::findExecutable(u"dbus-run-session"_s);
    const QString daemon = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
    const QString dbusSend = QStandardPaths::findExecutable(u"dbus-send"_s);
    if (dbusRun.isEmpty() || daemon.isEmpty() || dbusSend.isEmpty())
        GTEST_SKIP() << "dbus-run-session, dbus-send or gnome-keyring-daemon is not installed";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The keyring daemon owns its bus name, then is stopped: requests reach it and never get an
    // answer. The script wakes and ends that daemon (by its own process id) once the test ran.
    const auto run = runChild(
        home.path(), "stuck", dbusRun,
        {u"--"_s, u"sh"_s, u"-c"_s,
         u"printf 'throw-away' | \"$1\" --foreground --unlock --components=secrets >/dev/null 2>&1 & pid=$!; "
         "i=0; until \"$2\" --session --print-reply --dest=org.freedesktop.DBus / "
         "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do "
         "i=$((i+1)); [ $i -gt 100 ] && break; sleep 0.1; done; "
         "kill -STOP $pid; \"$0\" --gtest_filter='KeychainChildTest.Unanswering*'; rc=$?; "
         "kill -CONT $pid; kill $pid; exit $rc"_s,
         QCoreApplication::applicationFilePath(), daemon, dbusSend},
        true);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(u"[  PASSED  ] 1 test"_s)) << run.output.toStdString();
}

TEST(KeychainChildTest, UnansweringKeyringFailsEachOperationWithAStoreError)
{
    if (!inChild("stuck"))
        GTEST_SKIP() << "runs inside the session with a stopped keyring only";
    // The store's wait of 1.5 seconds is far below the 10000 given to await, so the store's own
    // error should arrive before await gives up.
    KeychainSecureStore store(u"Tillo ZANTO test"_s, std::chrono::milliseconds(1500));
    const auto expectNoAnswer = [](auto task) {
        try {
            await(std::move(task), 10000);
            ADD_FAILURE() << "the operation succeeded";
        } catch (const SecureStoreError &error) {
            EXPECT_TRUE(error.message().contains(u"did not answer"_s)) << error.what();
        }
    };
    // The calls share one store and their order matters: this first one meets the silence, and the
    // later ones rely on what it found.
    expectNoAnswer(store.read(u"zanto_terminal_token"_s));
    // The keyring is known not to answer: the next operations fail as well, without a new wait.
    expectNoAnswer(store.write(u"zanto_staff_token"_s, u"value"_s));
    expectNoAnswer(store.remove(u"zanto_staff_token"_s));
}

TEST(KeychainChildTest, NoSessionBusFailsEveryOperation)
{
    if (!inChild("nosession"))
        GTEST_SKIP() << "runs in a child that has no way to a session bus only";
    KeychainSecureStore store(u"Tillo ZANTO test"_s, std::chrono::seconds(20));
    const QString key = u"zanto_terminal_token"_s;
    const auto expectUnavailable = [&key](auto task) {
        try {
            await(std::move(task));
            ADD_FAILURE() << "the operation succeeded without a session bus";
        } catch (const SecureStoreError &error) {
            // Asks for a fuller phrase than the dead-address case, where "protected storage" is
            // enough.
            EXPECT_TRUE(error.message().contains(u"protected storage is not available"_s)) << error.what();
            EXPECT_TRUE(error.message().contains(key)) << error.what();
            EXPECT_FALSE(error.message().contains(u"never-stored-value"_s));
        }
    };
    expectUnavailable(store.write(key, u"never-stored-value"_s));
    expectUnavailable(store.read(key));
    expectUnavailable(store.remove(key));
}
