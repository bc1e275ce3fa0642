/*
 * Orders versions by turning each text into a list of numbers, comparing the lists place by place,
 * and turning to build numbers only on a tie.
 */
#include "version_order.h"

#include <algorithm>

// "2.10b.x+7" gives 2, 10, 0: the text from the plus on is cut, and other characters are dropped
// from each piece. An empty text gives a single 0.
QList<qint64> VersionOrder::parts(const QString &version)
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

// The first difference decides, as numbers: "1.10" is later than "1.9", and "1.2" equals "1.2.0".
int VersionOrder::compare(const QString &a, const QString &b)
{
    const QList<qint64> left = parts(a);
    const QList<qint64> right = parts(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x != y)
            return x > y ? 1 : -1;
    }
    return 0;
}

bool VersionOrder::isNewer(const AppRelease &release, const InstalledVersion &installed)
{
    const int order = compare(release.version, installed.version);
    if (order != 0)
        return order > 0;
    return release.buildNumber > 0 && installed.buildNumber > 0 && release.buildNumber > installed.buildNumber;
}
