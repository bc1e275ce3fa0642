#include "update_service.h"

#include "core/app_version.h"
#include "core/bounded_request.h"
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/json.h"
#include "core/signal_latch.h"
#include "update_exception.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxJsonDepth = 64;

// Deep nesting is refused before parsing: nothing from outside may exhaust a stack.
bool nestsTooDeep(const QByteArray &body)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : body) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The body as JSON; a discarded value when it is not JSON.
Json parseBody(const QByteArray &body, const QString &what)
{
    if (nestsTooDeep(body))
        throw InvalidDataError(what + u": the answer nests too deeply"_s);
    return Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

QString pathOf(const QUrl &url)
{
    return url.path(QUrl::FullyEncoded);
}

void removeIfExists(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw FileSystemError(u"Cannot delete "_s + QFileInfo(path).fileName());
}

qint64 fileLength(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

// One download of one installer in this process; later callers for the same file join it.
struct Flight
{
    QString expected;
    std::vector<UpdateProgress> listeners;
    SignalLatch done;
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
            }
        }
    }
};

QHash<QString, std::shared_ptr<Flight>> &flights()
{
    static QHash<QString, std::shared_ptr<Flight>> running;
    return running;
}

QString normalisedDigest(const QString &text)
{
    return text.trimmed().toLower();
}

} // namespace

UpdateService::UpdateService(QString baseUrl, UpdateServiceOptions options, UpdateAppConfig config)
    : _baseUrl(std::move(baseUrl)), _options(std::move(options)), _config(std::move(config))
{
    HttpClientFactory &factory = _options.factory ? *_options.factory : HttpClientFactory::process();
    _client = factory.createHttpClient();
}

UpdateService::~UpdateService() = default;

