#pragma once

#include "app_release.h"

#include <QList>
#include <QString>

// How two versions compare: numeric components before any "+", a missing component as 0; the
// build numbers decide only between equal versions, and only when both are known.
class VersionOrder final
{
public:
    // The components of a version text: the digits of each piece between dots (0 when none or too
    // large).
    [[nodiscard]] static QList<qint64> parts(const QString &version);
    // 1 when a is later, -1 when b is, 0 when they are the same version.
    [[nodiscard]] static int compare(const QString &a, const QString &b);
    [[nodiscard]] static bool isNewer(const AppRelease &release, const InstalledVersion &installed);
};
