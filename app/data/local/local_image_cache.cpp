/*
 * Keeps downloaded pictures on disk, one file per address, and answers with the local path or with
 * nothing. A request is resolved to a full address, looked up in the folder, and otherwise joined
 * to the download already running for that address or to a new one. The download writes a
 * temporary file, renames it once complete, then fulfils the promise whose future all the waiting
 * callers share. That table of running downloads is shared process-wide, so an entry must be
 * removed however the download ends.
 */
#include "data/local/local_image_cache.h"

#include "core/bounded_request.h"
#include "core/detached.h"
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "data/local/data_directory.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPromise>
#include <QUrl>

#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcImageCache, "zanto.images")

namespace {

using PendingResult = QFuture<std::optional<QString>>;

// Both maps are keyed by the resolved address and filled and emptied together: the futures are
// handed to callers, the promises are what the download fulfils.
struct InFlight
{
    QHash<QString, PendingResult> pending;
    QHash<QString, std::shared_ptr<QPromise<std::optional<QString>>>> promises;
};

// Lives for the process and is only touched on the UI thread, without a wait between look-up and
// entry, so it needs no lock.
InFlight &inFlight()
{
    static InFlight table;
    return table;
}

// One value for the process; each download copies it at its start, so a change affects only later
// downloads.
ImageDownloadLimits &limits()
{
    static ImageDownloadLimits value;
    return value;
}

const QString kDefaultExtension = u".img"_s;
constexpr int kMaxExtensionLength = 10;
constexpr int kMaxRedirects = 5;

bool isAcceptedExtension(QStringView letters)
{
    // Takes 1 to 10 ASCII letters or digits, so the text can end a file name without separators or
    // other special characters.
    if (letters.isEmpty() || letters.size() > kMaxExtensionLength)
        return false;
    for (const QChar c : letters) {
        const bool ascii = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                           || (c >= u'0' && c <= u'9');
        if (!ascii)
            return false;
    }
    return true;
}

bool isHttpUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s)
           && !url.host().isEmpty();
}

} // namespace

QString LocalImageCache::directory()
{
    const QString folder = dataDirectory() + QDir::separator() + u"images"_s;
    if (!QDir().mkpath(folder))
        throw FileSystemError(u"The image cache folder cannot be created."_s);
    return folder;
}

std::optional<QString> LocalImageCache::localPath(const QString &url)
{
    const QString path = _file(url);
    // Existence alone counts as a hit, which holds because a download gets this name only by a
    // rename after it was fully written.
    if (QFileInfo::exists(path))
        return path;
    return std::nullopt;
}

QString LocalImageCache::_name(const QString &url)
{
    // The digest covers the whole address, so the same path with another query is another file;
    // the name is 64 hex digits plus the extension.
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex()) + _extension(url);
}

QString LocalImageCache::_file(const QString &url)
{
    // The name is hexadecimal digits and a checked extension: it can never leave the folder.
    return QDir(directory()).filePath(_name(url));
}

QString LocalImageCache::_extension(const QString &url)
{
    // Only the path is searched when the address parses, so "/a/photo.jpg" followed by "?v=2.0"
    // still gives ".jpg".
    const QUrl parsed(url, QUrl::StrictMode);
    // The encoded path: an encoded separator stays "%2F" and never splits a segment.
    const QString path = parsed.isValid() ? parsed.path(QUrl::FullyEncoded) : url;
    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return kDefaultExtension;
    const QString &last = segments.last();
    if (last == u".."_s)
        return kDefaultExtension;
    const qsizetype point = last.lastIndexOf(u'.');
    // Covers no point at all (-1) and a name that is only a point and letters, such as ".jpg" (0).
    if (point <= 0)
        return kDefaultExtension;
    const QStringView letters = QStringView(last).mid(point + 1);
    if (!isAcceptedExtension(letters))
        return kDefaultExtension;
    return last.mid(point);
}

std::optional<QString> LocalImageCache::_resolve(const QString &url,
                                                 const std::optional<QString> &baseUrl)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(u"http://"_s) || trimmed.startsWith(u"https://"_s))
        return trimmed;
    if (!baseUrl || baseUrl->isEmpty() || !trimmed.startsWith(u'/'))
        return std::nullopt;
    // An unusable base throws, while an unusable picture address only yields nothing: the first
    // would spoil every relative picture.
    const QUrl base(*baseUrl, QUrl::StrictMode);
    if (!base.isValid())
        throw InvalidDataError(u"The base address of the catalogue pictures is not valid."_s);
    const QUrl reference(trimmed, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    // A path starting with a slash replaces the base's whole path: "/img/a.png" against a base
    // ending in "/api/v1" gives "/img/a.png" on the same host.
    const QUrl resolved = base.resolved(reference);
    // A base of another scheme (file:, data:) must not turn a path into a local read.
    if (!isHttpUrl(resolved))
        return std::nullopt;
    return resolved.toString(QUrl::FullyEncoded);
}

ImageDownloadLimits LocalImageCache::downloadLimits()
{
    return limits();
}

