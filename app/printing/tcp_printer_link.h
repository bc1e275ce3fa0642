#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

// One raw TCP connection to a receipt printer per job: connect with a time-out, write everything,
// wait until the kernel took it, close. Nothing is read from the printer.
class TcpPrinterLink final
{
public:
    struct Limits
    {
        std::chrono::milliseconds connectTimeout{5000};
        // A printer that accepts the connection but stops reading must not hold the print outbox:
        // no progress for this long ends the job, and so does the total below.
        std::chrono::milliseconds writeStallTimeout{15000};
        std::chrono::milliseconds writeTotalTimeout{60000};
    };

    // Completes when every byte is handed to the connection; throws PrinterError otherwise. The
    // socket is destroyed on every path.
    static QCoro::Task<> send(QString host, quint16 port, QByteArray bytes, Limits limits);
    static QCoro::Task<> send(QString host, quint16 port, QByteArray bytes)
    {
        return send(std::move(host), port, std::move(bytes), Limits{});
    }

    // True when a connection to the address opens within the time-out; closed at once.
    static QCoro::Task<bool> probe(QHostAddress address, quint16 port,
                                   std::chrono::milliseconds timeout);
};
