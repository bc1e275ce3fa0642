/*
 * Reads and writes the terminal's settings and secrets as coroutines over two stores. A plain
 * setting passes through value() and setValue(), where the key's type and rule turn table text
 * into a value and back, and the terminal configuration is asked when the row leaves the answer
 * open. Secrets pass through _readSecret(), _writeSecret() and _deleteSecret(), which use the
 * protected store and clear the copy of the same name from the table. Tokens add a check of their
 * characters, and offline credentials reach the secrets through callbacks to the same three
 * methods.
 */
#include "data/local/settings_repository.h"

#include "core/clock.h"
#include "core/outside_json.h"
#include "data/local/offline_credential_store.h"
#include "data/local/offline_credentials.h"
#include "data/local/secure_store.h"
#include "data/local/sync_state_store.h"
#include "data/sync/terminal_config.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <cmath>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSettings, "zanto.settings")

namespace {

// These names are the key in both stores, which lets a secret found in the table move under the
// same name. A changed name would lose touch with the value already stored.
const QString kTerminalToken = u"zanto_terminal_token"_s;
const QString kStaffToken = u"zanto_staff_token"_s;
const QString kPairingAttempt = u"zanto_pairing_attempt"_s;

// A JSON object from stored text, or none for anything else.
std::optional<Json> objectFrom(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    Json parsed = parseOutsideJson(*text);
    // An array or a number is valid JSON but is refused too, since callers look up entries by
    // name.
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

} // namespace

SettingsRepository::SettingsRepository(SyncStateStore &table, SecureStore &secrets,
                                       const Clock &clock, FolderProvider dataFolder)
    : _table(table), _secrets(secrets), _clock(clock), _dataFolder(std::move(dataFolder))
{
}

// Strings are taken by value here and in the methods below: a coroutine can resume after the
// caller's own text is gone, so it needs a copy in its frame.
QCoro::Task<std::optional<QString>> SettingsRepository::_read(QString key)
{
    co_return co_await _table.read(std::move(key));
}

QCoro::Task<void> SettingsRepository::_write(QString key, QString value)
{
    co_await _table.write(std::move(key), std::move(value));
}

QCoro::Task<void> SettingsRepository::_delete(QString key)
{
    co_await _table.remove(std::move(key));
}

namespace {

// What a stored text reads as, by the key's rule; none when the terminal configuration decides.
std::optional<bool> readStored(const SettingKey<bool> &key, const std::optional<QString> &stored)
{
    // An empty optional equals no text, so a missing row falls through both comparisons.
    if (stored == u"1"_s)
        return true;
    if (stored == u"0"_s)
        return false;
    // Only a missing row is left to the server. A stored "yes" reads as the fallback even when the
    // key names an entry.
    if (!stored && key.configEntry)
        return std::nullopt;
    return key.fallback;
}

// For a choice, unknown text is treated like a missing row, unlike for a flag. A stored "auto" for
// ticketNumberMode goes on to the server's text, while a stored "serial" for scaleMode, which
// names no entry, reads as "usb".
std::optional<QString> readStored(const SettingKey<QString> &key, const std::optional<QString> &stored)
{
    if (key.rule == SettingRule::Choice) {
        if (stored && key.allowed.contains(*stored))
            return *stored;
        if (key.configEntry)
            return std::nullopt;
        return key.fallback;
    }
    const QString text = stored ? stored->trimmed() : QString();
    return text.isEmpty() ? key.fallback : text;
}

// The outer optional says whether the answer is settled, the inner one whether there is a value. A
// missing text is thus a settled "none", and value() does not go on to the configuration.
std::optional<std::optional<QString>> readStored(const SettingKey<std::optional<QString>> &key,
                                                 const std::optional<QString> &stored)
{
    if (key.rule == SettingRule::Choice)
        return stored && key.allowed.contains(*stored) ? stored : key.fallback;
    return stored;
}

std::optional<Json> readStored(const SettingKey<Json> &key, const std::optional<QString> &stored)
{
    return objectFrom(stored).value_or(key.fallback);
}

std::optional<std::optional<Json>> readStored(const SettingKey<std::optional<Json>> &key,
                                              const std::optional<QString> &stored)
{
    const std::optional<Json> object = objectFrom(stored);
    // The staff session has no fallback, so damaged text reads as no session instead of failing.
    return object ? object : key.fallback;
}

// Reached only after readStored() gave none, which for a flag requires a configuration entry, so
// configEntry is not null here.
bool readFromConfig(const SettingKey<bool> &key, const Json &config)
{
    return TerminalConfig::switchOn(TerminalConfig(config).settings(), key.configEntry);
}

QString readFromConfig(const SettingKey<QString> &key, const Json &config)
{
    const std::optional<QString> text = TerminalConfig::text(TerminalConfig(config).settings(), key.configEntry);
    // The server's text has to pass the same list as a stored one; an unknown mode ends at the
    // fallback.
    return text && key.allowed.contains(*text) ? *text : key.fallback;
}

// The plain overloads above win for bool and QString. This one serves the other types, whose
// readStored() settles every case, and is there so that value() compiles for them.
template<typename T>
T readFromConfig(const SettingKey<T> &key, const Json &)
{
    // Only flags and choices name a configuration entry.
    return key.fallback;
}

QString choiceToWrite(const QStringList &allowed, const QString &value, const QString &refused)
{
    return allowed.contains(value) ? value : refused;
}

// The text a value is stored as, by the key's rule; none deletes the row.
std::optional<QString> textToStore(const SettingKey<bool> &, bool value)
{
    return value ? u"1"_s : u"0"_s;
}

std::optional<QString> textToStore(const SettingKey<QString> &key, const QString &value)
{
    // A value outside the list is replaced, not rejected: "auto" for ticketNumberMode is stored as
    // "server", its fallback, as that key names no `refused` text.
    if (key.rule == SettingRule::Choice)
        return choiceToWrite(key.allowed, value, key.refused.isEmpty() ? key.fallback : key.refused);
    return value.trimmed();
}

std::optional<QString> textToStore(const SettingKey<std::optional<QString>> &key,
                                   const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    // There is no step to the fallback here, since it may be none; a choice key of this type has
    // to name its `refused` text.
    if (key.rule == SettingRule::Choice)
        return choiceToWrite(key.allowed, *value, key.refused);
    return key.trimOnWrite ? value->trimmed() : *value;
}

std::optional<QString> textToStore(const SettingKey<Json> &, const Json &value)
{
    // dump() throws when a text inside is not valid UTF-8, so such a value ends the save before
    // the table is touched.
    return fromStd(value.dump());
}

std::optional<QString> textToStore(const SettingKey<std::optional<Json>> &, const std::optional<Json> &value)
{
    if (!value)
        return std::nullopt;
    return fromStd(value->dump());
}

} // namespace

// Reads the key's own row first and the configuration row only if the answer is still open. A
// missing or damaged configuration counts as an empty object, so the caller gets a value either
// way.
template<typename T>
QCoro::Task<T> SettingsRepository::value(SettingKey<T> key)
{
    const std::optional<QString> stored = co_await _read(key.name);
    std::optional<T> read = readStored(key, stored);
    if (read)
        co_return std::move(*read);
    const std::optional<QString> config = co_await _read(SettingKeys::terminalConfig.name);
    co_return readFromConfig(key, objectFrom(config).value_or(Json::object()));
}

template<typename T>
QCoro::Task<void> SettingsRepository::setValue(SettingKey<T> key, T newValue)
{
    const std::optional<QString> text = textToStore(key, newValue);
    // Deleting the row keeps "none" apart from an empty text, which a Text key stores and reads
    // back as such.
    if (!text) {
        co_await _delete(key.name);
        co_return;
    }
    co_await _write(key.name, *text);
}

QCoro::Task<void> SettingsRepository::savePrinterSettings(PrinterSettingsValues values)
{
    std::vector<std::pair<QString, QString>> entries;
    // Generic, so each pair reaches the textToStore() overload for its key's type. A value without
    // text would be left out and its old row kept, but the types added below always give one.
    const auto add = [&entries](const auto &key, const auto &value) {
        if (const std::optional<QString> text = textToStore(key, value))
            entries.emplace_back(key.name, *text);
    };
    add(SettingKeys::printerConfig, values.printerConfig);
    add(SettingKeys::receiptPrintMode, values.receiptPrintMode);
    add(SettingKeys::receiptPrintingEnabled, values.receiptPrintingEnabled);
    add(SettingKeys::printPreviewEnabled, values.printPreviewEnabled);
    add(SettingKeys::useServerLayout, values.useServerLayout);
    add(SettingKeys::preparationPrintMode, values.preparationPrintMode);
    // All values are already text at this point, so a failed conversion leaves every row as it
    // was.
    co_await _table.writeAll(std::move(entries));
}

// The templates are defined here, so other files can link only to the types listed. A setting of a
// new type needs a line for value() and one for setValue(), besides its own readStored() and
// textToStore().
template QCoro::Task<bool> SettingsRepository::value(SettingKey<bool>);
template QCoro::Task<QString> SettingsRepository::value(SettingKey<QString>);
template QCoro::Task<std::optional<QString>> SettingsRepository::value(SettingKey<std::optional<QString>>);
template QCoro::Task<Json> SettingsRepository::value(SettingKey<Json>);
template QCoro::Task<std::optional<Json>> SettingsRepository::value(SettingKey<std::optional<Json>>);
template QCoro::Task<void> SettingsRepository::setValue(SettingKey<bool>, bool);
template QCoro::Task<void> SettingsRepository::setValue(SettingKey<QString>, QString);
template QCoro::Task<void> SettingsRepository::setValue(SettingKey<std::optional<QString>>, std::optional<QString>);
template QCoro::Task<void> SettingsRepository::setValue(SettingKey<Json>, Json);
template QCoro::Task<void> SettingsRepository::setValue(SettingKey<std::optional<Json>>, std::optional<Json>);

QString SettingsRepository::ticketNumberModeFromConfig(const Json &config)
{
    return TerminalConfig(config).ticketNumberMode();
}

QCoro::Task<void> SettingsRepository::adoptServerTicketNumberMode(QString mode)
{
    // A choice made on the terminal wins until the server has confirmed it.
    const std::optional<QString> pending = co_await pendingTicketNumberMode();
    // The server's mode is dropped, not kept for later; it has to be offered again once nothing is
    // pending.
    if (pending)
        co_return;
    co_await setTicketNumberMode(std::move(mode));
}

QCoro::Task<QDateTime> SettingsRepository::serverNow()
{
    const Json config = co_await terminalConfig();
    // The offset comes from the stored configuration and no request is made: with 90 seconds,
    // 10:00:00 on the terminal becomes 10:01:30.
    const qint64 offset = TerminalConfig(config).serverOffsetSeconds();
    co_return _clock.nowLocal().addSecs(offset);
}

// Secrets.

QCoro::Task<std::optional<QString>> SettingsRepository::_readSecret(QString key)
{
    // Stays empty when the protected store fails: the error is logged and a copy in the table can
    // still answer.
    std::optional<QString> protectedValue;
    try {
        protectedValue = co_await _secrets.read(key);
    } catch (const SecureStoreError &error) {
        qCWarning(lcSettings).noquote() << error.message();
    }
    const auto legacy = co_await _read(key);
    if (protectedValue) {
        // A copy left in the table by an older version goes even though it is not needed.
        if (legacy) {
            co_await _table.removeSecret(key);
        }
        co_return protectedValue;
    }
    if (!legacy)
        co_return std::nullopt;
    // The table copy may go only after the protected write has succeeded, or the sole copy would
    // be lost. After a failure it stays, the caller still gets the value and the next read tries
    // the move again.
    bool moved = false;
    try {
        co_await _secrets.write(key, *legacy);
        moved = true;
    } catch (const SecureStoreError &error) {
        qCWarning(lcSettings).noquote() << error.message();
    }
    if (moved) {
        co_await _table.removeSecret(key);
    }
    co_return legacy;
}

// The protected write comes first: if it throws, the error reaches the caller and the table row is
// untouched.
QCoro::Task<void> SettingsRepository::_writeSecret(QString key, QString value)
{
    co_await _secrets.write(key, std::move(value));
    co_await _delete(std::move(key));
}

// An error from the protected store ends the call before the table row goes, so the caller learns
// that the secret was not fully removed.
QCoro::Task<void> SettingsRepository::_deleteSecret(QString key)
{
    co_await _secrets.remove(key);
    co_await _delete(std::move(key));
}

// Accepts visible ASCII only, 0x21 to 0x7E: one space, line break or accented letter makes the
// whole token unusable. Empty is tested apart because all_of is true for an empty range.
bool SettingsRepository::isUsableToken(const QString &token)
{
    return !token.isEmpty() && std::all_of(token.cbegin(), token.cend(), [](QChar c) {
        return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
    });
}

QCoro::Task<std::optional<QString>> SettingsRepository::_readToken(QString key)
{
    const auto stored = co_await _readSecret(std::move(key));
    if (stored && isUsableToken(*stored))
        co_return stored;
    // An unusable token reads as none but is not deleted.
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SettingsRepository::token()
{
    return _readToken(kTerminalToken);
}
QCoro::Task<void> SettingsRepository::setToken(QString token)
{
    co_await _writeSecret(kTerminalToken, std::move(token));
}
QCoro::Task<void> SettingsRepository::clearToken()
{
    co_await _deleteSecret(kTerminalToken);
    // Reached only once the secret is removed. A file that cannot be deleted gives a warning and
    // the loop goes on to the next.
    for (const QString &path : _tokenFileCandidates()) {
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcSettings).noquote() << u"Cannot delete the token file "_s + path;
    }
}
QCoro::Task<std::optional<QString>> SettingsRepository::staffToken()
{
    return _readToken(kStaffToken);
}
QCoro::Task<void> SettingsRepository::setStaffToken(QString token)
{
    co_await _writeSecret(kStaffToken, std::move(token));
}

QStringList SettingsRepository::_tokenFileCandidates() const
{
    QStringList paths;
    paths << _dataFolder() + u"/token.txt"_s;
    paths << QCoreApplication::applicationDirPath() + u"/token.txt"_s;
    // Without this test an unset HOME would yield a path that starts at the root folder.
    if (qEnvironmentVariableIsSet("HOME"))
        paths << qEnvironmentVariable("HOME") + u"/tillo-zanto/token.txt"_s;
    return paths;
}

QCoro::Task<void> SettingsRepository::clearStaff()
{
    // The empty optional is spelled out because the template deduces its type from this argument
    // too; it makes setValue() delete the row.
    co_await setValue(SettingKeys::staffSession, std::optional<Json>());
    co_await _deleteSecret(kStaffToken);
}

QCoro::Task<std::optional<Json>> SettingsRepository::pairingAttempt()
{
    const auto stored = co_await _readSecret(kPairingAttempt);
    // Damaged text reads as none, just as if no attempt had been saved.
    co_return objectFrom(stored);
}
QCoro::Task<void> SettingsRepository::savePairingAttempt(Json attempt)
{
    co_await _writeSecret(kPairingAttempt, fromStd(attempt.dump()));
}
QCoro::Task<void> SettingsRepository::clearPairingAttempt()
{
    co_await _deleteSecret(kPairingAttempt);
}

// The callbacks capture this, so the returned store must not outlive the repository; both callers
// keep it as a local until their awaited work ends. Going through the secret methods gives
// credentials the same move out of the table as tokens.
OfflineCredentialStore SettingsRepository::_offlineStore()
{
    return OfflineCredentialStore(
        [this](QString key) { return _readSecret(std::move(key)); },
        [this](QString key, QString value) { return _writeSecret(std::move(key), std::move(value)); },
        [this](QString key) { return _deleteSecret(std::move(key)); });
}

QCoro::Task<std::optional<Json>> SettingsRepository::findOfflineStaff(
    QString identifier, QString mode, std::optional<QString> secret)
{
    OfflineCredentialStore store = _offlineStore();
    co_return co_await store.find(std::move(identifier), std::move(mode), std::move(secret));
}

QCoro::Task<void> SettingsRepository::rememberOfflineCredential(QString identifier, QString mode,
                                                                Json staff,
                                                                std::optional<QString> secret)
{
    OfflineCredentialStore store = _offlineStore();
    // Awaiting here keeps the local store, and the callbacks in it, alive until the work is done.
    // The time is taken as UTC, so it does not depend on the terminal's time zone.
    co_await store.remember(std::move(identifier), std::move(mode), std::move(staff), std::move(secret),
                            _clock.nowUtc());
}
