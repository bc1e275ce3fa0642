#include "printing/cups_spooler.h"

#ifndef Q_OS_WIN

#include <cups/cups.h>

#include <utility>

namespace {

thread_local quint32 t_lastError = 0;

struct CupsDocument
{
    http_t *http = nullptr; // CUPS_HTTP_DEFAULT (null) means the thread's default connection
    bool ownConnection = false;
    QByteArray printer;
    int jobId = 0;
    bool streaming = false;
    bool failed = false;
};

CupsDocument *document(SpoolerApi::Handle handle) { return reinterpret_cast<CupsDocument *>(handle); }

quint32 recordCupsError()
{
    t_lastError = static_cast<quint32>(cupsLastError());
    return t_lastError;
}

// Opens a connection to the chosen server, or answers the default connection (null).
bool connectTo(const QString &server, http_t *&http)
{
    http = CUPS_HTTP_DEFAULT;
    // The server is a per-thread setting of libcups, and job URIs carry its port: set it for this
    // worker thread at the start of every document, never in the middle of one.
    if (server.isEmpty()) {
        cupsSetServer(nullptr);
        return true;
    }
    const QByteArray address = server.toUtf8();
    cupsSetServer(address.constData());
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    const QByteArray host = (colon > 0 ? server.left(colon) : server).toUtf8();
    const int port = colon > 0 ? server.mid(colon + 1).toInt() : ippPort();
    http = httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                        5000, nullptr);
    if (!http) {
        t_lastError = static_cast<quint32>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE);
        return false;
    }
    return true;
}

} // namespace

CupsSpooler::CupsSpooler(QString server) : m_server(std::move(server)) {}

std::optional<QStringList> CupsSpooler::enumPrinters()
{
    http_t *http = nullptr;
    if (!connectTo(m_server, http))
        return std::nullopt;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        QString name = QString::fromUtf8(dests[i].name);
        if (dests[i].instance)
            name += QLatin1Char('/') + QString::fromUtf8(dests[i].instance);
        names.append(name);
    }
    cupsFreeDests(count, dests);
    if (http)
        httpClose(http);
    return names;
}

bool CupsSpooler::openPrinter(const QString &name, Handle &handle)
{
    auto doc = std::make_unique<CupsDocument>();
    if (!connectTo(m_server, doc->http))
        return false;
    doc->ownConnection = doc->http != nullptr;
    doc->printer = name.section(QLatin1Char('/'), 0, 0).toUtf8();
    cups_dest_t *dest = name.isEmpty() ? nullptr
                                       : cupsGetNamedDest(doc->http, doc->printer.constData(), nullptr);
    if (!dest) {
        t_lastError = static_cast<quint32>(IPP_STATUS_ERROR_NOT_FOUND);
        if (doc->ownConnection)
            httpClose(doc->http);
        return false;
    }
    cupsFreeDests(1, dest);
    handle = reinterpret_cast<Handle>(doc.release());
    return true;
}

quint32 CupsSpooler::startDocPrinter(Handle handle, const QString &docName, const QString &datatype)
{
    CupsDocument *doc = document(handle);
    const QByteArray title = docName.toUtf8();
    doc->jobId = cupsCreateJob(doc->http, doc->printer.constData(), title.constData(), 0, nullptr);
    if (doc->jobId <= 0) {
        recordCupsError();
        doc->jobId = 0;
        return 0;
    }
    // Raw is the only datatype we send: the printer receives the bytes unchanged.
    const char *format = datatype == QLatin1String("RAW") ? CUPS_FORMAT_RAW : CUPS_FORMAT_AUTO;
    if (cupsStartDocument(doc->http, doc->printer.constData(), doc->jobId, title.constData(), format, 1)
        != HTTP_STATUS_CONTINUE) {
        recordCupsError();
        cupsCancelJob2(doc->http, doc->printer.constData(), doc->jobId, 0);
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
    written = 0;
    if (cupsWriteRequestData(doc->http, data, count) != HTTP_STATUS_CONTINUE) {
        recordCupsError();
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
    if (!doc->streaming)
        return false;
    doc->streaming = false;
    const ipp_status_t status = cupsFinishDocument(doc->http, doc->printer.constData());
    if (doc->failed) {
        // A job whose data broke off must not print half a ticket.
        cupsCancelJob2(doc->http, doc->printer.constData(), doc->jobId, 0);
        return false;
    }
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        recordCupsError();
        return false;
    }
    return true;
}

bool CupsSpooler::closePrinter(Handle handle)
{
    std::unique_ptr<CupsDocument> doc(document(handle));
    if (doc->ownConnection && doc->http)
        httpClose(doc->http);
    return true;
}

quint32 CupsSpooler::lastError() { return t_lastError; }

SpoolerApi &SpoolerApi::system()
{
    static CupsSpooler spooler;
    return spooler;
}

#endif
