/*
 * Finds the printer for a ticket, runs one job on it and numbers the copies of an order. A receipt
 * goes from printOrderReceipt through the copy counter and the payload builder to _print, which
 * calls back into _send. _send chooses the target map and _runOnPrinter builds a printer from it
 * for that single job. Failures to resolve or reach the printer are logged and become false, which
 * is what makes _print keep the ticket.
 */
#include "printing/print_service.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/outside_json.h"
#include "data/local/rows_by_key.h"
#include "data/local/printer_rules.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "printing/effective_printer.h"
#include "printing/windows_printer.h"
#include "printing/spooler_api.h"

#include <QLoggingCategory>

// The service is spread over several files along its seams: this one holds the printers and the
// receipts; print_service_outbox.cpp the print outbox and its flush; print_service_preparation.cpp
// the preparation tickets with their routing and timing; print_service_reports.cpp the reports,
// labels, test tickets, drawer, diagnosis and previews.

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPrintService, "zanto.printing.service")

namespace {

// A spooler given in the services replaces the system one. A failed listing is logged and gives an
// empty list, so choosing the printer can go on without it.
QStringList listSpoolerPrinters(const EscPosPrinter::Services &services)
{
    try {
        if (services.spooler)
            return services.spooler->listPrinters();
        return WindowsPrinter(SpoolerApi::system()).listPrinters();
    } catch (...) {
        qCWarning(lcPrintService).noquote() << "the spooler's printers were not listed:" << currentFailureText();
        return {};
    }
}

} // namespace

PrintService::PrintService(ZantoDatabase &database, SettingsRepository &settings)
    : PrintService(database, settings, SystemClock::instance(), Services{})
{
}

PrintService::PrintService(ZantoDatabase &database, SettingsRepository &settings, const Clock &clock,
                           Services services)
    : _database(database), _settings(settings), _clock(clock), _services(std::move(services)),
      _builder(database, settings)
{
    // Empty services are filled in once here, so later code can use the clock and the address
    // lister without testing them. The clock is held by reference and must outlive the service.
    if (!_services.printer.clock)
        _services.printer.clock = &_clock;
    if (!_services.localAddresses)
        _services.localAddresses = &PrintService::systemAddresses;
}

PrintService::~PrintService() = default;

// ---------------------------------------------------------------------------------------------
// Printers and receipts

QCoro::Task<Json> PrintService::effectivePrinter()
{
    // Failures of these two reads leave this method as exceptions; _send catches them. Only the
    // imported printers below may fail without stopping the choice.
    const Json local = co_await _settings.printerConfig();
    const Json config = co_await _settings.terminalConfig();
    Json server = Json::object();
    // A configuration without a settings map counts as an empty one.
    if (const auto it = config.find("settings"); it != config.end() && it->is_object())
        server = *it;

    std::optional<Printer> receipt;
    try {
        const std::vector<Printer> printers = co_await _database.select(_database.printers()).get();
        receipt = receiptPrinter(printers);
    } catch (const std::exception &) {
        qCWarning(lcPrintService).noquote() << "the imported printers were not read:" << currentFailureText();
        receipt.reset();
    }

    QStringList spoolerNames;
    // The spooler is asked only when the choice depends on its names, since the listing runs
    // synchronously on the calling thread.
    if (effectivePrinterNeedsSpoolerList(local, server))
        spoolerNames = listSpoolerPrinters(_services.printer);
    co_return effectivePrinterMap(local, server, receipt, spoolerNames);
}

QCoro::Task<bool> PrintService::_send(Json payload)
{
    Json target;
    // A printer named by the payload wins, and the terminal's settings are then not read at all.
    if (auto named = payloadPrinterTarget(payload)) {
        target = std::move(*named);
    } else {
        try {
            target = co_await effectivePrinter();
        } catch (const std::exception &) {
            qCWarning(lcPrintService).noquote() << "the receipt printer was not resolved:" << currentFailureText();
            co_return false;
        }
    }
    const Json ticket = payload;
    // The action owns its copy of the ticket, and _runOnPrinter holds the action in its frame
    // until the print ends, so the ticket lives through every wait.
    PrinterAction print = [ticket](const EscPosPrinter &printer) { return printer.printReceipt(ticket); };
    co_return co_await _runOnPrinter(std::move(target), std::move(print));
}

