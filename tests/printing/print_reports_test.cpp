/*
 * Drives the print service against a fake network printer and a real database file, and checks
 * labels, day reports, test tickets, drawer pulses, diagnosis, previews and reprints. Tests that
 * need an order store it with addOrder, call the service, and then compare what was left behind:
 * the stored outbox rows, the bytes or connections the printer saw, and the order's receipt
 * counter. The last two tests damage the orders' key index on disk between the insert and the
 * reprint, and close the database before they check the file's integrity.
 */
#include "support/database_helpers.h"
#include "support/print_service_fixture.h"

#include "data/local/damaged_file.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Shared by addOrder, which writes it, and receiptCount, which reads it. It fills the orders' key
// column, so one test can store this order once.
constexpr auto kReportOrder = "9d1e7f20-0000-4000-8000-000000000001";

class PrintReportsTest : public ::testing::Test, public PrintServiceFixture
{
protected:
    // The receipt counter starts at 2 so that "unchanged" (2) and "next copy" (3) both differ from
    // a counter that was reset or never set. The payment method is left to the caller because cash
    // matters to the drawer.
    void addOrder(const QString &paymentMethod)
    {
        OrdersCompanion order;
        order.clientUuid = QString::fromLatin1(kReportOrder);
        order.localNumber = u"T1-9"_s;
        order.paymentStatus = u"paid"_s;
        order.paymentMethod = paymentMethod;
        order.totalCents = 3000;
        order.receiptPrintCount = 2;
        order.createdAt = clock.nowUtc();
        await(db.insert(db.orders(), order));
        // Two lines of 1 × 1500 cents add up to the order's total of 3000; keep them in step when
        // changing either.
        for (const QString &name : {u"Thé"_s, u"Msemen"_s}) {
            OrderItemsCompanion line;
            line.orderUuid = QString::fromLatin1(kReportOrder);
            line.name = name;
            line.quantity = 1;
            line.unitPriceCents = 1500;
            line.lineTotalCents = 1500;
            await(db.insert(db.orderItems(), line));
        }
    }
    // Reads the counter back from the database, so a test sees what was stored and not what the
    // service reported.
    qint64 receiptCount()
    {
        return orderHeld(db, QString::fromLatin1(kReportOrder))
            .receiptPrintCount;
    }
};

TEST_F(PrintReportsTest, LabelsOfACashOrderOpenTheDrawerAndLeaveTheReceiptCounter)
{
    addOrder(u"cash"_s);
    // This replaces the fixture's configuration to add open_drawer. The port is filled in at run
    // time because the fake printer listens on whichever one it was given.
    await(settings.setPrinterConfig(Json::parse(
        u"{\"connection\":\"network\",\"host\":\"127.0.0.1\",\"port\":%1,\"open_drawer\":true}"_s.arg(printer.serverPort()).toStdString())));
    EXPECT_TRUE(await(print().printOrderLabels(QString::fromLatin1(kReportOrder))));
    EXPECT_FALSE(await(print().printOrderLabels(u"missing"_s)));
    // Labels are not receipts: the counter stays at the 2 that addOrder stored.
    EXPECT_EQ(receiptCount(), 2);
    const auto stored = rows();
    // One row for two calls: the request for the missing order left nothing behind. The ASSERT
    // also guards the index below.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].type, u"label"_s);
    const Json payload = Json::parse(toStd(stored[0].payloadJson));
    EXPECT_EQ(payload["open_drawer"], true);
    // A label carries no copy number; an absent key and an explicit null are both accepted.
    EXPECT_TRUE(!payload["order"].contains("copy_number") || payload["order"]["copy_number"].is_null());
    // The bytes arrive over a socket, so the test waits before reading; first() on an empty list
    // would be invalid.
    ASSERT_TRUE(printer.waitForJobs(1));
    const QString text = decodedJobs(printer).first();
    // The length is given because the sequence contains a NUL as its third byte; without it
    // QByteArray would stop after two bytes and the search would match too easily.
    EXPECT_TRUE(printer.jobs().first().contains(QByteArray("\x1b\x70\x00\x19\xfa", 5)));
    EXPECT_TRUE(text.contains(u"Msemen"_s));
}

