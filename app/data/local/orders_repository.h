#pragma once

#include "data/local/cart_line.h"
#include "data/local/order_inputs.h"
#include "data/local/order_not_open_error.h"
#include "data/local/session_figures.h"
#include "data/local/table_rows.h"

#include "core/errors.h"
#include "core/json.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Clock;
class Connection;
class OutboxRepository;
class UuidGenerator;
class ZantoDatabase;

// What became of a payment request.
enum class PayOrderResult {
    paid,     // recorded and queued for the server
    notOpen,  // already paid, merged or cancelled: nothing recorded, nothing queued
};

// The one way the terminal changes orders, their lines, table occupancy and the opening and
// closing of sessions and business days. Every change is written with its outbox operation in
// one transaction on the database worker, so the local tables and the outbox never disagree.
class OrdersRepository final
{
public:
    OrdersRepository(ZantoDatabase &database, OutboxRepository &outbox, QString terminalUuid,
                     UuidGenerator &uuidGenerator, const Clock &clock);
    // The production generator and clock.
    OrdersRepository(ZantoDatabase &database, OutboxRepository &outbox, QString terminalUuid);
    OrdersRepository(const OrdersRepository &) = delete;
    OrdersRepository &operator=(const OrdersRepository &) = delete;

    [[nodiscard]] const QString &terminalUuid() const { return _terminalUuid; }
    // The settings key of the local ticket counter.
    [[nodiscard]] QString localSequenceKey() const;

    // A client UUID for an order not yet recorded (OrderInput::clientUuid).
    [[nodiscard]] QString newClientUuid();
    // The waiter's open session, the one an order of theirs recorded now would belong to.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> openSessionOf(qint64 waiterId);
    // Records a sale or an open order; returns the new order's client UUID once committed.
    [[nodiscard]] QCoro::Task<QString> createOrder(OrderInput input);

    // Records the payment of an open order. An order that is already paid, merged or cancelled
    // is left alone and nothing is queued.
    [[nodiscard]] QCoro::Task<PayOrderResult> payOrder(QString clientUuid, OrderPayment payment);
    // Moves the given lines to a new order; returns its client UUID. Throws OrderNotOpenError
    // when the source is no longer open.
    [[nodiscard]] QCoro::Task<QString> splitOrder(QString sourceClientUuid, std::vector<CartLine> lines,
                                                  std::optional<qint64> tableId, QString preparationPrintMode);
    // Throws OrderNotOpenError, writing nothing, when the target or a source is no longer open: a paid order's lines never move into an unpaid one, nor lines into a paid one.
    [[nodiscard]] QCoro::Task<void> mergeOrders(QString targetClientUuid, QStringList sourceClientUuids,
                                                std::optional<qint64> tableId = std::nullopt);

    [[nodiscard]] QCoro::Task<void> ensureShiftOpen(qint64 staffId);
    // True when a closing was queued: the member's open session, else the latest pending opening.
    [[nodiscard]] QCoro::Task<bool> closeShift(bool printReport, qint64 waiterId,
                                               std::optional<double> countedCash = std::nullopt,
                                               std::optional<QString> closeNote = std::nullopt);
    [[nodiscard]] QCoro::Task<void> closeSessionById(qint64 sessionId, qint64 closingStaffId, bool printReport);
    // True when a closing was queued: the open day, else the latest pending opening.
    [[nodiscard]] QCoro::Task<bool> closeDay(bool printReport);
    [[nodiscard]] QCoro::Task<void> closeDayByUuid(QString clientUuid, bool printReport = false);
    [[nodiscard]] QCoro::Task<std::optional<QString>> openDayClientUuid();

    [[nodiscard]] QCoro::Task<std::vector<Order>> ordersForSession(qint64 sessionId);
    [[nodiscard]] QCoro::Task<SessionTotals> totalsForSession(qint64 sessionId);
    [[nodiscard]] QCoro::Task<SoldItems> soldItemsForSession(qint64 sessionId);

    // Same length and, each sorted, equal element by element.
    [[nodiscard]] static bool _sameOptions(QList<qint64> a, QList<qint64> b);
    // The stored option list; text that is not a JSON list gives the empty list.
    [[nodiscard]] static Json _decodeOptions(const QString &json);

private:
    QString _nextLocalNumber(Connection &connection);
    std::vector<Order> _sessionOrders(Connection &connection, qint64 sessionId) const;
    [[nodiscard]] std::optional<qint64> _openSession(Connection &connection, qint64 waiterId) const;
    std::optional<QString> _openDayClientUuid(Connection &connection) const;
    bool _hasPending(Connection &connection, const QString &type) const;
    qint64 _insertLines(Connection &connection, const QString &orderUuid, const std::vector<CartLine> &lines,
                        const std::vector<qint64> &totals);

    ZantoDatabase &_database;
    OutboxRepository &_outbox;
    QString _terminalUuid;
    UuidGenerator &_uuidGenerator;
    const Clock &_clock;
};
