#pragma once

#include <QDateTime>
#include <QString>

// Appends one entry to "catalog_error.log" in the data folder: the local time (ISO-8601, no zone),
// a blank, the failure, a line break, the context of the failure and a line break. A log that
// cannot be written is ignored: logging never hides the failure it reports.
void appendCatalogError(const QDateTime &localTime, const QString &error, const QString &context);
