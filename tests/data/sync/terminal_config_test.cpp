/*
 * Checks how TerminalConfig turns a stored JSON map into settings, and how applyDisplaySwitches
 * edits such a map. A shared table of readers renders settings as text, and readAll() runs it over
 * one config to give a snapshot keyed by reader name. The defaults test compares that whole
 * snapshot, while the per-key test picks a single entry from it. The display switch test bypasses
 * the readers and compares the edited JSON itself, together with the returned flag.
 */
#include "data/sync/terminal_config.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Malformed text makes the parser throw, so broken stored text is tested through
// TerminalConfig::fromText() and the texts passed here must be valid JSON.
Json parse(const char *text)
{
    return Json::parse(text);
}

// Every reader's value as one line of text, so a case states only what it expects to change.
struct Reading
{
    // Doubles as the key in readAll()'s result, so it must be unique: a second reader with the
    // same name would replace the first one's value.
    const char *name;
    std::function<QString(const TerminalConfig &)> read;
};

QString yesNo(bool value)
{
    return value ? u"on"_s : u"off"_s;
}

// Writes an absent value as "none", which keeps it distinct from a present but empty string.
template<typename T>
QString optionalText(const std::optional<T> &value)
{
    if (!value)
        return u"none"_s;
    // The choice has to be made at compile time: QString::number() has no overload for a QString,
    // so an ordinary if would not compile for that type.
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else
        return QString::number(*value);
}

const std::vector<Reading> &readings()
{
    // Built on the first call and kept for the whole run, which is why returning a reference is
    // sound. A reader added here also needs its default in the expected table of
    // EmptyMapGivesEveryDefault.
    static const std::vector<Reading> all = {
        {"currency", [](const TerminalConfig &c) { return c.currency(); }},
        {"decimals", [](const TerminalConfig &c) { return QString::number(c.currencyDecimals()); }},
        {"payment currencies", [](const TerminalConfig &c) { return c.paymentCurrencies().join(u','); }},
        {"client name", [](const TerminalConfig &c) { return c.clientName(); }},
        {"delivery methods", [](const TerminalConfig &c) { return QString::number(c.deliveryMethods().size()); }},
        {"data owner", [](const TerminalConfig &c) { return c.dataOwner(); }},
        {"offset", [](const TerminalConfig &c) { return QString::number(c.serverOffsetSeconds()); }},
        {"ticket mode", [](const TerminalConfig &c) { return c.ticketNumberMode(); }},
        {"send to kitchen", [](const TerminalConfig &c) { return yesNo(c.showSendToKitchen()); }},
        {"hold order", [](const TerminalConfig &c) { return yesNo(c.showHoldOrder()); }},
        {"product images", [](const TerminalConfig &c) { return yesNo(c.showProductImages()); }},
        {"report items", [](const TerminalConfig &c) { return yesNo(c.sessionReportShowItems()); }},
        {"waiter totals", [](const TerminalConfig &c) { return yesNo(c.waitersCanViewSessionTotal()); }},
        {"auto update", [](const TerminalConfig &c) { return yesNo(c.autoUpdateEnabled()); }},
        {"window", [](const TerminalConfig &c) -> QString {
             // The explicit return type makes the joined text a QString inside the lambda. With
             // Qt's string builder switched on, + gives an expression object that may refer to
             // temporaries gone by the time the lambda returns.
             return optionalText(c.updateWindowStart()) + u'-' + optionalText(c.updateWindowEnd());
         }},
        {"scheduling", [](const TerminalConfig &c) {
             const ScheduledOrdersConfig s = c.scheduledOrders();
             // Fields appear in the order enabled, slot, advance days, base, per item, stations,
             // so "on 15 2 12 2 1" means 15-minute slots, 2 days ahead, 12 base minutes, 2 minutes
             // per item and 1 station.
             return u"%1 %2 %3 %4 %5 %6"_s.arg(yesNo(s.enabled)).arg(s.slotMinutes).arg(s.maxAdvanceDays)
                 .arg(s.baseMinutes).arg(s.minutesPerItem).arg(s.parallelStations);
         }},
        {"font size", [](const TerminalConfig &c) { return QString::number(c.receiptArabicFontSize()); }},
        {"drawer", [](const TerminalConfig &c) { return yesNo(c.printerOpenDrawer()); }},
        {"printer", [](const TerminalConfig &c) -> QString {
             // The layout is connection host:port width/dots device. "usb none:9100 none/576
             // /dev/usb/lp0" thus has no host and no width, but 576 dots.
             return c.printerConnection() + u' ' + optionalText(c.printerHost()) + u':'
                 + QString::number(c.printerPort()) + u' ' + optionalText(c.printerWidthMm()) + u'/'
                 + optionalText(c.printerDots()) + u' ' + c.printerDevice();
         }},
    };
    return all;
}

