/*
 * Sends print jobs to CUPS through function pointers taken from libcups at run time. A document
 * goes through openPrinter, startDocPrinter, writePrinter, endDocPrinter and closePrinter in that
 * order, and the handle passed between them is a heap-allocated CupsDocument with its connection,
 * queue name and job id. enumPrinters and openPrinter first get the library from cups() and a
 * connection from connectTo(). Failures show in the return value, and their reason is kept per
 * thread for lastError().
 */
#include "printing/cups_spooler.h"

#ifndef Q_OS_WIN

#include "core/late_library.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>

// Types and constants only: the functions are resolved from the library at run time.
#include <cups/cups.h>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcCups, "zanto.printing.cups")

// The functions of libcups the spooler calls, resolved once per library file.
struct CupsLibrary
{
    decltype(&::cupsLastError) lastError = nullptr;
    decltype(&::cupsSetServer) setServer = nullptr;
    // The leading :: is needed where a member bears the function's own name: without it the name
    // would find the member being declared.
    decltype(&::ippPort) ippPort = nullptr;
    decltype(&::httpConnect2) httpConnect2 = nullptr;
    decltype(&::httpClose) httpClose = nullptr;
    decltype(&::cupsGetDests2) getDests2 = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&::cupsCreateJob) createJob = nullptr;
    decltype(&::cupsStartDocument) startDocument = nullptr;
    decltype(&::cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&::cupsFinishDocument) finishDocument = nullptr;
    decltype(&::cupsCancelJob2) cancelJob2 = nullptr;

    // Loads `fileName` and resolves every function; null with the reason when any is missing.
    static std::unique_ptr<CupsLibrary> load(const QString &fileName, QString &why)
    {
        LateLibrary library(fileName);
        auto cups = std::make_unique<CupsLibrary>();
        library.resolve(cups->lastError, "cupsLastError");
        library.resolve(cups->setServer, "cupsSetServer");
        library.resolve(cups->ippPort, "ippPort");
        library.resolve(cups->httpConnect2, "httpConnect2");
        library.resolve(cups->httpClose, "httpClose");
        library.resolve(cups->getDests2, "cupsGetDests2");
        library.resolve(cups->freeDests, "cupsFreeDests");
        library.resolve(cups->getNamedDest, "cupsGetNamedDest");
        library.resolve(cups->createJob, "cupsCreateJob");
        library.resolve(cups->startDocument, "cupsStartDocument");
        library.resolve(cups->writeRequestData, "cupsWriteRequestData");
        library.resolve(cups->finishDocument, "cupsFinishDocument");
        library.resolve(cups->cancelJob2, "cupsCancelJob2");
        // Asked once, after all the names: a library lacking one function is refused here, so no
        // caller has to test a pointer before using it.
        if (!library.complete()) {
            why = library.why();
            return nullptr;
        }
        return cups;
    }
};

