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

const QString kTerminalToken = u"zanto_terminal_token"_s;
const QString kStaffToken = u"zanto_staff_token"_s;
const QString kPairingAttempt = u"zanto_pairing_attempt"_s;
const QString kStaffSession = u"staff_session"_s;
const QString kTicketNumberMode = u"ticket_number_mode"_s;
const QString kPendingTicketNumberMode = u"ticket_number_mode_pending"_s;

const QStringList kPreparationModes = {u"auto"_s, u"local"_s, u"direct"_s, u"agent"_s};
const QStringList kReceiptModes = {u"agent"_s, u"direct"_s};
const QStringList kDeviceModes = {u"usb"_s, u"bluetooth"_s, u"bridge"_s};
const QStringList kTicketModes = {u"local"_s, u"server"_s};

// A JSON object from stored text, or none for anything else.
std::optional<Json> objectFrom(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    Json parsed = parseOutsideJson(*text);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

// One record of a ticket-mode write: "local" for exactly "local", "server" for anything else.
QString normalisedTicketMode(const QString &mode)
{
    return mode == u"local"_s ? u"local"_s : u"server"_s;
}

} // namespace

SettingsRepository::SettingsRepository(SyncStateStore &table, SecureStore &secrets,
                                       const Clock &clock, FolderProvider dataFolder)
    : m_table(table), m_secrets(secrets), m_clock(clock), m_dataFolder(std::move(dataFolder))
{
}

QCoro::Task<std::optional<QString>> SettingsRepository::_read(QString key)
{
    auto readTask = m_table.read(std::move(key));
    co_return co_await std::move(readTask);
}

QCoro::Task<void> SettingsRepository::_write(QString key, QString value)
{
    auto writeTask = m_table.write(std::move(key), std::move(value));
    co_await std::move(writeTask);
}

QCoro::Task<void> SettingsRepository::_delete(QString key)
{
    auto removeTask = m_table.remove(std::move(key));
    co_await std::move(removeTask);
}

QCoro::Task<bool> SettingsRepository::flagDefaultFalse(QString key)
{
    auto readTask = _read(std::move(key));
    const auto stored = co_await std::move(readTask);
    co_return stored == u"1"_s;
}

QCoro::Task<bool> SettingsRepository::flagDefaultTrue(QString key)
{
    auto readTask = _read(std::move(key));
    const auto stored = co_await std::move(readTask);
    co_return stored != u"0"_s;
}

QCoro::Task<bool> SettingsRepository::flagFromConfig(QString key, std::string configEntry)
{
    auto readTask = _read(std::move(key));
    const auto stored = co_await std::move(readTask);
    if (stored)
        co_return *stored != u"0"_s;
    Json storedConfig = co_await terminalConfig();
    const TerminalConfig config(std::move(storedConfig));
    co_return TerminalConfig::switchOn(config.settings(), configEntry.c_str());
}

QCoro::Task<void> SettingsRepository::writeFlag(QString key, bool value)
{
    auto writeTask = _write(std::move(key), value ? u"1"_s : u"0"_s);
    co_await std::move(writeTask);
}

QCoro::Task<QString> SettingsRepository::choice(QString key, QStringList allowed, QString fallback)
{
    auto readTask = _read(std::move(key));
    const auto stored = co_await std::move(readTask);
    co_return stored && allowed.contains(*stored) ? *stored : fallback;
}

QCoro::Task<void> SettingsRepository::writeChoice(QString key, QString value, QStringList allowed,
                                                  QString fallback)
{
    auto writeTask = _write(std::move(key), allowed.contains(value) ? value : fallback);
    co_await std::move(writeTask);
}

QCoro::Task<QString> SettingsRepository::trimmedText(QString key)
{
    auto readTask = _read(std::move(key));
    const auto stored = co_await std::move(readTask);
    co_return stored ? stored->trimmed() : QString();
}

QCoro::Task<QString> SettingsRepository::brand(QString key, QString fallback)
{
    auto trimmedTextTask = trimmedText(std::move(key));
    const QString stored = co_await std::move(trimmedTextTask);
    co_return stored.isEmpty() ? fallback : stored;
}

