#pragma once

#include "core/app_config.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class SettingsRepository;
class ZantoDatabase;

// What start-up hands to the root view: the stored state of the terminal at this start.
struct StartupFlags
{
    bool hasStaff = false;
    bool hasToken = false;
    std::optional<QString> resumeScreen;
    bool tableMode = false;
    bool updatesBlocked = true;
};

// The eight values read at start, and what is derived from them.
struct StartupValues
{
    QString terminalUuid;
    bool isHub = false;
    std::optional<QString> storedBaseUrl;
    QString locale;
    std::optional<Json> staff;
    std::optional<QString> token;
    std::optional<QString> resumeScreen;
    bool updatesBlocked = true;

    // The stored origin trimmed, or the default when there is none.
    [[nodiscard]] AppConfig config(const QString &defaultBaseUrl) const;
    [[nodiscard]] StartupFlags flags() const;
};

// The stored token as provisioning read it and left it: the start-up reads need not ask the
// protected storage for it a second time. Unknown when provisioning stored one.
struct ProvisionedToken
{
    bool known = false;
    std::optional<QString> token;
};

// Stores the provisioned terminal token and server origin: TILLO_ZANTO_TOKEN (trimmed) replaces
// any stored token; else, when no token is stored, the first token file that holds one.
// TILLO_ZANTO_BASE_URL (trimmed) replaces the stored origin.
QCoro::Task<ProvisionedToken> _provisionPairing(SettingsRepository &settings, QStringList tokenFiles);

// The first non-empty (trimmed) token among the files, in order; missing files are skipped, and so
// is a file that cannot be read or is not valid UTF-8 (with a log entry). A UTF-8 byte-order mark
// is dropped.
[[nodiscard]] std::optional<QString> _tokenFromFile(const QStringList &candidates);

QCoro::Task<QString> _resolveTerminalUuid(ZantoDatabase &database);
QCoro::Task<bool> _resolveHubRole(ZantoDatabase &database);
QCoro::Task<QString> _resolveLocale(SettingsRepository &settings, QString systemLocaleName);
QCoro::Task<std::optional<QString>> _resolveResumeScreen(ZantoDatabase &database);

// The eight reads start values come from, in two steps so that the first can run while
// provisioning waits for the protected storage: the six values provisioning never writes (issued
// together; the database serves them in order), then the origin and the token, the token taken
// from provisioning when it knows it.
QCoro::Task<StartupValues> readUnprovisionedStartupValues(ZantoDatabase &database, SettingsRepository &settings,
                                                          QString systemLocaleName);
QCoro::Task<StartupValues> readProvisionedStartupValues(StartupValues values, SettingsRepository &settings,
                                                        ProvisionedToken provisioned);
