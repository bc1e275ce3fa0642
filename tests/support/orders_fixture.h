/*
 * Gives a test its own database with the orders and outbox repositories on top, plus short helpers
 * that seed rows and read them back. Time and UUIDs come from the fake clock and the counting
 * generator, which both repositories share. The members depend on their order: the directory comes
 * first, then the database, clock and generator, then the outbox, and last the orders repository,
 * which is built from them. The helpers await their statements, so a test can call them like
 * ordinary functions.
 */
#pragma once

#include "data/local/orders_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/outbox_repository.h"

#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/sequence_uuid_generator.h"
#include "support/temp_data_dir.h"

#include <QString>
#include <QStringList>

#include <vector>

// A fresh database with the orders and outbox repositories over a fake clock and counted UUIDs.
struct OrdersFixture
{
    static QString terminalUuid() { return QStringLiteral("3f9a1c2e-7b4d-4e8f-9a0b-1c2d3e4f5a6b"); }

    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    FakeClock clock;
    SequenceUuidGenerator uuids;
    OutboxRepository outbox{db, uuids, clock};
    OrdersRepository orders{db, outbox, terminalUuid(), uuids, clock};

    // Runs before any member is destroyed, so the database is closed while its directory still
    // exists.
    ~OrdersFixture() { db.close(); }

    std::vector<Order> allOrders()
    {
        // Sorted by rowid, since SQL promises no order without it and tests compare rows by
        // position.
        return await(db.select(db.orders()).orderBy(ascending(rowidOf(QStringLiteral("orders")))).get());
    }
    Order order(const QString &clientUuid) { return orderHeld(db, clientUuid); }
    std::vector<OrderItem> lines(const QString &clientUuid) { return storedLines(db, clientUuid); }
    std::vector<OutboxData> operations()
    {
        return await(db.select(db.outbox()).orderBy(ascending(rowidOf(QStringLiteral("outbox")))).get());
    }
    std::optional<QString> setting(const QString &key) { return readSetting(db, key); }
    void setSetting(const QString &key, const QString &value) { writeSetting(db, key, value); }
    void execute(const QString &sql) { executeSql(db, sql); }
    // An empty clientUuid seeds a session without one; the row is inserted directly, without going
    // through the outbox repository.
    void addSession(qint64 id, std::optional<QString> clientUuid, qint64 waiterId, const QString &status = QStringLiteral("open"))
    {
        SessionsCompanion session;
        session.id = id;
        session.clientUuid = clientUuid;
        session.waiterId = waiterId;
        session.status = status;
        await(db.insert(db.sessions(), session));
    }
    void addDay(qint64 id, std::optional<QString> clientUuid, const QString &status = QStringLiteral("open"))
    {
        BusinessDaysCompanion day;
        day.id = id;
        day.clientUuid = clientUuid;
        // The date is the same for each day seeded, so tests tell days apart by id, client UUID or
        // status.
        day.date = QStringLiteral("2026-03-14");
        day.status = status;
        await(db.insert(db.businessDays(), day));
    }
    void addTable(qint64 id)
    {
        ZantoTablesCompanion table;
        table.id = id;
        // The code and the name follow from the id: 3 gives T3 and Table 3.
        table.code = QStringLiteral("T") + QString::number(id);
        table.name = QStringLiteral("Table ") + QString::number(id);
        await(db.insert(db.zantoTables(), table));
    }
};

inline CartLine cartLine(std::optional<qint64> itemId, const QString &name, qint64 quantity,
                         std::optional<qint64> unitPriceCents, QList<qint64> options = {})
{
    // The item id and the unit price are optional and are passed on as they are, so a line without
    // either can be built.
    CartLine line;
    line.menuItemId = itemId;
    line.name = name;
    line.quantity = quantity;
    line.unitPriceCents = unitPriceCents;
    line.options = std::move(options);
    return line;
}

// A one-line sale of waiter 7 paid in cash, as the sales screen records it.
inline OrderInput cashSale(qint64 itemId, const QString &name, qint64 priceCents)
{
    OrderInput input;
    input.items.push_back(cartLine(itemId, name, 1, priceCents));
    input.waiterId = 7;
    input.preparationPrintMode = QStringLiteral("local");
    // The payment takes the line's price as it stands, because the quantity is 1: an item at 450
    // cents is paid with 450. A change to the quantity above has to change this amount too.
    input.applyPayment({PaymentMethod::cash, priceCents, 0, {}, {}, {}});
    return input;
}

// The orders' client UUIDs, in the rows' order.
template<typename Rows>
QStringList uuidsOf(const Rows &rows)
{
    // Keeps duplicates and order, so the result can be compared directly with an expected list.
    QStringList uuids;
    for (const Order &row : rows)
        uuids << row.clientUuid;
    return uuids;
}