QCoro::Task<Json> SettingsRepository::map(QString key)
{
    auto readTask = _read(std::move(key));
    const auto stored = co_await std::move(readTask);
    co_return objectFrom(stored).value_or(Json::object());
}

QCoro::Task<std::optional<QString>> SettingsRepository::baseUrl()
{
    auto readTask = _read(u"api_base_url"_s);
    co_return co_await std::move(readTask);
}
QCoro::Task<void> SettingsRepository::setBaseUrl(QString url)
{
    auto writeTask = _write(u"api_base_url"_s, std::move(url));
    co_await std::move(writeTask);
}
QCoro::Task<std::optional<QString>> SettingsRepository::networkProxy()
{
    auto readTask = _read(u"network_proxy"_s);
    co_return co_await std::move(readTask);
}
QCoro::Task<void> SettingsRepository::setNetworkProxy(QString proxy)
{
    auto writeTask = _write(u"network_proxy"_s, proxy.trimmed());
    co_await std::move(writeTask);
}
QCoro::Task<std::optional<QString>> SettingsRepository::locale()
{
    auto readTask = _read(u"terminal_locale"_s);
    co_return co_await std::move(readTask);
}
QCoro::Task<void> SettingsRepository::setLocale(QString locale)
{
    auto writeTask = _write(u"terminal_locale"_s, std::move(locale));
    co_await std::move(writeTask);
}

QCoro::Task<Json> SettingsRepository::terminalConfig()
{
    auto mapTask = map(u"terminal_config"_s);
    co_return co_await std::move(mapTask);
}
QCoro::Task<void> SettingsRepository::saveTerminalConfig(Json config)
{
    auto writeTask = _write(u"terminal_config"_s, fromStd(config.dump()));
    co_await std::move(writeTask);
}
QCoro::Task<Json> SettingsRepository::printerConfig()
{
    auto mapTask = map(u"printer_config"_s);
    co_return co_await std::move(mapTask);
}
QCoro::Task<void> SettingsRepository::setPrinterConfig(Json config)
{
    auto writeTask = _write(u"printer_config"_s, fromStd(config.dump()));
    co_await std::move(writeTask);
}

QCoro::Task<QString> SettingsRepository::preparationPrintMode()
{
    auto choiceTask = choice(u"preparation_print_mode"_s, kPreparationModes, u"local"_s);
    co_return co_await std::move(choiceTask);
}
QCoro::Task<void> SettingsRepository::setPreparationPrintMode(QString mode)
{
    auto writeChoiceTask = writeChoice(u"preparation_print_mode"_s, std::move(mode),
                                       kPreparationModes, u"local"_s);
    co_await std::move(writeChoiceTask);
}
QCoro::Task<QString> SettingsRepository::receiptPrintMode()
{
    auto choiceTask = choice(u"receipt_print_mode"_s, kReceiptModes, u"direct"_s);
    co_return co_await std::move(choiceTask);
}
QCoro::Task<void> SettingsRepository::setReceiptPrintMode(QString mode)
{
    auto writeChoiceTask = writeChoice(u"receipt_print_mode"_s, std::move(mode), kReceiptModes, u"direct"_s);
    co_await std::move(writeChoiceTask);
}
QCoro::Task<bool> SettingsRepository::receiptPrintingEnabled()
{
    auto flagDefaultTrueTask = flagDefaultTrue(u"receipt_printing_enabled"_s);
    co_return co_await std::move(flagDefaultTrueTask);
}
QCoro::Task<void> SettingsRepository::setReceiptPrintingEnabled(bool enabled)
{
    auto writeFlagTask = writeFlag(u"receipt_printing_enabled"_s, enabled);
    co_await std::move(writeFlagTask);
}
QCoro::Task<bool> SettingsRepository::printPreviewEnabled()
{
    auto flagDefaultFalseTask = flagDefaultFalse(u"print_preview_enabled"_s);
    co_return co_await std::move(flagDefaultFalseTask);
}
QCoro::Task<void> SettingsRepository::setPrintPreviewEnabled(bool enabled)
{
    auto writeFlagTask = writeFlag(u"print_preview_enabled"_s, enabled);
    co_await std::move(writeFlagTask);
}
QCoro::Task<bool> SettingsRepository::useServerLayout()
{
    auto flagDefaultFalseTask = flagDefaultFalse(u"zanto_use_server_layout"_s);
    co_return co_await std::move(flagDefaultFalseTask);
}
QCoro::Task<void> SettingsRepository::setUseServerLayout(bool enabled)
{
    auto writeFlagTask = writeFlag(u"zanto_use_server_layout"_s, enabled);
    co_await std::move(writeFlagTask);
}
QCoro::Task<void> SettingsRepository::savePrinterSettings(PrinterSettingsValues values)
{
    const auto flagText = [](bool on) { return on ? u"1"_s : u"0"_s; };
    std::vector<std::pair<QString, QString>> entries;
    entries.emplace_back(u"printer_config"_s, fromStd(values.printerConfig.dump()));
    entries.emplace_back(u"receipt_print_mode"_s,
                         kReceiptModes.contains(values.receiptPrintMode) ? values.receiptPrintMode : u"direct"_s);
    entries.emplace_back(u"receipt_printing_enabled"_s, flagText(values.receiptPrintingEnabled));
    entries.emplace_back(u"print_preview_enabled"_s, flagText(values.printPreviewEnabled));
    entries.emplace_back(u"zanto_use_server_layout"_s, flagText(values.useServerLayout));
    entries.emplace_back(u"preparation_print_mode"_s,
                         kPreparationModes.contains(values.preparationPrintMode) ? values.preparationPrintMode
                                                                                 : u"local"_s);
    auto writeAllTask = m_table.writeAll(std::move(entries));
    co_await std::move(writeAllTask);
}

