/*
 * Reads typed settings out of the back office's configuration JSON and gives a default, or none,
 * in place of a value it cannot use. The constructor keeps the map and sets its "settings" section
 * apart; accessors read from these through text, integer or switchOn, which check the type, and
 * narrow the result with bounded or nonEmpty where a range or a blank matters.
 * applyDisplaySwitches goes the other way: it edits a raw configuration map in place, and a
 * TerminalConfig built earlier does not follow that edit.
 */
#include "core/outside_json.h"
#include "terminal_config.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Numbers that size a loop, a picture or a connection are only taken inside their range.
std::optional<qint64> bounded(std::optional<qint64> value, qint64 low, qint64 high)
{
    // Both ends count as inside. A value outside gives none, not the nearest limit: printerPort
    // turns 70000 into its default 9100, not into 65535.
    if (value && *value >= low && *value <= high)
        return value;
    return std::nullopt;
}

// A text of blanks counts as absent, but a kept one is returned as it came, outer spaces included;
// printerHost trims for itself.
std::optional<QString> nonEmpty(std::optional<QString> value)
{
    if (value && !value->trimmed().isEmpty())
        return value;
    return std::nullopt;
}

} // namespace

TerminalConfig::TerminalConfig(Json map)
{
    // Anything but an object is ignored and leaves _map at its initial value. The section below
    // has to be read from _map, as `map` may have been moved from.
    if (map.is_object())
        _map = std::move(map);
    _settings = jsonSection(_map, "settings");
}

TerminalConfig TerminalConfig::fromText(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return {};
    const QByteArray bytes = text->toUtf8();
    return TerminalConfig(parseOutsideJson(bytes));
}

std::optional<QString> TerminalConfig::text(const Json &object, const char *key)
{
    const Json *value = jsonPresent(object, key);
    if (value && value->is_string())
        return fromStd(value->get<std::string>());
    return std::nullopt;
}

