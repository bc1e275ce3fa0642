/*
 * Checks a downloaded installer against its release, starts it detached and then ends the
 * application. The order is fixed: file type, digest, execute permission, launch, quit. A refusal
 * at any step before the quit returns unsupported and leaves the application running. The launcher
 * and the quit action can be replaced through the options.
 */
#include "update_installer.h"

#include "core/errors.h"
#include "installer_digest.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcInstaller, "zanto.update.installer")

namespace {

class SystemInstallerLauncher final : public InstallerLauncher
{
public:
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        // The static startDetached takes no stream redirection, so an object is set up; the child
        // goes on after this QProcess is destroyed.
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        return process.startDetached();
    }
};

} // namespace

InstallerLauncher &InstallerLauncher::system()
{
    static SystemInstallerLauncher launcher;
    return launcher;
}

QStringList UpdateInstaller::switches()
{
    return {u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/NORESTART"_s, u"/CLOSEAPPLICATIONS"_s};
}

QCoro::Task<UpdateInstallOutcome> UpdateInstaller::install(QString file, AppRelease release,
                                                           UpdateInstallerOptions options)
{
    // These two formats are not programs to start; a missing path or a directory is refused here
    // as well.
    if (file.endsWith(u".apk"_s) || file.endsWith(u".tar.gz"_s) || !QFileInfo(file).isFile())
        co_return UpdateInstallOutcome::unsupported;

    // The file may have changed since it was downloaded: only the bytes the release announced run.
    const QString expected = InstallerDigest::expected(release);
    QString actual;
    try {
        actual = co_await InstallerDigest::of(file);
    } catch (...) {
        qCWarning(lcInstaller).noquote() << "installer refused: it cannot be read:" << currentFailureText();
        co_return UpdateInstallOutcome::unsupported;
    }
    // A release without a digest refuses the file, whatever its bytes are.
    if (expected.isEmpty() || actual != expected) {
        qCWarning(lcInstaller) << "installer refused: its digest does not match the release";
        co_return UpdateInstallOutcome::unsupported;
    }

#ifndef Q_OS_WIN
    QFile installer(file);
    if (!installer.setPermissions(installer.permissions() | QFileDevice::ExeOwner
                                  | QFileDevice::ExeUser))
        co_return UpdateInstallOutcome::unsupported;
#endif

    InstallerLauncher &launcher = options.launcher ? *options.launcher : InstallerLauncher::system();
    if (!launcher.startDetached(file, switches()))
        co_return UpdateInstallOutcome::unsupported;

    // Reached only after a successful launch. QCoreApplication::exit just asks the event loop to
    // return, so the line below still runs and the caller receives started.
    if (options.quit)
        options.quit();
    else
        QCoreApplication::exit(0);
    co_return UpdateInstallOutcome::started;
}
