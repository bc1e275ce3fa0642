/*
 * Checks which printer a job goes to and when a receipt copy is counted. The first part calls
 * effectivePrinterMap directly, with local settings, server settings, an imported printer and
 * spooler names as plain inputs. The second part lets the print service gather those same inputs
 * from the stored settings, the database and the spooler, then covers a failing query, a missing
 * address and the receipt counter. The fixture starts with a configuration that points at the fake
 * printer, so tests of the fallbacks clear it first.
 */
#include "printing/effective_printer.h"

#include "support/database_helpers.h"
#include "support/log_capture.h"
#include "support/print_service_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Host, port and dots are optional so that a row can leave out one field and let the next source
// decide it.
Printer importedReceipt(std::optional<QString> host, std::optional<qint64> port, std::optional<qint64> dots)
{
    Printer printer;
    printer.id = 1;
    printer.name = u"Caisse"_s;
    printer.usage = u"receipt"_s;
    printer.host = std::move(host);
    printer.port = port;
    printer.dots = dots;
    return printer;
}

TEST(EffectivePrinterTest, EachFieldFollowsItsOwnPrecedence)
{
    const struct
    {
        const char *name;
        const char *local;
        const char *server;
        std::optional<Printer> receipt;
        QStringList spooler;
        const char *expected;  // the keys checked, in the map's order
    } cases[] = {
        {"nothing configured: the first spooler printer over usb", "{}", "{}", std::nullopt, {u"P"_s, u"Q"_s},
         R"({"connection":"usb","host":null,"port":9100,"width_mm":80,"dots":576,"device":"/dev/usb/lp0","windows_printer":"P","bluetooth_address":null,"bluetooth_name":null,"usb_device_id":null,"usb_vendor_id":null,"usb_product_id":null,"usb_name":null})"},
        {"no spooler printer either", "{}", "{}", std::nullopt, {},
         R"({"connection":"usb","windows_printer":""})"},
        {"a local width decides the dots", R"({"width_mm":58,"dots":576})", "{}", std::nullopt, {},
         R"({"width_mm":58,"dots":384})"},
        {"the imported printer's dots beat the server's width", "{}", R"({"printer_width_mm":80})",
         importedReceipt(std::nullopt, std::nullopt, 384), {}, R"({"width_mm":58,"dots":384})"},
        {"server host before the imported host; imported port before the server port", "{}",
         R"({"printer_host":" 10.0.0.9 ","printer_port":9200})", importedReceipt(u"10.0.0.7"_s, 9300, std::nullopt), {},
         R"({"connection":"network","host":"10.0.0.9","port":9300})"},
        {"the imported host when nothing else names one", "{}", "{}", importedReceipt(u" 10.0.0.7 "_s, std::nullopt, 576),
         {}, R"({"connection":"network","host":"10.0.0.7","port":9100,"width_mm":80,"dots":576})"},
        {"local values first; blanks do not count", R"({"host":"  ","port":9101.7,"connection":"bluetooth","bluetooth_address":" AA:BB ","windows_printer":" Epson ","usb_vendor_id":1208})",
         R"({"printer_host":"10.0.0.9","printer_bluetooth_name":" TM ","usb_vendor_id":99,"usb_product_id":3589})", std::nullopt, {u"P"_s},
         R"({"connection":"bluetooth","host":"10.0.0.9","port":9101,"windows_printer":"Epson","bluetooth_address":"AA:BB","bluetooth_name":"TM","usb_vendor_id":1208,"usb_product_id":3589})"},
        {"dots without width give the width", R"({"dots":384})", "{}", std::nullopt, {}, R"({"width_mm":58,"dots":384})"},
        {"an out-of-range port is unreadable", R"({"port":70000})", R"({"printer_port":9105})", std::nullopt, {},
         R"({"port":9105})"},
    };
    for (const auto &c : cases) {
        const Json map = effectivePrinterMap(Json::parse(c.local), Json::parse(c.server), c.receipt, c.spooler);
        const Json expected = Json::parse(c.expected);
        // The expected keys drive the loop, so a row may list just those it cares about. at()
        // throws on an absent key, which fails the test too.
        for (const auto &[key, value] : expected.items())
            EXPECT_EQ(map.at(key), value) << c.name << ": " << key;
        // The full text is compared for the row whose expectation lists the whole map, which also
        // catches extra keys. The row is picked by the start of its name, so renaming it would
        // switch this check off without a failure.
        if (std::string_view(c.name).starts_with("nothing")) {
            EXPECT_EQ(map.dump(), expected.dump()) << "key order";
        }
    }
}

class PrinterResolutionTest : public ::testing::Test, public PrintServiceFixture
{
protected:
    // Key of the single order the copy test prints; addOrder writes it and receiptCount reads it
    // back.
    static constexpr auto kOrder = "0b7d3c1a-0000-4000-8000-000000000001";

    // The receipt counter is not set here and so starts at 0, which the copy test relies on when
    // it expects 2 after two prints.
    void addOrder()
    {
        OrdersCompanion order;
        order.clientUuid = QString::fromLatin1(kOrder);
        order.localNumber = u"T1-5"_s;
        order.paymentStatus = u"paid"_s;
        order.paymentMethod = u"card"_s;
        order.totalCents = 2500;
        order.createdAt = clock.nowUtc();
        await(db.insert(db.orders(), order));
        OrderItemsCompanion line;
        line.orderUuid = QString::fromLatin1(kOrder);
        line.name = u"Tajine"_s;
        line.quantity = 1;
        line.unitPriceCents = 2500;
        line.lineTotalCents = 2500;
        await(db.insert(db.orderItems(), line));
    }
    qint64 receiptCount()
    {
        return orderHeld(db, QString::fromLatin1(kOrder))
            .receiptPrintCount;
    }
};

