/*
 * Runs a child process inside a coroutine under one time limit that covers both starting and
 * finishing. A child that misses it is handed to abandon, which kills it without waiting, and the
 * caller gets an exception. The system tool helper builds absolute paths, the only kind the runner
 * accepts.
 */
#include "process_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <QCoro/QCoroProcess>

#include <algorithm>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
// QProcess's destructor blocks until the child is gone; a killed child is reaped in the background.
void abandon(std::unique_ptr<QProcess> process)
{
    if (process->state() == QProcess::NotRunning)
        return;
    QProcess *orphan = process.release();
    // Connected before the kill, so the finished signal that deletes the released process cannot
    // be missed.
    QObject::connect(orphan, &QProcess::finished, orphan, &QObject::deleteLater);
    orphan->kill();
}
} // namespace

QCoro::Task<ProcessResult> SystemProcessRunner::run(QString program, QStringList arguments,
                                                    std::chrono::milliseconds timeout)
{
    // Only the file name goes into error messages; both separators are cut, so "C:\Tools\reg.exe"
    // becomes "reg.exe".
    const QString name = program.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (program.isEmpty() || !QFileInfo(program).isAbsolute())
        throw ProcessError(QStringLiteral("Refusing to run a program without an absolute path: ") + name);
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A child that reads its input gets end-of-file at once instead of waiting for text that never
    // comes.
    process->setStandardInputFile(QProcess::nullDevice());
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const bool started = co_await qCoro(process.get()).start(QIODevice::ReadOnly, timeout);
    if (!started) {
        abandon(std::move(process));
        throw ProcessError(QStringLiteral("Could not start ") + name);
    }
    // With a limit of 10 s and a start that took 2 s, 8 s remain.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A short-lived child may already have ended, and then there is no finish left to wait for.
    bool finished = process->state() == QProcess::NotRunning;
    if (!finished) {
        // At least 1 ms, because the remainder can be zero or negative, and Qt reads -1 as no
        // limit.
        finished = co_await qCoro(process.get()).waitForFinished(std::max(left, std::chrono::milliseconds(1)));
    }
    if (!finished) {
        abandon(std::move(process));
        throw ProcessError(name + QStringLiteral(" did not finish in time"));
    }
    if (process->exitStatus() != QProcess::NormalExit)
        throw ProcessError(name + QStringLiteral(" crashed"));
    ProcessResult result;
    result.exitCode = process->exitCode();
    result.standardOutput = process->readAllStandardOutput();
    result.standardError = process->readAllStandardError();
    co_return result;
}

ProcessRunner &SystemProcessRunner::instance()
{
    static SystemProcessRunner runner;
    return runner;
}

QString windowsSystemToolPath(const QString &relativePath)
{
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // Zero means the call failed; a length of MAX_PATH or more means the buffer was too small.
    if (length == 0 || length >= MAX_PATH)
        return {};
    const QString folder = QString::fromWCharArray(buffer, static_cast<int>(length));
    return QDir::toNativeSeparators(QDir(folder).filePath(relativePath));
#else
    Q_UNUSED(relativePath);
    return {};
#endif
}
