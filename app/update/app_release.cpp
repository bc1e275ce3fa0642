#include "app_release.h"

#include "core/errors.h"
#include "core/outside_json.h"
#include "update_exception.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

constexpr const char *kRelease = "Release";

QString text(const Json &json, const char *key)
{
    return outsideText(json, key, kRelease).value_or(QString());
}

std::optional<qint64> wholeNumber(const Json &json, const char *key)
{
    const Json *value = jsonPresent(json, key);
    if (!value)
        return std::nullopt;
    // The JSON reader counts an unsigned number as an integer too: asked first, it would read one
    // past 2^63 as a negative number.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            outsideWrongType(kRelease, key, "a whole number in range");
        return static_cast<qint64>(number);
    }
    if (value->is_number_integer())
        return value->get<qint64>();
    if (value->is_number_float()) {
        const double number = std::trunc(value->get<double>());
        // A value beyond 64 bits cannot size anything; it is as unreadable as a wrong type.
        if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18)
            outsideWrongType(kRelease, key, "a whole number in range");
        return static_cast<qint64>(number);
    }
    outsideWrongType(kRelease, key, "a number");
}

QString textForm(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return fromStd(value.get<std::string>());
    return fromStd(value.dump());
}

QString withoutLeadingV(QString text)
{
    text = text.trimmed();
    if (text.startsWith(u'v') || text.startsWith(u'V'))
        text.remove(0, 1);
    return text;
}

std::optional<qint64> readWhole(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

AppRelease AppRelease::fromJson(const Json &json)
{
    if (!json.is_object())
        throw InvalidDataError(u"Release: not a JSON object"_s);
    AppRelease release;
    release.application = text(json, "application");
    release.platform = text(json, "platform");

    const auto versionIt = json.find("version");
    const QString cleaned = versionIt == json.end() ? QString() : withoutLeadingV(textForm(*versionIt));
    const qsizetype plus = cleaned.indexOf(u'+');
    // Blanks left next to the removed "v" or before the "+" ("v 1.4.0", "1.4.0 +15") are no part of
    // the version: kept, they would be trimmed away when the saved release is read back.
    release.version = (plus < 0 ? cleaned : cleaned.left(plus)).trimmed();
    if (const auto build = wholeNumber(json, "build_number"))
        release.buildNumber = *build;
    else if (plus >= 0)
        release.buildNumber = readWhole(cleaned.mid(plus + 1)).value_or(0);

    release.url = text(json, "url");
    release.sha256 = text(json, "sha256");
    release.mandatory = outsideFlag(json, "mandatory", true, kRelease);
    release.urgent = outsideFlag(json, "urgent", false, kRelease);
    release.urgentCountdownSeconds = wholeNumber(json, "urgent_countdown_seconds").value_or(60);
    release.notes = outsideText(json, "notes", kRelease);
    release.size = wholeNumber(json, "size").value_or(0);
    release.publishedAt = outsideText(json, "published_at", kRelease);
    return release;
}

Json AppRelease::toJson() const
{
    Json json = Json::object();
    json["application"] = toStd(application);
    json["platform"] = toStd(platform);
    // Reading removes one leading "v": a version that still begins with one ("vv1.0" read as
    // "v1.0") is written with another in front, so that it reads back as itself.
    const bool leadingV = version.startsWith(u'v') || version.startsWith(u'V');
    json["version"] = toStd(leadingV ? QString(u'v' + version) : version);
    json["build_number"] = buildNumber;
    json["url"] = toStd(url);
    json["sha256"] = toStd(sha256);
    json["mandatory"] = mandatory;
    json["urgent"] = urgent;
    json["urgent_countdown_seconds"] = urgentCountdownSeconds;
    json["notes"] = notes ? Json(toStd(*notes)) : Json(nullptr);
    json["size"] = size;
    json["published_at"] = publishedAt ? Json(toStd(*publishedAt)) : Json(nullptr);
    return json;
}

QString AppRelease::displayVersion() const
{
    if (buildNumber < 1)
        return version;
    return version + u'+' + QString::number(buildNumber);
}

InstalledVersion InstalledVersion::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype plus = trimmed.indexOf(u'+');
    InstalledVersion installed;
    installed.version = withoutLeadingV(plus < 0 ? trimmed : trimmed.left(plus));
    if (plus >= 0)
        installed.buildNumber = readWhole(trimmed.mid(plus + 1)).value_or(0);
    return installed;
}

QString updateMessageFor(const std::exception_ptr &error)
{
    const QString unknown = u"unknown error"_s;
    return error ? describeFailure(error, unknown) : unknown;
}
