#include "demo/capture_printer.h"

#include <QTcpSocket>

#include <unistd.h>

#include <memory>
#include <utility>

CapturePrinter::CapturePrinter(Mode mode, QObject *parent) : QTcpServer(parent), m_mode(mode) {}

CapturePrinter::~CapturePrinter()
{
    for (qintptr descriptor : m_heldDescriptors)
        ::close(static_cast<int>(descriptor));
}

bool CapturePrinter::start(const QHostAddress &address, quint16 port)
{
    return listen(address, port);
}

void CapturePrinter::incomingConnection(qintptr descriptor)
{
    ++m_accepted;
    if (m_mode == Mode::NeverRead) {
        // Holding the bare descriptor: a QTcpSocket would drain the kernel buffer on its own.
        m_heldDescriptors.push_back(descriptor);
        return;
    }
    capture(descriptor);
}

void CapturePrinter::resumeReading()
{
    const std::vector<qintptr> held = std::exchange(m_heldDescriptors, {});
    for (qintptr descriptor : held)
        capture(descriptor);
}

void CapturePrinter::capture(qintptr descriptor)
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
