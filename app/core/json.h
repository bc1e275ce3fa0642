#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The one JSON type: it keeps key order and tells 2 from 2.0. Never use QJsonObject for anything
// stored, sent or compared.
using Json = nlohmann::ordered_json;

// The one place where QString and std::string meet, always in UTF-8.
inline std::string toStd(const QString &text) { return text.toStdString(); }
inline QString fromStd(const std::string &text) { return QString::fromStdString(text); }

// The member `key` of a map, or null when the value is not a map or has no such member. Lenient
// readers of server and payload maps start here; the reference stays valid for the map's life.
inline const Json &jsonMember(const Json &map, const char *key)
{
    static const Json none;
    if (!map.is_object())
        return none;
    const auto it = map.find(key);
    return it == map.end() ? none : *it;
}

// The member `key` when the value is a map that holds it and it is not null; else none.
inline const Json *jsonPresent(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    return value.is_null() ? nullptr : &value;
}

// The member `key` when the value is a map that holds it as a text; else none (absent, null, or
// another type).
inline std::optional<QString> jsonString(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    if (!value.is_string())
        return std::nullopt;
    return fromStd(value.get<std::string>());
}

// The member `key` when it is a map, else an empty map: a missing or malformed section of a
// payload or configuration reads as having no entries.
inline const Json &jsonSection(const Json &map, const char *key)
{
    static const Json empty = Json::object();
    const Json &value = jsonMember(map, key);
    return value.is_object() ? value : empty;
}

// A value, or null when there is none.
inline Json jsonOrNull(const std::optional<qint64> &value) { return value ? Json(*value) : Json(nullptr); }
inline Json jsonOrNull(const std::optional<QString> &value)
{
    return value ? Json(toStd(*value)) : Json(nullptr);
}

// Money in JSON: a decimal number of units, written with ".0" for whole amounts (1200 -> 12.0).
inline Json centsToJson(qint64 cents) { return Json(static_cast<double>(cents) / 100.0); }
