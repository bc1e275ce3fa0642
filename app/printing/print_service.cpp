#include "printing/print_service.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/outside_json.h"
#include "data/local/printer_rules.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "printing/effective_printer.h"
#include "printing/preparation_timing.h"
#include "printing/ticket_preview_html.h"
#include "printing/ticket_reference.h"
#include "printing/windows_printer.h"
#include "printing/spooler_api.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

// One flush pass that any number of callers wait for.
class PrintService::FlushRun final : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    int count = 0;
    std::exception_ptr error;
Q_SIGNALS:
    void finished();
};

namespace {

const QString kPending = u"pending"_s;
const QString kPrinting = u"printing"_s;
const QString kDone = u"done"_s;
const QString kFailed = u"failed"_s;

// Payloads are stored compact; a text that is not valid UTF-8 is replaced rather than failing the
// ticket.
QString encode(const Json &payload)
{
    return fromStd(payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

TicketPreviewLabels previewLabels(const AppStrings &strings)
{
    return TicketPreviewLabels{strings.delivery(), strings.pickupOnSite(), strings.customerName(),
                               strings.customerPhone(), strings.deliveryAddress()};
}

QStringList listSpoolerPrinters(const EscPosPrinter::Services &services)
{
    try {
        if (services.spooler)
            return services.spooler->listPrinters();
        return WindowsPrinter(SpoolerApi::system()).listPrinters();
    } catch (...) {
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
    if (!_services.printer.clock)
        _services.printer.clock = &_clock;
    if (!_services.localAddresses)
        _services.localAddresses = &PrintService::systemAddresses;
}

PrintService::~PrintService() = default;

// ---------------------------------------------------------------------------------------------
// Print outbox

QString PrintService::receiptSignature(const QString &payloadJson)
{
    Json payload = parseOutsideJson(payloadJson);
    if (!payload.is_object())
        return payloadJson;
    const auto order = payload.find("order");
    if (order != payload.end() && order->is_object())
        order->erase("copy_number");
    return encode(payload);
}

QCoro::Task<bool> PrintService::_print(QString type, Json payload, std::optional<QDateTime> notBefore)
{
    const QString kind = type;
    const QString json = encode(payload);
    const QDateTime now = _clock.nowUtc();
    const auto &outbox = _database.printOutbox();

    if (notBefore && notBefore->isValid() && *notBefore > now) {
        PrintOutboxCompanion row;
        row.type = kind;
        row.payloadJson = json;
        row.notBefore = notBefore->toUTC();
        row.createdAt = now;
        auto inserting = _database.insert(outbox, row);
        co_await std::move(inserting);
        co_return true;
    }

    auto sending = _send(payload);
    if (co_await std::move(sending)) {
        PrintOutboxCompanion row;
        row.type = kind;
        row.payloadJson = json;
        row.attempts = qint64(1);
        row.status = kDone;
        row.createdAt = now;
        auto inserting = _database.insert(outbox, row);
        co_await std::move(inserting);
        co_return true;
    }

    auto keeping = _keep(kind, json);
    co_return co_await std::move(keeping);
}

// Looks for the same job among the waiting ones (and, for preparation tickets, the printed ones);
// inserts a pending row when there is none. The look-up and the insert are one transaction.
QCoro::Task<bool> PrintService::_keep(QString type, QString json)
{
    const QDateTime now = _clock.nowUtc();
    return _database.transaction([this, type, json, now](Connection &c) {
        const auto &outbox = _database.printOutbox();
        QList<QString> statuses{kPending, kPrinting, kFailed};
        if (type == u"preparation"_s)
            statuses << kDone;
        const Expr candidates = outbox.type == type && outbox.status.in(statuses);

        std::optional<PrintOutboxData> duplicate;
        if (type == u"receipt"_s) {
            const QString signature = receiptSignature(json);
            const auto rows = select(outbox)
                                  .where(candidates)
                                  .orderBy({outbox.createdAt.desc(), outbox.id.desc()})
                                  .limit(kReceiptDuplicateWindow)
                                  .get(c);
            for (const auto &row : rows) {
                if (receiptSignature(row.payloadJson) == signature) {
                    duplicate = row;
                    break;
                }
            }
        } else {
            const auto rows = select(outbox)
                                  .where(candidates && outbox.payloadJson == json)
                                  .orderBy({outbox.createdAt.desc(), outbox.id.desc()})
                                  .limit(1)
                                  .get(c);
            if (!rows.empty())
                duplicate = rows.front();
        }
        if (duplicate)
            return duplicate->status == kDone;

        PrintOutboxCompanion row;
        row.type = type;
        row.payloadJson = json;
        row.createdAt = now;
        insert(c, outbox, row);
        return false;
    });
}

QCoro::Task<int> PrintService::flush(bool force)
{
    std::shared_ptr<FlushRun> run = _running;
    if (!run) {
        run = std::make_shared<FlushRun>();
        _running = run;
        // Eager: runs up to its first wait (the database) and then lives on its own; it catches
        // everything itself.
        auto pass = _runFlush(run, force);
        Q_UNUSED(pass);
    }
    if (!run->done) {
        auto finished = qCoro(run.get(), &FlushRun::finished);
        co_await std::move(finished);
    }
    if (run->error)
        std::rethrow_exception(run->error);
    co_return run->count;
}

QCoro::Task<void> PrintService::_runFlush(std::shared_ptr<FlushRun> run, bool force)
{
    try {
        auto pass = _flushOnce(force);
        run->count = co_await std::move(pass);
    } catch (...) {
        run->error = std::current_exception();
    }
    run->done = true;
    if (_running == run)
        _running.reset();
    Q_EMIT run->finished();
}

QCoro::Task<int> PrintService::retryAll()
{
    return flush(true);
}

// A row left in "printing" belongs to a process that ended during the print. The reset runs once,
// before the first claim of this process is queued on the database worker (jobs run in order), so
// a row claimed by this process is never handed back to a later pass.
QCoro::Task<void> PrintService::_resetStaleRowsOnce()
{
    if (_staleRowsReset)
        return []() -> QCoro::Task<void> { co_return; }();
    _staleRowsReset = true;
    return _database.run([this](Connection &c) {
        PrintOutboxCompanion pending;
        pending.status = kPending;
        update(c, _database.printOutbox(), pending, _database.printOutbox().status == kPrinting);
    });
}

QCoro::Task<int> PrintService::_flushOnce(bool force)
{
    auto resetting = _resetStaleRowsOnce();
    co_await std::move(resetting);

    if (!force) {
        auto paused = _settings.printPaused();
        if (co_await std::move(paused))
            co_return 0;
    } else {
        auto reviving = _database.run([this](Connection &c) {
            PrintOutboxCompanion revived;
            revived.status = kPending;
            revived.attempts = qint64(0);
            update(c, _database.printOutbox(), revived, _database.printOutbox().status == kFailed);
        });
        co_await std::move(reviving);
    }

    const QDateTime now = _clock.nowUtc();
    const auto &outbox = _database.printOutbox();
    auto reading = _database.select(outbox)
                       .where(outbox.status == kPending)
                       .orderBy({outbox.createdAt.asc(), outbox.id.asc()})
                       .get();
    const std::vector<PrintOutboxData> rows = co_await std::move(reading);

    int printed = 0;
    for (const PrintOutboxData &row : rows) {
        if (!force) {
            auto paused = _settings.printPaused();
            if (co_await std::move(paused))
                break;
        }
        if (row.notBefore && *row.notBefore > now)
            continue;
        // The claim must change exactly one row: another pass or a retry may own it.
        auto claiming = _claim(row.id);
        if (co_await std::move(claiming) != 1)
            continue;
        if (row.attempts >= kMaxAttempts) {
            PrintOutboxCompanion stopped;
            stopped.status = kFailed;
            stopped.lastError = QString::fromUtf16(kMaxAttemptsError);
            auto setting = _setRow(row.id, stopped);
            co_await std::move(setting);
            continue;
        }
        auto sending = _sendPayload(row.payloadJson);
        if (!co_await std::move(sending)) {
            auto marking = _markFailed(row);
            co_await std::move(marking);
            continue;
        }
        PrintOutboxCompanion done;
        done.status = kDone;
        done.lastError = std::nullopt;
        auto setting = _setRow(row.id, done);
        co_await std::move(setting);
        ++printed;
    }
    co_return printed;
}

QCoro::Task<qint64> PrintService::_claim(qint64 id)
{
    return _database.run([this, id](Connection &c) -> qint64 {
        const auto &outbox = _database.printOutbox();
        PrintOutboxCompanion claimed;
        claimed.status = kPrinting;
        return update(c, outbox, claimed, outbox.id == id && outbox.status == kPending);
    });
}

QCoro::Task<void> PrintService::_setRow(qint64 id, PrintOutboxCompanion changes)
{
    return _database.run([this, id, changes = std::move(changes)](Connection &c) {
        update(c, _database.printOutbox(), changes, _database.printOutbox().id == id);
    });
}

QCoro::Task<void> PrintService::_markFailed(PrintOutboxData row)
{
    const qint64 next = row.attempts + 1;
    PrintOutboxCompanion failed;
    failed.attempts = next;
    if (next >= kMaxAttempts) {
        failed.status = kFailed;
        failed.lastError = QString::fromUtf16(kStoppedError);
    } else {
        failed.status = kPending;
        failed.lastError = QString::fromUtf16(kUnreachableError);
    }
    return _setRow(row.id, std::move(failed));
}

QCoro::Task<bool> PrintService::retryJob(qint64 id)
{
    const qint64 jobId = id;
    auto resetting = _resetStaleRowsOnce();
    co_await std::move(resetting);

    auto claiming = _database.run([this, jobId](Connection &c) {
        const auto &outbox = _database.printOutbox();
        PrintOutboxCompanion claimed;
        claimed.attempts = qint64(0);
        claimed.status = kPrinting;
        claimed.lastError = std::nullopt;
        return update(c, outbox, claimed, outbox.id == jobId && outbox.status != kPrinting);
    });
    if (co_await std::move(claiming) != 1)
        co_return false;

    const auto &outbox = _database.printOutbox();
    auto reading = _database.select(outbox).where(outbox.id == jobId).getSingleOrNull();
    const std::optional<PrintOutboxData> row = co_await std::move(reading);
    if (!row)
        co_return false;

    auto sending = _sendPayload(row->payloadJson);
    if (co_await std::move(sending)) {
        PrintOutboxCompanion done;
        done.status = kDone;
        auto setting = _setRow(jobId, done);
        co_await std::move(setting);
        co_return true;
    }
    auto marking = _markFailed(*row);
    co_await std::move(marking);
    co_return false;
}

QCoro::Task<void> PrintService::deleteJob(qint64 id)
{
    return _database.run([this, id](Connection &c) {
        deleteWhere(c, _database.printOutbox(), _database.printOutbox().id == id);
    });
}

QCoro::Task<void> PrintService::clearQueue()
{
    return _database.run([this](Connection &c) { deleteWhere(c, _database.printOutbox()); });
}

QCoro::Task<bool> PrintService::printPaused()
{
    return _settings.printPaused();
}

QCoro::Task<void> PrintService::setPrintPaused(bool paused)
{
    return _settings.setPrintPaused(paused);
}

WatchHandle PrintService::watchQueue(std::function<void(const std::vector<PrintOutboxData> &)> listener,
                                     std::function<void(const QString &)> onError)
{
    const auto &outbox = _database.printOutbox();
    return _database.select(outbox)
        .orderBy({outbox.createdAt.desc(), outbox.id.desc()})
        .limit(kQueueWatchLimit)
        .watch(std::move(listener), std::move(onError));
}

QCoro::Task<bool> PrintService::_sendPayload(QString json)
{
    Json payload = parseOutsideJson(json);
    if (!payload.is_object())
        co_return false;
    auto sending = _send(std::move(payload));
    co_return co_await std::move(sending);
}

// ---------------------------------------------------------------------------------------------
// Printers and receipts

QCoro::Task<Json> PrintService::effectivePrinter()
{
    auto readingLocal = _settings.printerConfig();
    const Json local = co_await std::move(readingLocal);
    auto readingConfig = _settings.terminalConfig();
    const Json config = co_await std::move(readingConfig);
    Json server = Json::object();
    if (const auto it = config.find("settings"); it != config.end() && it->is_object())
        server = *it;

    std::optional<Printer> receipt;
    try {
        auto reading = _database.select(_database.printers()).get();
        const std::vector<Printer> printers = co_await std::move(reading);
        receipt = receiptPrinter(printers);
    } catch (const std::exception &) {
        receipt.reset();
    }

    QStringList spoolerNames;
    if (effectivePrinterNeedsSpoolerList(local, server))
        spoolerNames = listSpoolerPrinters(_services.printer);
    co_return effectivePrinterMap(local, server, receipt, spoolerNames);
}

QCoro::Task<bool> PrintService::_send(Json payload)
{
    Json target;
    if (auto named = payloadPrinterTarget(payload)) {
        target = std::move(*named);
    } else {
        try {
            auto resolving = effectivePrinter();
            target = co_await std::move(resolving);
        } catch (const std::exception &) {
            co_return false;
        }
    }
    const Json ticket = payload;
    PrinterAction print = [ticket](const EscPosPrinter &printer) { return printer.printReceipt(ticket); };
    auto running = _runOnPrinter(std::move(target), std::move(print));
    co_return co_await std::move(running);
}

QCoro::Task<bool> PrintService::_runOnPrinter(Json printer, PrinterAction action)
{
    const Json map = printer;
    const PrinterAction run = action;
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
            target.port = port >= 1 && port <= 65535 ? int(port) : EscPosPrinter::kDefaultPort;
        }
        auto running = run(target);
        co_await std::move(running);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

namespace {
// Raises one of an order's copy counters and gives the new value, in one transaction so two prints
// of the same order never share a copy number.
template<typename Read, typename Write>
QCoro::Task<qint64> nextCopy(ZantoDatabase &database, QString orderUuid, Read read, Write write)
{
    return database.transaction([&database, orderUuid = std::move(orderUuid), read, write](Connection &c) -> qint64 {
        const auto &orders = database.orders();
        const auto order = select(orders).where(orders.clientUuid == orderUuid).getSingleOrNull(c);
        const qint64 next = (order ? read(*order) : 0) + 1;
        OrdersCompanion counted;
        write(counted, next);
        update(c, orders, counted, orders.clientUuid == orderUuid);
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

QCoro::Task<bool> PrintService::printOrderReceipt(QString orderUuid, bool forceLocal)
{
    const QString uuid = orderUuid;
    if (!forceLocal) {
        auto mode = _settings.receiptPrintMode();
        if (co_await std::move(mode) == u"agent"_s)
            co_return true;
    }
    auto counting = _nextReceiptCopy(uuid);
    const qint64 copy = co_await std::move(counting);
    auto building = _builder.buildTicket(uuid, copy);
    const std::optional<Json> payload = co_await std::move(building);
    if (!payload)
        co_return false;
    auto printing = _print(u"receipt"_s, *payload);
    co_return co_await std::move(printing);
}

// ---------------------------------------------------------------------------------------------
// Preparation tickets

QCoro::Task<_PreparationContext> PrintService::_preparationContext()
{
    auto readingConfig = _settings.terminalConfig();
    const Json config = co_await std::move(readingConfig);
    auto readingNow = _settings.serverNow();
    const QDateTime since = (co_await std::move(readingNow)).addSecs(-_PreparationContext::kLoadWindowSeconds).toUTC();

    auto reading = _database.run([this, config, since](Connection &c) {
        const auto categories = select(_database.categories()).get(c);
        const auto items = select(_database.items()).get(c);
        _PreparationContext context = _PreparationContext::from(config, categories, items);

        const auto &orders = _database.orders();
        const auto recent = select(orders)
                                .where(orders.status == u"pending"_s && orders.createdAt >= since)
                                .get(c);
        QList<QString> uuids;
        for (const Order &order : recent)
            uuids << order.clientUuid;
        std::vector<OrderItem> lines;
        if (!uuids.isEmpty())
            lines = select(_database.orderItems()).where(_database.orderItems().orderUuid.in(uuids)).get(c);
        context.loadMinutes = context.loadFor(lines);
        return context;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QDateTime> PrintService::localPreparationPrintAt(QString orderUuid, QDateTime scheduledFor)
{
    const QString uuid = orderUuid;
    const QDateTime scheduled = scheduledFor;
    auto building = _preparationContext();
    const _PreparationContext context = co_await std::move(building);

    const auto &lines = _database.orderItems();
    auto reading = _database.select(lines).where(lines.orderUuid == uuid).get();
    const std::vector<OrderItem> own = co_await std::move(reading);
    qint64 ownMinutes = 0;
    for (const OrderItem &line : own)
        ownMinutes += context.lineWeight(line.itemId, line.quantity);

    const QDateTime printAt =
        scheduled.toLocalTime().addSecs(-(ownMinutes + context.baseMinutes + context.loadMinutes) * 60);
    auto readingNow = _settings.serverNow();
    const QDateTime serverNow = co_await std::move(readingNow);
    co_return printAt < serverNow ? serverNow : printAt;
}

QCoro::Task<int> PrintService::previewPreparationMinutes(Json lines)
{
    const Json given = lines;
    auto building = _preparationContext();
    const _PreparationContext context = co_await std::move(building);
    qint64 sum = 0;
    if (given.is_array()) {
        for (const Json &line : given) {
            std::optional<qint64> itemId;
            qint64 quantity = 1;
            if (line.is_object()) {
                if (const auto it = line.find("item_id"); it != line.end() && it->is_number())
                    itemId = qint64(it->get<double>());
                if (const auto it = line.find("quantity"); it != line.end() && it->is_number())
                    quantity = qint64(std::clamp(it->get<double>(), -1e6, 1e6));
            }
            sum += context.lineWeight(itemId, quantity);
        }
    }
    co_return int(std::min<qint64>(context.baseMinutes + sum + context.loadMinutes, 1'000'000'000));
}

QCoro::Task<bool> PrintService::printPreparation(QString orderUuid, bool force,
                                                 std::optional<QDateTime> scheduledFor)
{
    const QString uuid = orderUuid;
    const std::optional<QDateTime> scheduled = scheduledFor;
    if (!force) {
        auto mode = _settings.preparationPrintMode();
        if (co_await std::move(mode) != u"local"_s)
            co_return true;
    }
    auto counting = _nextPreparationCopy(uuid);
    const qint64 copy = co_await std::move(counting);
    auto building = _builder.buildPreparationTicket(uuid, copy);
    const std::optional<Json> payload = co_await std::move(building);
    if (!payload)
        co_return false;

    std::optional<QDateTime> printAt;
    if (scheduled) {
        auto timing = localPreparationPrintAt(uuid, *scheduled);
        printAt = co_await std::move(timing);
    }

    auto readingStations = _database.run([this, uuid](Connection &c) {
        const auto printers = select(_database.printers()).orderBy(_database.printers().id.asc()).get(c);
        std::vector<Printer> stations = terminalStations(printers);
        QHash<qint64, std::optional<qint64>> categories;
        std::vector<OrderItem> lines;
        if (!stations.empty()) {
            for (const Item &item : select(_database.items()).get(c))
                categories.insert(item.id, item.categoryId);
            lines = select(_database.orderItems())
                        .where(_database.orderItems().orderUuid == uuid)
                        .orderBy(_database.orderItems().id.asc())
                        .get(c);
        }
        return std::make_tuple(std::move(stations), std::move(categories), std::move(lines));
    });
    const auto [stations, categories, lines] = co_await std::move(readingStations);

    const Json &items = (*payload)["items"];
    int printedCopies = 0;
    int copies = 0;
    for (const Printer &station : stations) {
        Json picked = Json::array();
        for (std::size_t i = 0; i < lines.size() && items.is_array() && i < items.size(); ++i) {
            const OrderItem &line = lines[i];
            const std::optional<qint64> category =
                line.itemId ? categories.value(*line.itemId, std::nullopt) : std::nullopt;
            if (stationTakesLine(station, line.itemId, category))
                picked.push_back(items[i]);
        }
        if (picked.empty())
            continue;
        Json stationCopy = *payload;
        stationCopy["items"] = std::move(picked);
        Json printer = Json::object();
        printer["name"] = toStd(station.name);
        printer["connection"] = "network";
        printer["host"] = toStd(station.host.value_or(QString()));
        printer["port"] = printerPort(station);
        printer["dots"] = printerDots(station);
        stationCopy["printer"] = std::move(printer);
        auto printing = _print(u"preparation"_s, std::move(stationCopy), printAt);
        const bool printed = co_await std::move(printing);
        ++copies;
        if (printed)
            ++printedCopies;
    }
    if (printedCopies > 0)
        co_return printedCopies == copies;

    auto printing = _print(u"preparation"_s, *payload, printAt);
    co_return co_await std::move(printing);
}

QCoro::Task<bool> PrintService::preparationAlreadyQueued(QString orderUuid)
{
    const QString uuid = orderUuid;
    const auto &orders = _database.orders();
    auto reading = _database.select(orders).where(orders.clientUuid == uuid).getSingleOrNull();
    const std::optional<Order> order = co_await std::move(reading);
    if (!order)
        co_return false;
    if (order->prepPrintCount > 0)
        co_return true;
    auto readingMode = _settings.ticketNumberMode();
    const QString mode = co_await std::move(readingMode);
    const QString reference = ticketReference(mode, order->serverNumber, order->localNumber);
    if (reference.isEmpty())
        co_return false;
    // The reference as the stored JSON text spells it; instr() keeps '%' and '_' literal.
    const QString needle = u"\"reference\":"_s + encode(Json(toStd(reference)));
    const auto &outbox = _database.printOutbox();
    auto counting = _database.select(outbox)
                        .where(outbox.type == u"preparation"_s
                               && rawSql(u"instr("_s + outbox.payloadJson.ref().sql + u", ?) > 0"_s,
                                         {SqlValue(needle)}))
                        .count();
    co_return co_await std::move(counting) > 0;
}

// ---------------------------------------------------------------------------------------------
// Reports, labels, test tickets, drawer, diagnosis, previews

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

#include "print_service.moc"
