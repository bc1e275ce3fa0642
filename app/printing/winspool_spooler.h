#pragma once

#include "printing/spooler_api.h"

#ifdef Q_OS_WIN

// The Windows print spooler (winspool.drv), its entry points bound by name on first use and kept
// for the life of the process.
class WinspoolSpooler final : public SpoolerApi
{
public:
    std::optional<QStringList> enumPrinters() override;
    bool openPrinter(const QString &name, Handle &handle) override;
    quint32 startDocPrinter(Handle handle, const QString &docName, const QString &datatype) override;
    bool startPagePrinter(Handle handle) override;
    bool writePrinter(Handle handle, const char *data, quint32 count, quint32 &written) override;
    bool endPagePrinter(Handle handle) override;
    bool endDocPrinter(Handle handle) override;
    bool closePrinter(Handle handle) override;
    quint32 lastError() override;
};

#endif
