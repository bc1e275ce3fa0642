#include "support/faked_moment.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDaySecs = 24 * 60 * 60;

// Every instant whose face in `zone` is `face`: none in an hour the clocks skip, two in one they
// repeat. The zone's offsets a day either side cover both sides of a change.
QList<qint64> instantsReading(const QDateTime &face, const QTimeZone &zone)
{
    const qint64 asUtc = QDateTime(face.date(), face.time(), Qt::UTC).toSecsSinceEpoch();
    QList<qint64> instants;
    for (const qint64 near : {asUtc - kDaySecs, asUtc, asUtc + kDaySecs}) {
        const qint64 instant = asUtc - zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(near, Qt::UTC));
        const QDateTime there = QDateTime::fromSecsSinceEpoch(instant, zone);
        if (there.date() == face.date() && there.time() == face.time() && !instants.contains(instant))
            instants << instant;
    }
    return instants;
}

} // namespace

QString fakedMomentMismatch(const QString &moment, const QTimeZone &zone, qint64 now)
{
    // Read as fields: a local date-time would move a face the machine's own zone skips.
    const QDateTime face(QDate::fromString(moment.left(10), u"yyyy-MM-dd"_s),
                         QTime::fromString(moment.mid(10), u" HH:mm:ss"_s), Qt::UTC);
    if (!face.isValid() || !zone.isValid())
        return u"The faked moment \"%1\" in the zone \"%2\" cannot be read."_s.arg(moment, QString::fromUtf8(zone.id()));
    const QList<qint64> instants = instantsReading(face, zone);
    if (instants.isEmpty())
        return u"No instant reads %1 in %2: the clocks skip that time."_s.arg(moment, QString::fromUtf8(zone.id()));
    for (const qint64 instant : instants) {
        if (now >= instant && now - instant <= kFakedMomentLatestStartSecs)
            return {};
    }
    return u"The clock reads %1, not the faked %2 in %3 nor up to %4 s after it: is libfaketime preloaded?"_s.arg(
        QDateTime::fromSecsSinceEpoch(now, zone).toString(Qt::ISODate), moment, QString::fromUtf8(zone.id()),
        QString::number(kFakedMomentLatestStartSecs));
}