QCoro::Task<bool> SettingsRepository::printPaused()
{
    auto flagDefaultFalseTask = flagDefaultFalse(u"print_queue_paused"_s);
    co_return co_await std::move(flagDefaultFalseTask);
}
QCoro::Task<void> SettingsRepository::setPrintPaused(bool paused)
{
    auto writeFlagTask = writeFlag(u"print_queue_paused"_s, paused);
    co_await std::move(writeFlagTask);
}

QString SettingsRepository::ticketNumberModeFromConfig(const Json &config)
{
    return TerminalConfig(config).ticketNumberMode();
}

QCoro::Task<QString> SettingsRepository::ticketNumberMode()
{
    auto readTask = _read(kTicketNumberMode);
    const auto stored = co_await std::move(readTask);
    if (stored && kTicketModes.contains(*stored))
        co_return *stored;
    co_return ticketNumberModeFromConfig(co_await terminalConfig());
}
QCoro::Task<void> SettingsRepository::setTicketNumberMode(QString mode)
{
    auto writeTask = _write(kTicketNumberMode, normalisedTicketMode(mode));
    co_await std::move(writeTask);
}
QCoro::Task<std::optional<QString>> SettingsRepository::pendingTicketNumberMode()
{
    auto readTask = _read(kPendingTicketNumberMode);
    const auto stored = co_await std::move(readTask);
    if (stored && kTicketModes.contains(*stored))
        co_return stored;
    co_return std::nullopt;
}
QCoro::Task<void> SettingsRepository::setPendingTicketNumberMode(QString mode)
{
    auto writeTask = _write(kPendingTicketNumberMode, normalisedTicketMode(mode));
    co_await std::move(writeTask);
}
QCoro::Task<void> SettingsRepository::clearPendingTicketNumberMode()
{
    auto deleteTask = _delete(kPendingTicketNumberMode);
    co_await std::move(deleteTask);
}
QCoro::Task<void> SettingsRepository::adoptServerTicketNumberMode(QString mode)
{
    // A choice made on the terminal wins until the server has confirmed it.
    auto pendingTask = pendingTicketNumberMode();
    const std::optional<QString> pending = co_await std::move(pendingTask);
    if (pending)
        co_return;
    auto setTicketNumberModeTask = setTicketNumberMode(std::move(mode));
    co_await std::move(setTicketNumberModeTask);
}

