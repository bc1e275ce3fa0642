#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"
#include "data/local/watch_handle.h"
#include "i18n/app_strings.h"
#include "printing/escpos_printer.h"
#include "printing/print_queue_actions.h"
#include "printing/printer_diagnostic.h"
#include "printing/ticket_payload_builder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class SettingsRepository;
class ZantoDatabase;
struct _PreparationContext;

// The printing service of the terminal: builds ticket payloads, sends them to the effective printer
// or the printer they name, and keeps in the print outbox every ticket that could not be printed at
// once, every ticket to be printed later and a record of every ticket printed. Printer failures
// end as a false result or a kept row, never as an exception.
class PrintService final : public PrintQueueActions
{
public:
    static constexpr qint64 kMaxAttempts = 8;
    static constexpr int kQueueWatchLimit = 200;
    static constexpr int kReceiptDuplicateWindow = 50;
    static constexpr char16_t kUnreachableError[] = u"Imprimante injoignable.";
    static constexpr char16_t kStoppedError[] =
        u"Ticket conservé : impression automatique arrêtée après 8 tentatives. Réessayez ou supprimez-le "
        u"depuis la file d’impression.";
    static constexpr char16_t kMaxAttemptsError[] = u"Nombre maximal de tentatives atteint.";

    // The terminal's non-loopback IPv4 addresses, in listing order; may throw.
    using AddressLister = std::function<QStringList()>;
    // What runs on a printer built for one job.
    using PrinterAction = std::function<QCoro::Task<>(const EscPosPrinter &printer)>;

    struct Services
    {
        EscPosPrinter::Services printer;   // transports, spooler, channel and TCP limits
        AddressLister localAddresses;      // the system's interfaces when empty
    };

    // Starts no work: the outbox is first touched by the first call.
    PrintService(ZantoDatabase &database, SettingsRepository &settings);
    PrintService(ZantoDatabase &database, SettingsRepository &settings, const Clock &clock,
                 Services services);
    ~PrintService() override;
    PrintService(const PrintService &) = delete;
    PrintService &operator=(const PrintService &) = delete;

    // Print outbox.
    QCoro::Task<bool> _print(QString type, Json payload, std::optional<QDateTime> notBefore = std::nullopt);
    // Joins the pass in progress when there is one (its `force` is then not applied).
    QCoro::Task<int> flush(bool force = false);
    QCoro::Task<int> retryAll() override;
    QCoro::Task<bool> retryJob(qint64 id) override;
    QCoro::Task<void> deleteJob(qint64 id) override;
    QCoro::Task<void> clearQueue() override;
    QCoro::Task<bool> printPaused() override;
    QCoro::Task<void> setPrintPaused(bool paused) override;
    // The newest 200 rows, newest first, delivered again whenever the table changes.
    [[nodiscard]] WatchHandle watchQueue(std::function<void(const std::vector<PrintOutboxData> &)> listener,
                                         std::function<void(const QString &)> onError = {}) override;
    QCoro::Task<bool> _sendPayload(QString json);

    // Printers and receipts.
    QCoro::Task<Json> effectivePrinter() override;
    QCoro::Task<bool> _send(Json payload);
    QCoro::Task<bool> _runOnPrinter(Json printer, PrinterAction action);
    QCoro::Task<bool> printOrderReceipt(QString orderUuid, bool forceLocal = false);

    // Preparation tickets and kitchen timing. An order that holds no line queues no ticket (true).
    QCoro::Task<bool> printPreparation(QString orderUuid, bool force = false,
                                       std::optional<QDateTime> scheduledFor = std::nullopt);
    QCoro::Task<QDateTime> localPreparationPrintAt(QString orderUuid, QDateTime scheduledFor);
    // Lines are maps with `item_id` and `quantity`.
    QCoro::Task<int> previewPreparationMinutes(Json lines);
    // A queued ticket that lists no item, for an order that holds lines, is not the order's ticket.
    QCoro::Task<bool> preparationAlreadyQueued(QString orderUuid);

    // Reports, labels, test tickets, drawer, diagnosis and previews.
    QCoro::Task<bool> printDayReport(Json report);
    QCoro::Task<bool> printSessionReport(Json report);
    QCoro::Task<bool> printOrderLabels(QString orderUuid);
    QCoro::Task<bool> testPrinter(Printer printer);
    QCoro::Task<bool> openCashDrawer();
    QCoro::Task<PrinterDiagnostic> diagnosePrinter();
    QCoro::Task<std::optional<QString>> previewOrderReceipt(QString orderUuid, AppStrings strings);
    QCoro::Task<std::optional<QString>> previewPreparation(QString orderUuid, AppStrings strings);
    QCoro::Task<QString> previewSessionReport(Json report, AppStrings strings);
    QCoro::Task<QString> previewDayReport(Json report, AppStrings strings);

    // The signature a receipt is compared by: its JSON text without the order's copy number; the
    // raw text when it is not a JSON map.
    [[nodiscard]] static QString receiptSignature(const QString &payloadJson);
    // The production lister: every non-loopback IPv4 address of the system's interfaces.
    [[nodiscard]] static QStringList systemAddresses();

    class FlushRun;

private:
    // Payloads are stored compact; a text that is not valid UTF-8 is replaced rather than failing
    // the ticket.
    [[nodiscard]] static QString _encode(const Json &payload);

    QCoro::Task<int> _flushOnce(bool force);
    QCoro::Task<void> _runFlush(std::shared_ptr<FlushRun> run, bool force);
    QCoro::Task<void> _resetStaleRowsOnce();
    QCoro::Task<void> _markFailed(PrintOutboxData row);
    QCoro::Task<qint64> _claim(qint64 id);
    QCoro::Task<void> _setRow(qint64 id, PrintOutboxCompanion changes);
    QCoro::Task<bool> _keep(QString type, QString json);
    QCoro::Task<qint64> _nextReceiptCopy(QString orderUuid);
    QCoro::Task<qint64> _nextPreparationCopy(QString orderUuid);
    QCoro::Task<_PreparationContext> _preparationContext();
    // When the order's own lines, the kitchen's load and its base time say to print for `scheduled`.
    QCoro::Task<QDateTime> _preparationPrintAt(std::vector<OrderItem> own, QDateTime scheduled);

    ZantoDatabase &_database;
    SettingsRepository &_settings;
    std::shared_ptr<FlushRun> _running;
    bool _staleRowsReset = false;

    const Clock &_clock;
    Services _services;
    TicketPayloadBuilder _builder;
};