TEST_F(PrintReportsTest, DayReportsGoThroughTheOutbox)
{
    // The amounts agree with each other: cash 50 plus card 30 plus unpaid 0 makes the total of 80.
    // The report is passed in whole, so no order has to be stored first.
    Json report = Json::parse(R"({"date":"2026-03-14","opened_at":"","closed_at":"","closed_by":"Amal","orders_count":4,"total":80.0,"cash":50.0,"card":30.0,"unpaid":0.0})");
    EXPECT_TRUE(await(print().printDayReport(report)));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].type, u"day_report"_s);
    // The row is already done when the call returns, so the report was both stored and sent within
    // it.
    EXPECT_EQ(stored[0].status, u"done"_s);
    const QString html = await(print().previewDayReport(report, AppStrings::of(u"fr"_s)));
    EXPECT_TRUE(html.contains(u"2026-03-14"_s));
}

TEST_F(PrintReportsTest, TestTicketsGoStraightToTheImportedPrinterAndAreNeverKept)
{
    // The station is built by hand and not inserted in the database: testPrinter takes the address
    // from its argument.
    Printer station;
    station.id = 4;
    station.name = u"Bar"_s;
    station.host = u"  "_s;
    EXPECT_FALSE(await(print().testPrinter(station)));
    // A blank host must fail before any connection is made, so the printer, though listening, has
    // accepted nothing.
    EXPECT_EQ(printer.accepted(), 0);

    // The blanks around the address must be trimmed, otherwise this station could not be reached.
    station.host = u" 127.0.0.1 "_s;
    station.port = printer.serverPort();
    EXPECT_TRUE(await(print().testPrinter(station)));
    ASSERT_TRUE(printer.waitForJobs(1));

    printer.refuse();
    EXPECT_FALSE(await(print().testPrinter(station)));
    // Neither the printed ticket nor the two failed ones left a row, so a failed test ticket is
    // not kept for a later retry.
    EXPECT_TRUE(rows().empty());
}

TEST_F(PrintReportsTest, TheDrawerPulseGoesToTheEffectivePrinter)
{
    // No configuration is set first: the fixture's stored one already points at the fake printer.
    EXPECT_TRUE(await(print().openCashDrawer()));
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(printer.jobs().first().contains(QByteArray("\x1b\x70\x00\x19\xfa", 5)));
    printer.refuse();
    EXPECT_FALSE(await(print().openCashDrawer()));
    await(settings.setPrinterConfig(Json::object()));
    EXPECT_FALSE(await(print().openCashDrawer()));  // no host, no spooler printer
    EXPECT_TRUE(rows().empty());
}

TEST_F(PrintReportsTest, DiagnosisComparesThePrinterAndTerminalNetworks)
{
    const struct
    {
        const char *config;
        QStringList addresses;
        std::optional<QString> printerIp;
        std::optional<QString> localIp;
        std::optional<bool> same;
    } cases[] = {
        {R"({"host":" 10.1.2.50 "})", {u"10.1.2.20"_s}, u"10.1.2.50"_s, u"10.1.2.20"_s, true},
        {R"({"host":"10.1.2.50"})", {u"169.254.1.1"_s, u"10.1.3.20"_s}, u"10.1.2.50"_s, u"10.1.3.20"_s, false},
        {R"({"host":"imprimante.local"})", {u"10.1.2.20"_s}, std::nullopt, u"10.1.2.20"_s, std::nullopt},
        {R"({"host":"10.1.2.50"})", {u"169.254.10.3"_s}, u"10.1.2.50"_s, u"169.254.10.3"_s, false},
        {R"({"host":"10.1.2.50"})", {}, u"10.1.2.50"_s, std::nullopt, std::nullopt},
        // On the terminal's own machine, whatever its network.
        {R"({"host":"127.0.0.1"})", {u"192.168.1.20"_s}, u"127.0.0.1"_s, u"192.168.1.20"_s, true},
        {R"({"host":"127.0.0.2"})", {}, u"127.0.0.2"_s, std::nullopt, true},
        {R"({"host":"localhost"})", {u"10.1.2.20"_s}, std::nullopt, u"10.1.2.20"_s, true},
        {R"({"host":"::1"})", {u"10.1.2.20"_s}, std::nullopt, u"10.1.2.20"_s, true},
    };
    for (const auto &c : cases) {
        await(settings.setPrinterConfig(Json::parse(c.config)));
        // The fixture hands this list to the service as the terminal's own addresses, so it has to
        // be set before the diagnosis runs.
        addresses = c.addresses;
        const PrinterDiagnostic result = await(print().diagnosePrinter());
        // None of the configurations above names a connection; having a host is enough to make it
        // network.
        EXPECT_EQ(result.connection, u"network"_s) << c.config;
        EXPECT_EQ(result.printerIp, c.printerIp) << c.config;
        EXPECT_EQ(result.localIp, c.localIp) << c.config;
        EXPECT_EQ(result.sameSubnet, c.same) << c.config;
    }
    await(settings.setPrinterConfig(Json::parse(R"({"connection":"usb"})")));
    const PrinterDiagnostic usb = await(print().diagnosePrinter());
    EXPECT_EQ(usb.connection, u"usb"_s);
    EXPECT_FALSE(usb.host.has_value());
    EXPECT_FALSE(usb.sameSubnet.has_value());
    EXPECT_EQ(printer.accepted(), 0);  // a diagnosis sends nothing
}

