/*
 * Gives tests a working print service whose hardware is replaced by fakes. The fixture builds
 * database, settings and service on top of one another, starts the fake printer and stores its
 * port in the settings, so a test can print at once through print(). The outcome is then visible
 * on two sides: the outbox rows in the database and the bytes the fake printer captured, decoded
 * to text.
 */
#pragma once

#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "printing/print_service.h"
#include "printing/spooler_api.h"
#include "printing/windows_printer.h"

#include "demo/escpos_decoder.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

// A spooler that only lists printers: any job sent to it fails.
class ListingSpooler final : public SpoolerApi
{
public:
    // Starts as an empty list, which is a successful answer with no printers; a test can assign
    // names, or nullopt for an enumeration that gives no list.
    std::optional<QStringList> printers = QStringList{};
    std::optional<QStringList> enumPrinters() override { return printers; }
    bool openPrinter(const QString &, Handle &) override { return false; }
    quint32 startDocPrinter(Handle, const QString &, const QString &) override { return 0; }
    bool startPagePrinter(Handle) override { return false; }
    bool writePrinter(Handle, const char *, quint32, quint32 &) override { return false; }
    bool endPagePrinter(Handle) override { return false; }
    bool endDocPrinter(Handle) override { return false; }
    bool closePrinter(Handle) override { return false; }
    quint32 lastError() override { return 1801; }
};

// A fresh database, settings over it, a fake clock, a listing spooler, short TCP limits and one
// fake receipt printer on 127.0.0.1 set as the local printer.
struct PrintServiceFixture
{
    // Members are built in this order and destroyed in reverse. The store takes the database, the
    // settings take store, secrets and clock, and the service receives references to several of
    // them, so moving a member above one it uses would hand out an object not yet built.
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    FakeClock clock;
    DatabaseSyncStateStore store{db};
    MemorySecureStore secrets;
    SettingsRepository settings{store, secrets, clock, [] { return dataDirectory(); }};
    ListingSpooler spooler;
    WindowsPrinter windows{spooler};
    QStringList addresses;
    FakePrinter printer;
    // Optional because its services are filled in the constructor body; emplace() builds it there,
    // once the members it uses exist.
    std::optional<PrintService> service;

    PrintServiceFixture()
    {
        using namespace std::chrono_literals;
        PrintService::Services services;
        services.printer.spooler = &windows;
        services.printer.tcpLimits = {1000ms, 200ms, 2000ms};
        // Reads the member at each call, so a test can change addresses after construction. The
        // lambda holds this, so the fixture must stay where it was built.
        services.localAddresses = [this] { return addresses; };
        service.emplace(db, settings, clock, services);
        printer.start();
        usePrinter(printer.serverPort());
    }
    // This body runs before any member is destroyed, so the database closes while the service and
    // the settings still exist.
    ~PrintServiceFixture() { db.close(); }

    PrintService &print() { return *service; }

    void usePrinter(quint16 port)
    {
        Json config = Json::object();
        config["connection"] = "network";
        config["host"] = "127.0.0.1";
        config["port"] = port;
        await(settings.setPrinterConfig(config));
    }

    // Ordered by id, so a test can rely on positions when it queued several jobs.
    std::vector<PrintOutboxData> rows()
    {
        return await(db.select(db.printOutbox()).orderBy(db.printOutbox().id.asc()).get());
    }
    PrintOutboxData row(qint64 id)
    {
        return await(db.select(db.printOutbox()).where(db.printOutbox().id == id).getSingle());
    }

    // The decoded text of every captured job, one entry per job.
    QStringList decodedJobs(const FakePrinter &from) const
    {
        // Takes the printer as a parameter so that a second fake printer can be read the same way;
        // entry i is job i of that printer.
        QStringList texts;
        for (const QByteArray &job : from.jobs())
            texts << EscPosDecoder::decode(job);
        return texts;
    }
};

// A session report map whose label is printed on the ticket.
inline Json sessionReport(const QString &label, double total = 120.5)
{
    Json report = Json::object();
    report["session"] = toStd(label);
    report["waiter"] = "Amal";
    report["opened_at"] = "";
    report["closed_at"] = "";
    report["orders_count"] = 3;
    report["total"] = total;
    // The whole total is paid in cash, so the parts add up: with the default, 120.5 + 0 + 0 =
    // 120.5.
    report["cash"] = total;
    report["card"] = 0.0;
    report["unpaid"] = 0.0;
    return report;
}
