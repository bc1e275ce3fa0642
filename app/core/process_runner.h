#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// What a finished child process left behind.
struct ProcessResult
{
    int exitCode = -1;
    QByteArray standardOutput;
};

// Runs a system tool from an argument vector, never through a shell. The program is an absolute
// path, so a program planted beside ours or earlier in PATH is never the one that runs.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // None when the program cannot be started, crashes or outlives the time-out (it is then killed).
    [[nodiscard]] virtual QCoro::Task<std::optional<ProcessResult>>
    run(QString program, QStringList arguments, std::chrono::milliseconds timeout) = 0;
};

class SystemProcessRunner final : public ProcessRunner
{
public:
    [[nodiscard]] QCoro::Task<std::optional<ProcessResult>>
    run(QString program, QStringList arguments, std::chrono::milliseconds timeout) override;
    static ProcessRunner &instance();
};

// The absolute path of a tool in the Windows system folder ("reg.exe",
// "WindowsPowerShell/v1.0/powershell.exe"); empty on other systems.
[[nodiscard]] QString windowsSystemToolPath(const QString &relativePath);
