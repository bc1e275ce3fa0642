#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

// One published release as the update server describes it. Built only from JSON; a key present
// with a value of the wrong type makes the whole reading fail (InvalidDataError).
class AppRelease final
{
public:
    // "version" is read as its text trimmed, without one leading "v" or "V", cut before the first
    // "+" and trimmed again; the part after the "+" gives the build when "build_number" does not.
    [[nodiscard]] static AppRelease fromJson(const Json &json);
    // The twelve keys in their order, so that fromJson of the result gives the same release,
    // whatever version text the release was read from.
    [[nodiscard]] Json toJson() const;

    // The version alone when the build is below 1, else version + "+" + build.
    [[nodiscard]] QString displayVersion() const;

    QString application;
    QString platform;
    QString version;
    qint64 buildNumber = 0;
    QString url;
    QString sha256;
    bool mandatory = true;
    bool urgent = false;
    qint64 urgentCountdownSeconds = 60;
    std::optional<QString> notes;
    qint64 size = 0;
    std::optional<QString> publishedAt;

    friend bool operator==(const AppRelease &, const AppRelease &) = default;
};

// The version of a program: the running one, or a release's when two releases are compared.
struct InstalledVersion
{
    QString version;
    qint64 buildNumber = 0;

    // Reads "1.4.0+15", " v1.4.0 ": the text before "+" trimmed without one leading v/V, and the
    // build after "+" when it reads as a whole number (else 0).
    [[nodiscard]] static InstalledVersion parse(const QString &text);
    friend bool operator==(const InstalledVersion &, const InstalledVersion &) = default;
};
