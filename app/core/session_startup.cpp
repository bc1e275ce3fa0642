/*
 * Picks the start-with-session implementation at compile time and hands it the running program's
 * path; the Windows one keeps a reference to the runner, which must outlive it.
 */
#include "session_startup.h"

#include "core/windows_startup.h"
#include "core/xdg_autostart.h"

#include <QCoreApplication>
#include <QDir>

std::unique_ptr<SessionStartup> createSessionStartup(ProcessRunner &runner)
{
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
#ifdef Q_OS_WIN
    return std::make_unique<WindowsStartup>(runner, program, WindowsStartup::systemRegPath());
#else
    Q_UNUSED(runner);
    return std::make_unique<XdgAutostart>(program);
#endif
}
