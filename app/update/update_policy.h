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

    // "H:M" with blanks and a sign allowed around each number, as "HH:MM"; none for anything that
    // is not a time of day (hours 0 to 23, minutes 0 to 59, or 24:00).
    [[nodiscard]] static std::optional<QString> _readTime(const Json &value);
    [[nodiscard]] static std::optional<int> _minutes(const QString &bound);

    bool autoUpdateEnabled = true;
    std::optional<QString> windowStart;
    std::optional<QString> windowEnd;
};