QHash<QString, QString> readAll(const TerminalConfig &config)
{
    QHash<QString, QString> values;
    for (const Reading &reading : readings())
        values.insert(QString::fromLatin1(reading.name), reading.read(config));
    return values;
}

} // namespace

TEST(TerminalConfig, EmptyMapGivesEveryDefault)
{
    // Must hold an entry for each reader, because QHash equality also compares sizes: a missing or
    // extra name fails the test even when the other values agree.
    const QHash<QString, QString> expected = {
        {u"currency"_s, u"MAD"_s},
        {u"decimals"_s, u"2"_s},
        {u"payment currencies"_s, u""_s},
        {u"client name"_s, u""_s},
        {u"delivery methods"_s, u"0"_s},
        {u"data owner"_s, u"cloud"_s},
        {u"offset"_s, u"0"_s},
        {u"ticket mode"_s, u"server"_s},
        {u"send to kitchen"_s, u"on"_s},
        {u"hold order"_s, u"on"_s},
        {u"product images"_s, u"on"_s},
        {u"report items"_s, u"on"_s},
        {u"waiter totals"_s, u"on"_s},
        {u"auto update"_s, u"on"_s},
        {u"window"_s, u"none-none"_s},
        {u"scheduling"_s, u"on 15 2 12 2 1"_s},
        {u"font size"_s, u"36"_s},
        {u"drawer"_s, u"on"_s},
        {u"printer"_s, u"usb none:9100 none/none /dev/usb/lp0"_s},
    };
    // Missing, empty, unreadable and non-object stored texts all read as the empty map.
    for (const std::optional<QString> &stored :
         {std::optional<QString>(), std::optional<QString>(u""_s), std::optional<QString>(u"{not json"_s),
          std::optional<QString>(u"[1,2]"_s), std::optional<QString>(u"{}"_s),
          std::optional<QString>(u"{\"settings\":\"x\"}"_s)}) {
        // Gives the absent text a visible label, so that a failure there can be told from one with
        // the empty string.
        SCOPED_TRACE(stored.value_or(u"<absent>"_s).toStdString());
        EXPECT_EQ(readAll(TerminalConfig::fromText(stored)), expected);
    }
}

