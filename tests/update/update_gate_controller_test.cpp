/*
 * Runs the update gate controller against a local fake server, with a fixed clock, timers fired by
 * hand and a launcher that only records, so no test waits for real time or starts an installer. A
 * test prepares the server, the disk and the settings first, then builds a gate, starts it and
 * waits until it is neither checking nor downloading. Server, directory, request log and counters
 * belong to the fixture, so several gates built in one test share them. Settings have to be
 * assigned before a gate is built, because they are handed over while it is being made.
 */
#include "support/wait_until.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/fake_update_gate_timer.h"
#include "support/fake_update_server.h"
#include "update/update_gate_controller.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kUpdate = u"/api/v1/apps/zanto/windows/update"_s;

// The version is part of the bytes, so each version has its own SHA-256, and publish() and
// leaveOnDisk() produce identical content for the same version.
QByteArray installerBytes(const QString &version)
{
    return "installer of " + version.toLatin1() + QByteArray(4000, 'z');
}

QString shaHex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Holds all that a gate borrows: the options carry plain pointers to the clock and launcher and
// callbacks into the fixture. A gate is a local of its test, so it is gone before these members
// are.
class UpdateGateControllerTest : public ::testing::Test
{
protected:
    // Gives a gate that has its inputs but is not yet started. An empty origin means the fake
    // server; another origin stands for a server that cannot be reached.
    std::unique_ptr<UpdateGateController> gate(bool disabled = false, const QString &origin = {})
    {
        // The accessors below go by position, so pointers from an earlier gate must go first. From
        // here on they reach only the timers of the newest gate.
        timers.clear();
        UpdateGateOptions options;
        options.service.downloadDirectory = dir.path();
        // Reads the member at each call rather than copying it now, so the gate sees the version
        // the fixture holds at that moment.
        options.service.versionReader = [this] { return std::optional<QString>(installed); };
        options.installer.launcher = &launcher;
        options.installer.quit = [this] { ++quits; };
        options.clock = &clock;
        // The controller owns the timer and the fixture keeps a plain pointer for firing it, which
        // is valid only as long as that gate lives.
        options.timerFactory = [this] {
            auto timer = std::make_unique<FakeUpdateGateTimer>();
            timers.push_back(timer.get());
            return std::unique_ptr<UpdateGateTimer>(std::move(timer));
        };
        auto controller = std::make_unique<UpdateGateController>(
            origin.isEmpty() ? server.origin() : origin, disabled, options);
        // Passes the gate's own base URL back, so only the settings are new. This comes before
        // start(), so the first check already follows them.
        controller->setInputs(controller->baseUrl(), settings);
        return controller;
    }

    // Publishes a release with its installer; gives its JSON.
    Json publish(const QString &version, qint64 build, bool urgent = false,
                 std::optional<int> countdown = std::nullopt)
    {
        // Hash, size and served file all come from these same bytes, so a download verifies unless
        // the test sets a fault on the path.
        const QByteArray bytes = installerBytes(version);
        const QString path = u"/files/"_s + version + u".exe"_s;
        server.setFile(path, bytes);
        Json release = {{"version", toStd(version)}, {"build_number", build},
                        {"url", toStd(server.urlFor(path))}, {"sha256", toStd(shaHex(bytes))},
                        {"size", bytes.size()}, {"urgent", urgent}};
        // Without a countdown the field is left out rather than sent as null, which is how the
        // default of 60 seconds is reached.
        if (countdown)
            release["urgent_countdown_seconds"] = *countdown;
        server.setJson(kUpdate, release);
        return release;
    }

    // An installer of version left on disk by an earlier run, with its sidecar.
    QString leaveOnDisk(const QString &version, qint64 build, bool good = true)
    {
        const QByteArray bytes = installerBytes(version);
        AppRelease release;
        release.version = version;
        release.buildNumber = build;
        // Names under .invalid never resolve, so an installer offered with this release can only
        // have come from the disk.
        release.url = u"https://example.invalid/x.exe"_s;
        release.sha256 = shaHex(bytes);
        release.size = bytes.size();
        // A plus sign in the display version becomes an underscore: 1.4.0+15 gives
        // tillo-zanto-1.4.0_15.exe.
        const QString file = dir.filePath(u"tillo-zanto-"_s + release.displayVersion().replace(u'+', u'_') + u".exe"_s);
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        // The broken variant is six bytes long while the sidecar still states the full size and
        // hash, so neither of them matches.
        out.write(good ? bytes : QByteArray("broken"));
        out.close();
        // The sidecar's name is the whole file name plus .json, ending in .exe.json, and the
        // release sits under the key "release".
        QFile sidecar(file + u".json"_s);
        sidecar.open(QIODevice::WriteOnly);
        sidecar.write(QByteArray::fromStdString(Json{{"release", release.toJson()}}.dump()));
        return file;
    }

