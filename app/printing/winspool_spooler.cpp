/*
 * Implements the spooler interface on Windows by calling winspool.drv through function pointers
 * resolved at run time. Each method fetches its entry point, converts Qt strings and handles to
 * Windows types, and makes one call, except the printer listing, which needs two. The opening,
 * starting and writing calls record their error code in a variable of the calling thread, which
 * lastError returns.
 */
#include "printing/winspool_spooler.h"

#ifdef Q_OS_WIN

#include "core/errors.h"

#include <QLibrary>

#include <windows.h>

#include <vector>

namespace {

// Laid out like the Windows PRINTER_INFO_4W structure, since the spooler fills a buffer that is
// read through this type; field order and types must not change.
struct PrinterInfo4
{
    wchar_t *pPrinterName;
    wchar_t *pServerName;
    DWORD Attributes;
};
// On 64-bit: two pointers of 8 bytes, a DWORD of 4 and 4 of padding make 24. Another size would
// misplace every entry after the first.
static_assert(sizeof(void *) != 8 || sizeof(PrinterInfo4) == 24);

// The level 1 document description of StartDocPrinterW, passed by address, so its layout is fixed
// too.
struct DocInfo1
{
    const wchar_t *pDocName;
    const wchar_t *pOutputFile;
    const wchar_t *pDatatype;
};

using EnumPrintersFn = BOOL(WINAPI *)(DWORD, wchar_t *, DWORD, BYTE *, DWORD, DWORD *, DWORD *);
using OpenPrinterFn = BOOL(WINAPI *)(const wchar_t *, HANDLE *, void *);
using StartDocFn = DWORD(WINAPI *)(HANDLE, DWORD, BYTE *);
using HandleFn = BOOL(WINAPI *)(HANDLE);
using WritePrinterFn = BOOL(WINAPI *)(HANDLE, const void *, DWORD, DWORD *);

// A missing library or entry point fails at its first use with the lookup's error.
template<typename Fn>
Fn bind(const char *name)
{
    static QLibrary library(QStringLiteral("winspool.drv"));
    auto fn = reinterpret_cast<Fn>(library.resolve(name));
    if (!fn)
        throw PrinterError(library.errorString());
    return fn;
}

// Each place that uses the macro has its own static pointer, looked up once. If bind throws, the
// static stays uninitialised and the next call tries again.
#define ZANTO_SPOOLER_ENTRY(type, name)                                                            \
    [] {                                                                                           \
        static const type fn = bind<type>(name);                                                   \
        return fn;                                                                                 \
    }()

HANDLE toHandle(SpoolerApi::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

// Read at the failing call itself: anything in between (an allocation) may overwrite it.
thread_local DWORD t_lastError = 0;

// Records the error only when the result is zero and passes the result through. A success does not
// clear the old code, so the code means something only right after a failure.
template<typename T>
T noted(T result)
{
    if (!result)
        t_lastError = GetLastError();
    return result;
}

} // namespace

std::optional<QStringList> WinspoolSpooler::enumPrinters()
{
    const auto enumPrinters = ZANTO_SPOOLER_ENTRY(EnumPrintersFn, "EnumPrintersW");
    constexpr DWORD kLocalAndConnections = 2 | 4;
    DWORD needed = 0;
    DWORD returned = 0;
    // The first call offers no buffer and serves to learn the size needed; its failure is expected
    // and its result ignored.
    enumPrinters(kLocalAndConnections, nullptr, 4, nullptr, 0, &needed, &returned);
    if (needed == 0)
        return QStringList{};
    std::vector<BYTE> buffer(needed);
    // The size can be outdated by now, for instance if a printer was added between the calls. That
    // gives no list at all, as distinct from an empty one.
    if (!enumPrinters(kLocalAndConnections, nullptr, 4, buffer.data(), needed, &needed, &returned))
        return std::nullopt;
    QStringList names;
    const auto *entries = reinterpret_cast<const PrinterInfo4 *>(buffer.data());
    for (DWORD i = 0; i < returned; ++i) {
        // The names point into the buffer, so they are copied into QStrings before it is freed.
        if (entries[i].pPrinterName)
            names.append(QString::fromWCharArray(entries[i].pPrinterName));
    }
    return names;
}

bool WinspoolSpooler::openPrinter(const QString &name, Handle &handle)
{
    const auto openPrinter = ZANTO_SPOOLER_ENTRY(OpenPrinterFn, "OpenPrinterW");
    const std::wstring wide = name.toStdWString();
    HANDLE printer = nullptr;
    // The caller's handle is written only on success.
    if (!noted(openPrinter(wide.c_str(), &printer, nullptr)))
        return false;
    handle = reinterpret_cast<Handle>(printer);
    return true;
}

quint32 WinspoolSpooler::startDocPrinter(Handle handle, const QString &docName, const QString &datatype)
{
    const auto startDoc = ZANTO_SPOOLER_ENTRY(StartDocFn, "StartDocPrinterW");
    // Both wide strings must live until the call returns, because the structure only points into
    // them.
    const std::wstring doc = docName.toStdWString();
    const std::wstring type = datatype.toStdWString();
    DocInfo1 info{doc.c_str(), nullptr, type.c_str()};
    return noted(startDoc(toHandle(handle), 1, reinterpret_cast<BYTE *>(&info)));
}

bool WinspoolSpooler::startPagePrinter(Handle handle)
{
    return noted(ZANTO_SPOOLER_ENTRY(HandleFn, "StartPagePrinter")(toHandle(handle)));
}

bool WinspoolSpooler::writePrinter(Handle handle, const char *data, quint32 count, quint32 &written)
{
    const auto write = ZANTO_SPOOLER_ENTRY(WritePrinterFn, "WritePrinter");
    DWORD done = 0;
    const BOOL ok = noted(write(toHandle(handle), data, count, &done));
    // Copied even when the call fails, so written always reflects this call.
    written = done;
    return ok;
}

// The two end calls and the close skip noted, so cleanup after a failure leaves the recorded error
// as it was.
bool WinspoolSpooler::endPagePrinter(Handle handle)
{
    return ZANTO_SPOOLER_ENTRY(HandleFn, "EndPagePrinter")(toHandle(handle));
}

bool WinspoolSpooler::endDocPrinter(Handle handle)
{
    return ZANTO_SPOOLER_ENTRY(HandleFn, "EndDocPrinter")(toHandle(handle));
}

bool WinspoolSpooler::closePrinter(Handle handle)
{
    return ZANTO_SPOOLER_ENTRY(HandleFn, "ClosePrinter")(toHandle(handle));
}

// Must be asked on the thread that made the failing call; another thread sees its own value.
quint32 WinspoolSpooler::lastError() { return t_lastError; }

SpoolerApi &SpoolerApi::system()
{
    // Built at the first call and shared by the whole process.
    static WinspoolSpooler spooler;
    return spooler;
}

#endif
