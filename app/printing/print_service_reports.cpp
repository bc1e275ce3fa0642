#include "printing/print_service.h"

#include "data/local/printer_rules.h"
#include "printing/ticket_preview_html.h"

#include <QHostAddress>
#include <QNetworkInterface>

using namespace Qt::StringLiterals;

namespace {

TicketPreviewLabels previewLabels(const AppStrings &strings)
{
    return TicketPreviewLabels{strings.delivery(), strings.pickupOnSite(), strings.customerName(),
                               strings.customerPhone(), strings.deliveryAddress()};
}

} // namespace

QCoro::Task<bool> PrintService::printDayReport(Json report)
{
    const Json map = report;
    auto building = _builder.buildDayReportTicket(map);
    const Json payload = co_await std::move(building);
    auto printing = _print(u"day_report"_s, payload);
    co_return co_await std::move(printing);
}

QCoro::Task<bool> PrintService::printSessionReport(Json report)
{
    const Json map = report;
    auto building = _builder.buildSessionReportTicket(map);
    const Json payload = co_await std::move(building);
    auto printing = _print(u"session_report"_s, payload);
    co_return co_await std::move(printing);
}

QCoro::Task<bool> PrintService::printOrderLabels(QString orderUuid)
{
    const QString uuid = orderUuid;
    auto building = _builder.buildLabelTicket(uuid);
    const std::optional<Json> payload = co_await std::move(building);
    if (!payload)
        co_return false;
    auto printing = _print(u"label"_s, *payload);
    co_return co_await std::move(printing);
}

QCoro::Task<bool> PrintService::testPrinter(Printer printer)
{
    const Printer row = printer;
    const QString host = row.host.value_or(QString()).trimmed();
    if (host.isEmpty())
        co_return false;
    auto building = _builder._testTicket();
    Json payload = co_await std::move(building);
    Json target = Json::object();
    target["connection"] = "network";
    target["host"] = toStd(host);
    target["port"] = printerPort(row);
    target["dots"] = printerDots(row);
    payload["printer"] = std::move(target);
    auto sending = _send(std::move(payload));
    co_return co_await std::move(sending);
}

QCoro::Task<bool> PrintService::openCashDrawer()
{
    Json printer;
    try {
        auto resolving = effectivePrinter();
        printer = co_await std::move(resolving);
    } catch (const std::exception &) {
        co_return false;
    }
    PrinterAction pulse = [](const EscPosPrinter &target) { return target.openCashDrawer(); };
    auto running = _runOnPrinter(std::move(printer), std::move(pulse));
    co_return co_await std::move(running);
}

QStringList PrintService::systemAddresses()
{
    QStringList addresses;
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        addresses << address.toString();
    }
    return addresses;
}

QCoro::Task<PrinterDiagnostic> PrintService::diagnosePrinter()
{
    auto resolving = effectivePrinter();
    const Json printer = co_await std::move(resolving);
    QStringList addresses;
    try {
        addresses = _services.localAddresses();
    } catch (...) {
        addresses.clear();
    }
    co_return PrinterDiagnostic::from(printer, addresses);
}

QCoro::Task<std::optional<QString>> PrintService::previewOrderReceipt(QString orderUuid, AppStrings strings)
{
    const QString uuid = orderUuid;
    const TicketPreviewLabels labels = previewLabels(strings);
    auto building = _builder.buildTicket(uuid, std::nullopt);
    const std::optional<Json> payload = co_await std::move(building);
    if (!payload)
        co_return std::nullopt;
    co_return ticketPreviewHtml(*payload, labels);
}

QCoro::Task<std::optional<QString>> PrintService::previewPreparation(QString orderUuid, AppStrings strings)
{
    const QString uuid = orderUuid;
    const TicketPreviewLabels labels = previewLabels(strings);
    auto building = _builder.buildPreparationTicket(uuid, 1);
    const std::optional<Json> payload = co_await std::move(building);
    if (!payload)
        co_return std::nullopt;
    co_return ticketPreviewHtml(*payload, labels);
}

QCoro::Task<QString> PrintService::previewSessionReport(Json report, AppStrings strings)
{
    const Json map = report;
    const TicketPreviewLabels labels = previewLabels(strings);
    auto building = _builder.buildSessionReportTicket(map);
    const Json payload = co_await std::move(building);
    co_return ticketPreviewHtml(payload, labels);
}

QCoro::Task<QString> PrintService::previewDayReport(Json report, AppStrings strings)
{
    const Json map = report;
    const TicketPreviewLabels labels = previewLabels(strings);
    auto building = _builder.buildDayReportTicket(map);
    const Json payload = co_await std::move(building);
    co_return ticketPreviewHtml(payload, labels);
}