namespace {

// Per thread, so two workers printing at once don't overwrite each other's reason; lastError()
// must therefore be called on the thread whose call failed.
thread_local quint32 t_lastError = 0;

// One attempt per library file for the life of the process; a missing library is reported once.
const CupsLibrary *loadedLibrary(const QString &fileName)
{
    // Held during the load as well, so two threads asking at once load the library once and share
    // the result.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const CupsLibrary>> loaded;
    const QMutexLocker lock(&mutex);
    if (const auto it = loaded.constFind(fileName); it != loaded.constEnd())
        return it->get();
    QString why;
    std::shared_ptr<const CupsLibrary> cups = CupsLibrary::load(fileName, why);
    if (!cups)
        qCWarning(lcCups).noquote() << u"The print spooler is unavailable: %1 cannot be loaded (%2)."_s
                                           .arg(fileName, why);
    // A failed load is stored too, as null: later calls find it above and return without a new
    // attempt or a second warning. Entries are not removed, so the plain pointer returned stays
    // valid.
    loaded.insert(fileName, cups);
    return cups.get();
}

// What a spooler handle points to. openPrinter gives it up to the caller and closePrinter deletes
// it; in between, the same connection serves every request of the document.
struct CupsDocument
{
    const CupsLibrary *cups = nullptr;
    http_t *http = nullptr; // CUPS_HTTP_DEFAULT (null) means the thread's default connection
    bool ownConnection = false;
    QByteArray printer;
    int jobId = 0;
    // True from an accepted startDocument until endDocPrinter, which refuses to run without it.
    bool streaming = false;
    // Set by a failed write and read by endDocPrinter, which then cancels the job instead of
    // letting it print.
    bool failed = false;
};

CupsDocument *document(SpoolerApi::Handle handle) { return reinterpret_cast<CupsDocument *>(handle); }

// Must run right after the failed request: the next libcups request, such as a cancel, replaces
// the library's own last error.
quint32 recordCupsError(const CupsLibrary &cups)
{
    t_lastError = static_cast<quint32>(cups.lastError());
    return t_lastError;
}

// Opens a connection to the chosen server, or answers the default connection (null).
bool connectTo(const CupsLibrary &cups, const QString &server, http_t *&http)
{
    http = CUPS_HTTP_DEFAULT;
    // The server is a per-thread setting of libcups, and job URIs carry its port: set it for this
    // worker thread at the start of every document, never in the middle of one.
    if (server.isEmpty()) {
        // Null puts libcups back on its default server, undoing an address set earlier on this
        // thread.
        cups.setServer(nullptr);
        return true;
    }
    const QByteArray address = server.toUtf8();
    cups.setServer(address.constData());
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    const QByteArray host = (colon > 0 ? server.left(colon) : server).toUtf8();
    const int port = colon > 0 ? server.mid(colon + 1).toInt() : cups.ippPort();
    // A blocking connection, encrypted if the server asks for it, given up after 5000
    // milliseconds. The caller owns it and must close it.
    http = cups.httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                             5000, nullptr);
    if (!http) {
        // No request was made that could leave an error in libcups, so the reason is set by hand.
        t_lastError = static_cast<quint32>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
        return false;
    }
    return true;
}

} // namespace

CupsSpooler::CupsSpooler(QString server, QString library)
    : _server(std::move(server)), _library(std::move(library))
{
}

const CupsLibrary *CupsSpooler::cups()
{
    const CupsLibrary *cups = loadedLibrary(_library);
    if (!cups)
        t_lastError = kLibraryMissing;
    return cups;
}

// None means the library or the server could not be reached; an empty list means that no printer
// was reported.
std::optional<QStringList> CupsSpooler::enumPrinters()
{
    const CupsLibrary *cups = this->cups();
    if (!cups)
        return std::nullopt;
    http_t *http = nullptr;
    if (!connectTo(*cups, _server, http))
        return std::nullopt;
    cups_dest_t *dests = nullptr;
    const int count = cups->getDests2(http, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        // A queue's saved instance is listed as "queue/instance"; openPrinter cuts the name at the
        // slash again.
        if (dests[i].instance)
            name += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
        names.append(name);
    }
    cups->freeDests(count, dests);
    // Null is the thread's default connection, which belongs to libcups and must not be closed
    // here.
    if (http)
        cups->httpClose(http);
    return names;
}

bool CupsSpooler::openPrinter(const QString &name, Handle &handle)
{
    const CupsLibrary *cups = this->cups();
    if (!cups)
        return false;
    auto doc = std::make_unique<CupsDocument>();
    doc->cups = cups;
    if (!connectTo(*cups, _server, doc->http))
        return false;
    doc->ownConnection = doc->http != nullptr;
    doc->printer = name.section(QLatin1Char('/'), 0, 0).toUtf8();
    // The lookup only proves that the queue exists, so a wrong name fails here rather than when
    // the job is created. An empty name is refused without asking.
    cups_dest_t *dest =
        name.isEmpty() ? nullptr : cups->getNamedDest(doc->http, doc->printer.constData(), nullptr);
    if (!dest) {
        t_lastError = static_cast<quint32>(IPP_STATUS_ERROR_NOT_FOUND);
        if (doc->ownConnection)
            cups->httpClose(doc->http);
        return false;
    }
    cups->freeDests(1, dest);
    // From here the caller owns the document and must pass the handle to closePrinter, or the
    // document and its connection leak.
    handle = reinterpret_cast<Handle>(doc.release());
    return true;
}

