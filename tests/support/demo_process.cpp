#include "support/demo_process.h"

#include "support/io_wait.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

DemoProcess::DemoProcess(QString program, QString folder) : m_program(std::move(program)), m_folder(std::move(folder))
{
}

DemoProcess::~DemoProcess()
{
    stop();
}

QString DemoProcess::filePath(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

QString DemoProcess::fileText(const QString &name) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool DemoProcess::start()
{
    const QString info = filePath(u"demo.txt"_s);
    QFile::remove(info);
    m_process.setProgram(m_program);
    m_process.setArguments({u"0"_s, u"--printer-port"_s, u"0"_s, u"--folder"_s, m_folder});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(ioWait(10000))) {
        m_error = m_process.errorString();
        return false;
    }
    if (!QTest::qWaitFor([&] { return QFile::exists(info) || m_process.state() == QProcess::NotRunning; },
                         ioWait(15000))
        || !QFile::exists(info)) {
        m_error = u"the demo never started"_s;
        return false;
    }
    m_summary = fileText(u"demo.txt"_s);
    const auto origin = QRegularExpression(u"Demo back office: (http://127\\.0\\.0\\.1:\\d+)"_s).match(m_summary);
    const auto code = QRegularExpression(u"Pairing code: (\\d{6})"_s).match(m_summary);
    if (!origin.hasMatch() || !code.hasMatch()) {
        m_error = u"unexpected summary: "_s + m_summary;
        return false;
    }
    m_origin = origin.captured(1);
    m_code = code.captured(1);
    return true;
}

void DemoProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(ioWait(5000)))
        m_process.kill();
    m_process.waitForFinished(ioWait(5000));
}
