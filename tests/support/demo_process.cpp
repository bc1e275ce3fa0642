/*
 * Runs the demo program as a child process and learns its address and pairing code from the
 * summary file it writes. The file's appearance is the sign that the program is up, so the getters
 * have values only after a successful start. A start that fails later than the launch leaves the
 * process to stop() or the destructor.
 */
#include "support/demo_process.h"

#include "support/io_wait.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

DemoProcess::DemoProcess(QString program, QString folder) : _program(std::move(program)), _folder(std::move(folder))
{
}

DemoProcess::~DemoProcess()
{
    stop();
}

QString DemoProcess::filePath(const QString &name) const
{
    return QDir(_folder).filePath(name);
}

QString DemoProcess::fileText(const QString &name) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool DemoProcess::start()
{
    const QString info = filePath(u"demo.txt"_s);
    // A summary left by an earlier run would end the wait below at once and give an old address
    // and code.
    QFile::remove(info);
    _process.setProgram(_program);
    _process.setArguments({u"0"_s, u"--printer-port"_s, u"0"_s, u"--folder"_s, _folder});
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start();
    if (!_process.waitForStarted(ioWait(10000))) {
        _error = _process.errorString();
        return false;
    }
    // Also wakes when the process exits, so an early death does not cost the whole time limit; the
    // second check then tells a written summary from an exit or a timeout.
    if (!waitUntil([&] { return QFile::exists(info) || _process.state() == QProcess::NotRunning; })
        || !QFile::exists(info)) {
        _error = u"the demo never started"_s;
        return false;
    }
    _summary = fileText(u"demo.txt"_s);
    const auto origin = QRegularExpression(u"Demo back office: (http://127\\.0\\.0\\.1:\\d+)"_s).match(_summary);
    const auto code = QRegularExpression(u"Pairing code: (\\d{6})"_s).match(_summary);
    if (!origin.hasMatch() || !code.hasMatch()) {
        _error = u"unexpected summary: "_s + _summary;
        return false;
    }
    _origin = origin.captured(1);
    _code = code.captured(1);
    return true;
}

void DemoProcess::stop()
{
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    // Asks politely first and kills only when that wait runs out; the last wait lets the process
    // end before its QProcess is destroyed.
    if (!_process.waitForFinished(ioWait(5000)))
        _process.kill();
    _process.waitForFinished(ioWait(5000));
}
