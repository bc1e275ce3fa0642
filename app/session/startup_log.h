#pragma once

#include <QDateTime>
#include <QString>

// The local time of a start-up log entry: ISO-8601 without a zone, milliseconds always, the
// microseconds after them only when they are not zero.
[[nodiscard]] QString startupLogTime(const QDateTime &local, int microsecondsOfMillisecond);

// Writes one start-up log entry (time, a blank, the message) to standard error and appends it to
// "startup.log" in the data folder. Never fails: write errors are ignored.
void _logDiagnostic(const QString &message);