TEST_F(PrintReportsTest, PreviewsWriteNothing)
{
    addOrder(u"card"_s);
    const auto receipt = await(print().previewOrderReceipt(QString::fromLatin1(kReportOrder), AppStrings::of(u"fr"_s)));
    ASSERT_TRUE(receipt.has_value());
    EXPECT_TRUE(receipt->contains(u"Msemen"_s));
    EXPECT_TRUE(await(print().previewPreparation(QString::fromLatin1(kReportOrder), AppStrings::of(u"fr"_s))).has_value());
    // An order that does not exist gives an empty optional, which a caller can tell apart from an
    // empty page.
    EXPECT_FALSE(await(print().previewOrderReceipt(u"missing"_s, AppStrings::of(u"fr"_s))).has_value());
    EXPECT_EQ(receiptCount(), 2);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(printer.accepted(), 0);
}

} // namespace

// The orders' key index lost the order's entry while the till runs: the reprint counted a copy that
// changed nothing (copy 1 again) and then found no order to print. The index is made again, and the
// receipt prints as the next copy.
TEST_F(PrintReportsTest, AReceiptWhoseOrderTheKeyIndexLostPrintsAsTheNextCopy)
{
    addOrder(u"cash"_s);
    // The damage is done to the file while the database stays open and after the order was
    // inserted, so the service meets it in the middle of its work.
    keepIndexEntries(databasePath(dir), u"sqlite_autoindex_orders_1"_s, u"false"_s);
    EXPECT_TRUE(await(print().printOrderReceipt(QString::fromLatin1(kReportOrder), true)));
    // The copy is counted once, from 2 to 3, and the stored payload below must carry that same
    // number.
    EXPECT_EQ(receiptCount(), 3);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(Json::parse(toStd(stored[0].payloadJson))["order"]["copy_number"], 3);
    EXPECT_FALSE(await(print().printOrderReceipt(u"missing"_s, true))) << "an order that does not exist prints nothing";
    // An unknown order must stay unknown after the index was repaired: the row count is still 1.
    EXPECT_EQ(rows().size(), 1u);
    // Closing first means the integrity check reads the file as the service left it, and shows
    // that the repair reached the disk.
    db.close();
    EXPECT_EQ(integrityOf(databasePath(dir)), QStringList{u"ok"_s});
}

// The entries of two orders pointing at each other's rows: a reprint counted the copy on the other
// order and printed it. The receipt is now the order's own, counted on it.
TEST_F(PrintReportsTest, AReceiptWhoseKeyEntryPointsAtAnotherOrderIsThatOrdersOwn)
{
    addOrder(u"cash"_s);
    // The second order differs in number, total and counter, so any mix-up shows in the checks
    // below.
    OrdersCompanion other;
    other.clientUuid = u"other"_s;
    other.localNumber = u"T1-77"_s;
    other.paymentStatus = u"paid"_s;
    other.totalCents = 9900;
    other.receiptPrintCount = 7;
    other.createdAt = clock.nowUtc();
    await(db.insert(db.orders(), other));
    swapIndexEntries(databasePath(dir), u"sqlite_autoindex_orders_1"_s, QString::fromLatin1(kReportOrder), u"other"_s);

    EXPECT_TRUE(await(print().printOrderReceipt(QString::fromLatin1(kReportOrder), true)));
    // Had the copy gone to the wrong order, the counters would read 2 and 8 instead of 3 and 7,
    // and the payload would say copy 8.
    EXPECT_EQ(receiptCount(), 3);
    EXPECT_EQ(orderHeld(db, u"other"_s).receiptPrintCount, 7);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    const Json order = Json::parse(toStd(stored[0].payloadJson))["order"];
    EXPECT_EQ(order["copy_number"], 3);
    // The whole payload text is searched, not one field, so a value of the other order is caught
    // wherever it was copied.
    EXPECT_EQ(stored[0].payloadJson.count(u"T1-77"_s), 0) << toStd(stored[0].payloadJson);
    EXPECT_GT(stored[0].payloadJson.count(u"T1-9"_s), 0) << toStd(stored[0].payloadJson);
    db.close();
    EXPECT_EQ(integrityOf(databasePath(dir)), QStringList{u"ok"_s});
}
