#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct CurrencyConfig
{
    QString code;
    double rate = 1.0;
    int decimals = 2;
};

struct DeliveryMethodConfig
{
    std::optional<qint64> id;
    QString key;
    QString name;
    QHash<QString, QString> names; // per language code
    bool isDelivery = false;
};

struct ScheduledOrdersConfig
{
    bool enabled = true;
    int slotMinutes = 15;
    int maxAdvanceDays = 2;
    int baseMinutes = 12;
    int minutesPerItem = 2;
    int parallelStations = 1;
};

// The terminal configuration map that the back office sends, read through one set of rules: a
// missing, null or wrongly typed value takes the key's default; integers come from any JSON
// number (truncated); a switch is on unless it holds the boolean false. Every reader of the map
// goes through this view so the defaults live in one place. The map itself is kept unchanged.
class TerminalConfig final
{
public:
    TerminalConfig() = default;
    // Anything but a JSON object reads as the empty map.
    explicit TerminalConfig(Json map);
    // The stored text: missing, empty or not a JSON object gives the empty map.
    [[nodiscard]] static TerminalConfig fromText(const std::optional<QString> &text);

    [[nodiscard]] const Json &map() const { return _map; }
    // The "settings" object (empty when missing or not an object).
    [[nodiscard]] const Json &settings() const { return _settings; }

    [[nodiscard]] QString currency() const;
    [[nodiscard]] QList<CurrencyConfig> currencies() const;
    // Decimals of the base currency: its entry in "currencies", else 2.
    [[nodiscard]] int currencyDecimals() const;
    [[nodiscard]] QStringList paymentCurrencies() const;
    [[nodiscard]] Json client() const;
    [[nodiscard]] QString clientName() const;
    [[nodiscard]] Json images() const;
    [[nodiscard]] QList<DeliveryMethodConfig> deliveryMethods() const;
    [[nodiscard]] QString dataOwner() const;
    [[nodiscard]] QString targetUrl() const;
    [[nodiscard]] QString serverTime() const;
    [[nodiscard]] qint64 serverOffsetSeconds() const;

    [[nodiscard]] QString ticketNumberMode() const;
    [[nodiscard]] bool showSendToKitchen() const;
    [[nodiscard]] bool showHoldOrder() const;
    [[nodiscard]] bool showProductImages() const;
    [[nodiscard]] bool sessionReportShowItems() const;
    [[nodiscard]] bool waitersCanViewSessionTotal() const;
    [[nodiscard]] ScheduledOrdersConfig scheduledOrders() const;
    [[nodiscard]] bool autoUpdateEnabled() const;
    [[nodiscard]] std::optional<QString> updateWindowStart() const;
    [[nodiscard]] std::optional<QString> updateWindowEnd() const;
    [[nodiscard]] std::optional<QString> settingsCurrency() const;
    [[nodiscard]] QString receiptHeader() const;
    [[nodiscard]] QString receiptFooter() const;
    [[nodiscard]] int receiptArabicFontSize() const;
    [[nodiscard]] std::optional<Json> printerLayout() const;
    [[nodiscard]] bool printerOpenDrawer() const;
    [[nodiscard]] QString printerConnection() const;
    [[nodiscard]] std::optional<QString> printerHost() const;
    [[nodiscard]] int printerPort() const;
    [[nodiscard]] std::optional<int> printerWidthMm() const;
    [[nodiscard]] std::optional<int> printerDots() const;
    [[nodiscard]] std::optional<QString> printerWindowsName() const;
    [[nodiscard]] QString printerDevice() const;
    [[nodiscard]] std::optional<QString> printerBluetoothAddress() const;
    [[nodiscard]] std::optional<QString> printerBluetoothName() const;
    [[nodiscard]] std::optional<qint64> usbDeviceId() const;
    [[nodiscard]] std::optional<qint64> usbVendorId() const;
    [[nodiscard]] std::optional<qint64> usbProductId() const;
    [[nodiscard]] std::optional<QString> usbName() const;

    // The heartbeat's display switches ("show_send_to_kitchen", "show_hold_order"): each boolean
    // that differs from the stored one replaces it in "settings". True when the map changed.
    [[nodiscard]] static bool applyDisplaySwitches(Json &map, const Json &actions);

    // The lenient reading rules, for maps inside the configuration.
    [[nodiscard]] static std::optional<QString> text(const Json &object, const char *key);
    [[nodiscard]] static std::optional<qint64> integer(const Json &object, const char *key);
    // Only the boolean false switches off.
    [[nodiscard]] static bool switchOn(const Json &object, const char *key);

private:
    Json _map = Json::object();
    Json _settings = Json::object();
};
