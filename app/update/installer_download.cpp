/*
 * Fetches a release's installer into the store and hands it over once its SHA-256 equals the
 * announced digest. `run` keys the transfers in progress by target path, so callers for one file
 * share a Flight; `_downloadOnce` then chooses between the finished file, the rest of a part and a
 * fresh start, and `_downloadToPart` streams the HTTP body to disk. Bytes gather under the ".part"
 * name and get the installer's name by a rename after the digest check. The table of flights is
 * shared by the whole process and has no lock, so callers must stay on one thread.
 */
#include "installer_download.h"

#include "core/bounded_request.h"
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/signal_latch.h"
#include "installer_digest.h"
#include "update_exception.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcInstallerDownload, "zanto.update.download")

namespace {

// One download of one installer in this process; later callers for the same file join it.
struct Flight
{
    // Tells a later caller whether this transfer brings its own bytes: two releases can lead to
    // the same path with different digests.
    QString expected;
    // Grows while the transfer runs, as callers join; an empty function may be in it and is
    // skipped.
    std::vector<UpdateProgress> listeners;
    SignalLatch done;
    // By the time `done` fires, either `result` or `error` is set.
    std::optional<QString> result;
    std::exception_ptr error;

    void report(double fraction)
    {
        for (const auto &listener : listeners) {
            if (!listener)
                continue;
            try {
                listener(fraction);
            } catch (...) {
                // One caller's progress display must not stop the download the others share.
                qCWarning(lcInstallerDownload).noquote() << "a progress listener failed:" << currentFailureText();
            }
        }
    }
};

// The entries are shared pointers because a flight is taken out of the table before its waiters
// have read its result.
QHash<QString, std::shared_ptr<Flight>> &flights()
{
    static QHash<QString, std::shared_ptr<Flight>> running;
    return running;
}

} // namespace

InstallerDownload::InstallerDownload(std::shared_ptr<HttpClient> client, InstallerStore store,
                                     std::chrono::milliseconds connectTimeout,
                                     std::chrono::milliseconds receiveTimeout)
    : _client(std::move(client)), _store(std::move(store)), _connectTimeout(connectTimeout),
      _receiveTimeout(receiveTimeout)
{
}

QCoro::Task<QString> InstallerDownload::run(AppRelease release, UpdateProgress onProgress) const
{
    const QString expected = InstallerDigest::expected(release);
    // Without a digest nothing could be verified, so the release is refused before a path is made
    // or a request sent.
    if (expected.isEmpty())
        throw UpdateException(UpdateException::shaMismatch());
    const QString file = _store.artifactFile(release);

    // Another download of this installer is running: wait for it rather than write into the
    // same partial file. When it was for other bytes, ours starts once it has ended.
    std::shared_ptr<Flight> running = flights().value(file);
    // A loop, because several callers may have waited for the same foreign flight. Say B and C
    // wait for A and both want another digest: B wakes first and registers its own flight, then C
    // finds that one here and joins it.
    while (running) {
        const bool same = running->expected == expected;
        if (same)
            running->listeners.push_back(onProgress);
        co_await running->done.wait(std::chrono::milliseconds(-1));
        if (same) {
            // A joined caller fails with the very exception that ended the shared transfer.
            if (running->error)
                std::rethrow_exception(running->error);
            QString shared;
            if (running->result)
                shared = *running->result;
            co_return shared;
        }
        running = flights().value(file);
    }

    auto flight = std::make_shared<Flight>();
    flight->expected = expected;
    flight->listeners.push_back(std::move(onProgress));
    // There is no suspension between the last lookup and this insert, so no other caller on the
    // thread can register the same file in between.
    flights().insert(file, flight);
    QString downloaded;
    try {
        downloaded = co_await _downloadOnce(release, expected, [flight](double f) { flight->report(f); });
        flight->result = downloaded;
    } catch (...) {
        // Kept instead of thrown at once: the table entry must go and the waiters must be woken
        // first, or they would wait on a flight that has ended.
        flight->error = std::current_exception();
    }
    // Removed before `done` fires, so that a waiter with another digest does not find this ended
    // flight when it looks again.
    if (flights().value(file) == flight)
        flights().remove(file);
    // Joined callers read the flight's own copy: what is returned here may be moved away.
    flight->done.fire();
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return downloaded;
}

QCoro::Task<QString> InstallerDownload::_downloadOnce(AppRelease release, QString expected,
                                                      UpdateProgress report) const
{
    const QString file = _store.artifactFile(release);
    const QString part = InstallerStore::partOf(file);

    // A finished file is judged by its digest, not its size. When it matches, no request is sent
    // and the progress goes straight to 1.
    if (QFileInfo::exists(file)) {
        // Stays empty when the file cannot be read; `run` has refused an empty `expected`, so the
        // comparison below then fails and the file is removed.
        QString existing;
        try {
            existing = co_await InstallerDigest::of(file);
        } catch (const FileSystemError &error) {
            // An installer that cannot be read is no good one: it is downloaded again below.
            qCInfo(lcInstallerDownload).noquote() << "kept installer unreadable:" << error.message();
        }
        if (existing == expected) {
            report(1.0);
            co_return file;
        }
        InstallerStore::removeIfExists(file);
    }

    // With an announced size of 1000, a part of 400 bytes resumes at 400, one of 1000 skips the
    // request and goes to the digest check, and one of 1200 is dropped and fetched from 0. A size
    // below 1 counts as unknown and leads to a request.
    qint64 offset = InstallerStore::fileLength(part);
    if (release.size > 0 && offset > release.size) {
        InstallerStore::removeIfExists(part);
        offset = 0;
    }
    if (release.size < 1 || offset < release.size) {
        co_await _downloadToPart(release, part, offset, report);
    }

    QString actual;
    bool readable = true;
    try {
        actual = co_await InstallerDigest::of(part);
    } catch (...) {
        qCWarning(lcInstallerDownload).noquote() << "the download cannot be read back:" << currentFailureText();
        readable = false;
    }
    if (!readable || actual != expected) {
        // A part with wrong bytes must not stay: the next attempt would append to it or take it as
        // complete, and fail again.
        InstallerStore::removeIfExists(part);
        throw UpdateException(UpdateException::shaMismatch());
    }

    // QFile::rename does not overwrite, so the target name has to be free.
    InstallerStore::removeIfExists(file);
    if (!QFile::rename(part, file))
        throw FileSystemError(u"Cannot rename the download to "_s + QFileInfo(file).fileName());
    // Comes after the rename because the sidecar records the length of the file under its final
    // name.
    _store.writeSidecar(release, file);
    report(1.0);
    co_return file;
}

