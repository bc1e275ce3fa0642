#pragma once

#include "core/json.h"

#include <QString>
#include <QTime>

#include <optional>

// Whether the terminal may download a non-urgent update by itself, and when: the automatic-update
// switch and the daily window of the terminal configuration's settings map. Built again from the
// map every time it is needed.
class UpdatePolicy final
{
public:
    // Throws InvalidDataError when "auto_update_enabled" is present and not a boolean.
    [[nodiscard]] static UpdatePolicy fromSettings(const Json &settings);

    // True when now lies in the window (start included, end excluded), and whenever no usable
    // window is set.
    [[nodiscard]] bool isWithinWindow(const QTime &now) const;
    [[nodiscard]] bool isWithinWindow() const { return isWithinWindow(QTime::currentTime()); }

    // "H:M" with blanks and a sign allowed around each number, each padded to two digits. Hours and
    // minutes are not held to a day: 25:70 stays 25:70.
    [[nodiscard]] static std::optional<QString> _readTime(const Json &value);
    // Hours times 60 plus minutes (25:70 is 1570); none when that is no 64-bit number.
    [[nodiscard]] static std::optional<qint64> _minutes(const QString &bound);

    bool autoUpdateEnabled = true;
    std::optional<QString> windowStart;
    std::optional<QString> windowEnd;
};
