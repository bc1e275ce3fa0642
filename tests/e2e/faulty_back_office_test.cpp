// ctest-cost: 90
// ctest-label: e2e
// The back office failing at random for 1,000 sync cycles while the till keeps selling: errors,
// closed connections, stalls, malformed answers, slow answers and answers lost after the server
// applied the push. Once it recovers, every sale and every later payment has reached it exactly
// once, counted by the order's client UUID, and the till holds nothing pending. The run is seeded
// (ZANTO_E2E_SEED replays one); time is a fake clock and the time-outs are short.
#include "data/local/order_inputs.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/sync_rig.h"
#include "support/io_wait.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCycles = 1000;

OrderInput someOrder(QRandomGenerator &random, bool paid)
{
    OrderInput input;
    const int lines = 1 + int(random.bounded(3));
    for (int i = 0; i < lines; ++i) {
        CartLine line;
        line.menuItemId = 1 + random.bounded(30);
        line.name = u"Article"_s;
        line.menuId = 1;
        line.unitPriceCents = 300 + 25 * random.bounded(40);
        if (random.bounded(4) == 0) {
            line.weight = 0.1 + random.bounded(1500) / 1000.0;
            line.unit = u"kg"_s;
        } else {
            line.quantity = 1 + random.bounded(3);
            line.options = {1 + random.bounded(5)};
        }
        input.items.push_back(line);
    }
    input.preparationPrintMode = u"local"_s;
    input.waiterId = 2;
    if (paid) {
        qint64 total = 0;
        for (const CartLine &line : input.items)
            total += line.lineTotalCents();
        PaymentOutcome payment;
        payment.method = random.bounded(2) == 0 ? PaymentMethod::cash : PaymentMethod::card;
        (payment.method == PaymentMethod::cash ? payment.cashCents : payment.cardCents) = total;
        input.applyPayment(payment);
        input.receiptPrintMode = u"direct"_s;
    }
    return input;
}

// The back office's own view of the orders, built from the operations it accepted and served by
// its pull as a real one would: the orders changed since the cursor the till sends.
class ServerOrders
{
public:
    explicit ServerOrders(FakeBackOffice &server)
    {
        server.pushScript = [this](const Json &operation) -> std::optional<Json> {
            const QString order = fromStd(operation["payload"].value("client_uuid", std::string()));
            Json entry = {{"uuid", operation["uuid"]}, {"status", "applied"}};
            if (operation["type"] == "order.created") {
                Json &row = _orders[order];
                row = {{"client_uuid", toStd(order)},
                       {"id", ++_nextId},
                       {"number", _nextId - 5000},
                       {"status", "pending"},
                       {"payment_status", operation["payload"]["payment_status"]},
                       {"payment_method", operation["payload"]["payment_method"]}};
                entry["subject_id"] = row["id"];
                entry["number"] = row["number"];
            } else if (operation["type"] == "order.paid" && _orders.contains(order)) {
                _orders[order]["payment_status"] = "paid";
                _orders[order]["payment_method"] = operation["payload"]["payment_method"];
            }
            _changedAt[order] = ++_tick;
            return entry;
        };
        server.setRoute("GET", u"/sync/pull"_s, [this](const RecordedRequest &request, const auto &) {
            const auto since = request.queryValue(u"since"_s);
            const qint64 after = since && !request.queryValue(u"full"_s) ? tickOf(*since) : -1;
            Json orders = Json::array();
            for (auto order = _orders.cbegin(); order != _orders.cend(); ++order) {
                if (_changedAt.value(order.key()) > after)
                    orders.push_back(order.value());
            }
            return FakeReply::json({{"server_time", toStd(timeOf(_tick))}, {"orders", orders}});
        });
    }

private:
    static QDateTime base() { return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC); }
    static QString timeOf(qint64 tick) { return base().addSecs(tick).toString(Qt::ISODate); }
    static qint64 tickOf(const QString &time)
    {
        const QDateTime parsed = QDateTime::fromString(time, Qt::ISODate);
        return parsed.isValid() ? base().secsTo(parsed) : -1;
    }

    QHash<QString, Json> _orders;
    QHash<QString, qint64> _changedAt;
    qint64 _nextId = 5000;
    qint64 _tick = 0;
};

