#pragma once

#include "core/session_startup.h"

#include <QString>

// Start with the desktop session through an XDG autostart entry, "tillo-zanto.desktop" under
// $XDG_CONFIG_HOME/autostart (or ~/.config/autostart).
class XdgAutostart final : public SessionStartup
{
public:
    // configHome empty: taken from the environment at each call.
    explicit XdgAutostart(QString programPath, QString configHome = {});

    [[nodiscard]] QCoro::Task<bool> isEnabled() override;
    [[nodiscard]] QCoro::Task<bool> setEnabled(bool enabled) override;

    [[nodiscard]] QString entryPath() const;

    // The Exec value that starts exactly this program, escaped for a desktop entry.
    [[nodiscard]] static QString execValue(const QString &programPath);
    // The program of an Exec value (first argument, quotes and escapes undone); empty when the
    // value cannot be read.
    [[nodiscard]] static QString programOfExec(const QString &value);

private:
    QString _programPath;
    QString _configHome;
};
