#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

class SpoolerApi;

// Raw printing through the system print spooler: the printer names it knows, and one job of raw
// bytes as one document. The synchronous calls block; the UI uses the async forms, which run them
// on a worker thread.
class WindowsPrinter final
{
public:
    static constexpr auto kDocumentName = "Tillo ZANTO";

    explicit WindowsPrinter(SpoolerApi &spooler);

    // Non-empty names sorted case-insensitively; a spooler that lists nothing or fails gives [].
    [[nodiscard]] QStringList listPrinters() const;
    // One raw document; throws PrinterError ("OpenPrinterW failed (error 1801).") on failure.
    void printRaw(const QString &printerName, const QByteArray &bytes) const;

    [[nodiscard]] QCoro::Task<QStringList> listPrintersAsync() const;
    [[nodiscard]] QCoro::Task<> printRawAsync(QString printerName, QByteArray bytes) const;

private:
    [[nodiscard]] QString _spoolerError(const char *function) const;

    SpoolerApi *_spooler;
};
