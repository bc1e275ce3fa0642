/*
 * Reads the automatic-update switch and the daily window from the settings map, and decides
 * whether a time of day lies in that window. Bounds are kept as normalized text and split into
 * numbers again for each test. A missing or unreadable bound leaves the window open all day,
 * whereas a switch of the wrong type throws.
 */
#include "update_policy.h"

#include "core/errors.h"

#include <QStringList>
#include <QtNumeric>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A whole number with blanks around it and an optional sign; beyond 64 bits it is no number.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<std::pair<qint64, qint64>> hoursAndMinutes(const QString &text)
{
    // Empty parts are kept by split, so "8:30:00" fails on its three parts and ":30" fails later,
    // as its hour is no number.
    const QStringList parts = text.split(u':');
    if (parts.size() != 2)
        return std::nullopt;
    const auto hours = wholeNumber(parts[0]);
    const auto minutes = wholeNumber(parts[1]);
    if (!hours || !minutes)
        return std::nullopt;
    return std::pair(*hours, *minutes);
}

// The fallback key counts only when the first key gives no value. A first value that is present
// but unreadable yields no bound, even if the fallback holds a good one.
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
    const auto time = hoursAndMinutes(fromStd(value.get<std::string>()));
    if (!time)
        return std::nullopt;
    // Padding gives one form for the same time: "9:5" and " 09 : 05 " both become "09:05".
    return QString::number(time->first).rightJustified(2, u'0') + u':'
        + QString::number(time->second).rightJustified(2, u'0');
}

std::optional<qint64> UpdatePolicy::_minutes(const QString &bound)
{
    const auto time = hoursAndMinutes(bound);
    qint64 minutes = 0;
    // A server may send any hour (35791395 times 60 is past 32 bits); only what no 64-bit number
    // holds is unreadable.
    if (!time || qMulOverflow(time->first, qint64(60), &minutes) || qAddOverflow(minutes, time->second, &minutes))
        return std::nullopt;
    return minutes;
}

bool UpdatePolicy::isWithinWindow(const QTime &now) const
{
    if (!windowStart || !windowEnd)
        return true;
    const auto start = _minutes(*windowStart);
    const auto end = _minutes(*windowEnd);
    // Equal bounds mean the whole day, not an empty window.
    if (!start || !end || *start == *end)
        return true;
    const qint64 minute = now.hour() * 60 + now.minute();
    if (*start < *end)
        return *start <= minute && minute < *end;
    // The window passes midnight. From 22:00 to 06:00 the bounds are 1320 and 360: 23:30 (1410)
    // meets the first test, 05:59 (359) the second, and 06:00 neither.
    return minute >= *start || minute < *end;
}
