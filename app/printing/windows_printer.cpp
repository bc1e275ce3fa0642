/*
 * Sends raw jobs through a SpoolerApi and lists its printers. printRaw walks the spooler's fixed
 * sequence of open, document, page, writes and then the closing calls in reverse, and turns a
 * failing step into a PrinterError. The async forms run the same synchronous methods on a worker
 * thread with a copy of the object, and resume the awaiting coroutine with the result.
 */
#include "printing/windows_printer.h"

#include "core/errors.h"
#include "printing/spooler_api.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

WindowsPrinter::WindowsPrinter(SpoolerApi &spooler) : _spooler(&spooler) {}

QStringList WindowsPrinter::listPrinters() const
{
    const std::optional<QStringList> listed = _spooler->enumPrinters();
    if (!listed)
        return {};
    QStringList names;
    for (const QString &name : *listed) {
        if (!name.isEmpty())
            names.append(name);
    }
    // The sort is stable, so names that differ only in case stay in the spooler's order.
    std::stable_sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.toLower() < b.toLower();
    });
    return names;
}

// Must be called straight after the failing call, as it asks the spooler for its latest error.
QString WindowsPrinter::_spoolerError(const char *function) const
{
    return QString::fromLatin1(function) + u" failed (error "_s
        + QString::number(_spooler->lastError()) + u")."_s;
}

void WindowsPrinter::printRaw(const QString &printerName, const QByteArray &bytes) const
{
    SpoolerApi::Handle handle = 0;
    if (!_spooler->openPrinter(printerName, handle))
        throw PrinterError(_spoolerError("OpenPrinterW"));
    // These flags record how far the job got, so that the handler below ends only what was
    // started.
    bool docStarted = false;
    bool pageStarted = false;
    try {
        if (_spooler->startDocPrinter(handle, QString::fromLatin1(kDocumentName), u"RAW"_s) == 0)
            throw PrinterError(_spoolerError("StartDocPrinterW"));
        docStarted = true;
        if (!_spooler->startPagePrinter(handle))
            throw PrinterError(_spoolerError("StartPagePrinter"));
        pageStarted = true;
        qsizetype offset = 0;
        while (offset < bytes.size()) {
            // The spooler takes a 32-bit count, so larger data goes out in several calls.
            const auto left = std::min<qsizetype>(bytes.size() - offset,
                                                  std::numeric_limits<quint32>::max());
            quint32 written = 0;
            if (!_spooler->writePrinter(handle, bytes.constData() + offset,
                                         static_cast<quint32>(left), written))
                throw PrinterError(_spoolerError("WritePrinter"));
            // Success with nothing written would keep the loop running forever.
            if (written == 0)
                throw PrinterError(u"WritePrinter wrote 0 bytes."_s);
            // A write may be partial: if 4096 of 10000 bytes are taken, the next call starts at
            // 4096 with 5904 left. The minimum keeps the offset within the data.
            offset += std::min<qsizetype>(written, left);
        }
    } catch (...) {
        // The error text was built before this point, so these calls cannot change it.
        if (pageStarted)
            _spooler->endPagePrinter(handle);
        if (docStarted)
            _spooler->endDocPrinter(handle);
        _spooler->closePrinter(handle);
        throw;
    }
    _spooler->endPagePrinter(handle);
    _spooler->endDocPrinter(handle);
    _spooler->closePrinter(handle);
}

QCoro::Task<QStringList> WindowsPrinter::listPrintersAsync() const
{
    // The copy holds just the spooler pointer. The job no longer needs this object, but the
    // spooler must outlive it.
    const WindowsPrinter copy = *this;
    auto job = [copy] { return copy.listPrinters(); };
    QFuture<QStringList> future = QtConcurrent::run(job);
    co_return co_await future;
}

QCoro::Task<> WindowsPrinter::printRawAsync(QString printerName, QByteArray bytes) const
{
    const WindowsPrinter copy = *this;
    // The error crosses the thread as text: QtConcurrent would wrap a foreign exception.
    auto job = [copy, printerName, bytes]() -> QString {
        try {
            copy.printRaw(printerName, bytes);
            return {};
        } catch (const ZantoError &failure) {
            // An empty text means success to the awaiting side, so a failure without a message
            // gets a fixed one.
            return failure.message().isEmpty() ? u"Spooler failure"_s : failure.message();
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        }
    };
    QFuture<QString> future = QtConcurrent::run(job);
    const QString error = co_await future;
    if (!error.isEmpty())
        throw PrinterError(error);
}
