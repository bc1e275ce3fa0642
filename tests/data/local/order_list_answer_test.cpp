#include "data/local/order_list_answer.h"

#include "support/orders_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Watched
{
    std::vector<QStringList> answers;

    QStringList next(std::size_t count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.size() >= count; }, 10000));
        return answers.size() >= count ? answers[count - 1] : QStringList();
    }
};

OrdersCompanion orderAt(const QString &uuid, const QDateTime &at)
{
    OrdersCompanion order;
    order.clientUuid = uuid;
    order.waiterId = std::optional<qint64>(7);
    order.createdAt = at.toUTC();
    return order;
}

} // namespace

TEST(OrderListAnswers, TheWatchedListReadsItsPeriodAtEveryAnswer)
{
    const QDateTime evening(QDate(2026, 3, 14), QTime(23, 50), Qt::LocalTime);
    struct Case
    {
        const char *period;
        QDateTime old;      // listed at first, no longer once the clock has moved
        qint64 movedBy;     // seconds the clock moves
    };
    const Case cases[] = {
        {"today", evening.addSecs(-3000), 1200},            // 23:00; the clock passes midnight
        {"week", evening.addSecs(-604800 + 60), 120},       // a week less a minute; then more than a week
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.period);
        OrdersFixture f;
        f.clock.set(evening);
        await(f.db.insert(f.db.orders(), orderAt(u"old"_s, c.old)));
        OrderListFilter filter;
        filter.period = QString::fromLatin1(c.period);
        Watched watched;
        WatchHandle handle = OrderListAnswers::watch(f.db, filter, f.clock, [&](const OrderListAnswer &answer) {
            watched.answers.push_back(uuidsOf(answer.orders));
        });
        EXPECT_EQ(watched.next(1), QStringList{u"old"_s});

        f.clock.advanceSeconds(c.movedBy);
        // A sale made after the move: the list's next answer is read at the new time.
        await(f.db.insert(f.db.orders(), orderAt(u"new"_s, f.clock.nowUtc())));
        EXPECT_EQ(watched.next(2), QStringList{u"new"_s});
    }
}
