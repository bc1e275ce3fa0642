/*
 * Runs the printer settings controller against the fixture's services and database, with the
 * spooler, network and Bluetooth searches replaced by lists that the test fills in. A test stores
 * its entries and printer rows first, then calls open(), which builds the controller, loads the
 * terminal configuration and after it the controller, and only then acts. Results are read in
 * three places: the controller's form and lists, the rows left in the database, and the messages
 * gathered in notices. The last test needs none of this, as it calls static helpers on plain
 * values.
 */
#include "ui/settings/printer_settings_controller.h"

#include "core/clock.h"
#include "session/terminal_config_controller.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "printing/print_service.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/catalog_generator.h"
#include "support/fake_printer.h"
#include "support/fake_prompter.h"
#include "support/memory_secure_store.h"
#include "support/memory_sync_state_store.h"
#include "support/shell_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The callbacks handed to the controller capture this rig, so the lists can be changed after
// open() and the next search answers with the new content. For the same reason a rig must stay
// where it was built. The controller is declared last and is therefore destroyed first, while the
// prompter, the lists and notices still exist.
struct PrinterRig : ShellFixture
{
    // Initialised once the ShellFixture base is complete and before the members below, so
    // printing() and open() can rely on it.
    ServiceContainer &services = makeServices();
    FakePrompter prompter;
    QStringList spooler;
    // Answers the network search, while paired answers the Bluetooth one. Both start empty, which
    // is the case of no printer found.
    QList<DiscoveredPrinter> found;
    QList<DiscoveredPrinter> paired;
    QStringList notices;
    std::unique_ptr<PrinterSettingsController> controller;

    // Sets only the parts that would reach real hardware or a user, and lets
    // PrinterSettingsServices::of() combine them with the container. The result is a value, so a
    // test can replace one more member before passing it to open(), as the failed save does with
    // settings.
    PrinterSettingsServices printing()
    {
        PrinterSettingsDeps s;
        s.prompter = &prompter;
        // Copies: the fakes answer the same list every time.
        s.listSpoolerPrinters = [this]() -> QCoro::Task<QStringList> {
            QStringList names = spooler;
            co_return names;
        };
        s.discover = [this]() -> QCoro::Task<QList<DiscoveredPrinter>> {
            QList<DiscoveredPrinter> printers = found;
            co_return printers;
        };
        s.bluetoothPrinters = [this]() -> QCoro::Task<QList<DiscoveredPrinter>> {
            QList<DiscoveredPrinter> printers = paired;
            co_return printers;
        };
        return PrinterSettingsServices::of(services, std::move(s));
    }

    // Uses the services given, or those of printing() when there are none. The returned reference
    // points at the object held in controller: a second open() destroys the earlier one and leaves
    // older references dangling.
    PrinterSettingsController &open(std::optional<PrinterSettingsServices> given = std::nullopt)
    {
        controller = std::make_unique<PrinterSettingsController>(given ? *given : printing());
        // Connected before the loads below, so a message sent while loading is kept as well. Tests
        // read notices.last(), which needs at least one message to exist.
        QObject::connect(controller.get(), &PrinterSettingsController::notice,
                         [this](const QString &message, auto) { notices << message; });
        // The form falls back to the terminal configuration, for instance for a blank header, so
        // that has to be loaded before the controller fills its form.
        await(services.terminalConfig()._load());
        await(controller->load());
        return *controller;
    }

    // Writes the raw row without going through the settings repository, so the test decides the
    // exact text that loading has to parse. Storing a key again replaces its value.
    void store(const QString &key, const QString &value)
    {
        SyncStateEntriesCompanion entry;
        entry.key = key;
        entry.value = value;
        await(database.insertOrReplace(database.syncStateEntries(), entry));
    }

    // Reads the table itself, so an assertion sees what was persisted and not what the controller
    // holds in memory. A key without a row gives nullopt, which differs from a row holding an
    // empty text.
    std::optional<QString> stored(const QString &key)
    {
        const auto &table = database.syncStateEntries();
        auto row = await(database.select(table).where(table.key == key).getSingleOrNull());
        return row ? std::optional<QString>(row->value) : std::nullopt;
    }

    // Without a host the row describes a printer that cannot be reached, the failing case of the
    // test print. The port may be left out too.
    void addPrinter(qint64 id, const QString &name, std::optional<QString> host, std::optional<qint64> port = {})
    {
        PrintersCompanion row;
        row.id = id;
        row.name = name;
        row.host = host;
        row.port = port;
        row.usage = u"receipt"_s;
        await(database.insert(database.printers(), row));
    }
};

} // namespace

