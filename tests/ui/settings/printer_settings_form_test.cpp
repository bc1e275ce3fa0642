/*
 * Checks the printer form by itself, without controller or database: how fromStored() fills it
 * from three JSON objects and how toPrinterConfig() turns it into the entry to store. Reading
 * prefers the stored entry, then what the server or the effective printer says, then a built-in
 * default. Writing trims texts, replaces an unusable port and derives the dots from the width. USB
 * identifiers take part in both directions: they are read, kept and written back unchanged.
 */
#include "ui/settings/printer_settings_form.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Lists the keys as the object iterates them. The lists expected below are not alphabetical, so
// they match only if Json keeps the order of insertion.
std::vector<std::string> keysOf(const Json &map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

// The same form is rebuilt with fewer or more sources filled, which shows for each field where its
// value comes from. A present value counts even when it is false or empty; blank headers and
// footers are the exception.
TEST(PrinterSettingsForm, ReadsTheStoredEntryFirstThenTheServerThenTheEffectivePrinter)
{
    const Json settings = {{"printer_device", "/dev/usb/lp3"},
                           {"printer_windows_name", "EPSON TM-T20"},
                           {"printer_bluetooth_address", "11:22:33:44:55:66"},
                           {"printer_open_drawer", false},
                           {"receipt_header", "Chez Nadia"},
                           {"receipt_footer", "Merci !"},
                           {"receipt_arabic_font_size", 28.9}};
    // Uses the same key names as the stored entry, whereas the server's settings above put
    // printer_ before several of theirs.
    const Json effective = {{"connection", "network"}, {"host", "10.0.0.9"}, {"port", 9101}, {"width_mm", 58}};

    // Nothing stored: the server's settings and the effective printer.
    PrinterSettingsForm form = PrinterSettingsForm::fromStored(Json::object(), settings, effective);
    EXPECT_EQ(form.connection, u"network"_s);
    EXPECT_EQ(form.host, u"10.0.0.9"_s);
    EXPECT_EQ(form.port, u"9101"_s);
    EXPECT_EQ(form.widthMm, 58);
    EXPECT_EQ(form.device, u"/dev/usb/lp3"_s);
    EXPECT_EQ(form.windowsPrinter, u"EPSON TM-T20"_s);
    EXPECT_EQ(form.bluetoothAddress, u"11:22:33:44:55:66"_s);
    // The server's false has to win over the default, which is on, so false must not be taken for
    // a missing value.
    EXPECT_FALSE(form.openDrawer);
    EXPECT_EQ(form.header, u"Chez Nadia"_s);
    EXPECT_EQ(form.footer, u"Merci !"_s);
    EXPECT_EQ(form.printLanguage, u"fr"_s);
    EXPECT_EQ(form.arabicFontSize, 28) << "fractional numbers are truncated";

    // Nothing anywhere: the built-in defaults.
    form = PrinterSettingsForm::fromStored(Json::object(), Json::object(), Json::object());
    EXPECT_EQ(form.connection, u"usb"_s);
    EXPECT_EQ(form.host, u""_s);
    EXPECT_EQ(form.port, u"9100"_s);
    EXPECT_EQ(form.widthMm, 80);
    EXPECT_EQ(form.device, u"/dev/usb/lp0"_s);
    EXPECT_TRUE(form.openDrawer);
    EXPECT_EQ(form.arabicFontSize, 36);

    // A stored entry wins, but a blank header or footer falls back to the server's.
    const Json stored = {{"connection", "bluetooth"}, {"host", ""},          {"port", 9200.7},
                         {"width_mm", 76},            {"open_drawer", true}, {"receipt_header", "   "},
                         {"receipt_footer", "Bonne journée"}, {"print_language", "ar"}, {"bluetooth_name", "BT-58"}};
    // Here 9200.7 is cut to 9200, and a header of three spaces counts as blank, so the server's
    // text is used. The stored footer is not blank and stays.
    form = PrinterSettingsForm::fromStored(stored, settings, effective);
    EXPECT_EQ(form.connection, u"bluetooth"_s);
    EXPECT_EQ(form.host, u""_s) << "an empty stored host is still the stored one";
    EXPECT_EQ(form.port, u"9200"_s);
    EXPECT_EQ(form.widthMm, 76);
    EXPECT_TRUE(form.openDrawer);
    EXPECT_EQ(form.header, u"Chez Nadia"_s);
    EXPECT_EQ(form.footer, u"Bonne journée"_s);
    EXPECT_EQ(form.printLanguage, u"ar"_s);
    EXPECT_EQ(form.bluetoothName, u"BT-58"_s);

    // A port no printer can have is unreadable and falls back.
    form = PrinterSettingsForm::fromStored({{"port", 70000}}, Json::object(), {{"port", 0}});
    // Both candidates are out of range, 70000 above it and 0 below it, so the search runs on to
    // the default.
    EXPECT_EQ(form.port, u"9100"_s);
}

// A fresh form writes fourteen keys. The four USB keys appear only when they were read, between
// bluetooth_name and open_drawer, which makes eighteen.
TEST(PrinterSettingsForm, WritesEveryKeyInItsOrder)
{
    PrinterSettingsForm form;
    form.connection = u"network"_s;
    form.host = u"  192.168.1.20 "_s;
    form.port = u"9101"_s;
    form.windowsPrinter = u" POS-80 "_s;
    form.header = u" Bienvenue "_s;
    Json config = form.toPrinterConfig();
    EXPECT_EQ(keysOf(config),
              (std::vector<std::string>{"connection", "host", "port", "width_mm", "dots", "device", "windows_printer",
                                        "bluetooth_address", "bluetooth_name", "open_drawer", "receipt_header",
                                        "receipt_footer", "print_language", "arabic_font_size"}));
    EXPECT_EQ(config["host"], "192.168.1.20");
    EXPECT_EQ(config["port"], 9101);
    EXPECT_EQ(config["windows_printer"], "POS-80");
    EXPECT_EQ(config["receipt_header"], "Bienvenue");

    // The USB identifiers are kept as read, in their place.
    form = PrinterSettingsForm::fromStored({{"usb_device_id", 3}, {"usb_vendor_id", 1208}, {"usb_product_id", 514},
                                            {"usb_name", "TM-T20"}, {"bluetooth_name", "BT"}},
                                           Json::object(), Json::object());
    config = form.toPrinterConfig();
    EXPECT_EQ(keysOf(config),
              (std::vector<std::string>{"connection", "host", "port", "width_mm", "dots", "device", "windows_printer",
                                        "bluetooth_address", "bluetooth_name", "usb_device_id", "usb_vendor_id",
                                        "usb_product_id", "usb_name", "open_drawer", "receipt_header",
                                        "receipt_footer", "print_language", "arabic_font_size"}));
    EXPECT_EQ(config["usb_vendor_id"], 1208);
    EXPECT_EQ(config["usb_name"], "TM-T20");
    EXPECT_EQ(config["bluetooth_name"], "BT");
}

// After trimming, the text must be a whole number from 1 to 65535, or 9100 is saved. So " 515 "
// gives 515, while "91a0" is not read as 91.
TEST(PrinterSettingsForm, PortAndDotsRules)
{
    struct Case
    {
        QString field;
        int saved;
    };
    const Case cases[] = {{u""_s, 9100},     {u"  "_s, 9100},      {u"abc"_s, 9100}, {u"91a0"_s, 9100},
                          {u"9100"_s, 9100}, {u" 515 "_s, 515},    {u"1"_s, 1},      {u"65535"_s, 65535},
                          {u"0"_s, 9100},    {u"65536"_s, 9100},   {u"99999999999999999999"_s, 9100}};
    for (const Case &c : cases) {
        PrinterSettingsForm form;
        form.port = c.field;
        EXPECT_EQ(form.portToSave(), c.saved) << c.field.toStdString();
    }

    // Only 80 gives 576 dots. The other widths, even the larger 112, give 384.
    const std::pair<qint64, int> widths[] = {{80, 576}, {58, 384}, {76, 384}, {112, 384}};
    for (const auto &[width, dots] : widths) {
        PrinterSettingsForm form;
        form.widthMm = width;
        const Json config = form.toPrinterConfig();
        EXPECT_EQ(config["width_mm"], width) << "an odd width is kept";
        EXPECT_EQ(config["dots"], dots) << width;
    }
}

// The limit works in both directions: a stored text of 620 characters is cut on reading, and a
// footer assigned straight to the form is cut on writing, because that path does not pass through
// fromStored().
TEST(PrinterSettingsForm, HeaderAndFooterHoldAtMost500Characters)
{
    const QString longText(620, u'x');
    PrinterSettingsForm form = PrinterSettingsForm::fromStored({{"receipt_header", toStd(longText)}}, Json::object(),
                                                               Json::object());
    EXPECT_EQ(form.header.size(), 500);
    form.footer = longText;
    // This counts UTF-8 bytes, which equals the number of characters only because x takes one
    // byte.
    EXPECT_EQ(form.toPrinterConfig()["receipt_footer"].get<std::string>().size(), 500u);
}
