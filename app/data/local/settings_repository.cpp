#include "data/local/settings_repository.h"

#include "core/clock.h"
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
const QString kOfflineCredentials = u"zanto_offline_credentials"_s;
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
    Json parsed = Json::parse(toStd(*text), nullptr, false);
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
    co_return co_await m_table.read(std::move(key));
}

QCoro::Task<void> SettingsRepository::_write(QString key, QString value)
{
    co_await m_table.write(std::move(key), std::move(value));
}

QCoro::Task<void> SettingsRepository::_delete(QString key)
{
    co_await m_table.remove(std::move(key));
}

QCoro::Task<bool> SettingsRepository::flagDefaultFalse(QString key)
{
    co_return co_await _read(std::move(key)) == u"1"_s;
}

QCoro::Task<bool> SettingsRepository::flagDefaultTrue(QString key)
{
    co_return co_await _read(std::move(key)) != u"0"_s;
}

QCoro::Task<bool> SettingsRepository::flagFromConfig(QString key, std::string configEntry)
{
    const auto stored = co_await _read(std::move(key));
    if (stored)
        co_return *stored != u"0"_s;
    const TerminalConfig config(co_await terminalConfig());
    co_return TerminalConfig::switchOn(config.settings(), configEntry.c_str());
}

QCoro::Task<void> SettingsRepository::writeFlag(QString key, bool value)
{
    co_await _write(std::move(key), value ? u"1"_s : u"0"_s);
}

QCoro::Task<QString> SettingsRepository::choice(QString key, QStringList allowed, QString fallback)
{
    const auto stored = co_await _read(std::move(key));
    co_return stored && allowed.contains(*stored) ? *stored : fallback;
}

QCoro::Task<void> SettingsRepository::writeChoice(QString key, QString value, QStringList allowed,
                                                  QString fallback)
{
    co_await _write(std::move(key), allowed.contains(value) ? value : fallback);
}

QCoro::Task<QString> SettingsRepository::trimmedText(QString key)
{
    const auto stored = co_await _read(std::move(key));
    co_return stored ? stored->trimmed() : QString();
}

QCoro::Task<QString> SettingsRepository::brand(QString key, QString fallback)
{
    const QString stored = co_await trimmedText(std::move(key));
    co_return stored.isEmpty() ? fallback : stored;
}

QCoro::Task<Json> SettingsRepository::map(QString key)
{
    co_return objectFrom(co_await _read(std::move(key))).value_or(Json::object());
}

QCoro::Task<std::optional<QString>> SettingsRepository::baseUrl()
{
    co_return co_await _read(u"api_base_url"_s);
}
QCoro::Task<void> SettingsRepository::setBaseUrl(QString url)
{
    co_await _write(u"api_base_url"_s, std::move(url));
}
QCoro::Task<std::optional<QString>> SettingsRepository::networkProxy()
{
    co_return co_await _read(u"network_proxy"_s);
}
QCoro::Task<void> SettingsRepository::setNetworkProxy(QString proxy)
{
    co_await _write(u"network_proxy"_s, proxy.trimmed());
}
QCoro::Task<std::optional<QString>> SettingsRepository::locale()
{
    co_return co_await _read(u"terminal_locale"_s);
}
QCoro::Task<void> SettingsRepository::setLocale(QString locale)
{
    co_await _write(u"terminal_locale"_s, std::move(locale));
}

QCoro::Task<Json> SettingsRepository::terminalConfig()
{
    co_return co_await map(u"terminal_config"_s);
}
QCoro::Task<void> SettingsRepository::saveTerminalConfig(Json config)
{
    co_await _write(u"terminal_config"_s, fromStd(config.dump()));
}
QCoro::Task<Json> SettingsRepository::printerConfig()
{
    co_return co_await map(u"printer_config"_s);
}
QCoro::Task<void> SettingsRepository::setPrinterConfig(Json config)
{
    co_await _write(u"printer_config"_s, fromStd(config.dump()));
}

