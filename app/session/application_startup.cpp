/*
 * Gathers what the terminal needs at start from the database, the settings, the environment and
 * token files. _provisionPairing writes the token and origin into the settings; the two read steps
 * then fill a StartupValues, from which config() and flags() derive what the rest of start-up
 * uses. The first read step may overlap provisioning, while the second takes its result and so has
 * to follow it. Resolving the terminal identity is also a write when none is stored yet.
 */
#include "application_startup.h"

#include "session/startup_log.h"
#include "core/uuid_generator.h"
#include "data/local/answered_row.h"
#include "data/local/app_state_repository.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "i18n/app_strings.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

AppConfig StartupValues::config(const QString &defaultBaseUrl) const
{
    // Trimming comes before the test, so a stored origin of blanks counts as none and gives the
    // default.
    const QString origin = storedBaseUrl.value_or(QString()).trimmed();
    return AppConfig{origin.isEmpty() ? defaultBaseUrl : origin};
}

StartupFlags StartupValues::flags() const
{
    StartupFlags flags;
    // Presence alone decides here, while an empty token counts as no token on the next line.
    flags.hasStaff = staff.has_value();
    flags.hasToken = token.has_value() && !token->isEmpty();
    flags.resumeScreen = resumeScreen;
    if (staff && staff->is_object()) {
        // The type is tested before the value is taken, as get would throw on a non-string. A
        // member without work_mode, or with a number there, leaves tableMode false.
        const auto mode = staff->find("work_mode");
        flags.tableMode = mode != staff->end() && mode->is_string() && mode->get<std::string>() == "table";
    }
    flags.updatesBlocked = updatesBlocked;
    return flags;
}

QCoro::Task<ProvisionedToken> _provisionPairing(SettingsRepository &settings, QStringList tokenFiles)
{
    ProvisionedToken provisioned;
    // An unset variable reads as empty, so unset and blank both fall through to the stored token.
    const QString envToken = qEnvironmentVariable("TILLO_ZANTO_TOKEN").trimmed();
    if (!envToken.isEmpty()) {
        co_await settings.setToken(envToken);
    } else {
        const auto stored = co_await settings.token();
        // Files are opened only when no token is stored: a file left on the disk cannot replace a
        // token already in place.
        const auto fromFile = !stored || stored->isEmpty() ? _tokenFromFile(tokenFiles) : std::nullopt;
        if (fromFile) {
            co_await settings.setToken(*fromFile);
        } else {
            // Known with no token is a definite answer too: nothing was stored and no file had
            // one. After either write above, known stays false and the token is read back from the
            // settings.
            provisioned.known = true;
            provisioned.token = stored;
        }
    }
    const QString envOrigin = qEnvironmentVariable("TILLO_ZANTO_BASE_URL").trimmed();
    if (!envOrigin.isEmpty()) {
        co_await settings.setBaseUrl(envOrigin);
    }
    co_return provisioned;
}

std::optional<QString> _tokenFromFile(const QStringList &candidates)
{
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            _logDiagnostic(u"Fichier de jeton illisible, ignoré : "_s + path);
            continue;
        }
        QByteArray bytes = file.readAll();
        // Removed before decoding, so the mark can neither become part of the token nor upset the
        // byte comparison below.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        const QString text = QString::fromUtf8(bytes);
        // Invalid sequences decode to replacement characters, so the round trip tells them apart.
        if (text.toUtf8() != bytes) {
            _logDiagnostic(u"Fichier de jeton non UTF-8, ignoré : "_s + path);
            continue;
        }
        const QString token = text.trimmed();
        if (!token.isEmpty())
            return token;
    }
    return std::nullopt;
}

QCoro::Task<QString> _resolveTerminalUuid(ZantoDatabase &database)
{
    const std::optional<QString> stored = co_await readSyncState(database, AnsweredRow::terminalIdentityKey);
    if (stored)
        co_return *stored;
    // First start: the new identity is stored before it is returned, so later starts find the same
    // one.
    const QString uuid = SystemUuidGenerator::instance().next();
    SyncStateEntriesCompanion entry;
    entry.key = AnsweredRow::terminalIdentityKey;
    entry.value = uuid;
    co_await database.insert(database.syncStateEntries(), std::move(entry));
    co_return uuid;
}

QCoro::Task<bool> _resolveHubRole(ZantoDatabase &database)
{
    const std::optional<QString> stored = co_await readSyncState(database, u"p2p_is_hub"_s);
    // A missing row compares unequal to the text, so a terminal with nothing stored is not a hub.
    co_return stored == u"1"_s;
}

QCoro::Task<QString> _resolveLocale(SettingsRepository &settings, QString systemLocaleName)
{
    const auto stored = co_await settings.locale();
    co_return AppStrings::resolveLanguage(stored.value_or(QString()), systemLocaleName);
}

QCoro::Task<std::optional<QString>> _resolveResumeScreen(ZantoDatabase &database)
{
    const AppStateEntriesTable &table = database.appStateEntries();
    // The table is captured by reference, so the database must outlive the returned task.
    return database.run([&table](Connection &c) {
        return AppStateRepository::read(c, table, QString::fromUtf16(AppStateRepository::resumeScreenKey));
    });
}

namespace {

// Wraps a value already in hand as a task, so that both branches of the token choice below have
// one type.
QCoro::Task<std::optional<QString>> alreadyRead(std::optional<QString> value)
{
    co_return value;
}

} // namespace

QCoro::Task<StartupValues> readUnprovisionedStartupValues(ZantoDatabase &database, SettingsRepository &settings,
                                                          QString systemLocaleName)
{
    // Started together (tasks run eagerly up to their first wait), awaited in order.
    auto uuid = _resolveTerminalUuid(database);
    // These tasks keep references to the database and the settings; both must live until the last
    // await below.
    auto hub = _resolveHubRole(database);
    auto locale = _resolveLocale(settings, systemLocaleName);
    auto staff = settings.staff();
    auto resume = _resolveResumeScreen(database);
    auto blocked = settings.updatesBlocked();

    StartupValues values;
    values.terminalUuid = co_await std::move(uuid);
    values.isHub = co_await std::move(hub);
    values.locale = co_await std::move(locale);
    values.staff = co_await std::move(staff);
    values.resumeScreen = co_await std::move(resume);
    values.updatesBlocked = co_await std::move(blocked);
    co_return values;
}

QCoro::Task<StartupValues> readProvisionedStartupValues(StartupValues values, SettingsRepository &settings,
                                                        ProvisionedToken provisioned)
{
    auto origin = settings.baseUrl();
    // With TILLO_ZANTO_TOKEN set, known is false and the token just written is read. With a token
    // already stored and no variable, known is true and the settings are not asked again.
    auto token = provisioned.known ? alreadyRead(std::move(provisioned.token)) : settings.token();
    values.storedBaseUrl = co_await std::move(origin);
    values.token = co_await std::move(token);
    co_return values;
}