// Answers the job id, or 0 on failure. The job is created first and its single document opened
// next; the bytes follow through writePrinter.
quint32 CupsSpooler::startDocPrinter(Handle handle, const QString &docName, const QString &datatype)
{
    CupsDocument *doc = document(handle);
    const CupsLibrary &cups = *doc->cups;
    const QByteArray title = docName.toUtf8();
    doc->jobId = cups.createJob(doc->http, doc->printer.constData(), title.constData(), 0, nullptr);
    if (doc->jobId <= 0) {
        recordCupsError(cups);
        doc->jobId = 0;
        return 0;
    }
    // Raw is the only datatype we send: the printer receives the bytes unchanged.
    const char *format = datatype == QLatin1String("RAW") ? CUPS_FORMAT_RAW : CUPS_FORMAT_AUTO;
    if (cups.startDocument(doc->http, doc->printer.constData(), doc->jobId, title.constData(), format, 1)
        != HTTP_STATUS_CONTINUE) {
        // Recorded before the cancel, whose own result would hide the reason. The cancel keeps a
        // job without a document from staying in the queue.
        recordCupsError(cups);
        cups.cancelJob2(doc->http, doc->printer.constData(), doc->jobId, 0);
        doc->jobId = 0;
        return 0;
    }
    doc->streaming = true;
    return static_cast<quint32>(doc->jobId);
}

bool CupsSpooler::startPagePrinter(Handle) { return true; }

bool CupsSpooler::writePrinter(Handle handle, const char *data, quint32 count, quint32 &written)
{
    CupsDocument *doc = document(handle);
    const CupsLibrary &cups = *doc->cups;
    written = 0;
    // The server's "continue" means it still accepts data. A write counts as a whole: written is
    // either count or 0.
    if (cups.writeRequestData(doc->http, data, count) != HTTP_STATUS_CONTINUE) {
        recordCupsError(cups);
        doc->failed = true;
        return false;
    }
    written = count;
    return true;
}

bool CupsSpooler::endPagePrinter(Handle) { return true; }

bool CupsSpooler::endDocPrinter(Handle handle)
{
    CupsDocument *doc = document(handle);
    const CupsLibrary &cups = *doc->cups;
    if (!doc->streaming)
        return false;
    // Cleared first, so a second call for the same document returns false.
    doc->streaming = false;
    // Finished even after a failed write, since the open request must end before the cancel can
    // use the same connection. The error kept is then still the write's.
    const ipp_status_t status = cups.finishDocument(doc->http, doc->printer.constData());
    if (doc->failed) {
        // A job whose data broke off must not print half a ticket.
        cups.cancelJob2(doc->http, doc->printer.constData(), doc->jobId, 0);
        return false;
    }
    // IPP's successful statuses run up to this one, including those that report ignored or
    // substituted attributes.
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        recordCupsError(cups);
        return false;
    }
    return true;
}

// Takes the document back and deletes it, so the handle is invalid afterwards. It does not end the
// job: endDocPrinter has to come first.
bool CupsSpooler::closePrinter(Handle handle)
{
    std::unique_ptr<CupsDocument> doc(document(handle));
    const CupsLibrary &cups = *doc->cups;
    if (doc->ownConnection && doc->http)
        cups.httpClose(doc->http);
    return true;
}

quint32 CupsSpooler::lastError() { return t_lastError; }

// One spooler shared by all callers. It holds just the server and library names, while documents
// live in handles and errors per thread.
SpoolerApi &SpoolerApi::system()
{
    static CupsSpooler spooler;
    return spooler;
}

#endif