QCoro::Task<bool> SettingsRepository::showProductImages()
{
    auto flagFromConfigTask = flagFromConfig(u"zanto_show_product_images"_s, "show_product_images");
    co_return co_await std::move(flagFromConfigTask);
}
QCoro::Task<void> SettingsRepository::setShowProductImages(bool show)
{
    auto writeFlagTask = writeFlag(u"zanto_show_product_images"_s, show);
    co_await std::move(writeFlagTask);
}
QCoro::Task<bool> SettingsRepository::showProductsWithoutImage()
{
    auto flagDefaultTrueTask = flagDefaultTrue(u"zanto_show_products_without_image"_s);
    co_return co_await std::move(flagDefaultTrueTask);
}
QCoro::Task<void> SettingsRepository::setShowProductsWithoutImage(bool show)
{
    auto writeFlagTask = writeFlag(u"zanto_show_products_without_image"_s, show);
    co_await std::move(writeFlagTask);
}
QCoro::Task<bool> SettingsRepository::sessionReportShowItems()
{
    auto flagFromConfigTask =
        flagFromConfig(u"zanto_session_report_show_items"_s, "session_report_show_items");
    co_return co_await std::move(flagFromConfigTask);
}
QCoro::Task<void> SettingsRepository::setSessionReportShowItems(bool show)
{
    auto writeFlagTask = writeFlag(u"zanto_session_report_show_items"_s, show);
    co_await std::move(writeFlagTask);
}
QCoro::Task<bool> SettingsRepository::offlineMode()
{
    auto flagDefaultFalseTask = flagDefaultFalse(u"zanto_offline_mode"_s);
    co_return co_await std::move(flagDefaultFalseTask);
}
QCoro::Task<void> SettingsRepository::setOfflineMode(bool offline)
{
    auto writeFlagTask = writeFlag(u"zanto_offline_mode"_s, offline);
    co_await std::move(writeFlagTask);
}
QCoro::Task<bool> SettingsRepository::updatesBlocked()
{
    auto flagDefaultTrueTask = flagDefaultTrue(u"zanto_updates_blocked"_s);
    co_return co_await std::move(flagDefaultTrueTask);
}
QCoro::Task<void> SettingsRepository::setUpdatesBlocked(bool blocked)
{
    auto writeFlagTask = writeFlag(u"zanto_updates_blocked"_s, blocked);
    co_await std::move(writeFlagTask);
}

