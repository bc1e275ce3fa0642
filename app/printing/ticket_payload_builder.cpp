/*
 * Reads what a ticket needs from the database and the settings, then hands it to the payload
 * functions, which do the formatting. An order ticket reads the order first and the configuration
 * second, so an unknown order ends with no value before any setting is read. Labels go through the
 * receipt path, while reports and the test ticket need no order and read only settings. Each call
 * reads afresh; no order or setting is kept here between calls.
 */
#include "printing/ticket_payload_builder.h"

#include "data/local/order_lines.h"
#include "data/local/rows_by_key.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"

#include <QSet>

#include <functional>

using namespace Qt::StringLiterals;

TicketPayloadBuilder::TicketPayloadBuilder(ZantoDatabase &database, SettingsRepository &settings)
    : _database(database), _settings(settings)
{
}

QCoro::Task<std::optional<TicketOrderData>> TicketPayloadBuilder::_readOrder(QString orderUuid)
{
    ZantoDatabase &db = _database;
    // The lambda owns its copy of the uuid because it runs after this function has handed it over.
    // Every query inside uses the connection that comes with `keys`.
    auto read = [&db, orderUuid = std::move(orderUuid)](OrderLines::Pass pass,
                                                         RowsByKey &keys) -> std::optional<TicketOrderData> {
        Connection &c = keys.connection();
        auto order = keys.find(db.orders(), orderUuid);
        if (!order)
            return std::nullopt;
        TicketOrderData data;
        // The order must be in place before its lines are read, since OrderLines::of works from
        // data.order.
        data.order = std::move(order->row);
        data.lines = OrderLines::of(pass, c, db, data.order);
        // A missing table or waiter row only leaves the name empty; the ticket is still built.
        // Only a missing order ends the read without a result.
        if (data.order.tableId) {
            if (auto table = select(db.zantoTables())
                                 .where(db.zantoTables().id == *data.order.tableId)
                                 .getSingleOrNull(c))
                data.tableName = table->name;
        }
        if (data.order.waiterId) {
            if (auto staff = select(db.staff())
                                 .where(db.staff().id == *data.order.waiterId)
                                 .getSingleOrNull(c))
                data.waiterName = staff->name;
        }
        // Collecting the ids first means one query for the whole order: lines with [3, 7] and [7,
        // 9] ask for 3, 7 and 9. Without any id the query is skipped. An id with no row gets no
        // entry, and lineOptionNames then leaves it out.
        QSet<qint64> ids;
        for (const OrderItem &line : data.lines) {
            for (const qint64 id : lineOptionIds(line))
                ids.insert(id);
        }
        if (!ids.isEmpty()) {
            const auto options = select(db.itemOptions()).where(db.itemOptions().id.in(ids)).get(c);
            for (const ItemOption &option : options)
                data.optionNames.insert(option.id, option.name);
        }
        return data;
    };
    co_return co_await OrderLines::confirming(
        db, [&db, read = std::move(read)](OrderLines::Pass pass) {
            // `read` is copied into the bound call, not moved, so the same lambda can serve
            // another pass.
            return RowsByKey::read(db, std::bind_front(read, pass));
        });
}

QCoro::Task<TicketConfig> TicketPayloadBuilder::_readConfig()
{
    // useServerLayout keeps its default of false here, because among the payloads only the test
    // ticket looks at it.
    TicketConfig config;
    config.terminalConfig = co_await _settings.terminalConfig();
    config.printerConfig = co_await _settings.printerConfig();
    config.ticketNumberMode = co_await _settings.ticketNumberMode();
    co_return config;
}

QCoro::Task<std::optional<Json>> TicketPayloadBuilder::buildTicket(QString orderUuid,
                                                                    std::optional<qint64> copyNumber)
{
    const auto data = co_await _readOrder(std::move(orderUuid));
    if (!data)
        co_return std::nullopt;
    const TicketConfig config = co_await _readConfig();
    co_return receiptPayload(*data, config, copyNumber);
}

QCoro::Task<std::optional<TicketPayloadBuilder::PreparationTicket>>
TicketPayloadBuilder::buildPreparationTicket(QString orderUuid, qint64 copyNumber)
{
    auto data = co_await _readOrder(std::move(orderUuid));
    if (!data)
        co_return std::nullopt;
    const TicketConfig config = co_await _readConfig();
    // The payload is built before the lines are moved out, as it reads them. The caller receives
    // the very lines the ticket was made from and needs no second read, which could find them
    // changed.
    Json payload = preparationPayload(*data, config, copyNumber);
    co_return PreparationTicket{std::move(payload), std::move(data->lines)};
}

QCoro::Task<std::optional<Json>> TicketPayloadBuilder::buildLabelTicket(QString orderUuid)
{
    // No copy number is passed on: a label starts from a receipt that is not counted as a copy.
    auto receipt = co_await buildTicket(std::move(orderUuid));
    if (!receipt)
        co_return std::nullopt;
    co_return labelPayloadFromReceipt(std::move(*receipt));
}

QCoro::Task<Json> TicketPayloadBuilder::buildDayReportTicket(Json report)
{
    const Json config = co_await _settings.terminalConfig();
    co_return reportPayload(u"day_report"_s, config, std::move(report));
}

QCoro::Task<Json> TicketPayloadBuilder::buildSessionReportTicket(Json report)
{
    const Json config = co_await _settings.terminalConfig();
    co_return reportPayload(u"session_report"_s, config, std::move(report));
}

QCoro::Task<Json> TicketPayloadBuilder::_testTicket()
{
    // The numbering mode is not read, since a test ticket has no order reference to print.
    TicketConfig config;
    config.terminalConfig = co_await _settings.terminalConfig();
    config.printerConfig = co_await _settings.printerConfig();
    config.useServerLayout = co_await _settings.useServerLayout();
    co_return testPayload(config);
}
