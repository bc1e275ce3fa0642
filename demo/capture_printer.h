#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>

#include <functional>
#include <vector>

// A receipt printer on a loopback address that keeps what it is sent: each connection's bytes
// make one job, handed over once the sender has closed. In never-read mode it accepts connections
// and never reads from them, like a printer that jammed; refuse() stops listening so connections
// are refused.
class CapturePrinter : public QTcpServer
{
public:
    enum class Mode { Capture, NeverRead };

    explicit CapturePrinter(Mode mode = Mode::Capture, QObject *parent = nullptr);
    ~CapturePrinter() override;

    // Listens on the address (127.0.0.1 by default) and port (0: any free one).
    bool start(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    void refuse() { close(); }
    // The mode of connections accepted from now on.
    void setMode(Mode mode) { _mode = mode; }
    // A jammed printer that recovers: every held connection is read from now on, and its job is
    // captured once its peer has closed.
    void resumeReading();

    // Bytes of each connection that has ended (peer closed), in order of arrival.
    [[nodiscard]] const QList<QByteArray> &jobs() const { return _jobs; }
    [[nodiscard]] int accepted() const { return _accepted; }
    // Called with each job's bytes as soon as it has ended.
    std::function<void(const QByteArray &)> onJob;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void capture(qintptr descriptor);

    Mode _mode;
    int _accepted = 0;
    QList<QByteArray> _jobs;
    std::vector<qintptr> _heldDescriptors;
};
