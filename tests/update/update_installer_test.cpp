#include "support/wait_until.h"
#include "support/await.h"
#include "support/fake_update_gate_timer.h"
#include "support/fake_update_server.h"
#include "update/update_installer.h"
#include "update/update_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Records its arguments beside itself, one a line, so the test sees how it was started.
const QByteArray kInstaller = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n";

QString installerSha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class UpdateInstallerTest : public ::testing::Test
{
protected:
    // Downloads through the real service, so the file is in the state install() receives it in:
    // verified and not yet executable.
    QString downloaded()
    {
        server.setFile(u"/setup.exe"_s, kInstaller);
        UpdateServiceOptions options;
        options.downloadDirectory = dir.path();
        UpdateService service(server.origin(), options);
        return await(service.download(release()));
    }

    // Describes exactly the bytes being served. The same data serves the download and the second
    // verification in install(), so a changed file no longer fits it.
    AppRelease release() const
    {
        AppRelease r;
        r.version = u"2.0.0"_s;
        r.url = server.urlFor(u"/setup.exe"_s);
        r.sha256 = installerSha(kInstaller);
        r.size = kInstaller.size();
        return r;
    }

    UpdateInstallerOptions options()
    {
        UpdateInstallerOptions o;
        o.launcher = &launcher;
        // Only counts, because a real quit would end the test's own event loop.
        o.quit = [this] { ++quits; };
        return o;
    }

    void SetUp() override { launcher.succeed = true; }

    FakeUpdateServer server;
    QTemporaryDir dir;
    RecordingInstallerLauncher launcher;
    int quits = 0;
};

} // namespace

TEST_F(UpdateInstallerTest, AVerifiedInstallerStartsWithTheFourSwitchesThenTheAppQuits)
{
    const QString file = downloaded();
    EXPECT_FALSE(QFileInfo(file).isExecutable()) << "the execute bit waits for the last check";
    EXPECT_EQ(await(UpdateInstaller::install(file, release(), options())), UpdateInstallOutcome::started);
    EXPECT_EQ(launcher.started, QStringList{file});
    EXPECT_EQ(launcher.lastArguments, (QStringList{u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/NORESTART"_s,
                                               u"/CLOSEAPPLICATIONS"_s}));
    // Together with the check before the install, this pins the order: the execute bit is absent
    // after the download and present when the launcher runs.
    EXPECT_TRUE(launcher.executableAtStart);
    EXPECT_EQ(quits, 1);
}

TEST_F(UpdateInstallerTest, AFileChangedAfterVerificationIsNeverStarted)
{
    const QString file = downloaded();
    {
        // The inner scope closes the file, so the appended bytes are on disk before install()
        // reads it. Size and hash both change.
        QFile changed(file);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Append));
        changed.write("rm -rf \"$HOME\"\n");
    }
    EXPECT_EQ(await(UpdateInstaller::install(file, release(), options())), UpdateInstallOutcome::unsupported);
    EXPECT_TRUE(launcher.started.isEmpty());
    EXPECT_FALSE(QFileInfo(file).isExecutable());
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdateInstallerTest, MissingFilesFailedStartsAndPackagesAreUnsupported)
{
    const QString file = downloaded();
    launcher.succeed = false;
    // A failed start gives the same outcome as a refused file, and the application keeps running.
    EXPECT_EQ(await(UpdateInstaller::install(file, release(), options())), UpdateInstallOutcome::unsupported);
    EXPECT_EQ(quits, 0);

    launcher.succeed = true;
    QFile::remove(file);
    EXPECT_EQ(await(UpdateInstaller::install(file, release(), options())), UpdateInstallOutcome::unsupported);

    // The content matches the release's hash and size, so the refusal comes from the file's name
    // and not from its bytes.
    QFile apk(dir.filePath(u"tillo-zanto-2.0.0.apk"_s));
    ASSERT_TRUE(apk.open(QIODevice::WriteOnly));
    apk.write(kInstaller);
    apk.close();
    EXPECT_EQ(await(UpdateInstaller::install(apk.fileName(), release(), options())),
              UpdateInstallOutcome::unsupported);
    // The one entry is the failed start at the top; the missing file and the package never reached
    // the launcher.
    EXPECT_EQ(launcher.started.size(), 1);
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdateInstallerTest, TheProgramStartsTheInstallerDetachedAndEndsWithZero)
{
    server.setFile(u"/setup.exe"_s, kInstaller);
    QProcess probe;
    probe.start(QStringLiteral(ZANTO_LAUNCH_PROBE),
                {server.urlFor(u"/setup.exe"_s), installerSha(kInstaller), QString::number(kInstaller.size()), dir.path()});
    // The probe downloads from the server in this process, so that server must be able to answer
    // while the test waits.
    ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_TRUE(probe.readAllStandardOutput().contains("event loop ended with 0"));

    const QString record = dir.filePath(u"tillo-zanto-9.9.9.exe.args"_s);
    // The installer is detached and may still be writing after the probe has ended, so the test
    // waits until the record has content.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(record).size() > 0; }));
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(args.readAll(), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n/CLOSEAPPLICATIONS\n");
}
