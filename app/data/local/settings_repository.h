#pragma once

#include "core/json.h"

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
    Json printerConfig = Json::object();
    QString receiptPrintMode;
    bool receiptPrintingEnabled = true;
    bool printPreviewEnabled = false;
    bool useServerLayout = false;
    QString preparationPrintMode;
};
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

    SettingsRepository(SyncStateStore &table, SecureStore &secrets, const Clock &clock,
                       FolderProvider dataFolder);

    // Plain texts.
    QCoro::Task<std::optional<QString>> baseUrl();
    QCoro::Task<void> setBaseUrl(QString url);
    QCoro::Task<std::optional<QString>> networkProxy();
    QCoro::Task<void> setNetworkProxy(QString proxy);
    QCoro::Task<std::optional<QString>> locale();
    QCoro::Task<void> setLocale(QString locale);

    // Maps: always a JSON object the caller may change and store again.
    QCoro::Task<Json> terminalConfig();
    QCoro::Task<void> saveTerminalConfig(Json config);
    QCoro::Task<Json> printerConfig();
    QCoro::Task<void> setPrinterConfig(Json config);

    // Printing.
    QCoro::Task<QString> preparationPrintMode();
    QCoro::Task<void> setPreparationPrintMode(QString mode);
    QCoro::Task<QString> receiptPrintMode();
    QCoro::Task<void> setReceiptPrintMode(QString mode);
    QCoro::Task<bool> receiptPrintingEnabled();
    QCoro::Task<void> setReceiptPrintingEnabled(bool enabled);
    QCoro::Task<bool> printPreviewEnabled();
    QCoro::Task<void> setPrintPreviewEnabled(bool enabled);
    QCoro::Task<bool> useServerLayout();
    QCoro::Task<void> setUseServerLayout(bool enabled);
    // `printer_config` and the five print settings in one transaction: all are written or none.
    QCoro::Task<void> savePrinterSettings(PrinterSettingsValues values);
    QCoro::Task<bool> printPaused();
    QCoro::Task<void> setPrintPaused(bool paused);

    // Ticket numbering.
    QCoro::Task<QString> ticketNumberMode();
    QCoro::Task<void> setTicketNumberMode(QString mode);
    QCoro::Task<std::optional<QString>> pendingTicketNumberMode();
    QCoro::Task<void> setPendingTicketNumberMode(QString mode);
    QCoro::Task<void> clearPendingTicketNumberMode();
    QCoro::Task<void> adoptServerTicketNumberMode(QString mode);
    [[nodiscard]] static QString ticketNumberModeFromConfig(const Json &config);

    // Catalogue display, journal, switches.
    QCoro::Task<bool> showProductImages();
    QCoro::Task<void> setShowProductImages(bool show);
    QCoro::Task<bool> showProductsWithoutImage();
    QCoro::Task<void> setShowProductsWithoutImage(bool show);
    QCoro::Task<bool> sessionReportShowItems();
    QCoro::Task<void> setSessionReportShowItems(bool show);
    QCoro::Task<bool> offlineMode();
    QCoro::Task<void> setOfflineMode(bool offline);
    QCoro::Task<bool> updatesBlocked();
    QCoro::Task<void> setUpdatesBlocked(bool blocked);

    // Scale and scanner.
    QCoro::Task<bool> scaleEnabled();
    QCoro::Task<void> setScaleEnabled(bool enabled);
    QCoro::Task<QString> scaleMode();
    QCoro::Task<void> setScaleMode(QString mode);
    QCoro::Task<QString> scalePort();
    QCoro::Task<void> setScalePort(QString port);
    QCoro::Task<QString> scaleBridgeUrl();
    QCoro::Task<void> setScaleBridgeUrl(QString url);
    QCoro::Task<QString> scaleBrand();
    QCoro::Task<void> setScaleBrand(QString brand);
    QCoro::Task<bool> scannerEnabled();
    QCoro::Task<void> setScannerEnabled(bool enabled);
    QCoro::Task<QString> scannerMode();
    QCoro::Task<void> setScannerMode(QString mode);
    QCoro::Task<QString> scannerPort();
    QCoro::Task<void> setScannerPort(QString port);
    QCoro::Task<QString> scannerBridgeUrl();
    QCoro::Task<void> setScannerBridgeUrl(QString url);
    QCoro::Task<QString> scannerBrand();
    QCoro::Task<void> setScannerBrand(QString brand);

    // The server's clock as the terminal approximates it (local time plus the stored offset).
    QCoro::Task<QDateTime> serverNow();

    // Terminal and staff tokens. A token counts only when it is visible ASCII (0x21 to 0x7E);
    // anything else, the empty text included, reads as none.
    QCoro::Task<std::optional<QString>> token();
    QCoro::Task<void> setToken(QString token);
    QCoro::Task<void> clearToken();
    QCoro::Task<std::optional<QString>> staffToken();
    QCoro::Task<void> setStaffToken(QString token);

    // The signed-in staff member (no secret: kept in the table).
    QCoro::Task<std::optional<Json>> staff();
    QCoro::Task<void> setStaff(Json staff);
    QCoro::Task<void> clearStaff();

    QCoro::Task<std::optional<Json>> pairingAttempt();
    QCoro::Task<void> savePairingAttempt(Json attempt);
    QCoro::Task<void> clearPairingAttempt();

    QCoro::Task<std::optional<Json>> findOfflineStaff(QString identifier, QString mode,
                                                      std::optional<QString> secret = {});
    QCoro::Task<void> rememberOfflineCredential(QString identifier, QString mode, Json staff,
                                                std::optional<QString> secret = {});

    [[nodiscard]] static bool isUsableToken(const QString &token);
    [[nodiscard]] QStringList _tokenFileCandidates() const;

private:
    QCoro::Task<std::optional<QString>> _read(QString key);
    QCoro::Task<void> _write(QString key, QString value);
    QCoro::Task<void> _delete(QString key);
    QCoro::Task<std::optional<QString>> _readSecret(QString key);
    QCoro::Task<void> _writeSecret(QString key, QString value);
    QCoro::Task<void> _deleteSecret(QString key);
    OfflineCredentialStore _offlineStore();

    QCoro::Task<bool> flagDefaultFalse(QString key);
    QCoro::Task<bool> flagDefaultTrue(QString key);
    QCoro::Task<bool> flagFromConfig(QString key, std::string configEntry);
    QCoro::Task<void> writeFlag(QString key, bool value);
    QCoro::Task<QString> choice(QString key, QStringList allowed, QString fallback);
    QCoro::Task<void> writeChoice(QString key, QString value, QStringList allowed,
                                  QString fallback);
    QCoro::Task<QString> trimmedText(QString key);
    QCoro::Task<QString> brand(QString key, QString fallback);
    QCoro::Task<Json> map(QString key);

    SyncStateStore &m_table;
    SecureStore &m_secrets;
    const Clock &m_clock;
    FolderProvider m_dataFolder;
};
