#include "process_runner.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <QCoro/QCoroProcess>

#include <algorithm>
#include <memory>

QCoro::Task<ProcessResult> QtProcessRunner::run(QString program, QStringList arguments,
                                                std::chrono::milliseconds timeout)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(timeout);
    const QString name = program.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);

    if (!co_await qCoro(*process).start(QIODevice::ReadOnly, timeout))
        throw ProcessError(QStringLiteral("Could not start ") + name);
    const auto remaining = std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
    if (!co_await qCoro(*process).waitForFinished(remaining)) {
        process->kill();
        process->waitForFinished(1000);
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
