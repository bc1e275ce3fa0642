/*
 * Prints reports, labels and a test ticket, opens the cash drawer, diagnoses the printer and
 * renders tickets as HTML previews. Printing and previewing follow the same path: _builder turns a
 * report or an order id into a payload, which then goes to the printer or to ticketPreviewHtml. An
 * order for which the builder returns no payload gives false when printing and an empty optional
 * when previewing.
 */
#include "printing/print_service.h"

#include "core/errors.h"
#include "data/local/printer_rules.h"
#include "printing/ticket_preview_html.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInterface>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPrinterDiagnosis, "zanto.printing.diagnosis")

namespace {

TicketPreviewLabels previewLabels(const AppStrings &strings)
{
    // The texts are passed by position, so their order has to follow that of TicketPreviewLabels.
    return TicketPreviewLabels{strings.delivery(), strings.pickupOnSite(), strings.customerName(),
                               strings.customerPhone(), strings.deliveryAddress()};
}

} // namespace

QCoro::Task<bool> PrintService::printDayReport(Json report)
{
    const Json map = report;
    const Json payload = co_await _builder.buildDayReportTicket(map);
    co_return co_await _print(u"day_report"_s, payload);
}

QCoro::Task<bool> PrintService::printSessionReport(Json report)
{
    const Json map = report;
    const Json payload = co_await _builder.buildSessionReportTicket(map);
    co_return co_await _print(u"session_report"_s, payload);
}

QCoro::Task<bool> PrintService::printOrderLabels(QString orderUuid)
{
    const QString uuid = orderUuid;
    const std::optional<Json> payload = co_await _builder.buildLabelTicket(uuid);
    if (!payload)
        co_return false;
    co_return co_await _print(u"label"_s, *payload);
}

QCoro::Task<bool> PrintService::testPrinter(Printer printer)
{
    const Printer row = printer;
    const QString host = row.host.value_or(QString()).trimmed();
    // A host that is missing or only blanks ends the test before a ticket is built.
    if (host.isEmpty())
        co_return false;
    Json payload = co_await _builder._testTicket();
    // The target comes from the given row, not from effectivePrinter(), so a printer can be tested
    // without being the one in use. The payload goes straight to _send, with no job type or print
    // time.
    Json target = Json::object();
    target["connection"] = "network";
    target["host"] = toStd(host);
    target["port"] = printerPort(row);
    target["dots"] = printerDots(row);
    payload["printer"] = std::move(target);
    co_return co_await _send(std::move(payload));
}

QCoro::Task<bool> PrintService::openCashDrawer()
{
    Json printer;
    try {
        // A printer that cannot be resolved is logged and answered with false instead of an
        // exception.
        printer = co_await effectivePrinter();
    } catch (const std::exception &) {
        qCWarning(lcPrinterDiagnosis).noquote() << "the drawer's printer was not resolved:" << currentFailureText();
        co_return false;
    }
    // No ticket is involved: _runOnPrinter receives the drawer call as the action to run on the
    // target.
    PrinterAction pulse = [](const EscPosPrinter &target) { return target.openCashDrawer(); };
    co_return co_await _runOnPrinter(std::move(printer), std::move(pulse));
}

QStringList PrintService::systemAddresses()
{
    QStringList addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        // Only IPv4 addresses other than loopback are kept, which suits the comparison by dotted
        // parts in PrinterDiagnostic.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        addresses << address.toString();
    }
    return addresses;
}

QCoro::Task<PrinterDiagnostic> PrintService::diagnosePrinter()
{
    const Json printer = co_await effectivePrinter();
    QStringList addresses;
    // Failing to read the addresses does not end the diagnosis: with an empty list it still
    // reports the connection and host, and localIp stays unset. A failure of effectivePrinter()
    // above does reach the caller.
    try {
        addresses = _services.localAddresses();
    } catch (...) {
        qCWarning(lcPrinterDiagnosis).noquote() << "the terminal's addresses were not read:" << currentFailureText();
        addresses.clear();
    }
    co_return PrinterDiagnostic::from(printer, addresses);
}

QCoro::Task<std::optional<QString>> PrintService::previewOrderReceipt(QString orderUuid, AppStrings strings)
{
    const QString uuid = orderUuid;
    const TicketPreviewLabels labels = previewLabels(strings);
    const std::optional<Json> payload = co_await _builder.buildTicket(uuid, std::nullopt);
    if (!payload)
        co_return std::nullopt;
    co_return ticketPreviewHtml(*payload, labels);
}

QCoro::Task<std::optional<QString>> PrintService::previewPreparation(QString orderUuid, AppStrings strings)
{
    const QString uuid = orderUuid;
    const TicketPreviewLabels labels = previewLabels(strings);
    // Unlike printPreparation, the preview does not call _nextPreparationCopy, so looking at a
    // ticket does not take the next copy number.
    const auto ticket = co_await _builder.buildPreparationTicket(uuid, 1);
    if (!ticket)
        co_return std::nullopt;
    co_return ticketPreviewHtml(ticket->payload, labels);
}

QCoro::Task<QString> PrintService::previewSessionReport(Json report, AppStrings strings)
{
    const Json map = report;
    const TicketPreviewLabels labels = previewLabels(strings);
    // This is the builder call printSessionReport uses, so a change to the payload shows both on
    // paper and in the preview.
    const Json payload = co_await _builder.buildSessionReportTicket(map);
    co_return ticketPreviewHtml(payload, labels);
}

QCoro::Task<QString> PrintService::previewDayReport(Json report, AppStrings strings)
{
    const Json map = report;
    const TicketPreviewLabels labels = previewLabels(strings);
    const Json payload = co_await _builder.buildDayReportTicket(map);
    co_return ticketPreviewHtml(payload, labels);
}