// True means that the action ended without throwing. A map that is no object, a missing address
// and any exception all give false.
QCoro::Task<bool> PrintService::_runOnPrinter(Json printer, PrinterAction action)
{
    const Json map = printer;
    const PrinterAction run = action;
    // Values of the wrong type count as missing: text gives an empty string and number gives the
    // fallback.
    const auto text = [&map](const char *key) {
        const auto it = map.find(key);
        return it != map.end() && it->is_string() ? fromStd(it->get<std::string>()).trimmed() : QString();
    };
    const auto number = [&map](const char *key, qint64 fallback) {
        const auto it = map.find(key);
        return it != map.end() && it->is_number() ? qint64(it->get<double>()) : fallback;
    };
    if (!map.is_object())
        co_return false;

    try {
        EscPosPrinter target(EscPosPrinter::sanitizeDots(number("dots", kDefaultPrinterDots)),
                             _services.printer);
        const QString connection = text("connection");
        // Bluetooth and USB do not read the port from the map; they set the default one. Any other
        // connection, a missing one included, is treated as a network printer and needs a host.
        if (connection == u"bluetooth"_s) {
            target.bluetoothAddress = text("bluetooth_address");
            if (target.bluetoothAddress.isEmpty())
                co_return false;
            target.port = EscPosPrinter::kDefaultPort;
        } else if (connection == u"usb"_s) {
            target.windowsPrinter = text("windows_printer");
            if (target.windowsPrinter.isEmpty())
                co_return false;
            target.port = EscPosPrinter::kDefaultPort;
        } else {
            target.host = text("host");
            if (target.host.isEmpty())
                co_return false;
            const qint64 port = number("port", EscPosPrinter::kDefaultPort);
            // Ports outside 1 to 65535 fall back to the default, so 0 and 70000 both end there.
            target.port = port >= 1 && port <= 65535 ? int(port) : EscPosPrinter::kDefaultPort;
        }
        co_await run(target);
        co_return true;
    } catch (...) {
        qCWarning(lcPrintService).noquote() << "the printer did not take the job:" << currentFailureText();
        co_return false;
    }
}

namespace {
// Raises one of an order's copy counters and gives the new value, in one transaction so two prints
// of the same order never share a copy number. One that does not exist has nothing to count.
template<typename Read, typename Write>
QCoro::Task<qint64> nextCopy(ZantoDatabase &database, QString orderUuid, Read read, Write write)
{
    // This function is not a coroutine, so its parameters are gone once it returns the task. The
    // lambda therefore copies all of them except the database, which the caller keeps alive.
    return RowsByKey::write(database, [&database, orderUuid, read, write](RowsByKey &keys) -> qint64 {
        const auto &orders = database.orders();
        const auto order = keys.find(orders, orderUuid);
        // The first copy number is given, and nothing is written.
        if (!order)
            return 1;
        const qint64 next = read(order->row) + 1;
        OrdersCompanion counted;
        write(counted, next);
        keys.update(orders, *order, counted);
        return next;
    });
}
} // namespace

QCoro::Task<qint64> PrintService::_nextReceiptCopy(QString orderUuid)
{
    return nextCopy(
        _database, std::move(orderUuid), [](const Order &o) { return o.receiptPrintCount; },
        [](OrdersCompanion &c, qint64 n) { c.receiptPrintCount = n; });
}

QCoro::Task<qint64> PrintService::_nextPreparationCopy(QString orderUuid)
{
    return nextCopy(
        _database, std::move(orderUuid), [](const Order &o) { return o.prepPrintCount; },
        [](OrdersCompanion &c, qint64 n) { c.prepPrintCount = n; });
}

// False does not mean the receipt is lost: when the printer fails, _print keeps it in the outbox
// and still gives false. Only a receipt whose payload could not be built leaves no row.
QCoro::Task<bool> PrintService::printOrderReceipt(QString orderUuid, bool forceLocal)
{
    const QString uuid = orderUuid;
    if (!forceLocal) {
        // In agent mode this terminal neither prints nor counts a copy, yet reports success.
        // forceLocal skips the test.
        if (co_await _settings.receiptPrintMode() == u"agent"_s)
            co_return true;
    }
    // The counter is raised before the ticket is built, because the number is part of it. A failed
    // build or print still uses the number up: after copy 2 fails, the next try is copy 3.
    const qint64 copy = co_await _nextReceiptCopy(uuid);
    const std::optional<Json> payload = co_await _builder.buildTicket(uuid, copy);
    if (!payload)
        co_return false;
    co_return co_await _print(u"receipt"_s, *payload);
}