QString UpdateService::_base() const
{
    QString base = _baseUrl;
    if (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QCoro::Task<QByteArray> UpdateService::_get(QString path, bool *notFound)
{
    const QUrl url(_base() + path, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        throw HttpFailure(u"GET"_s, path, 0, QNetworkReply::ProtocolUnknownError, nullptr,
                          u"invalid server address"_s);
    const std::shared_ptr<HttpClient> client = _client;
    // The first check runs as the program starts, while the system's roots may still be read on a
    // pool thread: wait for them without holding the UI thread.
    (void)co_await client->tlsReady();
    QNetworkRequest request = client->request(url);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Accept", "application/json");
    BoundedRequest bounded(client, request, "GET", RequestLimits{_options.connectTimeout, _options.receiveTimeout});
    co_await bounded.finished();
    const QByteArray body = bounded.readAll();
    if (bounded.status() == 404) {
        *notFound = true;
        co_return QByteArray();
    }
    if (bounded.succeeded())
        co_return body;
    throw bounded.failure(path);
}

QCoro::Task<std::optional<AppRelease>> UpdateService::check()
{
    const QString path = u"/api/v1/apps/"_s + QString::fromLatin1(QUrl::toPercentEncoding(_config.appId))
        + u'/' + UpdateAppConfig::platform() + u"/update"_s;
    bool notFound = false;
    const QByteArray body = co_await _get(path, &notFound);
    if (notFound)
        co_return std::nullopt;
    const Json json = parseBody(body, u"GET "_s + path);
    if (!json.is_object())
        co_return std::nullopt;
    const auto version = json.find("version");
    if (version == json.end() || !version->is_string())
        co_return std::nullopt;
    co_return AppRelease::fromJson(json);
}

QCoro::Task<QList<AppRelease>> UpdateService::history()
{
    const QString path = u"/api/v1/apps/"_s + QString::fromLatin1(QUrl::toPercentEncoding(_config.appId))
        + u'/' + UpdateAppConfig::platform() + u"/releases"_s;
    bool notFound = false;
    const QByteArray body = co_await _get(path, &notFound);
    QList<AppRelease> releases;
    if (notFound)
        co_return releases;
    const Json json = parseBody(body, u"GET "_s + path);
    if (!json.is_object())
        co_return releases;
    const Json *list = jsonPresent(json, "releases");
    if (!list)
        co_return releases;
    if (!list->is_array())
        throw InvalidDataError(u"GET "_s + path + u": \"releases\" is not a list"_s);
    for (const Json &element : *list) {
        if (element.is_object())
            releases.append(AppRelease::fromJson(element));
    }
    co_return releases;
}

InstalledVersion UpdateService::currentVersion() const
{
    const std::optional<QString> text = _options.versionReader ? _options.versionReader()
                                                               : platformApplicationVersion();
    if (!text || text->trimmed().isEmpty())
        throw InvalidDataError(u"The version of the application cannot be read"_s);
    return InstalledVersion::parse(*text);
}

QList<qint64> UpdateService::_parts(const QString &version)
{
    const qsizetype plus = version.indexOf(u'+');
    const QString core = plus < 0 ? version : version.left(plus);
    QList<qint64> parts;
    for (const QString &piece : core.split(u'.')) {
        QString digits;
        for (const QChar c : piece) {
            if (c >= u'0' && c <= u'9')
                digits.append(c);
        }
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        parts.append(ok ? value : 0);
    }
    return parts;
}

int UpdateService::_compare(const QString &a, const QString &b)
{
    const QList<qint64> left = _parts(a);
    const QList<qint64> right = _parts(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

bool UpdateService::isNewer(const AppRelease &release, const InstalledVersion &installed)
{
    const int order = _compare(release.version, installed.version);
    if (order != 0)
        return order > 0;
    return release.buildNumber > 0 && installed.buildNumber > 0
        && release.buildNumber > installed.buildNumber;
}

QString UpdateService::_downloadDirectory() const
{
    QString folder = _options.downloadDirectory;
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir().mkpath(folder))
        throw FileSystemError(u"Cannot create the download folder"_s);
    return folder;
}

QString UpdateService::_safeName(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        const bool allowed = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')
            || (c >= u'a' && c <= u'z') || c == u'.' || c == u'_' || c == u'-';
        if (!allowed)
            c = u'_';
    }
    return safe;
}

QString UpdateService::_extensionFor(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    QString segment;
    if (parsed.isValid())
        segment = parsed.path().section(u'/', -1);
    if (segment.endsWith(u".tar.gz"_s))
        return u".tar.gz"_s;
    if (segment.endsWith(u".apk"_s))
        return u".apk"_s;
    return u".exe"_s;
}

QString UpdateService::artifactFile(const AppRelease &release) const
{
    const QString name = _config.artifactPrefix + u'-' + _safeName(release.displayVersion())
        + _extensionFor(release.url);
    return QDir(_downloadDirectory()).filePath(name);
}

QCoro::Task<QString> UpdateService::_digest(QString file)
{
    // Hashing a large installer takes seconds: it runs on a worker, never on the UI thread.
    QFuture<std::optional<QString>> future = QtConcurrent::run([file]() -> std::optional<QString> {
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            return std::nullopt;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&input))
            return std::nullopt;
        return QString::fromLatin1(hash.result().toHex());
    });
    const std::optional<QString> digest = co_await future;
    if (!digest)
        throw FileSystemError(u"Cannot read "_s + QFileInfo(file).fileName());
    co_return *digest;
}

QCoro::Task<bool> UpdateService::verify(QString file, AppRelease release) const
{
    const QString expected = normalisedDigest(release.sha256);
    if (expected.isEmpty() || !QFileInfo(file).isFile())
        co_return false;
    QString actual;
    try {
        actual = co_await _digest(file);
    } catch (...) {
        co_return false;
    }
    co_return actual == expected;
}

std::optional<QString> UpdateService::existingArtifact(const AppRelease &release) const
{
    const QString file = artifactFile(release);
    const QFileInfo info(file);
    if (!info.isFile())
        return std::nullopt;
    if (release.size > 0 && info.size() != release.size)
        return std::nullopt;
    return file;
}

QCoro::Task<QString> UpdateService::download(AppRelease release, UpdateProgress onProgress)
{
    const QString expected = normalisedDigest(release.sha256);
    if (expected.isEmpty())
        throw UpdateException(UpdateException::shaMismatch());
    const QString file = artifactFile(release);

    // Another download of this installer is running: wait for it rather than write into the
    // same partial file. When it was for other bytes, ours starts once it has ended.
    std::shared_ptr<Flight> running = flights().value(file);
    while (running) {
        const bool same = running->expected == expected;
        if (same)
            running->listeners.push_back(onProgress);
        co_await running->done.wait(std::chrono::milliseconds(-1));
        if (same) {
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
    flights().insert(file, flight);
    QString downloaded;
    try {
        downloaded = co_await _downloadOnce(release, expected, [flight](double f) { flight->report(f); });
        flight->result = downloaded;
    } catch (...) {
        flight->error = std::current_exception();
    }
    if (flights().value(file) == flight)
        flights().remove(file);
    // Joined callers read the flight's own copy: what is returned here may be moved away.
    flight->done.fire();
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return downloaded;
}

QCoro::Task<QString> UpdateService::_downloadOnce(AppRelease release, QString expected,
                                                  UpdateProgress report)
{
    const QString file = artifactFile(release);
    const QString part = file + u".part"_s;

    if (QFileInfo::exists(file)) {
        QString existing;
        try {
            existing = co_await _digest(file);
        } catch (...) {
        }
        if (existing == expected) {
            report(1.0);
            co_return file;
        }
        removeIfExists(file);
    }

    qint64 offset = fileLength(part);
    if (release.size > 0 && offset > release.size) {
        removeIfExists(part);
        offset = 0;
    }
    if (release.size < 1 || offset < release.size) {
        co_await _downloadToPart(release, part, offset, report);
    }

    QString actual;
    bool readable = true;
    try {
        actual = co_await _digest(part);
    } catch (...) {
        readable = false;
    }
    if (!readable || actual != expected) {
        removeIfExists(part);
        throw UpdateException(UpdateException::shaMismatch());
    }

    removeIfExists(file);
    if (!QFile::rename(part, file))
        throw FileSystemError(u"Cannot rename the download to "_s + QFileInfo(file).fileName());
    _writeSidecar(release, file);
    report(1.0);
    co_return file;
}

QCoro::Task<> UpdateService::_downloadToPart(AppRelease release, QString part, qint64 offset,
                                             UpdateProgress report)
{
    if (offset < 0)
        offset = 0;
    const bool resuming = offset > 0;
    const QUrl url(release.url, QUrl::StrictMode);
    const QString path = pathOf(url);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != u"https"_s && url.scheme() != u"http"_s))
        throw HttpFailure(u"GET"_s, path, 0, QNetworkReply::ProtocolUnknownError, nullptr,
                          u"invalid download address"_s);

    QNetworkRequest request = _client->request(url);
    // Byte ranges count stored bytes: a compressed transfer would make them meaningless.
    request.setRawHeader("Accept-Encoding", "identity");
    if (resuming)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    BoundedRequest bounded(_client, request, "GET",
                           RequestLimits{_options.connectTimeout, _options.downloadReceiveTimeout});
    QNetworkReply *reply = &bounded.reply();

    QFile output(part);
    bool decided = false;
    bool accepted = false;
    qint64 start = offset;
    qint64 total = 0;
    qint64 announced = 0;
    qint64 received = 0;
    QString writeFailure;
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
        if (total >= 1 && report)
            report(std::clamp(static_cast<double>(start + received) / static_cast<double>(total), 0.0, 1.0));
    };

    QObject::connect(reply, &QNetworkReply::readyRead, reply, onData);
    co_await bounded.finished();
    if (reply->isOpen() && reply->bytesAvailable() > 0 && reply->error() == QNetworkReply::NoError)
        onData();
    if (output.isOpen()) {
        output.flush();
        output.close();
    }

    if (!writeFailure.isEmpty())
        throw FileSystemError(writeFailure);
    const int status = bounded.status();
    if (status == 416 && resuming)
        removeIfExists(part);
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

void UpdateService::_writeSidecar(const AppRelease &release, const QString &file) const
{
    Json sidecar = Json::object();
    sidecar["release"] = release.toJson();
    sidecar["downloaded_at"] = toStd(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    sidecar["size"] = fileLength(file);
    QSaveFile out(file + u".json"_s);
    if (!out.open(QIODevice::WriteOnly))
        throw FileSystemError(u"Cannot write "_s + QFileInfo(out.fileName()).fileName());
    out.write(QByteArray::fromStdString(sidecar.dump()));
    if (!out.commit())
        throw FileSystemError(u"Cannot write "_s + QFileInfo(out.fileName()).fileName());
}

std::optional<DownloadedArtifact> UpdateService::_artifactFromSidecar(const QString &sidecar) const
{
    try {
        QFile in(sidecar);
        if (!in.open(QIODevice::ReadOnly))
            return std::nullopt;
        const Json json = parseBody(in.readAll(), QFileInfo(sidecar).fileName());
        if (!json.is_object())
            return std::nullopt;
        const auto release = json.find("release");
        if (release == json.end() || !release->is_object())
            return std::nullopt;
        DownloadedArtifact artifact{AppRelease::fromJson(*release), sidecar.chopped(5)};
        if (!QFileInfo(artifact.file).isFile())
            return std::nullopt;
        return artifact;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<DownloadedArtifact> UpdateService::_inferredArtifact(const QString &file) const
{
    const QString prefix = _config.artifactPrefix + u'-';
    QString rest = QFileInfo(file).fileName().mid(prefix.size());
    bool matched = false;
    for (const QString &extension : {u".tar.gz"_s, u".apk"_s, u".exe"_s}) {
        if (rest.endsWith(extension)) {
            rest.chop(extension.size());
            matched = true;
            break;
        }
    }
    if (!matched)
        return std::nullopt;
    if (rest.startsWith(u"update-"_s))
        rest.remove(0, 7);
    if (rest.isEmpty())
        return std::nullopt;
    AppRelease release;
    release.application = _config.appId;
    release.platform = UpdateAppConfig::platform();
    release.version = rest;
    return DownloadedArtifact{release, file};
}

QList<DownloadedArtifact> UpdateService::downloadedArtifacts() const
{
    QList<DownloadedArtifact> artifacts;
    const QString folder = _options.downloadDirectory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        : _options.downloadDirectory;
    const QDir dir(folder);
    if (!dir.exists())
        return artifacts;
    const QString prefix = _config.artifactPrefix + u'-';
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile())
            continue;
        const QString name = entry.fileName();
        const QString path = entry.filePath();
        if (name.startsWith(prefix) && name.endsWith(u".json"_s)) {
            if (auto artifact = _artifactFromSidecar(path))
                artifacts.append(std::move(*artifact));
            continue;
        }
        if (!name.startsWith(prefix) || name.endsWith(u".part"_s) || name.endsWith(u".json"_s)
            || QFileInfo::exists(path + u".json"_s))
            continue;
        if (auto artifact = _inferredArtifact(path))
            artifacts.append(std::move(*artifact));
    }
    std::stable_sort(artifacts.begin(), artifacts.end(),
                     [](const DownloadedArtifact &a, const DownloadedArtifact &b) {
                         return _compare(a.release.version, b.release.version) > 0;
                     });
    return artifacts;
}

void UpdateService::deleteArtifact(const DownloadedArtifact &artifact) const
{
    removeIfExists(artifact.file);
    removeIfExists(artifact.file + u".json"_s);
    removeIfExists(artifact.file + u".part"_s);
}
