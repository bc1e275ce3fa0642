/*
 * Reads typed values out of JSON sent by the server, with two degrees of strictness. The lenient
 * readers return nothing for a value they cannot use; the strict ones return nothing for a missing
 * or null value but report a wrong type through `wrongType`, and `requiredInteger` reports a
 * missing one as well. Both kinds share `member` for the lookup and `truncated` or `toCents` for
 * the conversion. The strict readers continue as if the value were good, so they rely on
 * `wrongType` not returning.
 */
#include "data/sync/server_json.h"

#include "core/outside_json.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace ServerJson {

namespace {

constexpr const char *kServerData = "Server data";

// The largest magnitude that converts to qint64 without undefined behaviour.
constexpr double kIntegerLimit = 9.0e18;

// Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
std::optional<qint64> truncated(const Json &value)
{
    // Must come before the integer test, which nlohmann also answers with true for unsigned
    // values; a number above the signed maximum would otherwise wrap.
    if (value.is_number_unsigned()) {
        if (value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(value.get<quint64>());
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_number_float())
        return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) >= kIntegerLimit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(number));
}

std::optional<qint64> toCents(const Json &value)
{
    if (!value.is_number())
        return std::nullopt;
    const double units = value.get<double>();
    const double scaled = units * 100.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= kIntegerLimit)
        return std::nullopt;
    // Rounding absorbs binary error: 19.99 times 100 is slightly below 1999, and truncation would
    // lose a cent.
    return std::llround(scaled);
}

} // namespace

void wrongType(const char *key, const char *expected)
{
    outsideWrongType(kServerData, key, expected);
}

// A key holding null yields a pointer to that null, not `nullptr`, so callers test for both. The
// pointer refers into `object` and must not outlive it.
const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Json *listMember(const Json &object, const char *key)
{
    return outsideList(object, key, kServerData);
}

std::optional<qint64> lenientInteger(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value ? truncated(*value) : std::nullopt;
}

std::optional<qint64> lenientCents(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value ? toCents(*value) : std::nullopt;
}

std::optional<qint64> number(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_number())
        wrongType(key, "a number");
    const auto result = truncated(*value);
    if (!result)
        wrongType(key, "a number in range");
    return result;
}

qint64 requiredInteger(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    // Stricter than `number`: 3.0 is refused here, while `number` accepts it as 3.
    if (!value || !value->is_number_integer())
        wrongType(key, "an integer");
    const auto result = truncated(*value);
    if (!result)
        wrongType(key, "an integer in range");
    return *result;
}

std::optional<qint64> cents(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_number())
        wrongType(key, "a number");
    const auto result = toCents(*value);
    if (!result)
        wrongType(key, "an amount in range");
    return result;
}

std::optional<QString> text(const Json &object, const char *key)
{
    return outsideText(object, key, kServerData);
}

bool flag(const Json &object, const char *key, bool fallback)
{
    return outsideFlag(object, key, fallback, kServerData);
}

QString encoded(const Json &object, const char *key, const QString &fallback)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return fallback;
    // The value is kept as JSON, so a text retains its quotes.
    return fromStd(value->dump());
}

std::optional<QDateTime> parseTime(const QString &text)
{
    QString candidate = text.trimmed();
    if (candidate.isEmpty())
        return std::nullopt;
    // Servers send microseconds; Qt reads at most milliseconds.
    static const QRegularExpression longFraction(u"(\\.\\d{3})\\d+"_s);
    // Digits beyond the third are dropped without rounding: .123987 becomes .123.
    candidate.replace(longFraction, u"\\1"_s);
    QDateTime parsed = QDateTime::fromString(candidate, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(candidate, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    // Qt reads a text without an offset as local time, and this converts it accordingly.
    return parsed.toUTC();
}

QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace ServerJson
