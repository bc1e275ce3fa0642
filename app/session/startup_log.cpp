#include "startup_log.h"

#include "data/local/data_directory.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

QString startupLogTime(const QDateTime &local, int microsecondsOfMillisecond)
{
    QString text = local.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    if (microsecondsOfMillisecond > 0)
        text += u"%1"_s.arg(microsecondsOfMillisecond, 3, 10, QLatin1Char('0'));
    return text;
}

void _logDiagnostic(const QString &message)
{
    try {
        const auto now = std::chrono::system_clock::now();
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::LocalTime);
        const QString entry =
            startupLogTime(local, static_cast<int>(micros % 1000)) + u' ' + message;
        const QByteArray line = entry.toUtf8() + '\n';

        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
        std::fflush(stderr);

        QFile file(QDir(dataDirectory()).filePath(u"startup.log"_s));
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            file.write(line);
            file.flush();
        }
    } catch (...) {
        // The line is already on stderr unless it could not even be made; only its copy in the data
        // folder, which may be unusable, is missing. The log never stops the start nor hides the
        // error view.
    }
}
