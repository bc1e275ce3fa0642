/*
 * Typed readers for single members of a JSON object. Each looks the member up with jsonPresent,
 * answers with its "nothing there" value when that gives null, and checks the type before using
 * the value.
 */
#include "core/outside_json.h"

#include "core/errors.h"

using namespace Qt::StringLiterals;

// Builds messages such as: Server data: "name" is not a text.
void outsideWrongType(OutsideSource source, const char *key, const char *expected)
{
    throw InvalidDataError(source.text() + u": \""_s + QString::fromUtf8(key) + u"\" is not "_s
                           + QString::fromUtf8(expected) + u'.');
}

std::optional<QString> outsideText(const Json &object, const char *key, OutsideSource source)
{
    const Json *value = jsonPresent(object, key);
    if (!value)
        return std::nullopt;
    // The helper throws and never returns, so the conversion below only meets a string.
    if (!value->is_string())
        outsideWrongType(source, key, "a text");
    return fromStd(value->get<std::string>());
}

bool outsideFlag(const Json &object, const char *key, bool fallback, OutsideSource source)
{
    const Json *value = jsonPresent(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        outsideWrongType(source, key, "a boolean");
    return value->get<bool>();
}

const Json *outsideList(const Json &object, const char *key, OutsideSource source)
{
    const Json *value = jsonPresent(object, key);
    if (value && !value->is_array())
        outsideWrongType(source, key, "a list");
    // Handed on without a copy; null tells the caller that the member is absent.
    return value;
}

const Json *outsideObject(const Json &object, const char *key, OutsideSource source)
{
    const Json *value = jsonPresent(object, key);
    if (value && !value->is_object())
        outsideWrongType(source, key, "an object");
    return value;
}
