#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>

// The built program, copied into a fresh folder whose data folder holds, under the application
// library's file name, the library the test chooses.
class ProgramCopy
{
public:
    static QString builtProgram() { return qEnvironmentVariable("ZANTO_BUILD_DIR") + QStringLiteral("/tillo_zanto"); }

    ProgramCopy() { QFile::copy(builtProgram(), program()); }

    bool useLibrary(const QString &library)
    {
        return QDir(_dir.path()).mkpath(QStringLiteral("data")) && QFile::copy(library, appLibrary());
    }

    bool useFileContents(const QByteArray &bytes)
    {
        QDir(_dir.path()).mkpath(QStringLiteral("data"));
        QFile file(appLibrary());
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    [[nodiscard]] QString program() const { return _dir.filePath(QStringLiteral("tillo_zanto")); }
    [[nodiscard]] QString appLibrary() const
    {
        return _dir.filePath(QStringLiteral("data/") + QLatin1StringView(ZANTO_APP_LIBRARY_NAME));
    }
    [[nodiscard]] QString filePath(const QString &name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
};

struct ProgramRun
{
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardError;
};

// Runs the program to its end with a few more environment variables; a program that hangs is killed.
inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &extra, int timeoutMs = 60000)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.standardError = process.readAllStandardError();
    return run;
}
