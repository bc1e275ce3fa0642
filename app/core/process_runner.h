#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>

struct ProcessResult
{
    int exitCode = 0;
    QByteArray standardOutput;
    QByteArray standardError;
};

// A child process that could not be started, crashed or outran its time-out.
class ProcessError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};

// Runs a program with an argument vector (never through a shell) and waits for it without blocking
// the UI thread. System tools are always given by their absolute path, so a program planted beside
// ours or earlier in PATH is never the one that runs.
class ProcessRunner
{
public:
    virtual ~ProcessRunner() = default;
    // Gives the exit code and the output of a process that ran to its end; throws ProcessError
    // otherwise. A process still running at the time-out is killed.
    [[nodiscard]] virtual QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                                         std::chrono::milliseconds timeout) = 0;
};

class SystemProcessRunner final : public ProcessRunner
{
public:
    [[nodiscard]] QCoro::Task<ProcessResult> run(QString program, QStringList arguments,
                                                 std::chrono::milliseconds timeout) override;
    static ProcessRunner &instance();
};

// The absolute path of a tool in the Windows system folder ("reg.exe",
// "WindowsPowerShell/v1.0/powershell.exe"); empty on other systems.
[[nodiscard]] QString windowsSystemToolPath(const QString &relativePath);
