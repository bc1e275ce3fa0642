#pragma once

#include <QString>
#include <QtGlobal>

// The corner of the update banner; the top-left corner is the only one used.
enum class UpdateBannerPosition { topLeft };

// The constant configuration of the update client, shared by the service, the gate and the screen.
struct UpdateAppConfig
{
    QString appId = QStringLiteral("zanto");
    QString artifactPrefix = QStringLiteral("tillo-zanto");
    UpdateBannerPosition bannerPosition = UpdateBannerPosition::topLeft;
    quint32 bannerColor = 0xFF24124F; // ARGB

    // The platform segment of every update path.
    static QString platform() { return QStringLiteral("windows"); }
};
