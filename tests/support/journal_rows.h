/*
 * Copies a plain struct, or a few arguments, into the companion object of a table and awaits its
 * insert, so rows go in one after the other in the order of the calls. Values are written as
 * given: nothing here derives a total, checks one row against another or fills in a missing id. A
 * case that needs rows to agree must give them matching values itself.
 */
#pragma once

// Cases name only the fields they care about; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "data/local/zanto_database.h"
#include "support/await.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Rows written straight into a test database, with only the fields a case cares about.
struct OrderRow
{
    QString uuid;
    std::optional<qint64> sessionId;
    std::optional<QString> dayUuid;
    QString paymentStatus = QStringLiteral("paid");
    // The method does not fill the amounts below: a cash order of 1200 needs both totalCents and
    // cashCents set to 1200.
    std::optional<QString> method = QStringLiteral("cash");
    qint64 totalCents = 0;
    qint64 cashCents = 0;
    qint64 cardCents = 0;
    QString status = QStringLiteral("pending");
    // A fixed instant, two hours before FakeClock's default start. Orders left at it share the
    // same time, so a case about sequence or periods must set its own.
    QDateTime createdAt = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC);
};

inline void addOrder(ZantoDatabase &db, const OrderRow &row)
{
    OrdersCompanion order;
    order.clientUuid = row.uuid;
    order.staffSessionId = row.sessionId;
    order.businessDayUuid = row.dayUuid;
    order.paymentStatus = row.paymentStatus;
    order.paymentMethod = row.method;
    order.totalCents = row.totalCents;
    order.cashCents = row.cashCents;
    order.cardCents = row.cardCents;
    order.status = row.status;
    order.createdAt = row.createdAt;
    await(db.insert(db.orders(), order));
}

// lineTotal is not worked out from the other arguments: 3 at a unit price of 250 needs 750 passed.
// A nullopt total or price is handed on as nullopt, not as zero.
inline void addLine(ZantoDatabase &db, const QString &orderUuid, std::optional<qint64> itemId, const QString &name,
                    qint64 quantity, std::optional<qint64> lineTotal, std::optional<qint64> unitPrice = std::nullopt)
{
    OrderItemsCompanion line;
    line.orderUuid = orderUuid;
    line.itemId = itemId;
    line.name = name;
    line.quantity = quantity;
    line.lineTotalCents = lineTotal;
    line.unitPriceCents = unitPrice;
    await(db.insert(db.orderItems(), line));
}

struct SessionRow
{
    // Written as it stands, 0 included, so a case with several sessions gives each its own.
    qint64 id = 0;
    std::optional<qint64> number;
    std::optional<qint64> waiterId;
    QString status = QStringLiteral("open");
    std::optional<QDateTime> openedAt;
    std::optional<QDateTime> closedAt;
    // The count and the totals stay nullopt unless set, which differs from zero, and they do not
    // follow from orders added with addOrder.
    std::optional<qint64> ordersCount;
    std::optional<qint64> salesTotalCents;
    std::optional<qint64> cashTotalCents;
    std::optional<qint64> cardTotalCents;
    std::optional<qint64> onlineTotalCents;
    std::optional<qint64> unpaidTotalCents;
    std::optional<QString> clientUuid;
};

inline void addSessionRow(ZantoDatabase &db, const SessionRow &row)
{
    SessionsCompanion session;
    session.id = row.id;
    session.number = row.number;
    session.waiterId = row.waiterId;
    session.status = row.status;
    session.openedAt = row.openedAt;
    session.closedAt = row.closedAt;
    session.ordersCount = row.ordersCount;
    session.salesTotalCents = row.salesTotalCents;
    session.cashTotalCents = row.cashTotalCents;
    session.cardTotalCents = row.cardTotalCents;
    session.onlineTotalCents = row.onlineTotalCents;
    session.unpaidTotalCents = row.unpaidTotalCents;
    session.clientUuid = row.clientUuid;
    await(db.insert(db.sessions(), session));
}

// The date is text, handed on without being parsed or checked against a clock.
inline void addDayRow(ZantoDatabase &db, qint64 id, std::optional<QString> clientUuid, const QString &date,
                      const QString &status = QStringLiteral("open"))
{
    BusinessDaysCompanion day;
    day.id = id;
    day.clientUuid = clientUuid;
    day.date = date;
    day.status = status;
    await(db.insert(db.businessDays(), day));
}

// The role has no default: a case without one says so by passing nullopt.
inline void addStaffRow(ZantoDatabase &db, qint64 id, const QString &name, std::optional<QString> role)
{
    StaffCompanion staff;
    staff.id = id;
    staff.name = name;
    staff.role = role;
    await(db.insert(db.staff(), staff));
}