QCoro::Task<QString> SettingsRepository::preparationPrintMode()
{
    co_return co_await choice(u"preparation_print_mode"_s, kPreparationModes, u"local"_s);
}
QCoro::Task<void> SettingsRepository::setPreparationPrintMode(QString mode)
{
    co_await writeChoice(u"preparation_print_mode"_s, std::move(mode), kPreparationModes,
                         u"local"_s);
}
QCoro::Task<QString> SettingsRepository::receiptPrintMode()
{
    co_return co_await choice(u"receipt_print_mode"_s, kReceiptModes, u"direct"_s);
}
QCoro::Task<void> SettingsRepository::setReceiptPrintMode(QString mode)
{
    co_await writeChoice(u"receipt_print_mode"_s, std::move(mode), kReceiptModes, u"direct"_s);
}
QCoro::Task<bool> SettingsRepository::receiptPrintingEnabled()
{
    co_return co_await flagDefaultTrue(u"receipt_printing_enabled"_s);
}
QCoro::Task<void> SettingsRepository::setReceiptPrintingEnabled(bool enabled)
{
    co_await writeFlag(u"receipt_printing_enabled"_s, enabled);
}
QCoro::Task<bool> SettingsRepository::printPreviewEnabled()
{
    co_return co_await flagDefaultFalse(u"print_preview_enabled"_s);
}
QCoro::Task<void> SettingsRepository::setPrintPreviewEnabled(bool enabled)
{
    co_await writeFlag(u"print_preview_enabled"_s, enabled);
}
QCoro::Task<bool> SettingsRepository::useServerLayout()
{
    co_return co_await flagDefaultFalse(u"zanto_use_server_layout"_s);
}
QCoro::Task<void> SettingsRepository::setUseServerLayout(bool enabled)
{
    co_await writeFlag(u"zanto_use_server_layout"_s, enabled);
}
QCoro::Task<bool> SettingsRepository::printPaused()
{
    co_return co_await flagDefaultFalse(u"print_queue_paused"_s);
}
QCoro::Task<void> SettingsRepository::setPrintPaused(bool paused)
{
    co_await writeFlag(u"print_queue_paused"_s, paused);
}

QString SettingsRepository::ticketNumberModeFromConfig(const Json &config)
{
    return TerminalConfig(config).ticketNumberMode();
}

QCoro::Task<QString> SettingsRepository::ticketNumberMode()
{
    const auto stored = co_await _read(kTicketNumberMode);
    if (stored && kTicketModes.contains(*stored))
        co_return *stored;
    co_return ticketNumberModeFromConfig(co_await terminalConfig());
}
QCoro::Task<void> SettingsRepository::setTicketNumberMode(QString mode)
{
    co_await _write(kTicketNumberMode, normalisedTicketMode(mode));
}
QCoro::Task<std::optional<QString>> SettingsRepository::pendingTicketNumberMode()
{
    const auto stored = co_await _read(kPendingTicketNumberMode);
    if (stored && kTicketModes.contains(*stored))
        co_return stored;
    co_return std::nullopt;
}
QCoro::Task<void> SettingsRepository::setPendingTicketNumberMode(QString mode)
{
    co_await _write(kPendingTicketNumberMode, normalisedTicketMode(mode));
}
QCoro::Task<void> SettingsRepository::clearPendingTicketNumberMode()
{
    co_await _delete(kPendingTicketNumberMode);
}
QCoro::Task<void> SettingsRepository::adoptServerTicketNumberMode(QString mode)
{
    // A choice made on the terminal wins until the server has confirmed it.
    auto pendingTask = pendingTicketNumberMode();
    const std::optional<QString> pending = co_await std::move(pendingTask);
    if (pending)
        co_return;
    co_await setTicketNumberMode(std::move(mode));
}

QCoro::Task<bool> SettingsRepository::showProductImages()
{
    co_return co_await flagFromConfig(u"zanto_show_product_images"_s, "show_product_images");
}
QCoro::Task<void> SettingsRepository::setShowProductImages(bool show)
{
    co_await writeFlag(u"zanto_show_product_images"_s, show);
}
QCoro::Task<bool> SettingsRepository::showProductsWithoutImage()
{
    co_return co_await flagDefaultTrue(u"zanto_show_products_without_image"_s);
}
QCoro::Task<void> SettingsRepository::setShowProductsWithoutImage(bool show)
{
    co_await writeFlag(u"zanto_show_products_without_image"_s, show);
}
QCoro::Task<bool> SettingsRepository::sessionReportShowItems()
{
    co_return co_await flagFromConfig(u"zanto_session_report_show_items"_s,
                                      "session_report_show_items");
}
QCoro::Task<void> SettingsRepository::setSessionReportShowItems(bool show)
{
    co_await writeFlag(u"zanto_session_report_show_items"_s, show);
}
QCoro::Task<bool> SettingsRepository::offlineMode()
{
    co_return co_await flagDefaultFalse(u"zanto_offline_mode"_s);
}
QCoro::Task<void> SettingsRepository::setOfflineMode(bool offline)
{
    co_await writeFlag(u"zanto_offline_mode"_s, offline);
}
QCoro::Task<bool> SettingsRepository::updatesBlocked()
{
    co_return co_await flagDefaultTrue(u"zanto_updates_blocked"_s);
}
QCoro::Task<void> SettingsRepository::setUpdatesBlocked(bool blocked)
{
    co_await writeFlag(u"zanto_updates_blocked"_s, blocked);
}