// Follows the settings from stored text to form and back. The stored entry has no port, so the
// form shows 9100; its header is empty, so the server's is shown and, once saved, becomes part of
// the entry.
TEST(PrinterSettingsController, LoadsTheStoredEntryWithItsFallbacksAndSavesItWhole)
{
    PrinterRig rig;
    // The server's side. It also supplies the spooler name POS-80, because the entry stored below
    // has no name of its own for that field.
    rig.store(u"terminal_config"_s, uR"({"settings":{"receipt_header":"Chez Nadia","printer_windows_name":"POS-80"}})"_s);
    rig.store(u"printer_config"_s,
              uR"({"connection":"bluetooth","bluetooth_address":"AA:BB:CC:DD:EE:01","bluetooth_name":"BT-58",
                  "usb_vendor_id":1208,"usb_name":"TM","width_mm":76,"receipt_header":""})"_s);
    // The print modes and switches have keys of their own outside printer_config, and a switch is
    // stored as text, with 0 for off.
    rig.store(u"receipt_print_mode"_s, u"agent"_s);
    rig.store(u"preparation_print_mode"_s, u"direct"_s);
    rig.store(u"receipt_printing_enabled"_s, u"0"_s);
    rig.spooler = {u"POS-80"_s};

    PrinterSettingsController &controller = rig.open();
    ASSERT_TRUE(controller.isLoaded());
    const PrinterSettingsForm &form = controller.form();
    EXPECT_EQ(form.connection, u"bluetooth"_s);
    EXPECT_EQ(form.port, u"9100"_s);
    EXPECT_EQ(form.widthMm, 76);
    EXPECT_EQ(form.windowsPrinter, u"POS-80"_s);
    EXPECT_EQ(form.header, u"Chez Nadia"_s) << "a blank stored header shows the server's";
    EXPECT_EQ(form.receiptPrintMode, u"agent"_s);
    EXPECT_EQ(form.preparationPrintMode, u"direct"_s);
    EXPECT_FALSE(form.receiptPrinting);
    EXPECT_EQ(controller.spoolerPrinters(), QStringList{u"POS-80"_s});

    // Saving without a change keeps the Bluetooth name and the USB identifiers, and stores the header shown.
    ASSERT_TRUE(await(controller.save()));
    EXPECT_FALSE(controller.isBusy());
    const Json saved = Json::parse(toStd(rig.stored(u"printer_config"_s).value()));
    EXPECT_EQ(saved["connection"], "bluetooth");
    EXPECT_EQ(saved["bluetooth_name"], "BT-58");
    EXPECT_EQ(saved["usb_vendor_id"], 1208);
    EXPECT_EQ(saved["usb_name"], "TM");
    EXPECT_EQ(saved["width_mm"], 76);
    // The width of 76 is kept as it is but gets 384 dots; only 80 leads to 576.
    EXPECT_EQ(saved["dots"], 384);
    EXPECT_EQ(saved["port"], 9100);
    EXPECT_EQ(saved["receipt_header"], "Chez Nadia");
    EXPECT_EQ(rig.stored(u"receipt_print_mode"_s), u"agent"_s);
    EXPECT_EQ(rig.stored(u"preparation_print_mode"_s), u"direct"_s);
    EXPECT_EQ(rig.stored(u"receipt_printing_enabled"_s), u"0"_s);
    // The test stored no value for this key or the next one. Saving writes them all the same, so
    // their default of off ends up in the table.
    EXPECT_EQ(rig.stored(u"print_preview_enabled"_s), u"0"_s);
    EXPECT_EQ(rig.stored(u"zanto_use_server_layout"_s), u"0"_s);
    EXPECT_EQ(rig.notices.last(), rig.services.strings().save());

    // Picking a segment replaces the Bluetooth connection; width 80 saves 576 dots.
    controller.setConnection(u"network"_s);
    controller.setWidth(80);
    // Text that is no number does not block the save: the entry gets 9100 in its place.
    controller.form().port = u"abc"_s;
    ASSERT_TRUE(await(controller.save()));
    const Json again = Json::parse(toStd(rig.stored(u"printer_config"_s).value()));
    EXPECT_EQ(again["connection"], "network");
    EXPECT_EQ(again["dots"], 576);
    EXPECT_EQ(again["port"], 9100);
}

// The port is free text, so both ends of the range are tried: 0 and 65536 become 9100, while 1 and
// 65535 are kept. The longest case does not fit in 64 bits and must end in the default too, not in
// a wrapped number. Blanks around a number are dropped, so " 9101 " saves 9101.
TEST(PrinterSettingsController, APortOutsideTheTcpRangeSavesTheDefault)
{
    PrinterRig rig;
    PrinterSettingsController &controller = rig.open();
    controller.setConnection(u"network"_s);
    const std::vector<std::pair<QString, int>> cases = {
        {u"0"_s, 9100}, {u"65536"_s, 9100}, {u"99999999999999999999"_s, 9100}, {u""_s, 9100},
        {u"1"_s, 1}, {u"65535"_s, 65535}, {u" 9101 "_s, 9101},
    };
    for (const auto &[port, saved] : cases) {
        controller.form().port = port;
        EXPECT_TRUE(await(controller.save())) << port.toStdString();
        EXPECT_FALSE(controller.isBusy());
        EXPECT_EQ(rig.notices.last(), rig.services.strings().save());
        EXPECT_EQ(Json::parse(toStd(rig.stored(u"printer_config"_s).value()))["port"], saved) << port.toStdString();
    }
}