QCoro::Task<bool> SettingsRepository::scaleEnabled()
{
    auto flagDefaultFalseTask = flagDefaultFalse(u"zanto_scale_enabled"_s);
    co_return co_await std::move(flagDefaultFalseTask);
}
QCoro::Task<void> SettingsRepository::setScaleEnabled(bool enabled)
{
    auto writeFlagTask = writeFlag(u"zanto_scale_enabled"_s, enabled);
    co_await std::move(writeFlagTask);
}
QCoro::Task<QString> SettingsRepository::scaleMode()
{
    auto choiceTask = choice(u"zanto_scale_mode"_s, kDeviceModes, u"usb"_s);
    co_return co_await std::move(choiceTask);
}
QCoro::Task<void> SettingsRepository::setScaleMode(QString mode)
{
    auto writeChoiceTask = writeChoice(u"zanto_scale_mode"_s, std::move(mode), kDeviceModes, u"usb"_s);
    co_await std::move(writeChoiceTask);
}
QCoro::Task<QString> SettingsRepository::scalePort()
{
    auto trimmedTextTask = trimmedText(u"zanto_scale_port"_s);
    co_return co_await std::move(trimmedTextTask);
}
QCoro::Task<void> SettingsRepository::setScalePort(QString port)
{
    auto writeTask = _write(u"zanto_scale_port"_s, port.trimmed());
    co_await std::move(writeTask);
}
QCoro::Task<QString> SettingsRepository::scaleBridgeUrl()
{
    auto trimmedTextTask = trimmedText(u"zanto_scale_bridge_url"_s);
    co_return co_await std::move(trimmedTextTask);
}
QCoro::Task<void> SettingsRepository::setScaleBridgeUrl(QString url)
{
    auto writeTask = _write(u"zanto_scale_bridge_url"_s, url.trimmed());
    co_await std::move(writeTask);
}
QCoro::Task<QString> SettingsRepository::scaleBrand()
{
    auto brandTask = brand(u"zanto_scale_brand"_s, u"aclas_os2x"_s);
    co_return co_await std::move(brandTask);
}
QCoro::Task<void> SettingsRepository::setScaleBrand(QString brand)
{
    auto writeTask = _write(u"zanto_scale_brand"_s, brand.trimmed());
    co_await std::move(writeTask);
}
QCoro::Task<bool> SettingsRepository::scannerEnabled()
{
    auto flagDefaultFalseTask = flagDefaultFalse(u"zanto_scanner_enabled"_s);
    co_return co_await std::move(flagDefaultFalseTask);
}
QCoro::Task<void> SettingsRepository::setScannerEnabled(bool enabled)
{
    auto writeFlagTask = writeFlag(u"zanto_scanner_enabled"_s, enabled);
    co_await std::move(writeFlagTask);
}
QCoro::Task<QString> SettingsRepository::scannerMode()
{
    auto choiceTask = choice(u"zanto_scanner_mode"_s, kDeviceModes, u"usb"_s);
    co_return co_await std::move(choiceTask);
}
QCoro::Task<void> SettingsRepository::setScannerMode(QString mode)
{
    auto writeChoiceTask = writeChoice(u"zanto_scanner_mode"_s, std::move(mode), kDeviceModes, u"usb"_s);
    co_await std::move(writeChoiceTask);
}
QCoro::Task<QString> SettingsRepository::scannerPort()
{
    auto trimmedTextTask = trimmedText(u"zanto_scanner_port"_s);
    co_return co_await std::move(trimmedTextTask);
}
QCoro::Task<void> SettingsRepository::setScannerPort(QString port)
{
    auto writeTask = _write(u"zanto_scanner_port"_s, port.trimmed());
    co_await std::move(writeTask);
}
QCoro::Task<QString> SettingsRepository::scannerBridgeUrl()
{
    auto trimmedTextTask = trimmedText(u"zanto_scanner_bridge_url"_s);
    co_return co_await std::move(trimmedTextTask);
}
QCoro::Task<void> SettingsRepository::setScannerBridgeUrl(QString url)
{
    auto writeTask = _write(u"zanto_scanner_bridge_url"_s, url.trimmed());
    co_await std::move(writeTask);
}
QCoro::Task<QString> SettingsRepository::scannerBrand()
{
    auto brandTask = brand(u"zanto_scanner_brand"_s, u"hid_generic"_s);
    co_return co_await std::move(brandTask);
}
QCoro::Task<void> SettingsRepository::setScannerBrand(QString brand)
{
    auto writeTask = _write(u"zanto_scanner_brand"_s, brand.trimmed());
    co_await std::move(writeTask);
}

QCoro::Task<QDateTime> SettingsRepository::serverNow()
{
    const qint64 offset = TerminalConfig(co_await terminalConfig()).serverOffsetSeconds();
    co_return m_clock.nowLocal().addSecs(offset);
}

// Secrets.

QCoro::Task<std::optional<QString>> SettingsRepository::_readSecret(QString key)
{
    std::optional<QString> protectedValue;
    try {
        auto readTask = m_secrets.read(key);
        protectedValue = co_await std::move(readTask);
    } catch (const SecureStoreError &error) {
        qCWarning(lcSettings).noquote() << error.message();
    }
    auto readTask = _read(key);
    const auto legacy = co_await std::move(readTask);
    if (protectedValue) {
        // A copy left in the table by an older version goes even though it is not needed.
        if (legacy) {
            auto deleteTask = m_table.removeSecret(key);
            co_await std::move(deleteTask);
        }
        co_return protectedValue;
    }
    if (!legacy)
        co_return std::nullopt;
    bool moved = false;
    try {
        auto writeTask = m_secrets.write(key, *legacy);
        co_await std::move(writeTask);
        moved = true;
    } catch (const SecureStoreError &error) {
        qCWarning(lcSettings).noquote() << error.message();
    }
    if (moved) {
        auto deleteTask = m_table.removeSecret(key);
        co_await std::move(deleteTask);
    }
    co_return legacy;
}

QCoro::Task<void> SettingsRepository::_writeSecret(QString key, QString value)
{
    auto writeTask = m_secrets.write(key, std::move(value));
    co_await std::move(writeTask);
    auto deleteTask = _delete(std::move(key));
    co_await std::move(deleteTask);
}

