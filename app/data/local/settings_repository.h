/*
 * Reads and writes the terminal's settings through two templates, value and setValue, to which the
 * plain accessors pass a key constant. The key fixes the type, so an accessor whose declared type
 * differs from its key's does not compile. These accessors are ordinary functions that hand back
 * the template's task, and the caller awaits that task to get the value or the failure. Secrets
 * take a separate path, through private helpers for the secure store. The signed-in staff member
 * spans both: the record is a setting and its token a secret, and separate calls write them.
 */
#pragma once

#include "core/json.h"
#include "data/local/setting_keys.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class Clock;

// What the printer settings save writes together.
struct PrinterSettingsValues
{
    // Starts as an empty object and not as a null JSON value, in line with the rule that the
    // stored maps are JSON objects.
    Json printerConfig = Json::object();
    QString receiptPrintMode;
    // These defaults are not the stored settings. A caller that builds a fresh struct and sets
    // only printPreviewEnabled also saves receiptPrintingEnabled = true and useServerLayout =
    // false, so fill in every field before the save.
    bool receiptPrintingEnabled = true;
    bool printPreviewEnabled = false;
    bool useServerLayout = false;
    QString preparationPrintMode;
};
// A forward declaration is enough for _offlineStore to return this type by value; the complete
// type is needed only where that function is defined or called.
class OfflineCredentialStore;
class SecureStore;
class SyncStateStore;

// Typed settings of the terminal over `sync_state_entries`, and its secrets (tokens, pairing
// attempt, offline sign-in records), which live only in the secure store. Holds no state: every
// reader queries, so any number of instances agree. Readers never fail on content; only a failure
// of the database (or a refusing secure store, for secret writes) reaches the caller.
class SettingsRepository final
{
public:
    using FolderProvider = std::function<QString()>;

    // The table, the secret store and the clock are kept as references, so they must outlive the
    // repository and any task it has started. Only the folder provider is held by value.
    SettingsRepository(SyncStateStore &table, SecureStore &secrets, const Clock &clock,
                       FolderProvider dataFolder);

    // The one reader and writer of the plain settings (data/local/setting_keys.h). A key read
    // from the configuration reads the stored terminal configuration too.
    template<typename T>
    QCoro::Task<T> value(SettingKey<T> key);
    // T is deduced from both arguments and they must agree. For a key of type
    // SettingKey<std::optional<QString>> a plain QString gives a second, different T and does not
    // compile, which is why the setters of such keys wrap their argument in std::optional. The
    // value is taken by copy, so the task does not refer to the caller's variable.
    template<typename T>
    QCoro::Task<void> setValue(SettingKey<T> key, T newValue);

    // Plain texts.
    QCoro::Task<std::optional<QString>> baseUrl() { return value(SettingKeys::baseUrl); }
    // The optional built here always holds a value: an empty url is passed on as a present, empty
    // text and not as the absence of one.
    QCoro::Task<void> setBaseUrl(QString url) { return setValue(SettingKeys::baseUrl, std::optional(url)); }
    QCoro::Task<std::optional<QString>> networkProxy() { return value(SettingKeys::networkProxy); }
    QCoro::Task<void> setNetworkProxy(QString proxy)
    {
        return setValue(SettingKeys::networkProxy, std::optional(proxy));
    }
    QCoro::Task<std::optional<QString>> locale() { return value(SettingKeys::locale); }
    QCoro::Task<void> setLocale(QString locale) { return setValue(SettingKeys::locale, std::optional(locale)); }

    // Maps: always a JSON object the caller may change and store again.
    QCoro::Task<Json> terminalConfig() { return value(SettingKeys::terminalConfig); }
    QCoro::Task<void> saveTerminalConfig(Json config) { return setValue(SettingKeys::terminalConfig, config); }
    QCoro::Task<Json> printerConfig() { return value(SettingKeys::printerConfig); }
    QCoro::Task<void> setPrinterConfig(Json config) { return setValue(SettingKeys::printerConfig, config); }

    // Printing.
    QCoro::Task<QString> preparationPrintMode() { return value(SettingKeys::preparationPrintMode); }
    QCoro::Task<void> setPreparationPrintMode(QString mode)
    {
        return setValue(SettingKeys::preparationPrintMode, mode);
    }
    // The result is a plain QString, so a caller cannot tell from it whether an entry is stored.
    // Where that difference matters the key has an optional type, as baseUrl has.
    QCoro::Task<QString> receiptPrintMode() { return value(SettingKeys::receiptPrintMode); }
    QCoro::Task<void> setReceiptPrintMode(QString mode) { return setValue(SettingKeys::receiptPrintMode, mode); }
    QCoro::Task<bool> receiptPrintingEnabled() { return value(SettingKeys::receiptPrintingEnabled); }
    QCoro::Task<void> setReceiptPrintingEnabled(bool enabled)
    {
        return setValue(SettingKeys::receiptPrintingEnabled, enabled);
    }
    QCoro::Task<bool> printPreviewEnabled() { return value(SettingKeys::printPreviewEnabled); }
    QCoro::Task<void> setPrintPreviewEnabled(bool enabled)
    {
        return setValue(SettingKeys::printPreviewEnabled, enabled);
    }
    QCoro::Task<bool> useServerLayout() { return value(SettingKeys::useServerLayout); }
    QCoro::Task<void> setUseServerLayout(bool enabled) { return setValue(SettingKeys::useServerLayout, enabled); }
    // `printer_config` and the five print settings in one transaction: all are written or none.
    QCoro::Task<void> savePrinterSettings(PrinterSettingsValues values);
    QCoro::Task<bool> printPaused() { return value(SettingKeys::printPaused); }
    QCoro::Task<void> setPrintPaused(bool paused) { return setValue(SettingKeys::printPaused, paused); }