QCoro::Task<bool> SettingsRepository::scaleEnabled()
{
    co_return co_await flagDefaultFalse(u"zanto_scale_enabled"_s);
}
QCoro::Task<void> SettingsRepository::setScaleEnabled(bool enabled)
{
    co_await writeFlag(u"zanto_scale_enabled"_s, enabled);
}
QCoro::Task<QString> SettingsRepository::scaleMode()
{
    co_return co_await choice(u"zanto_scale_mode"_s, kDeviceModes, u"usb"_s);
}
QCoro::Task<void> SettingsRepository::setScaleMode(QString mode)
{
    co_await writeChoice(u"zanto_scale_mode"_s, std::move(mode), kDeviceModes, u"usb"_s);
}
QCoro::Task<QString> SettingsRepository::scalePort()
{
    co_return co_await trimmedText(u"zanto_scale_port"_s);
}
QCoro::Task<void> SettingsRepository::setScalePort(QString port)
{
    co_await _write(u"zanto_scale_port"_s, port.trimmed());
}
QCoro::Task<QString> SettingsRepository::scaleBridgeUrl()
{
    co_return co_await trimmedText(u"zanto_scale_bridge_url"_s);
}
QCoro::Task<void> SettingsRepository::setScaleBridgeUrl(QString url)
{
    co_await _write(u"zanto_scale_bridge_url"_s, url.trimmed());
}
QCoro::Task<QString> SettingsRepository::scaleBrand()
{
    co_return co_await brand(u"zanto_scale_brand"_s, u"aclas_os2x"_s);
}
QCoro::Task<void> SettingsRepository::setScaleBrand(QString brand)
{
    co_await _write(u"zanto_scale_brand"_s, brand.trimmed());
}
QCoro::Task<bool> SettingsRepository::scannerEnabled()
{
    co_return co_await flagDefaultFalse(u"zanto_scanner_enabled"_s);
}
QCoro::Task<void> SettingsRepository::setScannerEnabled(bool enabled)
{
    co_await writeFlag(u"zanto_scanner_enabled"_s, enabled);
}
QCoro::Task<QString> SettingsRepository::scannerMode()
{
    co_return co_await choice(u"zanto_scanner_mode"_s, kDeviceModes, u"usb"_s);
}
QCoro::Task<void> SettingsRepository::setScannerMode(QString mode)
{
    co_await writeChoice(u"zanto_scanner_mode"_s, std::move(mode), kDeviceModes, u"usb"_s);
}
QCoro::Task<QString> SettingsRepository::scannerPort()
{
    co_return co_await trimmedText(u"zanto_scanner_port"_s);
}
QCoro::Task<void> SettingsRepository::setScannerPort(QString port)
{
    co_await _write(u"zanto_scanner_port"_s, port.trimmed());
}
QCoro::Task<QString> SettingsRepository::scannerBridgeUrl()
{
    co_return co_await trimmedText(u"zanto_scanner_bridge_url"_s);
}
QCoro::Task<void> SettingsRepository::setScannerBridgeUrl(QString url)
{
    co_await _write(u"zanto_scanner_bridge_url"_s, url.trimmed());
}
QCoro::Task<QString> SettingsRepository::scannerBrand()
{
    co_return co_await brand(u"zanto_scanner_brand"_s, u"hid_generic"_s);
}
QCoro::Task<void> SettingsRepository::setScannerBrand(QString brand)
{
    co_await _write(u"zanto_scanner_brand"_s, brand.trimmed());
}

QCoro::Task<QDateTime> SettingsRepository::serverNow()
{
    const qint64 offset = TerminalConfig(co_await terminalConfig()).serverOffsetSeconds();
    co_return m_clock.nowLocal().addSecs(offset);
}

// Secrets.