QCoro::Task<void> SettingsRepository::_deleteSecret(QString key)
{
    auto removeTask = m_secrets.remove(key);
    co_await std::move(removeTask);
    auto deleteTask = _delete(std::move(key));
    co_await std::move(deleteTask);
}

bool SettingsRepository::isUsableToken(const QString &token)
{
    return !token.isEmpty() && std::all_of(token.cbegin(), token.cend(), [](QChar c) {
        return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
    });
}

QCoro::Task<std::optional<QString>> SettingsRepository::token()
{
    auto readSecretTask = _readSecret(kTerminalToken);
    const auto stored = co_await std::move(readSecretTask);
    if (stored && isUsableToken(*stored))
        co_return stored;
    co_return std::nullopt;
}
QCoro::Task<void> SettingsRepository::setToken(QString token)
{
    auto writeSecretTask = _writeSecret(kTerminalToken, std::move(token));
    co_await std::move(writeSecretTask);
}
QCoro::Task<void> SettingsRepository::clearToken()
{
    auto deleteSecretTask = _deleteSecret(kTerminalToken);
    co_await std::move(deleteSecretTask);
    for (const QString &path : _tokenFileCandidates()) {
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcSettings).noquote() << u"Cannot delete the token file "_s + path;
    }
}
QCoro::Task<std::optional<QString>> SettingsRepository::staffToken()
{
    auto readSecretTask = _readSecret(kStaffToken);
    const auto stored = co_await std::move(readSecretTask);
    if (stored && isUsableToken(*stored))
        co_return stored;
    co_return std::nullopt;
}
QCoro::Task<void> SettingsRepository::setStaffToken(QString token)
{
    auto writeSecretTask = _writeSecret(kStaffToken, std::move(token));
    co_await std::move(writeSecretTask);
}

QStringList SettingsRepository::_tokenFileCandidates() const
{
    QStringList paths;
    paths << m_dataFolder() + u"/token.txt"_s;
    paths << QCoreApplication::applicationDirPath() + u"/token.txt"_s;
    if (qEnvironmentVariableIsSet("HOME"))
        paths << qEnvironmentVariable("HOME") + u"/tillo-zanto/token.txt"_s;
    return paths;
}

QCoro::Task<std::optional<Json>> SettingsRepository::staff()
{
    auto readTask = _read(kStaffSession);
    const auto stored = co_await std::move(readTask);
    co_return objectFrom(stored);
}
QCoro::Task<void> SettingsRepository::setStaff(Json staff)
{
    auto writeTask = _write(kStaffSession, fromStd(staff.dump()));
    co_await std::move(writeTask);
}
QCoro::Task<void> SettingsRepository::clearStaff()
{
    auto deleteTask = _delete(kStaffSession);
    co_await std::move(deleteTask);
    auto deleteSecretTask = _deleteSecret(kStaffToken);
    co_await std::move(deleteSecretTask);
}

QCoro::Task<std::optional<Json>> SettingsRepository::pairingAttempt()
{
    auto readSecretTask = _readSecret(kPairingAttempt);
    const auto stored = co_await std::move(readSecretTask);
    co_return objectFrom(stored);
}
QCoro::Task<void> SettingsRepository::savePairingAttempt(Json attempt)
{
    auto writeSecretTask = _writeSecret(kPairingAttempt, fromStd(attempt.dump()));
    co_await std::move(writeSecretTask);
}
QCoro::Task<void> SettingsRepository::clearPairingAttempt()
{
    auto deleteSecretTask = _deleteSecret(kPairingAttempt);
    co_await std::move(deleteSecretTask);
}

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
    auto findTask = store.find(std::move(identifier), std::move(mode), std::move(secret));
    co_return co_await std::move(findTask);
}

QCoro::Task<void> SettingsRepository::rememberOfflineCredential(QString identifier, QString mode,
                                                                Json staff,
                                                                std::optional<QString> secret)
{
    OfflineCredentialStore store = _offlineStore();
    auto rememberTask = store.remember(std::move(identifier), std::move(mode), std::move(staff),
                                       std::move(secret), m_clock.nowUtc());
    co_await std::move(rememberTask);
}