    // Ticket numbering.
    QCoro::Task<QString> ticketNumberMode() { return value(SettingKeys::ticketNumberMode); }
    QCoro::Task<void> setTicketNumberMode(QString mode) { return setValue(SettingKeys::ticketNumberMode, mode); }
    QCoro::Task<std::optional<QString>> pendingTicketNumberMode()
    {
        return value(SettingKeys::pendingTicketNumberMode);
    }
    QCoro::Task<void> setPendingTicketNumberMode(QString mode)
    {
        return setValue(SettingKeys::pendingTicketNumberMode, std::optional(mode));
    }
    QCoro::Task<void> clearPendingTicketNumberMode()
    {
        // The type is spelled out because std::nullopt would not let T be deduced. The empty
        // optional stands for no pending mode, which an empty text would not.
        return setValue(SettingKeys::pendingTicketNumberMode, std::optional<QString>());
    }
    QCoro::Task<void> adoptServerTicketNumberMode(QString mode);
    // Static and given the configuration as an argument, so it also works on one that has not been
    // stored.
    [[nodiscard]] static QString ticketNumberModeFromConfig(const Json &config);

    // Catalogue display, journal, switches.
    QCoro::Task<bool> showProductImages() { return value(SettingKeys::showProductImages); }
    QCoro::Task<void> setShowProductImages(bool show) { return setValue(SettingKeys::showProductImages, show); }
    QCoro::Task<bool> showProductsWithoutImage() { return value(SettingKeys::showProductsWithoutImage); }
    QCoro::Task<void> setShowProductsWithoutImage(bool show)
    {
        return setValue(SettingKeys::showProductsWithoutImage, show);
    }
    QCoro::Task<bool> sessionReportShowItems() { return value(SettingKeys::sessionReportShowItems); }
    QCoro::Task<void> setSessionReportShowItems(bool show)
    {
        return setValue(SettingKeys::sessionReportShowItems, show);
    }
    QCoro::Task<bool> offlineMode() { return value(SettingKeys::offlineMode); }
    QCoro::Task<void> setOfflineMode(bool offline) { return setValue(SettingKeys::offlineMode, offline); }
    QCoro::Task<bool> updatesBlocked() { return value(SettingKeys::updatesBlocked); }
    QCoro::Task<void> setUpdatesBlocked(bool blocked) { return setValue(SettingKeys::updatesBlocked, blocked); }

    // Scale and scanner.
    QCoro::Task<bool> scaleEnabled() { return value(SettingKeys::scaleEnabled); }
    // This setter and the others of the scale and the scanner pass on one key each. Changing mode,
    // port and brand takes three tasks, with no shared transaction such as savePrinterSettings
    // has.
    QCoro::Task<void> setScaleEnabled(bool enabled) { return setValue(SettingKeys::scaleEnabled, enabled); }
    QCoro::Task<QString> scaleMode() { return value(SettingKeys::scaleMode); }
    QCoro::Task<void> setScaleMode(QString mode) { return setValue(SettingKeys::scaleMode, mode); }
    QCoro::Task<QString> scalePort() { return value(SettingKeys::scalePort); }
    QCoro::Task<void> setScalePort(QString port) { return setValue(SettingKeys::scalePort, port); }
    QCoro::Task<QString> scaleBridgeUrl() { return value(SettingKeys::scaleBridgeUrl); }
    QCoro::Task<void> setScaleBridgeUrl(QString url) { return setValue(SettingKeys::scaleBridgeUrl, url); }
    QCoro::Task<QString> scaleBrand() { return value(SettingKeys::scaleBrand); }
    QCoro::Task<void> setScaleBrand(QString brand) { return setValue(SettingKeys::scaleBrand, brand); }
    QCoro::Task<bool> scannerEnabled() { return value(SettingKeys::scannerEnabled); }
    QCoro::Task<void> setScannerEnabled(bool enabled) { return setValue(SettingKeys::scannerEnabled, enabled); }
    QCoro::Task<QString> scannerMode() { return value(SettingKeys::scannerMode); }
    QCoro::Task<void> setScannerMode(QString mode) { return setValue(SettingKeys::scannerMode, mode); }
    QCoro::Task<QString> scannerPort() { return value(SettingKeys::scannerPort); }
    QCoro::Task<void> setScannerPort(QString port) { return setValue(SettingKeys::scannerPort, port); }
    QCoro::Task<QString> scannerBridgeUrl() { return value(SettingKeys::scannerBridgeUrl); }
    QCoro::Task<void> setScannerBridgeUrl(QString url) { return setValue(SettingKeys::scannerBridgeUrl, url); }
    QCoro::Task<QString> scannerBrand() { return value(SettingKeys::scannerBrand); }
    QCoro::Task<void> setScannerBrand(QString brand) { return setValue(SettingKeys::scannerBrand, brand); }

