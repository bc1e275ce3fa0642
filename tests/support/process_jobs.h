#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One run of a program: what it is given, and how it ended.
struct ProcessJob
{
    QString label;
    QStringList arguments;
    int exitCode = -1;
    QByteArray output;  // standard output and error, merged
};

// Runs the processes a few at a time; each job's exit code (-1 when it did not run to its end) and
// output come back in it.
void runProcessJobs(const QString &program, std::vector<ProcessJob> &jobs);
