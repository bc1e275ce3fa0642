/*
 * Stores payments as one JSON file per key and keeps a spare file whose space can be given up on a
 * full disk. write() tries the file, frees the spare file and tries once more, then syncs the
 * folder so that the new name lasts too. remove() deletes the file and takes the spare room back.
 * The folder on disk is the whole state, so readAll() works from a directory listing.
 */
#include "till/kept_tender_files.h"

#include "core/errors.h"
#include "core/outside_json.h"

#include <QDir>

#include <algorithm>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcKeptTenders, "zanto.kept_tenders")

namespace {

const QString kSuffix = u".json"_s;
const QString kReserveName = u"spare_room"_s;

bool syncToDisk(int descriptor)
{
    if (descriptor < 0)
        return true;
#ifdef Q_OS_WIN
    return ::_commit(descriptor) == 0;
#else
    return ::fsync(descriptor) == 0;
#endif
}

// The key becomes a file name, so separators, dots and braces are refused: a UUID passes in its
// 36-character form but not in braces.
bool safeKey(const QString &key)
{
    if (key.isEmpty() || key.size() > 64)
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
    });
}

} // namespace

KeptTenderFiles::KeptTenderFiles(QString folder) : _folder(std::move(folder))
{
    if (!QDir().mkpath(_folder))
        qCCritical(lcKeptTenders).noquote() << u"the folder of kept payments cannot be made:"_s << _folder;
    _takeReserve();
}

QString KeptTenderFiles::_path(const QString &key) const
{
    if (!safeKey(key))
        throw FileSystemError(u"A kept payment needs a plain key."_s);
    return QDir(_folder).filePath(key + kSuffix);
}

bool KeptTenderFiles::_tryWrite(const QString &path, const QByteArray &bytes) const
{
    // Written beside the file and on the disk before it takes the file's name: a cut leaves the
    // whole old file or the whole new one, never a part.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // flush() comes before the sync because the sync reaches just what has already left Qt's
    // buffer.
    if (file.write(bytes) != bytes.size() || !file.flush() || !syncToDisk(file.handle())) {
        // After cancelWriting(), commit() throws the temporary file away and leaves the old file
        // in place.
        file.cancelWriting();
        (void)file.commit();
        return false;
    }
    return file.commit();
}

void KeptTenderFiles::write(const QString &key, const Json &document)
{
    const QString path = _path(key);
    const QByteArray bytes = QByteArray::fromStdString(document.dump());
    if (!_tryWrite(path, bytes)) {
        // A disk full to the last byte: the spare room makes way for the payment.
        QFile::remove(QDir(_folder).filePath(kReserveName));
        if (!_tryWrite(path, bytes))
            throw FileSystemError(u"The payment could not be kept on the disk: "_s + path);
        qCWarning(lcKeptTenders).noquote() << u"the spare room made way for a kept payment:"_s << path;
    }
    _syncFolder();
}

void KeptTenderFiles::remove(const QString &key)
{
    const QString path = _path(key);
    // A failure is logged and not raised, and the file would then be read again by readAll().
    if (QFile::exists(path) && !QFile::remove(path))
        qCCritical(lcKeptTenders).noquote() << u"a recorded payment's file could not be removed:"_s << path;
    _syncFolder();
    _takeReserve();
}

std::vector<Json> KeptTenderFiles::readAll() const
{
    std::vector<Json> kept;
    // The spare file has no .json suffix, so this filter leaves it out.
    const QStringList names =
        QDir(_folder).entryList({u"*"_s + kSuffix}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString path = QDir(_folder).filePath(name);
        QFile file(path);
        // Starts as null, so a file that does not open also fails the object test below.
        Json document;
        if (file.open(QIODevice::ReadOnly))
            document = parseOutsideJson(file.readAll());
        if (!document.is_object()) {
            qCCritical(lcKeptTenders).noquote() << u"a kept payment's file cannot be read, left as it is:"_s << path;
            continue;
        }
        kept.push_back(std::move(document));
    }
    return kept;
}

void KeptTenderFiles::_takeReserve() const
{
    const QString path = QDir(_folder).filePath(kReserveName);
    QFile reserve(path);
    // A spare file shorter than 262144 bytes, such as one cut off midway, is written anew.
    if (reserve.exists() && reserve.size() >= kReserveBytes)
        return;
    if (!reserve.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // Zeros written, not a hole: the blocks are the disk's only once they hold data.
    const QByteArray zeros(static_cast<qsizetype>(kReserveBytes), '\0');
    const bool whole = reserve.write(zeros) == zeros.size() && reserve.flush() && syncToDisk(reserve.handle());
    reserve.close();
    // A partial spare file would use up space without giving the full room back later.
    if (!whole)
        QFile::remove(path);
}

void KeptTenderFiles::_syncFolder() const
{
#ifndef Q_OS_WIN
    // The new name is on the disk only once the folder is.
    const int descriptor = ::open(QFile::encodeName(_folder).constData(), O_RDONLY | O_DIRECTORY);
    if (descriptor >= 0) {
        (void)::fsync(descriptor);
        ::close(descriptor);
    }
#endif
}