QSet<QString> unpaidOrders(ZantoDatabase &db)
{
    QSet<QString> unpaid;
    for (const Order &order : await(db.select(db.orders()).where(db.orders().paymentStatus != u"paid"_s).get()))
        unpaid.insert(order.clientUuid);
    return unpaid;
}

} // namespace

TEST(FaultyBackOfficeRun, ThousandCyclesLoseNothingAndAcceptNothingTwice)
{
    bool seeded = false;
    quint32 seed = qEnvironmentVariable("ZANTO_E2E_SEED").toUInt(&seeded);
    if (!seeded)
        seed = QRandomGenerator::system()->generate();
    std::cout << "FaultyBackOfficeRun seed " << seed << " (ZANTO_E2E_SEED=" << seed << " replays it)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    QRandomGenerator random(seed);

    ZantoApiTimeouts timeouts;
    timeouts.connect = std::chrono::milliseconds(ioWait(400));
    timeouts.receive = std::chrono::milliseconds(ioWait(120));
    SyncRig rig(timeouts);
    int duplicatesAnswered = 0;
    rig.server.onAnswered = [&duplicatesAnswered](const RecordedRequest &request, const FakeReply &reply) {
        if (request.path == u"/sync/push"_s && reply.body.contains("\"duplicate\""))
            ++duplicatesAnswered;
    };
    ServerOrders serverOrders(rig.server);
    // Slow answers stay below the receive time-out: late, yet within what the till waits for.
    rig.server.failAtRandom(seed, 0.25, 60);

    QSet<QString> sales;        // every order the till recorded
    QSet<QString> paidLater;    // held orders settled afterwards ("order.paid")
    QStringList held;
    int failedCycles = 0;
    const auto settle = [&](const QString &uuid) {
        OrderPayment payment;
        payment.paymentMethod = u"cash"_s;
        payment.cashCents = 1000;
        payment.receiptPrintMode = u"direct"_s;
        payment.preparationPrintMode = u"local"_s;
        return await(rig.orders->payOrder(uuid, payment));
    };
    const auto pushes = [&] { return rig.server.requestsTo("POST", u"/sync/push"_s).size(); };
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        rig.clock.advanceSeconds(20); // the screens' timer
        if (cycle % 100 == 50) {
            // A rush while the network is away: more sales than one push carries, and a held
            // order settled behind them.
            for (int i = 0; i < SyncWorker::pushBatchLimit + 10; ++i)
                sales.insert(await(rig.orders->createOrder(someOrder(random, true))));
            if (!held.isEmpty()) {
                const QString uuid = held.takeFirst();
                ASSERT_EQ(settle(uuid), PayOrderResult::paid);
                paidLater.insert(uuid);
            }
        }
        const qsizetype pushesBefore = pushes();
        auto running = rig.worker->syncOnce();
        // While the cycle waits for the back office, the cashier records a sale or settles an order,
        // now and then just after the push left, before the pull of the same cycle.
        const quint32 action = random.bounded(10);
        if (action < 5) {
            const QString uuid = await(rig.orders->createOrder(someOrder(random, true)));
            sales.insert(uuid);
        } else if (action == 5) {
            const QString uuid = await(rig.orders->createOrder(someOrder(random, false)));
            sales.insert(uuid);
            held.append(uuid);
        } else if (action >= 6 && action <= 7 && !held.isEmpty()) {
            const QString uuid = held.takeAt(qsizetype(random.bounded(quint32(held.size()))));
            if (action == 7)
                (void)waitUntil([&] { return pushes() > pushesBefore || !rig.worker->isRunning(); });
            ASSERT_EQ(settle(uuid), PayOrderResult::paid);
            paidLater.insert(uuid);
        }
        if (!await(std::move(running)).ok())
            ++failedCycles;
        // A paid order never shows unpaid again, whatever the server's older copy says.
        QSet<QString> open(held.cbegin(), held.cend());
        const QSet<QString> reopened = unpaidOrders(*rig.db) - open;
        ASSERT_TRUE(reopened.isEmpty()) << "seed " << seed << ", cycle " << cycle << ": paid orders shown unpaid: "
                                        << QStringList(reopened.cbegin(), reopened.cend()).join(u' ').toStdString();
    }
    std::cout << sales.size() << " orders, " << paidLater.size() << " paid later, " << failedCycles
              << " failed cycles, " << rig.server.faultsServed() << " faults, " << duplicatesAnswered
              << " pushes answered with duplicates" << std::endl;
    EXPECT_GT(failedCycles, 50) << "the back office hardly failed";
    EXPECT_GT(duplicatesAnswered, 0) << "no answer was lost after the server applied a push";

    // The back office recovers.
    rig.server.stopFailing();
    const auto pending = [&] {
        return await(rig.db->select(rig.db->outbox()).where(rig.db->outbox().status != u"applied"_s).count());
    };
    // The time-outs are short: on a loaded machine a cycle may still time out now and then.
    int recoveryFailures = 0;
    for (int cycle = 0; cycle < 200 && pending() > 0; ++cycle) {
        rig.clock.advanceSeconds(20);
        if (!rig.sync().ok())
            ++recoveryFailures;
    }
    EXPECT_LT(recoveryFailures, 20);
    EXPECT_EQ(pending(), 0) << "seed " << seed;

    // What the back office accepted, counted by order.
    QHash<QString, int> created;
    QHash<QString, int> paid;
    QSet<QString> operationUuids;
    for (const Json &operation : rig.server.pushedOperations()) {
        const QString uuid = fromStd(operation["uuid"].get<std::string>());
        EXPECT_FALSE(operationUuids.contains(uuid)) << "operation accepted twice: " << uuid.toStdString();
        operationUuids.insert(uuid);
        const QString order = fromStd(operation["payload"]["client_uuid"].get<std::string>());
        const std::string type = operation["type"].get<std::string>();
        if (type == "order.created")
            ++created[order];
        else if (type == "order.paid")
            ++paid[order];
        else
            ADD_FAILURE() << "unexpected operation " << type;
    }
    QStringList problems;
    for (const QString &order : sales) {
        if (created.value(order) != 1)
            problems << u"%1 created %2 times"_s.arg(order).arg(created.value(order));
    }
    for (const QString &order : paidLater) {
        if (paid.value(order) != 1)
            problems << u"%1 paid %2 times"_s.arg(order).arg(paid.value(order));
    }
    EXPECT_EQ(created.size(), sales.size()) << "the server knows orders the till never made";
    EXPECT_EQ(paid.size(), paidLater.size());
    EXPECT_TRUE(problems.isEmpty()) << "seed " << seed << ":\n" << problems.join(u'\n').toStdString();
    EXPECT_EQ(qsizetype(rig.server.pushedOperations().size()), qsizetype(rig.allOperations().size()));

    // Each order carries the one server number the back office gave it.
    QSet<qint64> numbers;
    for (const Order &order : await(rig.db->select(rig.db->orders()).get())) {
        ASSERT_TRUE(order.serverId.has_value() && order.serverNumber.has_value())
            << order.clientUuid.toStdString() << " never learned its server number";
        EXPECT_FALSE(numbers.contains(*order.serverNumber)) << *order.serverNumber;
        numbers.insert(*order.serverNumber);
    }
    EXPECT_EQ(numbers.size(), sales.size());
}
