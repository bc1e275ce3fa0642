#include "update_policy.h"

#include "core/errors.h"

#include <QStringList>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A time of day: hours 0 to 23 and minutes 0 to 59, or 24:00 for the end of the day. Anything else
// from the server is unreadable (and would overflow the minutes).
std::optional<std::pair<int, int>> timeOfDay(const QString &text)
{
    const QStringList parts = text.split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    const auto hours = wholeNumber(parts[0]);
    const auto minutes = wholeNumber(parts[1]);
    if (!hours || !minutes)
        return std::nullopt;
    const bool inDay = *hours >= 0 && *hours <= 23 && *minutes >= 0 && *minutes <= 59;
    if (!inDay && !(*hours == 24 && *minutes == 0))
        return std::nullopt;
    return std::pair(*hours, *minutes);
}

std::optional<QString> bound(const Json &settings, const char *key, const char *fallbackKey)
{
    const Json *value = jsonPresent(settings, key);
    if (!value)
        value = jsonPresent(settings, fallbackKey);
    if (!value)
        return std::nullopt;
    return UpdatePolicy::_readTime(*value);
}

} // namespace

UpdatePolicy UpdatePolicy::fromSettings(const Json &settings)
{
    UpdatePolicy policy;
    if (const Json *enabled = jsonPresent(settings, "auto_update_enabled")) {
        if (!enabled->is_boolean())
            throw InvalidDataError(u"Settings: \"auto_update_enabled\" is not a boolean"_s);
        policy.autoUpdateEnabled = enabled->get<bool>();
    }
    policy.windowStart = bound(settings, "update_window_start", "window_start");
    policy.windowEnd = bound(settings, "update_window_end", "window_end");
    return policy;
}

std::optional<QString> UpdatePolicy::_readTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto time = timeOfDay(fromStd(value.get<std::string>()));
    if (!time)
        return std::nullopt;
    return QString::number(time->first).rightJustified(2, u'0') + u':'
        + QString::number(time->second).rightJustified(2, u'0');
}

std::optional<int> UpdatePolicy::_minutes(const QString &bound)
{
    const auto time = timeOfDay(bound);
    if (!time)
        return std::nullopt;
    return time->first * 60 + time->second;
}

bool UpdatePolicy::isWithinWindow(const QTime &now) const
{
    if (!windowStart || !windowEnd)
        return true;
    const auto start = _minutes(*windowStart);
    const auto end = _minutes(*windowEnd);
    if (!start || !end || *start == *end)
        return true;
    const int minute = now.hour() * 60 + now.minute();
    if (*start < *end)
        return *start <= minute && minute < *end;
    return minute >= *start || minute < *end;
}