void LocalImageCache::setDownloadLimits(ImageDownloadLimits value)
{
    limits() = value;
}

int LocalImageCache::_inFlightCount()
{
    return static_cast<int>(inFlight().pending.size());
}

QCoro::Task<std::optional<QString>> LocalImageCache::ensureCached(HttpClientFactory &factory, QString url,
                                                                  std::optional<QString> baseUrl)
{
    // Outside the try below, so an invalid base address reaches the awaiting caller as an error
    // instead of as a missing picture.
    const std::optional<QString> address = _resolve(url, baseUrl);
    if (!address)
        co_return std::nullopt;
    PendingResult pending;
    try {
        if (std::optional<QString> cached = localPath(*address))
            co_return cached;
    } catch (const FileSystemError &error) {
        qCInfo(lcImageCache).noquote() << "no picture folder:" << error.message();
        co_return std::nullopt;
    }
    InFlight &table = inFlight();
    const auto running = table.pending.constFind(*address);
    if (running != table.pending.constEnd()) {
        pending = *running;
    } else {
        auto promise = std::make_shared<QPromise<std::optional<QString>>>();
        promise->start();
        pending = promise->future();
        // Registered before the download is started: a QCoro task runs at once up to its first
        // wait and may already end there, and an entry added afterwards would never be removed.
        table.pending.insert(*address, pending);
        table.promises.insert(*address, promise);
        // Fire and forget: the download ends by fulfilling the shared promise, failures included.
        runDetached(_download(&factory, *address));
    }
    co_return co_await pending;
}

// Must reach its end on every path, since callers wait on the promise fulfilled there. The factory
// is used only before the first wait; the address is held by value because the coroutine outlives
// the call that started it.
QCoro::Task<> LocalImageCache::_download(HttpClientFactory *factory, QString url)
{
    std::optional<QString> result;
    QString temporary;
    try {
        // Inside the try, so that a folder that cannot be created still ends in a fulfilled
        // promise.
        const QString target = _file(url);
        // Beside the target, so the rename stays within one folder; the table of running downloads
        // keeps a second download of the address from writing to it.
        temporary = target + u".tmp"_s;
        const QUrl address(url, QUrl::StrictMode);
        if (isHttpUrl(address)) {
            const ImageDownloadLimits bounds = limits();
            QFile file(temporary);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw FileSystemError(u"The picture cannot be written."_s);

            std::shared_ptr<HttpClient> client = factory->createHttpClient();
            QNetworkRequest request = client->request(address);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::NoLessSafeRedirectPolicy);
            request.setMaximumRedirectsAllowed(kMaxRedirects);
            BoundedRequest download(client, request, "GET",
                                    RequestLimits{bounds.timeout, std::chrono::milliseconds(0), bounds.timeout,
                                                  bounds.maxBytes});
            // Written as it arrives, so a large picture is never held whole in memory.
            bool written = true;
            // Declared after the file, the request and the flag that the handler captures by
            // reference, so it is destroyed first and cuts the connection before they go, also
            // when an exception leaves the block.
            QObject guard;
            QObject::connect(&download.reply(), &QNetworkReply::readyRead, &guard, [&] {
                const QByteArray chunk = download.readAll();
                // Stopped from the event loop, never from inside the reply's own signal.
                if (file.write(chunk) != chunk.size() && written) {
                    written = false;
                    QMetaObject::invokeMethod(&download.reply(), &QNetworkReply::abort, Qt::QueuedConnection);
                }
            });
            co_await download.finished();
            // The handler is cut off first, then whatever arrived without being read by it is
            // appended here, completing the file.
            QObject::disconnect(&download.reply(), nullptr, &guard, nullptr);
            const QByteArray rest = download.readAll();
            if (file.write(rest) != rest.size())
                written = false;
            const bool ok = written && download.succeeded();
            // Buffered bytes may fail to reach the disk only now, so the flush has its own result;
            // the file is closed before the rename, which Windows can refuse for an open file.
            const bool flushed = file.flush();
            file.close();
            if (ok && flushed && file.error() == QFileDevice::NoError) {
                // QFile::rename does not overwrite, so a target that already exists is taken as
                // the answer and the new copy is removed below.
                if (QFileInfo::exists(target) || QFile::rename(temporary, target))
                    result = target;
            }
        }
    } catch (...) {
        qCInfo(lcImageCache).noquote() << "a picture was not kept:" << currentFailureText();
        result.reset();
    }
    // After a successful rename nothing is left under this name; after any failure the partial
    // file goes. The QFile went out of scope with the try block, so it no longer holds it open.
    if (!temporary.isEmpty() && QFileInfo::exists(temporary))
        QFile::remove(temporary);

    InFlight &table = inFlight();
    // Removed before the promise finishes, so a caller that asks again finds the file on disk or,
    // after a failure, starts a new download: failures are not remembered.
    table.pending.remove(url);
    const auto promise = table.promises.take(url);
    if (promise) {
        promise->addResult(result);
        promise->finish();
    }
}
