#include "data/local/data_directory.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRandomGenerator>

#include <cstdio>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {

QString ensureDirectory(const QString &path)
{
    QFileInfo info(path);
    if (!(info.isDir() || QDir().mkpath(path)) || !QFileInfo(path).isDir())
        throw FileSystemError(u"Cannot create the data folder "_s + QDir::toNativeSeparators(path) + u"."_s);
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString join(const QString &folder, const QString &name)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

std::mutex &legacyMoveMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Temporary names no other attempt shares, in this process or another one started meanwhile.
QString temporarySuffix()
{
    return u".carry-"_s + QString::number(QCoreApplication::applicationPid()) + u'-'
        + QString::number(QRandomGenerator::system()->generate64(), 16);
}

// Moves a file over another, replacing it: rename does so on POSIX systems, not on Windows.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    return MoveFileExW(reinterpret_cast<const wchar_t *>(source.utf16()),
                       reinterpret_cast<const wchar_t *>(target.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

void _migrateLegacyWindowsData(const QString &newDirectory, const QString &oldDirectory)
{
    // The program's entry (opening the database on its own thread) and the start-up (reading
    // settings and writing its log) both come here at start: one of them carries the files over,
    // the other waits and then finds the database in place.
    const std::lock_guard<std::mutex> lock(legacyMoveMutex());
    if (!QFileInfo(oldDirectory).isDir())
        return;
    const QString database = QString::fromUtf16(kDatabaseFileName);
    const QString oldDatabase = join(oldDirectory, database);
    const QString newDatabase = join(newDirectory, database);
    if (!QFileInfo::exists(oldDatabase) || QFileInfo::exists(newDatabase))
        return;

    // Log files first and the database last: the database appears only once everything is in place.
    QStringList names;
    QStringList orphans;
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s}) {
        if (QFileInfo::exists(oldDatabase + suffix))
            names << database + suffix;
        else
            orphans << database + suffix;
    }
    names << database;

    const QString suffix = temporarySuffix();
    QStringList copied;
    auto cleanUp = [&] {
        for (const QString &name : std::as_const(copied))
            QFile::remove(join(newDirectory, name) + suffix);
    };
    for (const QString &name : std::as_const(names)) {
        if (!QFile::copy(join(oldDirectory, name), join(newDirectory, name) + suffix)) {
            cleanUp();
            return;
        }
        copied << name;
    }
    // A log left in the new folder without its database would be read as the copied database's own.
    for (const QString &name : std::as_const(orphans)) {
        const QString orphan = join(newDirectory, name);
        if (QFileInfo::exists(orphan) && !QFile::remove(orphan)) {
            cleanUp();
            return;
        }
    }
    for (const QString &name : std::as_const(names)) {
        const QString target = join(newDirectory, name);
        if (!replaceFile(target + suffix, target)) {
            cleanUp();
            return;
        }
        copied.removeAll(name);
    }
}

QString dataDirectory(const QString &programDirectory)
{
    const QString configured = qEnvironmentVariable("TILLO_ZANTO_DATA_DIR");
    if (!configured.isEmpty())
        return ensureDirectory(configured);
    const QString legacy = join(programDirectory, u"data"_s);
    const QString localAppData = qEnvironmentVariable("LOCALAPPDATA").trimmed();
    if (!localAppData.isEmpty()) {
        const QString folder = ensureDirectory(join(localAppData, u"Tillo ZANTO Data"_s));
        _migrateLegacyWindowsData(folder, legacy);
        return folder;
    }
    return ensureDirectory(legacy);
}

QString dataDirectory()
{
    return dataDirectory(QCoreApplication::applicationDirPath());
}
