#include "core/outside_json.h"

#include "core/errors.h"

using namespace Qt::StringLiterals;

void outsideWrongType(const char *source, const char *key, const char *expected)
{
    throw InvalidDataError(QString::fromUtf8(source) + u": \""_s + QString::fromUtf8(key) + u"\" is not "_s
                           + QString::fromUtf8(expected) + u'.');
}

std::optional<QString> outsideText(const Json &object, const char *key, const char *source)
{
    const Json *value = jsonPresent(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        outsideWrongType(source, key, "a text");
    return fromStd(value->get<std::string>());
}

bool outsideFlag(const Json &object, const char *key, bool fallback, const char *source)
{
    const Json *value = jsonPresent(object, key);
    if (!value)
        return fallback;
    if (!value->is_boolean())
        outsideWrongType(source, key, "a boolean");
    return value->get<bool>();
}
