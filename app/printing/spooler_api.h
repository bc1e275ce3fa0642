#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The few calls of a print spooler that raw printing needs, shaped after winspool: every call but
// lastError answers false (or 0) on failure, and lastError tells why. Implemented by winspool on
// Windows and by CUPS raw queues elsewhere; tests hand a fake. Calls of one document run on one
// thread, but different documents may run on different threads at once.
class SpoolerApi
{
public:
    using Handle = quintptr;

    virtual ~SpoolerApi() = default;
    // The printer names, or none when the listing failed.
    virtual std::optional<QStringList> enumPrinters() = 0;
    virtual bool openPrinter(const QString &name, Handle &handle) = 0;
    // The job id, 0 on failure.
    virtual quint32 startDocPrinter(Handle handle, const QString &docName, const QString &datatype) = 0;
    virtual bool startPagePrinter(Handle handle) = 0;
    virtual bool writePrinter(Handle handle, const char *data, quint32 count, quint32 &written) = 0;
    virtual bool endPagePrinter(Handle handle) = 0;
    virtual bool endDocPrinter(Handle handle) = 0;
    virtual bool closePrinter(Handle handle) = 0;
    virtual quint32 lastError() = 0;

    // The spooler of this platform, for the life of the process.
    static SpoolerApi &system();
};
