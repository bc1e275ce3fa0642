#pragma once

#include "app_release.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>

// What an installation attempt gave. `started`: the installer runs and the application is
// quitting; the caller changes nothing more.
enum class UpdateInstallOutcome { unsupported, started };

// Starts a program detached: no standard streams, not waited for, not ended with us.
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;
    [[nodiscard]] virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    static InstallerLauncher &system();
};

struct UpdateInstallerOptions
{
    InstallerLauncher *launcher = nullptr; // the system launcher when null
    // Ends the application once the installer runs; by default the event loop ends with code 0,
    // so the process leaves through its normal exit path and no worker thread is cut off.
    std::function<void()> quit;
};

// Hands a downloaded installer to the system with the silent-install switches and ends the
// application so that the installer can replace its files.
class UpdateInstaller final
{
public:
    [[nodiscard]] static QStringList switches();

    // The installer is started only when its digest still equals the release's, checked right
    // before the start; on systems with an execute bit, that bit is set only after the check.
    [[nodiscard]] static QCoro::Task<UpdateInstallOutcome>
    install(QString file, AppRelease release, UpdateInstallerOptions options = {});
};