// A repository over an in-memory table takes the place of the real one, so that writing can be
// made to fail on demand. Afterwards the old entry must be intact and no print mode may have been
// added: a save is stored as a whole or not at all.
TEST(PrinterSettingsController, AFailedSaveClearsBusyWritesNothingAndSaysSo)
{
    PrinterRig rig;
    MemorySyncStateStore table;
    MemorySecureStore secrets;
    SettingsRepository failing(table, secrets, SystemClock::instance(), [] { return QString(); });
    table.rows.insert(u"printer_config"_s, u"{\"connection\":\"usb\"}"_s);
    PrinterSettingsServices services = rig.printing();
    // Replaces the repository for this controller only; everything else still comes from the rig.
    services.settings = &failing;
    PrinterSettingsController &controller = rig.open(services);
    // Switched on after open(), so loading succeeds and the failure hits the save alone.
    table.failingBatches = true;
    controller.form().header = u"Nouveau"_s;
    EXPECT_FALSE(await(controller.save()));
    EXPECT_FALSE(controller.isBusy());
    EXPECT_EQ(rig.notices.last(), rig.services.strings().actionFailed());
    EXPECT_EQ(table.rows.value(u"printer_config"_s), u"{\"connection\":\"usb\"}"_s);
    EXPECT_FALSE(table.rows.contains(u"receipt_print_mode"_s));
}

// The first row carries the address and port of a listening fake, so the bytes really travel to
// it. The second has no host: the call must return false, say so, and still clear the busy flag.
TEST(PrinterSettingsController, TestPrintReachesThePrinterAndAMissingHostFails)
{
    PrinterRig rig;
    FakePrinter printer;
    ASSERT_TRUE(printer.start());
    rig.addPrinter(1, u"Cuisine"_s, u"127.0.0.1"_s, printer.serverPort());
    rig.addPrinter(2, u"Bar"_s, std::nullopt);
    PrinterSettingsController &controller = rig.open();
    ASSERT_EQ(controller.serverPrinters().size(), 2u);

    EXPECT_TRUE(await(controller.testServerPrinter(controller.serverPrinters().at(0))));
    // Sending and receiving are separate steps, so the job is waited for before its content is
    // looked at.
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_FALSE(printer.jobs().first().isEmpty());
    EXPECT_EQ(rig.notices.last(), rig.services.strings().printSent());
    EXPECT_FALSE(controller.isBusy());

    EXPECT_FALSE(await(controller.testServerPrinter(controller.serverPrinters().at(1))));
    EXPECT_EQ(rig.notices.last(), rig.services.strings().printFailed());
    EXPECT_FALSE(controller.isBusy());
}

// The first import brings in the three generated printers. The second is answered with status 500,
// after which the importing flag must be cleared all the same and the three printers stay listed.
TEST(PrinterSettingsController, ImportsThePrintersFromTheServer)
{
    PrinterRig rig;
    CatalogShape shape;
    shape.printers = 3;
    rig.backOffice.bootstrapAnswer = CatalogGenerator(shape).bootstrap();
    PrinterSettingsController &controller = rig.open();
    EXPECT_TRUE(controller.serverPrinters().empty());

    await(controller.importServerPrinters());
    EXPECT_FALSE(controller.isImporting());
    EXPECT_EQ(controller.serverPrinters().size(), 3u);
    EXPECT_EQ(rig.notices.last(), u"3 imprimante(s) importée(s) du serveur."_s);

    rig.backOffice.overrideRoute("GET", u"/bootstrap"_s, FakeReply::withStatus(500));
    await(controller.importServerPrinters());
    EXPECT_FALSE(controller.isImporting());
    EXPECT_EQ(controller.serverPrinters().size(), 3u) << "the list keeps what the table holds";
    EXPECT_EQ(rig.notices.last(), rig.services.strings().actionFailed());
}