    // Waits for both states because a check can lead into a download. A failed ASSERT returns only
    // from this helper, so the calling test goes on and reports its own failures too.
    static void settle(UpdateGateController &g)
    {
        ASSERT_TRUE(waitUntil([&] { return !g.isChecking() && !g.isDownloading(); }));
    }

    void startAndSettle(UpdateGateController &g)
    {
        g.start();
        settle(g);
    }

    // Relies on the controller creating its check timer before its ticker. at() throws if a timer
    // was never made.
    FakeUpdateGateTimer &checkTimer() { return *timers.at(0); }
    FakeUpdateGateTimer &ticker() { return *timers.at(1); }
    // Counts requests, not successes: a download with wrong bytes counts too, and the total runs
    // across all gates of one test.
    int downloads() const
    {
        int count = 0;
        for (const auto &request : server.requests())
            count += request.path.startsWith(u"/files/"_s) ? 1 : 0;
        return count;
    }

    FakeUpdateServer server;
    QTemporaryDir dir;
    // Noon local time lies inside an 08:00 to 18:00 window and outside one from 22:00 to 06:00;
    // the policy test depends on both.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime)};
    // Releases are compared with version 1.0.0 build 1, so 1.0.0 with build 1 is not an update.
    QString installed = u"1.0.0+1"_s;
    Json settings = Json::object();
    RecordingInstallerLauncher launcher;
    int quits = 0;
    std::vector<FakeUpdateGateTimer *> timers;
};

} // namespace

TEST_F(UpdateGateControllerTest, DisabledGateNeverAsksAndShowsNothing)
{
    // An urgent release is the strongest reason to act, so silence here comes from the disabled
    // flag and not from a lack of news.
    publish(u"2.0.0"_s, 5, true);
    auto g = gate(true);
    g->start();
    g->onResumed();
    // Both URL and settings differ from what gate() passed, so this is a real change of inputs and
    // not one ignored for being equal.
    g->setInputs(u"http://127.0.0.1:9"_s, Json{{"a", 1}});
    await(g->_check());
    ASSERT_TRUE(server.roundTrip());
    EXPECT_TRUE(server.requests().isEmpty());
    // Even a disabled gate creates its two timers, otherwise these accessors would throw; they are
    // just never started.
    EXPECT_FALSE(checkTimer().isActive());
    EXPECT_FALSE(ticker().isActive());
    EXPECT_FALSE(g->showsBanner());
}

TEST_F(UpdateGateControllerTest, ChecksAtStartOnTheTimerOnResumeAndOnNewInputs)
{
    // With a 404 there is nothing to download or offer, so each trigger costs exactly one request
    // and the count is easy to follow.
    server.setAnswer(kUpdate, 404, "");
    auto g = gate();
    startAndSettle(*g);
    EXPECT_EQ(server.requestsFor(kUpdate).size(), 1);
    EXPECT_TRUE(checkTimer().isActive());
    EXPECT_EQ(checkTimer().interval, std::chrono::seconds(900));
    checkTimer().fire();
    settle(*g);
    g->onResumed();
    settle(*g);
    g->setBusy(true);
    // Equal to the inputs given in gate(), so no check follows. The four requests come from the
    // start, the timer, the resume and the changed settings on the next line.
    g->setInputs(g->baseUrl(), Json::object());
    g->setInputs(g->baseUrl(), Json{{"auto_update_enabled", true}});
    settle(*g);
    EXPECT_EQ(server.requestsFor(kUpdate).size(), 4) << "busy or unchanged inputs start no check";
    EXPECT_FALSE(g->showsBanner());
}

// The server's value is held between 10 and 600 seconds: 5 becomes 10, 1000 becomes 600, 42 stays
// as it is, and a missing value gives 60.
TEST_F(UpdateGateControllerTest, UrgentCountdownIsClamped)
{
    struct Case
    {
        std::optional<int> seconds;
        int countdown;
    };
    for (const Case c : {Case{5, 10}, Case{1000, 600}, Case{std::nullopt, 60}, Case{42, 42}}) {
        publish(u"2.0.0"_s, 5, true, c.seconds);
        // Each case gets a fresh gate, so no countdown carries over from the case before.
        auto g = gate();
        startAndSettle(*g);
        EXPECT_EQ(g->countdown(), c.countdown);
        EXPECT_TRUE(ticker().isActive());
        EXPECT_EQ(ticker().interval, std::chrono::seconds(1));
        EXPECT_EQ(g->bannerMessage(), UpdateLabels::french().urgentBody(c.countdown));
        EXPECT_EQ(g->detailsTitle(), u"Mise à jour urgente"_s);
    }
}