TEST_F(PrinterResolutionTest, TheServiceMergesStoredConfigurationsTheImportedPrinterAndTheSpooler)
{
    // The fixture's local host would otherwise win over the imported printer and hide the
    // fallbacks tested here.
    await(settings.setPrinterConfig(Json::object()));
    // With nothing else configured, the first name the spooler lists becomes the target over usb.
    spooler.printers = QStringList{u"Caisse USB"_s};
    Json printer = await(print().effectivePrinter());
    EXPECT_EQ(printer["connection"], "usb");
    EXPECT_EQ(printer["windows_printer"], "Caisse USB");

    PrintersCompanion imported;
    imported.id = 3;
    imported.name = u"Comptoir"_s;
    imported.usage = u"receipt"_s;
    imported.host = u"10.1.2.50"_s;
    imported.port = 9400;
    imported.dots = 384;
    await(db.insert(db.printers(), imported));
    // The server's width of 80 mm loses to the imported 384 dots, while its printer name replaces
    // the one listed by the spooler. The connection becomes network because the imported printer
    // has a host.
    await(settings.saveTerminalConfig(Json::parse(R"({"settings":{"printer_width_mm":80,"printer_windows_name":"Bar"}})")));
    printer = await(print().effectivePrinter());
    EXPECT_EQ(printer["connection"], "network");
    EXPECT_EQ(printer["host"], "10.1.2.50");
    EXPECT_EQ(printer["port"], 9400);
    EXPECT_EQ(printer["dots"], 384);
    EXPECT_EQ(printer["windows_printer"], "Bar");
}

TEST_F(PrinterResolutionTest, AFailingPrintersQueryLeavesTheImportedPrinterOutAndIsLogged)
{
    // Dropping the table makes the query itself fail, which is a different case from an empty
    // table.
    await(db.run([](Connection &c) { c.executeScript(u"DROP TABLE printers"_s); }));
    // The capture has to exist before the call, or the line it looks for would already be gone.
    LogCapture log("zanto.printing.service");
    const Json resolved = await(print().effectivePrinter());
    // The local configuration still resolves: losing one source must not lose the printer.
    EXPECT_EQ(resolved["host"], "127.0.0.1");
    EXPECT_EQ(resolved["port"], printer.serverPort());
    ASSERT_EQ(log.lines().size(), 1) << log.text().toStdString();
    EXPECT_TRUE(log.lines().front().startsWith(u"the imported printers were not read: "_s)) << log.text().toStdString();
    EXPECT_TRUE(log.lines().front().contains(u"no such table"_s)) << log.text().toStdString();
}

TEST_F(PrinterResolutionTest, AMissingAddressFailsWithoutTrying)
{
    // The first two maps also hold a usable host. It must not be used as a fallback, since the
    // named connection is another one and the job would come out on the wrong printer.
    const char *maps[] = {
        R"({"connection":"bluetooth","bluetooth_address":"  ","host":"127.0.0.1"})",
        R"({"connection":"usb","windows_printer":"","host":"127.0.0.1"})",
        R"({"connection":"network","host":" "})",
        R"({"connection":"network"})",
    };
    for (const char *map : maps) {
        bool ran = false;
        // The callback notes that it was reached and returns a task that finishes at once. The
        // inner lambda captures nothing, so the coroutine holds no reference that could outlive
        // it.
        const bool result = await(print()._runOnPrinter(Json::parse(map), [&ran](const EscPosPrinter &) {
            ran = true;
            return []() -> QCoro::Task<> { co_return; }();
        }));
        EXPECT_FALSE(result) << map;
        EXPECT_FALSE(ran) << map;
    }
    // With an empty spooler list, a receipt without any configured printer fails at once.
    await(settings.setPrinterConfig(Json::object()));
    EXPECT_FALSE(await(print()._send(Json::parse(R"({"type":"receipt","order":{"items":[]}})"))));
}

TEST_F(PrinterResolutionTest, ReceiptCopiesCountEveryPrintButNotTheAgentsOrAMissingOrder)
{
    addOrder();
    const QString uuid = QString::fromLatin1(kOrder);
    EXPECT_TRUE(await(print().printOrderReceipt(uuid)));
    EXPECT_TRUE(await(print().printOrderReceipt(uuid)));
    EXPECT_EQ(receiptCount(), 2);

    // In agent mode the agent prints the receipt: the call succeeds, but adds no row here and
    // leaves the counter at 2.
    await(settings.setReceiptPrintMode(u"agent"_s));
    EXPECT_TRUE(await(print().printOrderReceipt(uuid)));
    EXPECT_EQ(receiptCount(), 2);
    EXPECT_EQ(rows().size(), 2u);
    // The second argument makes this terminal print in spite of the agent mode, and such a print
    // is counted again.
    EXPECT_TRUE(await(print().printOrderReceipt(uuid, true)));
    EXPECT_EQ(receiptCount(), 3);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 3u);
    // The payload carries the counter after the increment, so the third copy says 3 and not 2.
    EXPECT_EQ(Json::parse(toStd(stored[2].payloadJson))["order"]["copy_number"], 3);

    EXPECT_FALSE(await(print().printOrderReceipt(u"unknown"_s, true)));
    // The order is looked up before anything is queued, so an unknown one leaves no row.
    EXPECT_EQ(rows().size(), 3u);
    // Five calls led to three jobs: the agent's receipt and the unknown order sent nothing.
    ASSERT_TRUE(printer.waitForJobs(3));
}

} // namespace