TEST(TerminalConfig, TypeRulesPerKey)
{
    struct Case
    {
        const char *map;
        // Has to match a name in readings() exactly. An unknown name gives an empty QString, which
        // would also satisfy a case that expects empty text.
        const char *reading;
        QString expected;
    };
    // Unusable values are expected to fall back key by key: slot_minutes 0 gives 15 and
    // parallel_stations -3 gives 1. Fractions are cut toward zero, so -42.9 reads as -42 and 30.7
    // as 30, while 1e300 falls back to 0. Lists drop only their bad entries, leaving "EUR,USD"
    // from four. A non-empty printer_host selects "network" unless printer_connection is given.
    const std::vector<Case> cases = {
        {R"({"currency":"EUR"})", "currency", u"EUR"_s},
        {R"({"currency":null})", "currency", u"MAD"_s},
        {R"({"currency":12})", "currency", u"MAD"_s},
        {R"({"currency":"EUR","currencies":[{"code":"EUR","decimals":3},{"code":"USD","decimals":0}]})",
         "decimals", u"3"_s},
        {R"({"currency":"MAD","currencies":[{"code":"EUR","decimals":3}]})", "decimals", u"2"_s},
        {R"({"currencies":[{"code":"MAD","decimals":99}]})", "decimals", u"2"_s},
        {R"({"payment_currencies":["EUR",5,"USD",""]})", "payment currencies", u"EUR,USD"_s},
        {R"({"client":{"name":"Chez Lina"}})", "client name", u"Chez Lina"_s},
        {R"({"client":"Chez Lina"})", "client name", u""_s},
        {R"({"delivery_methods":[{"id":1,"key":"coursier"},"junk",{"id":2}]})", "delivery methods", u"2"_s},
        {R"({"delivery_methods":{"id":1}})", "delivery methods", u"0"_s},
        {R"({"server_offset_seconds":-42.9})", "offset", u"-42"_s},
        {R"({"server_offset_seconds":"42"})", "offset", u"0"_s},
        {R"({"server_offset_seconds":1e300})", "offset", u"0"_s},
        {R"({"settings":{"ticket_number_mode":"local"}})", "ticket mode", u"local"_s},
        {R"({"settings":{"ticket_number_mode":"LOCAL"}})", "ticket mode", u"server"_s},
        // Only the boolean false switches off.
        {R"({"settings":{"show_hold_order":false}})", "hold order", u"off"_s},
        {R"({"settings":{"show_hold_order":"false"}})", "hold order", u"on"_s},
        {R"({"settings":{"show_hold_order":0}})", "hold order", u"on"_s},
        {R"({"settings":{"show_send_to_kitchen":false}})", "send to kitchen", u"off"_s},
        {R"({"settings":{"show_product_images":false}})", "product images", u"off"_s},
        {R"({"settings":{"session_report_show_items":false}})", "report items", u"off"_s},
        {R"({"settings":{"waiters_can_view_session_total":false}})", "waiter totals", u"off"_s},
        {R"({"settings":{"auto_update_enabled":false}})", "auto update", u"off"_s},
        {R"({"settings":{"window_start":"02:00","window_end":"05:00"}})", "window", u"02:00-05:00"_s},
        {R"({"settings":{"update_window_start":"01:00","window_start":"02:00","window_end":"05:00"}})",
         "window", u"01:00-05:00"_s},
        {R"({"settings":{"scheduled_orders":{"enabled":false,"slot_minutes":30.7,"max_advance_days":7}}})",
         "scheduling", u"off 30 7 12 2 1"_s},
        {R"({"settings":{"scheduled_orders":{"slot_minutes":0,"parallel_stations":-3,"base_minutes":"5"}}})",
         "scheduling", u"on 15 2 12 2 1"_s},
        {R"({"settings":{"receipt_arabic_font_size":28}})", "font size", u"28"_s},
        {R"({"settings":{"receipt_arabic_font_size":100000}})", "font size", u"36"_s},
        {R"({"settings":{"printer_open_drawer":false}})", "drawer", u"off"_s},
        {R"({"settings":{"printer_host":" 10.0.0.9 ","printer_port":9101,"printer_width_mm":58}})", "printer",
         u"network 10.0.0.9:9101 58/none /dev/usb/lp0"_s},
        {R"({"settings":{"printer_host":"","printer_port":70000,"printer_dots":576}})", "printer",
         u"usb none:9100 none/576 /dev/usb/lp0"_s},
        {R"({"settings":{"printer_connection":"windows","printer_host":"10.0.0.9","printer_device":"/dev/lp1"}})",
         "printer", u"windows 10.0.0.9:9100 none/none /dev/lp1"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.map);
        // Runs all the readers although one is compared, so none of them may throw on a map
        // written for another key.
        EXPECT_EQ(readAll(TerminalConfig(parse(c.map))).value(QString::fromLatin1(c.reading)), c.expected);
    }
}

TEST(TerminalConfig, DisplaySwitchesChangeOnlyWhatDiffers)
{
    struct Case
    {
        const char *stored;
        const char *actions;
        // The expected return value: whether the call altered the map, not whether the actions
        // held a usable switch.
        bool changed;
        const char *after;
    };
    // Equality is judged on the stored JSON, not on what a reader would return. Replacing the
    // string "false" with the boolean counts as a change, and so does storing true where the
    // default is already on. The non-boolean "no" is ignored and adds no key, unrelated keys such
    // as receipt_header survive, and a settings value that is an array gives way to an object.
    const std::vector<Case> cases = {
        {R"({"currency":"EUR"})", R"({"show_hold_order":false})", true,
         R"({"currency":"EUR","settings":{"show_hold_order":false}})"},
        {R"({"settings":{"show_hold_order":false,"receipt_header":"Hi"}})", R"({"show_hold_order":false})",
         false, R"({"settings":{"show_hold_order":false,"receipt_header":"Hi"}})"},
        {R"({"settings":{"show_hold_order":"false"}})", R"({"show_hold_order":false,"show_send_to_kitchen":"no"})",
         true, R"({"settings":{"show_hold_order":false}})"},
        {R"({"settings":[]})", R"({"show_send_to_kitchen":true,"show_hold_order":true})", true,
         R"({"settings":{"show_send_to_kitchen":true,"show_hold_order":true}})"},
        {R"({"settings":{}})", R"([])", false, R"({"settings":{}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.actions);
        // Needs to be a named, mutable copy because applyDisplaySwitches edits its argument in
        // place.
        Json map = parse(c.stored);
        EXPECT_EQ(TerminalConfig::applyDisplaySwitches(map, parse(c.actions)), c.changed);
        // Checked after the call and for unchanged cases too, so a false result must also leave
        // the map as it was. Comparing parsed values keeps spacing in the texts from mattering.
        EXPECT_EQ(map, parse(c.after));
    }
}