TEST_F(UpdateGateControllerTest, UrgentCountdownHoldsWhileBusyThenDownloadsButNeverInstalls)
{
    // The switch is off, yet the download still comes at the end: an urgent release does not wait
    // for the automatic update setting.
    settings = {{"auto_update_enabled", false}};
    publish(u"2.0.0"_s, 5, true, 10);
    auto g = gate();
    startAndSettle(*g);
    ASSERT_EQ(g->countdown(), 10);
    // Three ticks take 10 to 7. The five ticks while busy change nothing, six more lead to 1, and
    // the last one reaches 0 and starts the single download.
    for (int i = 0; i < 3; ++i)
        ticker().fire();
    EXPECT_EQ(g->countdown(), 7);
    g->setBusy(true);
    for (int i = 0; i < 5; ++i)
        ticker().fire();
    EXPECT_EQ(g->countdown(), 7);
    EXPECT_EQ(downloads(), 0);
    g->setBusy(false);
    for (int i = 0; i < 6; ++i)
        ticker().fire();
    EXPECT_EQ(g->countdown(), 1);
    EXPECT_EQ(downloads(), 0);
    ticker().fire();
    settle(*g);
    EXPECT_EQ(g->countdown(), 0);
    EXPECT_EQ(downloads(), 1);
    ASSERT_TRUE(g->file());
    EXPECT_FALSE(ticker().isActive());
    // The countdown ends in a verified file and a banner offering to install it. Starting the
    // installer is left to the user.
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_EQ(g->bannerMessage(), u"Version 2.0.0+5 — Installer maintenant"_s);
}

TEST_F(UpdateGateControllerTest, NonUrgentReleaseFollowsThePolicy)
{
    publish(u"2.0.0"_s, 5);
    // Three ways to be held back: noon is outside the night window, the switch is off, or the
    // switch is not a boolean, which the policy reader rejects. None of them shows a banner or
    // downloads.
    for (const Json &blocked : {Json{{"update_window_start", "22:00"}, {"update_window_end", "06:00"}},
                                Json{{"auto_update_enabled", false}},
                                Json{{"auto_update_enabled", "yes"}}}) {
        settings = blocked;
        auto g = gate();
        startAndSettle(*g);
        EXPECT_FALSE(g->showsBanner()) << blocked.dump();
        EXPECT_EQ(downloads(), 0);
    }

    settings = {{"update_window_start", "08:00"}, {"update_window_end", "18:00"}};
    auto g = gate();
    // Being busy pauses an urgent countdown but does not hold back a download that the policy
    // allows.
    g->setBusy(true);
    startAndSettle(*g);
    EXPECT_EQ(downloads(), 1) << "inside the window the download starts even while busy";
    ASSERT_TRUE(g->file());
    EXPECT_TRUE(g->showsBanner());
    EXPECT_EQ(g->countdown(), 0);
}

TEST_F(UpdateGateControllerTest, AVerifiedInstallerIsOfferedAfterARestartWhileOffline)
{
    const QString file = leaveOnDisk(u"1.4.0"_s, 15);
    // Nothing is expected to answer on this port, so the check fails and the offer rests on the
    // file and its sidecar alone.
    auto g = gate(false, u"http://127.0.0.1:1"_s);
    startAndSettle(*g);
    ASSERT_TRUE(g->file());
    EXPECT_EQ(*g->file(), file);
    EXPECT_EQ(g->bannerMessage(), u"Version 1.4.0+15 — Installer maintenant"_s);
}

TEST_F(UpdateGateControllerTest, OlderAndBrokenInstallersAreDeletedAtTheFirstCheck)
{
    // With 1.0.0+1 installed, 0.9.0 is older and 1.0.0 build 1 is equal, so both go. 3.0.0 has the
    // highest version but fails verification and goes as well. Of the two left, 2.0.0 wins over
    // 1.5.0.
    const QString older = leaveOnDisk(u"0.9.0"_s, 0);
    const QString same = leaveOnDisk(u"1.0.0"_s, 1);
    const QString broken = leaveOnDisk(u"3.0.0"_s, 0, false);
    const QString good = leaveOnDisk(u"2.0.0"_s, 0);
    const QString good2 = leaveOnDisk(u"1.5.0"_s, 0);
    server.setAnswer(kUpdate, 404, "");
    auto g = gate();
    startAndSettle(*g);
    EXPECT_FALSE(QFile::exists(older));
    EXPECT_FALSE(QFile::exists(older + u".json"_s));
    EXPECT_FALSE(QFile::exists(same));
    EXPECT_FALSE(QFile::exists(broken));
    EXPECT_TRUE(QFile::exists(good2)) << "a later valid installer stays unchosen";
    ASSERT_TRUE(g->file());
    EXPECT_EQ(*g->file(), good);
    EXPECT_TRUE(g->showsBanner()) << "a held installer keeps the banner when the server withdraws";
}

