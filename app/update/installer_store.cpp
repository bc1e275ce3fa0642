/*
 * Decides where installers live on disk, what they are called, and which release each belongs to.
 * An installer can have two companions, found by appending ".part" or ".json" to its path.
 * `downloadedArtifacts` takes the release from the sidecar, or from the file name when there is no
 * sidecar, so `artifactName` and `_inferredArtifact` must agree on the form of the name. Nothing
 * is cached: each call looks at the disk again, and failures to write or delete are thrown as
 * FileSystemError.
 */
#include "installer_store.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/outside_json.h"
#include "version_order.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcInstallerStore, "zanto.update.store")

InstallerStore::InstallerStore(QString folder, UpdateAppConfig config)
    : _configuredFolder(std::move(folder)), _config(std::move(config))
{
}

// Gives the path without creating it, so that listing the installers leaves a missing folder
// missing.
QString InstallerStore::_folder() const
{
    return _configuredFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                                       : _configuredFolder;
}

QString InstallerStore::directory() const
{
    const QString folder = _folder();
    if (!QDir().mkpath(folder))
        throw FileSystemError(u"Cannot create the download folder"_s);
    return folder;
}

// A missing file counts as success, which lets callers clean up without checking first.
void InstallerStore::removeIfExists(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw FileSystemError(u"Cannot delete "_s + QFileInfo(path).fileName());
}

