#include "support/fake_printer.h"

#include <QTcpSocket>
#include <QTest>

#include <unistd.h>

#include <utility>

FakePrinter::FakePrinter(Mode mode, QObject *parent) : QTcpServer(parent), m_mode(mode) {}

FakePrinter::~FakePrinter()
{
    for (qintptr descriptor : m_heldDescriptors)
        ::close(static_cast<int>(descriptor));
}

bool FakePrinter::start(const QHostAddress &address, quint16 port)
{
    return listen(address, port);
}

void FakePrinter::incomingConnection(qintptr descriptor)
{
    ++m_accepted;
    if (m_mode == Mode::NeverRead) {
        // Holding the bare descriptor: a QTcpSocket would drain the kernel buffer on its own.
        m_heldDescriptors.push_back(descriptor);
        return;
    }
    capture(descriptor);
}

void FakePrinter::resumeReading()
{
    const std::vector<qintptr> held = std::exchange(m_heldDescriptors, {});
    for (qintptr descriptor : held)
        capture(descriptor);
}

void FakePrinter::capture(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [socket, buffer] { *buffer += socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        m_jobs.append(*buffer);
        if (onJob)
            onJob(*buffer);
        socket->deleteLater();
    });
}

bool FakePrinter::waitForJobs(int n, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_jobs.size() >= n; }, timeoutMs);
}
