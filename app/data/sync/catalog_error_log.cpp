/*
 * Appends a catalogue failure to a log file in the data folder and swallows whatever goes wrong on
 * the way, so the caller's own error stays the one reported.
 */
#include "data/sync/catalog_error_log.h"

#include "data/local/data_directory.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

void appendCatalogError(const QDateTime &localTime, const QString &error, const QString &context)
{
    try {
        QFile file(QDir(dataDirectory()).filePath(u"catalog_error.log"_s));
        // Append mode keeps earlier entries and creates the file when missing.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QString entry = localTime.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u' ' + error
            + u'\n' + context + u'\n';
        file.write(entry.toUtf8());
        file.flush();
    } catch (...) {
        // The data folder itself may be unusable; the caller still raises the failure.
    }
}
