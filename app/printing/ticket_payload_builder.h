#pragma once

#include "core/json.h"
#include "printing/ticket_payload.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class SettingsRepository;
class ZantoDatabase;

// Builds ticket payloads from the stored order and the stored configuration. Only reads: the copy
// counters are advanced by the callers before they build. Database failures reach the caller.
class TicketPayloadBuilder final
{
public:
    TicketPayloadBuilder(ZantoDatabase &database, SettingsRepository &settings);

    // The receipt of the order with that client UUID; none when there is no such order.
    QCoro::Task<std::optional<Json>> buildTicket(QString orderUuid,
                                                 std::optional<qint64> copyNumber = std::nullopt);
    // The preparation ticket, with the lines it lists (item i from line i) read with it; none when
    // the order is missing.
    struct PreparationTicket
    {
        Json payload;
        std::vector<OrderItem> lines;
    };
    QCoro::Task<std::optional<PreparationTicket>> buildPreparationTicket(QString orderUuid, qint64 copyNumber = 1);
    // The label: the receipt without copy number, typed "label", its lines also at the top level.
    QCoro::Task<std::optional<Json>> buildLabelTicket(QString orderUuid);
    // Report tickets carry the caller's report map unchanged and never fail on its content.
    QCoro::Task<Json> buildDayReportTicket(Json report);
    QCoro::Task<Json> buildSessionReportTicket(Json report);
    QCoro::Task<Json> _testTicket();

    // The order, its lines in storage order, its table and waiter names and the names of the
    // options its lines name (one query, none when no line has an option), read in one transaction.
    QCoro::Task<std::optional<TicketOrderData>> _readOrder(QString orderUuid);
    QCoro::Task<TicketConfig> _readConfig();

private:
    ZantoDatabase &_database;
    SettingsRepository &_settings;
};