    // The server's clock as the terminal approximates it (local time plus the stored offset).
    QCoro::Task<QDateTime> serverNow();

    // Terminal and staff tokens. A token counts only when it is visible ASCII (0x21 to 0x7E);
    // anything else, the empty text included, reads as none.
    QCoro::Task<std::optional<QString>> token();
    QCoro::Task<void> setToken(QString token);
    QCoro::Task<void> clearToken();
    QCoro::Task<std::optional<QString>> staffToken();
    QCoro::Task<void> setStaffToken(QString token);

    // The signed-in staff member (no secret: kept in the table). Clearing it clears the staff token.
    QCoro::Task<std::optional<Json>> staff() { return value(SettingKeys::staffSession); }
    QCoro::Task<void> setStaff(Json staff) { return setValue(SettingKeys::staffSession, std::optional(staff)); }
    QCoro::Task<void> clearStaff();

    QCoro::Task<std::optional<Json>> pairingAttempt();
    QCoro::Task<void> savePairingAttempt(Json attempt);
    QCoro::Task<void> clearPairingAttempt();

    // Leaving the secret out passes std::nullopt, which stays distinct from a secret that is an
    // empty text.
    QCoro::Task<std::optional<Json>> findOfflineStaff(QString identifier, QString mode,
                                                      std::optional<QString> secret = {});
    // The secret is the fourth argument here and the third in findOfflineStaff, because the staff
    // record comes before it.
    QCoro::Task<void> rememberOfflineCredential(QString identifier, QString mode, Json staff,
                                                std::optional<QString> secret = {});

    // Needs no instance, so a text can be tested before it is stored. By the token rule above, a
    // trailing line break (0x0A) or a space (0x20) is enough to make a token count as none.
    [[nodiscard]] static bool isUsableToken(const QString &token);
    [[nodiscard]] QStringList _tokenFileCandidates() const;

private:
    // The helpers take their texts by value because a coroutine keeps a reference parameter only
    // as a reference: after a suspension the caller's temporary could be gone.
    QCoro::Task<std::optional<QString>> _read(QString key);
    QCoro::Task<void> _write(QString key, QString value);
    QCoro::Task<void> _delete(QString key);
    QCoro::Task<std::optional<QString>> _readSecret(QString key);
    QCoro::Task<std::optional<QString>> _readToken(QString key);
    QCoro::Task<void> _writeSecret(QString key, QString value);
    QCoro::Task<void> _deleteSecret(QString key);
    // Returns an object of its own to each call; the repository keeps no member of this type,
    // which fits its rule of holding no state.
    OfflineCredentialStore _offlineStore();

    SyncStateStore &_table;
    SecureStore &_secrets;
    const Clock &_clock;
    // Kept as a function and not as a path, so constructing the repository does not fix the
    // folder. An empty function throws std::bad_function_call when it is called.
    FolderProvider _dataFolder;
};

// The templates have no body in this header, so these lines promise instances that are made once,
// beside the definitions. A setting of a new type, say SettingKey<int>, needs a line here for
// value and one for setValue, each with its matching explicit instantiation, or the link fails.
extern template QCoro::Task<bool> SettingsRepository::value(SettingKey<bool>);
extern template QCoro::Task<QString> SettingsRepository::value(SettingKey<QString>);
extern template QCoro::Task<std::optional<QString>> SettingsRepository::value(SettingKey<std::optional<QString>>);
extern template QCoro::Task<Json> SettingsRepository::value(SettingKey<Json>);
extern template QCoro::Task<std::optional<Json>> SettingsRepository::value(SettingKey<std::optional<Json>>);
// The same five types as for value, so whatever type can be read can also be stored.
extern template QCoro::Task<void> SettingsRepository::setValue(SettingKey<bool>, bool);
extern template QCoro::Task<void> SettingsRepository::setValue(SettingKey<QString>, QString);
extern template QCoro::Task<void> SettingsRepository::setValue(SettingKey<std::optional<QString>>,
                                                               std::optional<QString>);
extern template QCoro::Task<void> SettingsRepository::setValue(SettingKey<Json>, Json);
extern template QCoro::Task<void> SettingsRepository::setValue(SettingKey<std::optional<Json>>, std::optional<Json>);
