#pragma once

#include "printing/spooler_api.h"

#ifndef Q_OS_WIN

#include <QString>

struct CupsLibrary;

// The print spooler of Linux: CUPS raw queues. Each document is one CUPS job of format
// application/vnd.cups-raw, streamed as it is written. An empty server means the user's default
// CUPS server; tests give "127.0.0.1:port" of a private one.
//
// libcups is loaded at the first call, not with the program: the first screen never needs it,
// and it brings TLS, Kerberos and service discovery libraries with it. When it cannot be loaded
// every call fails with kLibraryMissing and one warning names the library and the reason.
class CupsSpooler final : public SpoolerApi
{
public:
    static constexpr char16_t kDefaultLibrary[] = u"libcups.so.2";
    // What lastError() answers when libcups cannot be loaded (IPP's "service unavailable").
    static constexpr quint32 kLibraryMissing = 0x0503;

    // `library`: the file name of libcups (tests name one that does not exist).
    explicit CupsSpooler(QString server = {}, QString library = QString::fromUtf16(kDefaultLibrary));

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
    // The loaded library, or null (with lastError set) when it cannot be loaded.
    const CupsLibrary *cups();

    QString _server;
    QString _library;
};

#endif