// A network search with no result gives a notice and asks nothing; otherwise the user picks from a
// list, and only a network printer fills connection, host and port. The Bluetooth search fills a
// list in the controller instead.
TEST(PrinterSettingsController, ScansFillTheNetworkFieldsOrTheBluetoothList)
{
    PrinterRig rig;
    PrinterSettingsController &controller = rig.open();

    await(controller.scanNetwork());
    EXPECT_EQ(rig.notices.last(), rig.services.strings().printerNoPrinters());
    EXPECT_TRUE(rig.prompter.picks.empty());

    DiscoveredPrinter bluetooth{u"bluetooth"_s, u"BT-58"_s, std::nullopt, std::nullopt, u"AA:BB"_s, u"paired"_s};
    DiscoveredPrinter network{u"network"_s, u"127.0.0.1"_s, u"127.0.0.1"_s, 9100, std::nullopt, u"scan"_s};
    rig.found = {bluetooth, network};
    // One answer for each of the two searches that follow: index 0 takes the Bluetooth printer,
    // index 1 the network one.
    rig.prompter.pickAnswers = {0, 1};
    await(controller.scanNetwork());
    ASSERT_EQ(rig.prompter.picks.size(), 1u);
    // The Bluetooth printer has no port, so its line shows the default 9100.
    EXPECT_EQ(rig.prompter.picks[0].options, (QStringList{u"BT-58 :9100"_s, u"127.0.0.1 :9100"_s}));
    EXPECT_EQ(controller.form().connection, u"usb"_s) << "a Bluetooth pick changes nothing";
    await(controller.scanNetwork());
    ASSERT_EQ(rig.prompter.picks.size(), 2u);
    EXPECT_EQ(controller.form().connection, u"network"_s);
    EXPECT_EQ(controller.form().host, u"127.0.0.1"_s);
    EXPECT_EQ(controller.form().port, u"9100"_s);
    EXPECT_FALSE(controller.isScanning());

    rig.paired = {bluetooth};
    await(controller.scanBluetooth());
    ASSERT_EQ(controller.bluetoothPrinters().size(), 1);
    // Only the address is passed. The name is found through the list, so the search has to come
    // first.
    controller.pickBluetooth(u"AA:BB"_s);
    EXPECT_EQ(controller.form().bluetoothAddress, u"AA:BB"_s);
    EXPECT_EQ(controller.form().bluetoothName, u"BT-58"_s);
}

// Watching starts on an empty table, so the count has to follow rows inserted later. Of the five
// jobs the two pending ones and the printing one count, which gives 3; done and failed do not.
TEST(PrinterSettingsController, TheQueueBadgeCountsTheJobsStillToPrint)
{
    PrinterRig rig;
    PrinterSettingsController &controller = rig.open();
    controller.watchQueue();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int id = 1;
    for (const QString &status : {u"pending"_s, u"printing"_s, u"done"_s, u"failed"_s, u"pending"_s}) {
        PrintOutboxCompanion job;
        job.id = id++;
        job.type = u"receipt"_s;
        job.payloadJson = u"{}"_s;
        job.status = status;
        job.createdAt = now;
        await(rig.database.insert(rig.database.printOutbox(), job));
    }
    // The watch may report after the insert has returned, so the count is polled rather than read
    // once.
    ASSERT_TRUE(waitUntil([&] { return controller.queueCount() == 3; })) << controller.queueCount();
}

TEST(PrinterSettingsController, RowTextsAndTheQueueBadge)
{
    // The saved name is trimmed and put first when the spooler does not list it, so the current
    // choice is not lost. A name already in the list is not repeated, and an empty one adds
    // nothing.
    EXPECT_EQ(PrinterSettingsController::usbChoices(u" Old "_s, {u"A"_s, u"B"_s}), (QStringList{u"Old"_s, u"A"_s, u"B"_s}));
    EXPECT_EQ(PrinterSettingsController::usbChoices(u"A"_s, {u"A"_s, u"B"_s}), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(PrinterSettingsController::usbChoices(u""_s, {}), QStringList{});

    Printer printer;
    printer.name = u"Cuisine"_s;
    printer.usage = u"preparation"_s;
    printer.categoryIdsJson = u"[]"_s;
    printer.itemIdsJson = u"[]"_s;
    // Without a label the usage is shown, and "server" stands where the mode is missing. Empty
    // JSON lists add no word, whereas one id in each adds "catégories" and "articles" below.
    EXPECT_EQ(PrinterSettingsController::serverPrinterDetails(printer), u"preparation · server"_s);
    printer.usageLabel = u"Chaud"_s;
    printer.mode = u"agent"_s;
    printer.host = u"192.168.1.30"_s;
    printer.categoryIdsJson = u"[3]"_s;
    printer.itemIdsJson = u"[7]"_s;
    EXPECT_EQ(PrinterSettingsController::serverPrinterDetails(printer),
              u"Chaud · agent · 192.168.1.30 · catégories · articles"_s);

    std::vector<PrintOutboxData> rows(4);
    rows[0].status = u"pending"_s;
    rows[1].status = u"printing"_s;
    rows[2].status = u"done"_s;
    rows[3].status = u"failed"_s;
    EXPECT_EQ(PrinterSettingsController::waitingJobs(rows), 2);
}
