#pragma once

#include "printing/spooler_api.h"

#ifndef Q_OS_WIN

#include <QString>

// The print spooler of Linux: CUPS raw queues. Each document is one CUPS job of format
// application/vnd.cups-raw, streamed as it is written. An empty server means the user's default
// CUPS server; tests give "127.0.0.1:port" of a private one.
class CupsSpooler final : public SpoolerApi
{
public:
    explicit CupsSpooler(QString server = {});

    std::optional<QStringList> enumPrinters() override;
    bool openPrinter(const QString &name, Handle &handle) override;
    quint32 startDocPrinter(Handle handle, const QString &docName, const QString &datatype) override;
    bool startPagePrinter(Handle handle) override;
    bool writePrinter(Handle handle, const char *data, quint32 count, quint32 &written) override;
    bool endPagePrinter(Handle handle) override;
    bool endDocPrinter(Handle handle) override;
    bool closePrinter(Handle handle) override;
    quint32 lastError() override;

private:
    QString m_server;
};

#endif