QCoro::Task<> InstallerDownload::_downloadToPart(AppRelease release, QString part, qint64 offset,
                                                 UpdateProgress report) const
{
    if (offset < 0)
        offset = 0;
    const bool resuming = offset > 0;
    const QUrl url(release.url, QUrl::StrictMode);
    const QString path = url.path(QUrl::FullyEncoded);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s))
        throw HttpFailure(u"GET"_s, path, 0, QNetworkReply::ProtocolUnknownError, nullptr,
                          u"invalid download address"_s);

    QNetworkRequest request = _client->request(url);
    // Byte ranges count stored bytes: a compressed transfer would make them meaningless.
    request.setRawHeader("Accept-Encoding", "identity");
    // An offset of 400 gives "bytes=400-", everything from byte 400 to the end.
    if (resuming)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    BoundedRequest bounded(_client, request, "GET", RequestLimits{_connectTimeout, _receiveTimeout});
    QNetworkReply *reply = &bounded.reply();

    QFile output(part);
    // The two lambdas below share these variables by reference; they live in the coroutine's
    // frame, across the wait for the reply.
    bool decided = false;
    bool accepted = false;
    qint64 start = offset;
    qint64 total = 0;
    qint64 announced = 0;
    qint64 received = 0;
    QString writeFailure;
    // Runs once, at the first data, when the status and headers are known. A refused answer leaves
    // `accepted` false, so an error page is never written into the part.
    auto decide = [&] {
        if (decided)
            return;
        decided = true;
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 200;
        accepted = status >= 200 && status <= 399;
        if (!accepted)
            return;
        if (resuming && status != 206)
            start = 0; // the server ignored the range: this is the whole file
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        // On a 206 the length covers the remainder: resuming at 400 with 600 announced gives a
        // total of 1000 when the release names no size.
        announced = ok && length > 0 ? length : 0;
        total = release.size > 0 ? release.size : start + announced;
    };
    auto onData = [&] {
        decide();
        if (!accepted || !writeFailure.isEmpty())
            return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        // Opened at the first chunk, not earlier, so that a refused or empty answer leaves the
        // bytes of an earlier attempt untouched.
        if (!output.isOpen()) {
            const QIODevice::OpenMode mode = start > 0 ? QIODevice::WriteOnly | QIODevice::Append
                                                       : QIODevice::WriteOnly | QIODevice::Truncate;
            if (!output.open(mode)) {
                writeFailure = u"Cannot write "_s + QFileInfo(part).fileName();
                reply->abort();
                return;
            }
        }
        if (output.write(chunk) != chunk.size()) {
            writeFailure = u"Cannot write "_s + QFileInfo(part).fileName();
            reply->abort();
            return;
        }
        received += chunk.size();
        // Bytes from before the resume count too: 400 kept and 300 received of 1000 report 0.7.
        // The clamp covers a body longer than the announced size.
        if (total >= 1 && report)
            report(std::clamp(static_cast<double>(start + received) / static_cast<double>(total), 0.0, 1.0));
    };

    QObject::connect(reply, &QNetworkReply::readyRead, reply, onData);
    co_await bounded.finished();
    // Takes up what is still buffered when the reply ends without a further `readyRead`.
    if (reply->isOpen() && reply->bytesAvailable() > 0 && reply->error() == QNetworkReply::NoError)
        onData();
    // Closed before any of the failures below, so the received bytes are on disk for the next
    // attempt or the digest check.
    if (output.isOpen()) {
        output.flush();
        output.close();
    }

    // Tested first: the abort after a failed write also puts an error on the reply, which would
    // hide the real cause.
    if (!writeFailure.isEmpty())
        throw FileSystemError(writeFailure);
    const int status = bounded.status();
    // The server has nothing from this offset on, so the part cannot be continued. This attempt
    // still fails just below; the next one starts from 0.
    if (status == 416 && resuming)
        InstallerStore::removeIfExists(part);
    if ((status > 0 && (status < 200 || status > 399)) || reply->error() != QNetworkReply::NoError)
        throw bounded.failure(path);
    // Qt can end a reply whose connection closed mid-body without an error (after it has tried
    // to send the request again): the bytes written so far stay in the part for the next attempt.
    if (announced > 0 && received < announced)
        throw HttpFailure(u"GET"_s, path, 0, QNetworkReply::RemoteHostClosedError, nullptr,
                          BoundedRequest::describeTransport(QNetworkReply::RemoteHostClosedError));
    if (received == 0)
        throw UpdateException(UpdateException::emptyResponse());
}
