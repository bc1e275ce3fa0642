/*
 * Takes the version the running application reports, else the build's own text if defined; blank
 * text counts as none.
 */
#include "app_version.h"

#include <QCoreApplication>

std::optional<QString> platformApplicationVersion()
{
    const QString reported = QCoreApplication::applicationVersion().trimmed();
    if (!reported.isEmpty())
        return reported;
#ifdef ZANTO_VERSION_TEXT
    const QString built = QStringLiteral(ZANTO_VERSION_TEXT).trimmed();
    if (!built.isEmpty())
        return built;
#endif
    return std::nullopt;
}