TEST_F(UpdateGateControllerTest, AWithdrawnReleaseRemovesTheBannerUnlessAFileIsHeld)
{
    publish(u"2.0.0"_s, 5, true, 30);
    auto g = gate();
    startAndSettle(*g);
    ASSERT_TRUE(g->showsBanner());
    // The release disappears while its 30 second countdown is running and no file has been
    // downloaded, so the ticker has to stop along with the banner.
    server.setAnswer(kUpdate, 404, "");
    g->onResumed();
    settle(*g);
    EXPECT_FALSE(g->showsBanner());
    EXPECT_FALSE(ticker().isActive());

    publish(u"0.9.0"_s, 0);
    g->onResumed();
    settle(*g);
    EXPECT_FALSE(g->showsBanner()) << "an older latest release is nothing to offer";
}

TEST_F(UpdateGateControllerTest, ANewerReleaseReplacesAHeldInstaller)
{
    const QString held = leaveOnDisk(u"1.5.0"_s, 0);
    publish(u"2.0.0"_s, 0);
    settings = {{"auto_update_enabled", false}};
    auto g = gate();
    startAndSettle(*g);
    // The held 1.5.0 is dropped as soon as the server names 2.0.0, even though the settings forbid
    // fetching the replacement.
    EXPECT_FALSE(QFile::exists(held));
    EXPECT_FALSE(g->showsBanner()) << "the policy forbids the new download: the banner goes";

    // Puts the old installer back, so the second gate starts from the same disk but with settings
    // that allow the download.
    leaveOnDisk(u"1.5.0"_s, 0);
    settings = Json::object();
    auto allowed = gate();
    startAndSettle(*allowed);
    ASSERT_TRUE(allowed->file());
    EXPECT_EQ(allowed->release()->version, u"2.0.0"_s);
}

TEST_F(UpdateGateControllerTest, AFailedDownloadIsRetriedByTheNextCheck)
{
    const Json release = publish(u"2.0.0"_s, 5);
    // The server answers, but with content that does not match the published hash, so the failure
    // shows up in verification and not in the transport.
    server.setFault(u"/files/2.0.0.exe"_s, FakeUpdateServer::Fault::WrongBytes);
    auto g = gate();
    startAndSettle(*g);
    ASSERT_TRUE(g->error());
    EXPECT_EQ(*g->error(), u"SHA-256 mismatch"_s);
    EXPECT_EQ(g->bannerMessage(), u"SHA-256 mismatch"_s);

    server.setFault(u"/files/2.0.0.exe"_s, FakeUpdateServer::Fault::None);
    checkTimer().fire();
    settle(*g);
    // A successful check clears the old error. The count of two includes the failed attempt.
    EXPECT_FALSE(g->error());
    EXPECT_TRUE(g->file());
    EXPECT_EQ(downloads(), 2);
}

TEST_F(UpdateGateControllerTest, InstallStartsOnlyOnRequestAndReportsAFailedStart)
{
    publish(u"2.0.0"_s, 5);
    auto g = gate();
    startAndSettle(*g);
    ASSERT_TRUE(g->file());
    EXPECT_TRUE(launcher.started.isEmpty());

    launcher.succeed = false;
    await(g->_install());
    // A failed start sets the error, keeps the file and ends the installing state, which is what
    // makes another attempt possible.
    EXPECT_EQ(g->error(), u"Installation automatique non disponible sur cet appareil."_s);
    EXPECT_TRUE(g->file()) << "the file stays for another attempt";
    EXPECT_FALSE(g->isInstalling());

    launcher.succeed = true;
    // With a file in hand, a retry installs again instead of downloading. The launcher lists the
    // failed attempt too, hence two starts but only one quit.
    await(g->_retry());
    EXPECT_EQ(launcher.started.size(), 2);
    EXPECT_EQ(quits, 1);
    // After a successful start the state stays set, since the application is about to quit.
    EXPECT_TRUE(g->isInstalling());
}
