/*
 * Turns starting with the session on and off through one registry value, by running reg and
 * judging its exit code and output. Query, add and delete share the same key and value name, so
 * they act on the same entry. Nothing is cached: each call asks the tool again. An exception from
 * a run is logged and answered with false.
 */
#include "windows_startup.h"

#include "core/process_runner.h"
#include "errors.h"

#include <QDir>
#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcWindowsStartup, "zanto.startup.windows")

WindowsStartup::WindowsStartup(ProcessRunner &runner, QString programPath, QString regPath)
    : _runner(runner), _programPath(std::move(programPath)), _regPath(std::move(regPath))
{
}

QString WindowsStartup::runKey()
{
    return QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

QString WindowsStartup::valueName()
{
    return QStringLiteral("TilloZANTO");
}

QString WindowsStartup::systemRegPath()
{
    // Where the system folder cannot be asked (or off Windows), its usual place.
    const QString path = windowsSystemToolPath(QStringLiteral("reg.exe"));
    return path.isEmpty() ? QStringLiteral("C:\\Windows\\System32\\reg.exe") : path;
}

QCoro::Task<ProcessResult> WindowsStartup::_reg(QStringList arguments)
{
    // The list is taken by value, so it lives in this frame for as long as the tool runs.
    co_return co_await _runner.run(_regPath, arguments, toolTimeout);
}

QCoro::Task<bool> WindowsStartup::isEnabled()
{
    try {
        const QStringList query{QStringLiteral("query"), runKey(), QStringLiteral("/v"), valueName()};
        const ProcessResult result = co_await _reg(query);
        // reg exits with a code other than 0 when the value does not exist, which simply means not
        // enabled.
        if (result.exitCode != 0)
            co_return false;
        // A value that names another copy of the program does not count.
        co_return QString::fromLocal8Bit(result.standardOutput).contains(_programPath, Qt::CaseSensitive);
    } catch (...) {
        qCWarning(lcWindowsStartup).noquote() << "the start-with-session entry was not read:" << currentFailureText();
        co_return false;
    }
}

QCoro::Task<bool> WindowsStartup::setEnabled(bool enabled)
{
    try {
        if (enabled) {
            // The quotes are part of the stored data, so a path with spaces is still read as one
            // program at sign-in. The check in isEnabled looks for the bare path inside the output
            // and so matches the quoted form too.
            const QString quoted = QLatin1Char('"') + _programPath + QLatin1Char('"');
            // With /f an existing value is overwritten without a question; otherwise reg would ask
            // for a confirmation first. This also replaces an entry that names another copy of the
            // program.
            const QStringList add{QStringLiteral("add"), runKey(), QStringLiteral("/v"), valueName(),
                                  QStringLiteral("/t"), QStringLiteral("REG_SZ"), QStringLiteral("/d"),
                                  quoted, QStringLiteral("/f")};
            const ProcessResult result = co_await _reg(add);
            co_return result.exitCode == 0;
        }
        const QStringList remove{QStringLiteral("delete"), runKey(), QStringLiteral("/v"), valueName(),
                                 QStringLiteral("/f")};
        const ProcessResult removed = co_await _reg(remove);
        if (removed.exitCode == 0)
            co_return true;
        // reg also fails when there was nothing to delete, which is success; a value that is still
        // there (access denied) is not.
        const QStringList query{QStringLiteral("query"), runKey(), QStringLiteral("/v"), valueName()};
        // After a failed delete the query decides: exit code 1 means no value was found and gives
        // true, while 0 means the value is still there and gives false.
        const ProcessResult left = co_await _reg(query);
        co_return left.exitCode != 0;
    } catch (...) {
        qCWarning(lcWindowsStartup).noquote() << "the start-with-session entry was not changed:" << currentFailureText();
        co_return false;
    }
}