// Fractions are cut towards zero, 12.9 to 12 and -12.9 to -12; a number written as text gives
// none.
std::optional<qint64> TerminalConfig::integer(const Json &object, const char *key)
{
    const Json *value = jsonPresent(object, key);
    if (!value || !value->is_number())
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    const double number = std::trunc(value->get<double>());
    // Beyond 2^53 a double no longer holds whole numbers exactly; such a value is unreadable.
    if (!std::isfinite(number) || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    // The limit above also guards this cast: converting a double outside the range of qint64 is
    // undefined in C++.
    return static_cast<qint64>(number);
}

// On unless the member is the JSON value false. A missing key, 0 or the text "false" leaves the
// switch on.
bool TerminalConfig::switchOn(const Json &object, const char *key)
{
    const Json *value = jsonPresent(object, key);
    return !(value && value->is_boolean() && !value->get<bool>());
}

QString TerminalConfig::currency() const
{
    return nonEmpty(text(_map, "currency")).value_or(u"MAD"_s);
}

QList<CurrencyConfig> TerminalConfig::currencies() const
{
    QList<CurrencyConfig> list;
    const Json *entries = jsonPresent(_map, "currencies");
    if (!entries || !entries->is_array())
        return list;
    for (const Json &entry : *entries) {
        const auto code = nonEmpty(text(entry, "code"));
        if (!entry.is_object() || !code)
            continue;
        CurrencyConfig currency;
        currency.code = *code;
        const Json *rate = jsonPresent(entry, "rate");
        // A zero, negative or non-numeric rate is passed over and the entry keeps CurrencyConfig's
        // initial rate; the currency itself stays in the list.
        if (rate && rate->is_number() && std::isfinite(rate->get<double>()) && rate->get<double>() > 0)
            currency.rate = rate->get<double>();
        // Out of range falls back to 2: 7 decimals become 2, not 6.
        currency.decimals = static_cast<int>(bounded(integer(entry, "decimals"), 0, 6).value_or(2));
        list.append(currency);
    }
    return list;
}

int TerminalConfig::currencyDecimals() const
{
    const QString code = currency();
    const QList<CurrencyConfig> list = currencies();
    for (const CurrencyConfig &entry : list) {
        // Compared exactly, case included, and the first match wins. A currency missing from the
        // list has 2 decimals.
        if (entry.code == code)
            return entry.decimals;
    }
    return 2;
}

QStringList TerminalConfig::paymentCurrencies() const
{
    QStringList codes;
    const Json *entries = jsonPresent(_map, "payment_currencies");
    if (!entries || !entries->is_array())
        return codes;
    for (const Json &entry : *entries) {
        if (entry.is_string() && !entry.get<std::string>().empty())
            codes.append(fromStd(entry.get<std::string>()));
    }
    return codes;
}

Json TerminalConfig::client() const
{
    return jsonSection(_map, "client");
}

QString TerminalConfig::clientName() const
{
    return text(client(), "name").value_or(QString());
}

Json TerminalConfig::images() const
{
    return jsonSection(_map, "images");
}

QList<DeliveryMethodConfig> TerminalConfig::deliveryMethods() const
{
    QList<DeliveryMethodConfig> list;
    const Json *entries = jsonPresent(_map, "delivery_methods");
    if (!entries || !entries->is_array())
        return list;
    for (const Json &entry : *entries) {
        if (!entry.is_object())
            continue;
        DeliveryMethodConfig method;
        method.id = integer(entry, "id");
        method.key = text(entry, "key").value_or(QString());
        method.name = text(entry, "name").value_or(QString());
        const Json names = jsonSection(entry, "names");
        for (auto it = names.begin(); it != names.end(); ++it) {
            if (it->is_string())
                method.names.insert(fromStd(it.key()), fromStd(it->get<std::string>()));
        }
        const Json *isDelivery = jsonPresent(entry, "is_delivery");
        // Off unless true is sent, the reverse of switchOn: an unmarked method must not be taken
        // for a delivery.
        method.isDelivery = isDelivery && isDelivery->is_boolean() && isDelivery->get<bool>();
        list.append(method);
    }
    return list;
}

QString TerminalConfig::dataOwner() const
{
    return text(_map, "data_owner").value_or(u"cloud"_s);
}

QString TerminalConfig::targetUrl() const
{
    return text(_map, "target_url").value_or(QString());
}

QString TerminalConfig::serverTime() const
{
    return text(_map, "server_time").value_or(QString());
}

qint64 TerminalConfig::serverOffsetSeconds() const
{
    // A century either way is no clock skew; such a value is unreadable, not a time shift.
    constexpr qint64 kLimit = 100LL * 366 * 24 * 3600;
    // The limit is 3162240000 seconds, more than a 32-bit int holds, hence the qint64 arithmetic.
    // A value beyond it gives 0, no shift at all.
    return bounded(integer(_map, "server_offset_seconds"), -kLimit, kLimit).value_or(0);
}

QString TerminalConfig::ticketNumberMode() const
{
    // Only the exact text "local" selects local numbering; any other value, or none, means
    // "server".
    return text(_settings, "ticket_number_mode") == u"local"_s ? u"local"_s : u"server"_s;
}

bool TerminalConfig::showSendToKitchen() const
{
    return switchOn(_settings, "show_send_to_kitchen");
}

bool TerminalConfig::showHoldOrder() const
{
    return switchOn(_settings, "show_hold_order");
}

bool TerminalConfig::showProductImages() const
{
    return switchOn(_settings, "show_product_images");
}

bool TerminalConfig::sessionReportShowItems() const
{
    return switchOn(_settings, "session_report_show_items");
}

bool TerminalConfig::waitersCanViewSessionTotal() const
{
    return switchOn(_settings, "waiters_can_view_session_total");
}

ScheduledOrdersConfig TerminalConfig::scheduledOrders() const
{
    const Json scheduled = jsonSection(_settings, "scheduled_orders");
    ScheduledOrdersConfig config;
    // The fallback is read from the config just created, so the defaults stay in
    // ScheduledOrdersConfig alone and a bad value keeps them.
    const auto pick = [&](const char *key, qint64 low, qint64 high, int fallback) {
        return static_cast<int>(bounded(integer(scheduled, key), low, high).value_or(fallback));
    };
    config.enabled = switchOn(scheduled, "enabled");
    // Slots and stations start at 1 and the rest at 0: slot_minutes 0 keeps the default, while
    // base_minutes 0 is taken as sent.
    config.slotMinutes = pick("slot_minutes", 1, 24 * 60, config.slotMinutes);
    config.maxAdvanceDays = pick("max_advance_days", 0, 366, config.maxAdvanceDays);
    config.baseMinutes = pick("base_minutes", 0, 24 * 60, config.baseMinutes);
    config.minutesPerItem = pick("minutes_per_item", 0, 24 * 60, config.minutesPerItem);
    config.parallelStations = pick("parallel_stations", 1, 100, config.parallelStations);
    return config;
}

bool TerminalConfig::autoUpdateEnabled() const
{
    return switchOn(_settings, "auto_update_enabled");
}

std::optional<QString> TerminalConfig::updateWindowStart() const
{
    // The longer key wins and a blank one falls through to the shorter. Start and end are looked
    // up separately, so they can come from different keys; neither text is checked to be a time.
    if (auto value = nonEmpty(text(_settings, "update_window_start")))
        return value;
    return nonEmpty(text(_settings, "window_start"));
}

std::optional<QString> TerminalConfig::updateWindowEnd() const
{
    if (auto value = nonEmpty(text(_settings, "update_window_end")))
        return value;
    return nonEmpty(text(_settings, "window_end"));
}

std::optional<QString> TerminalConfig::settingsCurrency() const
{
    return nonEmpty(text(_settings, "currency"));
}

QString TerminalConfig::receiptHeader() const
{
    return text(_settings, "receipt_header").value_or(QString());
}

QString TerminalConfig::receiptFooter() const
{
    return text(_settings, "receipt_footer").value_or(QString());
}

int TerminalConfig::receiptArabicFontSize() const
{
    return static_cast<int>(bounded(integer(_settings, "receipt_arabic_font_size"), 8, 200).value_or(36));
}

std::optional<Json> TerminalConfig::printerLayout() const
{
    const Json *layout = jsonPresent(_settings, "printer_layout");
    // An empty object is still returned, so callers can tell an empty layout from none.
    if (layout && layout->is_object())
        return *layout;
    return std::nullopt;
}

bool TerminalConfig::printerOpenDrawer() const
{
    return switchOn(_settings, "printer_open_drawer");
}

QString TerminalConfig::printerConnection() const
{
    if (auto connection = nonEmpty(text(_settings, "printer_connection")))
        return *connection;
    // A stated connection is returned unchecked, even an unknown word. Without one, the host alone
    // decides: set means network, otherwise usb.
    return printerHost() ? u"network"_s : u"usb"_s;
}

std::optional<QString> TerminalConfig::printerHost() const
{
    auto host = nonEmpty(text(_settings, "printer_host"));
    if (host)
        *host = host->trimmed();
    return host;
}

int TerminalConfig::printerPort() const
{
    return static_cast<int>(bounded(integer(_settings, "printer_port"), 1, 65535).value_or(9100));
}

std::optional<int> TerminalConfig::printerWidthMm() const
{
    // Bounded before the narrowing to int, so a huge number gives none rather than a wrapped
    // width.
    const auto width = bounded(integer(_settings, "printer_width_mm"), 20, 200);
    return width ? std::optional<int>(static_cast<int>(*width)) : std::nullopt;
}

std::optional<int> TerminalConfig::printerDots() const
{
    const auto dots = bounded(integer(_settings, "printer_dots"), 64, 4096);
    return dots ? std::optional<int>(static_cast<int>(*dots)) : std::nullopt;
}

std::optional<QString> TerminalConfig::printerWindowsName() const
{
    return nonEmpty(text(_settings, "printer_windows_name"));
}

QString TerminalConfig::printerDevice() const
{
    return nonEmpty(text(_settings, "printer_device")).value_or(u"/dev/usb/lp0"_s);
}

std::optional<QString> TerminalConfig::printerBluetoothAddress() const
{
    return nonEmpty(text(_settings, "printer_bluetooth_address"));
}

std::optional<QString> TerminalConfig::printerBluetoothName() const
{
    return nonEmpty(text(_settings, "printer_bluetooth_name"));
}

std::optional<qint64> TerminalConfig::usbDeviceId() const
{
    return integer(_settings, "usb_device_id");
}

std::optional<qint64> TerminalConfig::usbVendorId() const
{
    // USB vendor and product ids are 16 bits wide: 65535 passes and 65536 gives none. usbDeviceId
    // above has no such limit.
    return bounded(integer(_settings, "usb_vendor_id"), 0, 0xFFFF);
}

std::optional<qint64> TerminalConfig::usbProductId() const
{
    return bounded(integer(_settings, "usb_product_id"), 0, 0xFFFF);
}

std::optional<QString> TerminalConfig::usbName() const
{
    return nonEmpty(text(_settings, "usb_name"));
}

bool TerminalConfig::applyDisplaySwitches(Json &map, const Json &actions)
{
    if (!actions.is_object())
        return false;
    if (!map.is_object())
        map = Json::object();
    // Edited as a copy and put back only on a change, so an unchanged call leaves the stored
    // section alone.
    Json settings = jsonSection(map, "settings");
    bool changed = false;
    // Only these two keys are taken from the answer, and only as booleans; anything else in it
    // does not reach the configuration.
    for (const char *key : {"show_send_to_kitchen", "show_hold_order"}) {
        const auto it = actions.find(key);
        if (it == actions.end() || !it->is_boolean())
            continue;
        const auto current = settings.find(key);
        // A missing key counts as a change even when true is sent, which is its default. Sending
        // the same value again then finds it equal, and the false returned tells
        // _applyZantoActions not to save.
        if (current == settings.end() || *current != *it) {
            settings[key] = *it;
            changed = true;
        }
    }
    if (changed)
        map["settings"] = std::move(settings);
    return changed;
}
