#include "process_runner.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <QCoro/QCoroSignal>

#include <memory>

QCoro::Task<ProcessResult> QtProcessRunner::run(QString program, QStringList arguments,
                                                std::chrono::milliseconds timeout)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    const QString name = program.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const QDeadlineTimer deadline(timeout);

    // A program that fails to start and one that ends both leave the state NotRunning.
    process->start(QIODevice::ReadOnly);
    while (process->state() != QProcess::NotRunning) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0)
            break;
        co_await qCoro(process.get(), &QProcess::stateChanged, std::chrono::milliseconds(remaining));
    }
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(1000);
        throw ProcessError(name + QStringLiteral(" did not finish in time"));
    }
    if (process->error() == QProcess::FailedToStart)
        throw ProcessError(QStringLiteral("Could not start ") + name);
    if (process->exitStatus() != QProcess::NormalExit)
        throw ProcessError(name + QStringLiteral(" crashed"));

    ProcessResult result;
    result.exitCode = process->exitCode();
    result.standardOutput = process->readAllStandardOutput();
    result.standardError = process->readAllStandardError();
    co_return result;
}
