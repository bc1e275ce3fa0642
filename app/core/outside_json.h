#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

// JSON from outside (server answers, peers, beacons, stored configuration and payloads) that nests
// deeper than this is refused before it is parsed: copying, comparing and printing a value recurse
// once per level, and a thread may have no more than 1 MiB of stack (Windows' default). Nothing
// this system exchanges comes close.
inline constexpr int kMaxJsonDepth = 64;

// True when the arrays and objects of `text` nest at most `maxDepth` deep. A cheap scan of the
// brackets outside strings, made before anything is parsed or copied; it says nothing else about
// whether the text is JSON.
[[nodiscard]] inline bool jsonNestingWithin(std::string_view text, int maxDepth = kMaxJsonDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

[[nodiscard]] inline bool jsonNestingWithin(const QByteArray &text, int maxDepth = kMaxJsonDepth)
{
    return jsonNestingWithin(std::string_view(text.constData(), static_cast<size_t>(text.size())), maxDepth);
}

// Outside JSON read leniently: a discarded value (see is_discarded) when the text is not JSON or
// nests deeper than kMaxJsonDepth. Callers that must tell the two apart check jsonNestingWithin.
[[nodiscard]] inline Json parseOutsideJson(std::string_view text)
{
    if (!jsonNestingWithin(text))
        return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

[[nodiscard]] inline Json parseOutsideJson(const QByteArray &text)
{
    return parseOutsideJson(std::string_view(text.constData(), static_cast<size_t>(text.size())));
}

[[nodiscard]] inline Json parseOutsideJson(const QString &text)
{
    return parseOutsideJson(text.toUtf8());
}

// What a failure names as the thing being read: a fixed name ("Server data", "Release") or one
// made for the read ("POST /sync/push", "operations[2]"). Taken as a parameter only: it views the
// caller's text, which lives as long as the call.
class OutsideSource final
{
public:
    OutsideSource(const char *name) : _name(name) {}
    OutsideSource(const QString &name) : _text(&name) {}

    [[nodiscard]] QString text() const { return _text ? *_text : QString::fromUtf8(_name); }

private:
    const char *_name = nullptr;
    const QString *_text = nullptr;
};

// Strict readers of one member of outside JSON. Absent or null gives none (or the fallback); a
// value of another type throws InvalidDataError naming `source` (what was being read: "Server
// data", "Release", "GET /staff/5" ...), the key and the type expected, so one malformed member
// stops the whole read instead of storing a wrong value. A value that is not an object holds no
// member.
[[noreturn]] void outsideWrongType(OutsideSource source, const char *key, const char *expected);
[[nodiscard]] std::optional<QString> outsideText(const Json &object, const char *key, OutsideSource source);
[[nodiscard]] bool outsideFlag(const Json &object, const char *key, bool fallback, OutsideSource source);
// The member when it is a list, or an object; none when absent or null; another type fails.
[[nodiscard]] const Json *outsideList(const Json &object, const char *key, OutsideSource source);
[[nodiscard]] const Json *outsideObject(const Json &object, const char *key, OutsideSource source);
