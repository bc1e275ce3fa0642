#include "data/local/data_directory.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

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

} // namespace

void _migrateLegacyWindowsData(const QString &newDirectory, const QString &oldDirectory)
{
    if (!QFileInfo(oldDirectory).isDir())
        return;
    const QString database = QString::fromUtf16(kDatabaseFileName);
    const QString oldDatabase = join(oldDirectory, database);
    const QString newDatabase = join(newDirectory, database);
    if (!QFileInfo::exists(oldDatabase) || QFileInfo::exists(newDatabase))
        return;

    // Log files first and the database last: the database appears only once everything is in place.
    QStringList names;
    for (const QString &suffix : {u"-wal"_s, u"-shm"_s})
        if (QFileInfo::exists(oldDatabase + suffix))
            names << database + suffix;
    names << database;

    QStringList copied;
    auto cleanUp = [&] {
        for (const QString &name : copied)
            QFile::remove(join(newDirectory, name) + u".carry"_s);
    };
    for (const QString &name : names) {
        const QString temporary = join(newDirectory, name) + u".carry"_s;
        QFile::remove(temporary);
        if (!QFile::copy(join(oldDirectory, name), temporary)) {
            cleanUp();
            return;
        }
        copied << name;
    }
    for (const QString &name : names) {
        const QString target = join(newDirectory, name);
        // std::rename replaces a stale log file; QFile::rename would refuse it.
        if (std::rename(QFile::encodeName(target + u".carry"_s).constData(),
                        QFile::encodeName(target).constData())
            != 0) {
            cleanUp();
            return;
        }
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