// Something at the path that is not a file also gives 0, so a download starts at its first byte.
qint64 InstallerStore::fileLength(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

// "1.2.0+7" becomes "1.2.0_7". A "/" or "\" is replaced as well, so a version cannot add a folder
// level to the path.
QString InstallerStore::safeName(const QString &text)
{
    QString safe;
    safe.reserve(text.size());
    // Character by character, not by UTF-16 unit: a character outside the first plane is one "_".
    for (const char32_t c : text.toUcs4()) {
        const bool allowed = (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')
            || c == U'.' || c == U'_' || c == U'-';
        safe += allowed ? QChar(static_cast<char16_t>(c)) : QChar(u'_');
    }
    return safe;
}

namespace {

// The limit of a file name on the file systems a till writes to.
constexpr qsizetype kMaxNameBytes = 255;
constexpr qsizetype kDigestCharacters = 16;

} // namespace

// With the prefix "tillo-zanto" and ".exe", `room` is 255 - 5 - 11 - 1 - 4 = 234. A version of 300
// characters keeps its first 217, then "-" and 16 digest characters, which fills the 234 exactly.
QString InstallerStore::artifactName(const QString &prefix, const QString &version, const QString &extension)
{
    const QString readable = safeName(version);
    // The longer companion suffix sets the reserve, so the part and the sidecar fit within the
    // limit too.
    const qsizetype companion = std::max(partOf(QString()).size(), sidecarOf(QString()).size());
    // Every character of the name is ASCII by now: a character is a byte.
    const qsizetype room = kMaxNameBytes - companion - prefix.size() - 1 - extension.size();
    if (readable.size() <= room)
        return prefix + u'-' + readable + extension;
    // Hashes the version as given, not its safe form: long versions that differ in the part cut
    // off, or in replaced characters, still get different names.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(version.toUtf8(), QCryptographicHash::Sha256).toHex().left(kDigestCharacters));
    // The floor matters because QString::left returns the whole string for a negative count.
    const qsizetype kept = std::max<qsizetype>(0, room - 1 - kDigestCharacters);
    return prefix + u'-' + readable.left(kept) + u'-' + digest + extension;
}

// Looks at the path alone, so a query after the file name does not hide the extension. An address
// that does not parse leaves the segment empty and ends at ".exe".
QString InstallerStore::extensionFor(const QString &url)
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

QString InstallerStore::artifactFile(const AppRelease &release) const
{
    return QDir(directory()).filePath(
        artifactName(_config.artifactPrefix, release.displayVersion(), extensionFor(release.url)));
}

// Compares sizes and does not read the contents, so a result here says nothing about the digest.
// When the release names no size, a file of any length is accepted.
std::optional<QString> InstallerStore::existingArtifact(const AppRelease &release) const
{
    const QString file = artifactFile(release);
    const QFileInfo info(file);
    if (!info.isFile())
        return std::nullopt;
    if (release.size > 0 && info.size() != release.size)
        return std::nullopt;
    return file;
}

void InstallerStore::writeSidecar(const AppRelease &release, const QString &file) const
{
    Json sidecar = Json::object();
    sidecar["release"] = release.toJson();
    sidecar["downloaded_at"] = toStd(QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    sidecar["size"] = fileLength(file);
    // QSaveFile writes to a temporary file and replaces the target on commit, so an interrupted
    // write leaves an earlier sidecar whole. An error during `write` surfaces as a failed commit.
    QSaveFile out(sidecarOf(file));
    if (!out.open(QIODevice::WriteOnly))
        throw FileSystemError(u"Cannot write "_s + QFileInfo(out.fileName()).fileName());
    out.write(QByteArray::fromStdString(sidecar.dump()));
    if (!out.commit())
        throw FileSystemError(u"Cannot write "_s + QFileInfo(out.fileName()).fileName());
}

// Each failure, exceptions included, ends as no artifact, so one damaged sidecar does not stop the
// listing of the others.
std::optional<DownloadedArtifact> InstallerStore::_artifactFromSidecar(const QString &sidecar) const
{
    try {
        QFile in(sidecar);
        if (!in.open(QIODevice::ReadOnly))
            return std::nullopt;
        const Json json = parseOutsideJson(in.readAll());
        if (!json.is_object())
            return std::nullopt;
        const auto release = json.find("release");
        if (release == json.end() || !release->is_object())
            return std::nullopt;
        // 5 is the length of ".json": "x.exe.json" leads back to "x.exe".
        DownloadedArtifact artifact{AppRelease::fromJson(*release), sidecar.chopped(5)};
        if (!QFileInfo(artifact.file).isFile())
            return std::nullopt;
        return artifact;
    } catch (...) {
        qCInfo(lcInstallerStore).noquote() << QFileInfo(sidecar).fileName() << "not read:" << currentFailureText();
        return std::nullopt;
    }
}

// "tillo-zanto-1.4.0.exe" gives version "1.4.0", and so does "tillo-zanto-update-1.4.0.exe". The
// caller has checked the prefix, which is cut here by length. The version is the one in the file
// name, so characters replaced by `safeName` stay replaced, and fields not set below keep their
// defaults.
std::optional<DownloadedArtifact> InstallerStore::_inferredArtifact(const QString &file) const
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

QList<DownloadedArtifact> InstallerStore::downloadedArtifacts() const
{
    QList<DownloadedArtifact> artifacts;
    const QDir dir(_folder());
    if (!dir.exists())
        return artifacts;
    const QString prefix = _config.artifactPrefix + u'-';
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile())
            continue;
        const QString name = entry.fileName();
        const QString path = entry.filePath();
        // A sidecar stands for its installer, which is listed through it.
        if (name.startsWith(prefix) && name.endsWith(u".json"_s)) {
            if (auto artifact = _artifactFromSidecar(path))
                artifacts.append(std::move(*artifact));
            continue;
        }
        // An installer with a sidecar is skipped here, or it would appear twice. Partial downloads
        // are not installers yet.
        if (!name.startsWith(prefix) || name.endsWith(u".part"_s) || name.endsWith(u".json"_s)
            || QFileInfo::exists(sidecarOf(path)))
            continue;
        if (auto artifact = _inferredArtifact(path))
            artifacts.append(std::move(*artifact));
    }
    // A positive comparison puts the higher version first; equal versions keep the order of the
    // folder listing.
    std::stable_sort(artifacts.begin(), artifacts.end(), [](const DownloadedArtifact &a, const DownloadedArtifact &b) {
        return VersionOrder::compare(a.release.version, b.release.version) > 0;
    });
    return artifacts;
}

void InstallerStore::deleteArtifact(const DownloadedArtifact &artifact) const
{
    // The installer goes first: if it cannot be deleted, the exception leaves its sidecar in place
    // and the artifact can still be listed and deleted later.
    removeIfExists(artifact.file);
    removeIfExists(sidecarOf(artifact.file));
    removeIfExists(partOf(artifact.file));
}