QCoro::Task<std::optional<QString>> SettingsRepository::_readSecret(QString key)
{
    try {
        if (auto value = co_await m_secrets.read(key))
            co_return value;
    } catch (const SecureStoreError &error) {
        qCWarning(lcSettings).noquote() << error.message();
    }
    const auto legacy = co_await _read(key);
    if (!legacy)
        co_return std::nullopt;
    bool moved = false;
    try {
        co_await m_secrets.write(key, *legacy);
        moved = true;
    } catch (const SecureStoreError &error) {
        qCWarning(lcSettings).noquote() << error.message();
    }
    if (moved)
        co_await _delete(key);
    co_return legacy;
}

QCoro::Task<void> SettingsRepository::_writeSecret(QString key, QString value)
{
    co_await m_secrets.write(key, std::move(value));
    co_await _delete(std::move(key));
}

QCoro::Task<void> SettingsRepository::_deleteSecret(QString key)
{
    co_await m_secrets.remove(key);
    co_await _delete(std::move(key));
}

bool SettingsRepository::isUsableToken(const QString &token)
{
    return !token.isEmpty() && std::all_of(token.cbegin(), token.cend(), [](QChar c) {
        return c.unicode() >= 0x21 && c.unicode() <= 0x7E;
    });
}

QCoro::Task<std::optional<QString>> SettingsRepository::token()
{
    const auto stored = co_await _readSecret(kTerminalToken);
    if (stored && isUsableToken(*stored))
        co_return stored;
    co_return std::nullopt;
}
QCoro::Task<void> SettingsRepository::setToken(QString token)
{
    co_await _writeSecret(kTerminalToken, std::move(token));
}
QCoro::Task<void> SettingsRepository::clearToken()
{
    co_await _deleteSecret(kTerminalToken);
    for (const QString &path : _tokenFileCandidates()) {
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcSettings).noquote() << u"Cannot delete the token file "_s + path;
    }
}
QCoro::Task<std::optional<QString>> SettingsRepository::staffToken()
{
    const auto stored = co_await _readSecret(kStaffToken);
    if (stored && isUsableToken(*stored))
        co_return stored;
    co_return std::nullopt;
}
QCoro::Task<void> SettingsRepository::setStaffToken(QString token)
{
    co_await _writeSecret(kStaffToken, std::move(token));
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
    co_return objectFrom(co_await _read(kStaffSession));
}
QCoro::Task<void> SettingsRepository::setStaff(Json staff)
{
    co_await _write(kStaffSession, fromStd(staff.dump()));
}
QCoro::Task<void> SettingsRepository::clearStaff()
{
    co_await _delete(kStaffSession);
    co_await _deleteSecret(kStaffToken);
}

QCoro::Task<std::optional<Json>> SettingsRepository::pairingAttempt()
{
    co_return objectFrom(co_await _readSecret(kPairingAttempt));
}
QCoro::Task<void> SettingsRepository::savePairingAttempt(Json attempt)
{
    co_await _writeSecret(kPairingAttempt, fromStd(attempt.dump()));
}
QCoro::Task<void> SettingsRepository::clearPairingAttempt()
{
    co_await _deleteSecret(kPairingAttempt);
}

QCoro::Task<QString> SettingsRepository::_offlineCredentials()
{
    co_return (co_await _readSecret(kOfflineCredentials)).value_or(QString());
}

QCoro::Task<std::optional<Json>> SettingsRepository::findOfflineStaff(
    QString identifier, QString mode, std::optional<QString> secret)
{
    const QString stored = co_await _offlineCredentials();
    // The derivation is slow on purpose: keep it off the UI thread.
    auto work = [stored, identifier, mode, secret] {
        return OfflineCredentials::fromText(stored).find(mode, identifier, secret);
    };
    QFuture<std::optional<Json>> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

QCoro::Task<void> SettingsRepository::rememberOfflineCredential(QString identifier, QString mode,
                                                                Json staff,
                                                                std::optional<QString> secret)
{
    const QString stored = co_await _offlineCredentials();
    const QString staffText = fromStd(staff.dump());
    const QDateTime savedAt = m_clock.nowUtc();
    auto work = [stored, identifier, mode, secret, staffText, savedAt]() -> std::optional<QString> {
        auto credentials = OfflineCredentials::fromText(stored);
        if (!credentials.remember(mode, identifier, secret, Json::parse(toStd(staffText)), savedAt))
            return std::nullopt;
        return credentials.toText();
    };
    QFuture<std::optional<QString>> future = QtConcurrent::run(std::move(work));
    const std::optional<QString> updated = co_await future;
    if (!updated) {
        qCWarning(lcSettings) << "The staff record is too large to be kept for offline sign-in";
        co_return;
    }
    co_await _writeSecret(kOfflineCredentials, *updated);
}
