/*
 * Accepts raw connections and turns them into jobs: bytes gather in a buffer shared by two socket
 * handlers and go to onJob when the peer disconnects. In NeverRead mode the descriptors are parked
 * instead, until resumeReading() sends them down the same capture path.
 */
#include "demo/capture_printer.h"

#include <QTcpSocket>

#include <unistd.h>

#include <memory>
#include <utility>

CapturePrinter::CapturePrinter(Mode mode, QObject *parent) : QTcpServer(parent), _mode(mode) {}

CapturePrinter::~CapturePrinter()
{
    for (qintptr descriptor : _heldDescriptors)
        ::close(static_cast<int>(descriptor));
}

bool CapturePrinter::start(const QHostAddress &address, quint16 port)
{
    return listen(address, port);
}

void CapturePrinter::incomingConnection(qintptr descriptor)
{
    ++_accepted;
    if (_mode == Mode::NeverRead) {
        // Holding the bare descriptor: a QTcpSocket would drain the kernel buffer on its own.
        _heldDescriptors.push_back(descriptor);
        return;
    }
    capture(descriptor);
}

void CapturePrinter::resumeReading()
{
    // Emptying the list first passes ownership on: the destructor must not close descriptors that
    // now belong to sockets.
    const std::vector<qintptr> held = std::exchange(_heldDescriptors, {});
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
        _jobs.append(*buffer);
        if (onJob)
            onJob(*buffer);
        socket->deleteLater();
    });
}
