/*
 * Keeps up to four child processes running and blocks in a local event loop until the last one has
 * ended. Each ending process frees its place and starts the next job, and the loop quits once none
 * is running. The handlers hold references into the jobs vector, so it must not be resized during
 * the run.
 */
#include "support/process_jobs.h"

#include <QEventLoop>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <functional>

void runProcessJobs(const QString &program, std::vector<ProcessJob> &jobs)
{
    // With 8 threads this gives 4 processes, with 2 it gives 2.
    const int parallel = std::clamp(QThread::idealThreadCount(), 1, 4);
    std::size_t next = 0;
    int running = 0;
    QEventLoop loop;
    // Declared before finish because the two call each other.
    std::function<void()> startMore;
    const auto finish = [&](ProcessJob &job, QProcess *process, int exitCode) {
        job.exitCode = exitCode;
        job.output += process->readAll();
        // Deferred because this runs inside a signal of that same process.
        process->deleteLater();
        --running;
        startMore();
    };
    startMore = [&] {
        while (running < parallel && next < jobs.size()) {
            ProcessJob &job = jobs[next++];
            auto *process = new QProcess(&loop);
            process->setProcessChannelMode(QProcess::MergedChannels);
            QObject::connect(process, &QProcess::finished, &loop,
                             [&finish, &job, process](int code, QProcess::ExitStatus status) {
                                 finish(job, process, status == QProcess::NormalExit ? code : -1);
                             });
            QObject::connect(process, &QProcess::errorOccurred, &loop,
                             [&finish, &job, process, program](QProcess::ProcessError error) {
                                 // A process that failed to start never emits finished, so it is
                                 // ended here. After a crash finished still comes, and handling
                                 // both would count the job twice.
                                 if (error != QProcess::FailedToStart)
                                     return;
                                 job.output = "cannot start " + program.toUtf8();
                                 finish(job, process, -1);
                             });
            // Counted before start(), which can report a failure at once and reach finish while
            // still inside this loop.
            ++running;
            process->start(program, job.arguments);
        }
        if (running == 0)
            loop.quit();
    };
    startMore();
    // If there were no jobs, or all failed during the first call, quit() has already passed
    // without effect and exec() would wait forever.
    if (running > 0)
        loop.exec();
}
