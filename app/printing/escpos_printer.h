#pragma once

#include "core/json.h"
#include "printing/tcp_printer_link.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class Clock;
class PrinterChannel;
class WindowsPrinter;

// Renders one ticket payload to the bytes of one ESC/POS job and sends them to exactly one
// destination: a Bluetooth address, a spooler printer or a TCP host. Built for one job and dropped.
class EscPosPrinter final
{
public:
    static constexpr int kDefaultPort = 9100;
    static constexpr int kDefaultDots = 384;
    // Paper from 12 mm to ~500 mm: anything outside is unreadable and takes the default.
    static constexpr int kMinDots = 96;
    static constexpr int kMaxDots = 4096;

    // Draws an Arabic receipt or test ticket as raster images (the payload and the paper width).
    using RasterRenderer = std::function<QCoro::Task<QByteArray>(Json payload, int dots)>;

    struct Services
    {
        const Clock *clock = nullptr;          // the system clock when null
        PrinterChannel *channel = nullptr;     // the unavailable channel when null
        const WindowsPrinter *spooler = nullptr; // the system spooler when null
        TcpPrinterLink::Limits tcpLimits{};
        RasterRenderer arabicRenderer;         // the Arabic raster renderer when empty; its job is complete
    };

    explicit EscPosPrinter(int dots);
    EscPosPrinter(int dots, Services services);

    QString host;
    int port = kDefaultPort;
    QString windowsPrinter;
    QString bluetoothAddress;

    [[nodiscard]] int dots() const { return _dots; }
    [[nodiscard]] int columns() const;

    // The job of a text ticket. Throws InvalidDataError for a field of the wrong kind.
    [[nodiscard]] QByteArray render(const Json &payload) const;
    [[nodiscard]] QCoro::Task<QByteArray> renderAsync(Json payload) const;

    QCoro::Task<> printReceipt(Json payload) const;
    QCoro::Task<> openCashDrawer() const;
    QCoro::Task<> _send(QByteArray bytes) const;

    // Within range, else the default: the width sizes lines and raster pictures.
    [[nodiscard]] static int sanitizeDots(qint64 dots);

private:
    [[nodiscard]] QByteArray _line(const QString &left, const QString &right, int width = -1) const;
    [[nodiscard]] QByteArray _line(const QByteArray &left, const QByteArray &right, int width = -1) const;
    [[nodiscard]] QByteArray _separator(int width = -1) const;
    [[nodiscard]] QByteArray _paragraph(const QString &label, const QString &text) const;

    [[nodiscard]] QByteArray _renderReceipt(const Json &payload) const;
    [[nodiscard]] QByteArray _renderPreparation(const Json &payload) const;
    [[nodiscard]] QByteArray _renderLabel(const Json &payload) const;
    [[nodiscard]] QByteArray _renderReport(const Json &payload, bool session) const;
    [[nodiscard]] QByteArray _renderTest(const Json &payload) const;
    [[nodiscard]] QList<QByteArray> _testSample(const Json &restaurant, const QString &key) const;

    int _dots;
    Services _services;
};
