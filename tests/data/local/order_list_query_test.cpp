// ctest-clock: OrderListQuery.*Start* fall_back midnight_skipped kiritimati_morning los_angeles_evening
#include "data/local/order_list_query.h"

#include "support/orders_fixture.h"

#include <QTimeZone>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Tests the order list's query by filling a test database with a few orders, running one filter at
// a fixed time and comparing the uuids that come back. A test starts from `order`, changes the
// fields it is about and hands the result to `add`; `run` then gives the list in its own order and
// `sorted` gives the same uuids alphabetically. The later tests lean on the defaults set in
// `order`, such as waiter 7 and session 1, so changing one of these changes what the filters are
// expected to find.
struct QueryFixture : OrdersFixture
{
    // Noon leaves room on both sides: orders taken seconds or minutes earlier still belong to the
    // same local day. The time is handed to the query, so results do not depend on when the tests
    // run.
    const QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::LocalTime);

    // An unpaid take-away order of waiter 7 in session 1, taken at `at`.
    OrdersCompanion order(const QString &uuid, QDateTime at)
    {
        OrdersCompanion companion;
        companion.clientUuid = uuid;
        // Tests give local times, and the order is written with the same instant in UTC.
        companion.createdAt = at.toUTC();
        companion.waiterId = std::optional<qint64>(7);
        companion.staffSessionId = std::optional<qint64>(1);
        companion.status = u"pending"_s;
        companion.paymentStatus = u"unpaid"_s;
        return companion;
    }
    // Waits for the insert, so a following `run` sees the order, and orders added one after
    // another are written in that order, which decides between equal times.
    void add(const OrdersCompanion &companion) { await(db.insert(db.orders(), companion)); }
    // Server numbers 42 (a) and 420 (b), a delivery to Amine Alaoui (c) and one to a name with
    // accents and quotes (d).
    void addSearchedOrders()
    {
        auto a = order(u"a"_s, now.addSecs(-60));
        a.serverNumber = std::optional<qint64>(42);
        a.localNumber = std::optional<QString>(u"T3F9A-1"_s);
        add(a);
        // b is the near miss for a: 420 begins with 42 but is another server number, while its
        // local number 142 contains 42. So "#42" must give a alone, and plain "42" gives both.
        auto b = order(u"b"_s, now.addSecs(-50));
        b.serverNumber = std::optional<qint64>(420);
        b.localNumber = std::optional<QString>(u"T3F9A-142"_s);
        add(b);
        auto c = order(u"c"_s, now.addSecs(-40));
        c.localNumber = std::optional<QString>(u"T3F9A-7"_s);
        c.deliveryMethodId = std::optional<qint64>(2);
        c.deliveryCustomerName = std::optional<QString>(u"Amine Alaoui"_s);
        c.deliveryPhone = std::optional<QString>(u"0612345678"_s);
        c.deliveryAddress = std::optional<QString>(u"12 rue des Orangers"_s);
        add(c);
        // d has neither phone nor address, so a search can reach it only through its name or its
        // local number.
        auto d = order(u"d"_s, now.addSecs(-30));
        d.localNumber = std::optional<QString>(u"T3F9A-8"_s);
        d.deliveryMethodId = std::optional<qint64>(2);
        d.deliveryCustomerName = std::optional<QString>(u"Élodie \"Lo\" Benoît"_s);
        add(d);
    }

    QStringList run(const OrderListFilter &filter) { return uuidsOf(await(OrderListQuery::get(db, filter, now))); }
    // For tests where only membership matters. The expected lists must therefore be written in
    // alphabetical order, not in the order of the times.
    QStringList sorted(const OrderListFilter &filter)
    {
        QStringList uuids = run(filter);
        uuids.sort();
        return uuids;
    }
};

} // namespace

TEST(OrderListQuery, SearchNumberReadsEveryWayStaffWriteATicket)
{
    // The prefix may be missing, in either case or a bare "#", and outer spaces and leading zeros
    // do not count. What remains must be digits only, so "4 2" gives -1, and so does a prefix
    // alone. The number of twenty nines does not fit in 64 bits and also gives -1 instead of a
    // wrapped value.
    const std::pair<QString, qint64> cases[] = {
        {u"CMD-0042"_s, 42}, {u"cmd-42"_s, 42}, {u"#42"_s, 42}, {u"42"_s, 42}, {u"  Cmd-0042 "_s, 42},
        {u"Amine"_s, -1},    {u"CMD-"_s, -1},   {u"4 2"_s, -1}, {u"#"_s, -1},  {u"99999999999999999999"_s, -1},
    };
    for (const auto &[text, number] : cases)
        EXPECT_EQ(OrderListQuery::searchNumber(text), number) << text.toStdString();
}

TEST(OrderListQuery, SearchMatchesTheServerNumberTheLocalNumberAndTheDeliveryContact)
{
    QueryFixture f;
    f.addSearchedOrders();

    // "CMD-0042" and "#42" appear as text in no order, so they find a only through the number read
    // from them. The other texts are matched anywhere inside a column, as "061234" is within the
    // phone number.
    const std::pair<QString, QStringList> cases[] = {
        {u"CMD-0042"_s, {u"a"_s}},
        {u"cmd-42"_s, {u"a"_s}},
        {u"#42"_s, {u"a"_s}},
        {u"42"_s, {u"a"_s, u"b"_s}}, // the bare digits also match local numbers containing them
        {u"amine"_s, {u"c"_s}},
        {u"061234"_s, {u"c"_s}},
        {u"orangers"_s, {u"c"_s}},
        {u"Youssef"_s, {}},
        {u"T3F9A-%"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}}, // a typed wildcard keeps its meaning
        {u"Ala_ui"_s, {u"c"_s}},
        {u"rue%Orangers"_s, {u"c"_s}},
        {u"AMINE ALAOUI"_s, {u"c"_s}},
        // Only ASCII letters match in either case.
        {u"benoît"_s, {u"d"_s}},
        {u"BENOÎT"_s, {}},
        {u"\"Lo\""_s, {u"d"_s}},
        {u"ie \""_s, {u"d"_s}},
    };
    for (const auto &[text, expected] : cases) {
        OrderListFilter filter;
        filter.search = text;
        EXPECT_EQ(f.sorted(filter), expected) << text.toStdString();
    }
}

TEST(OrderListQuery, ControlCharactersInASearchAreDropped)
{
    QueryFixture f;
    f.addSearchedOrders();

    const QChar nul(0);
    // The characters are removed, not replaced by a space: "Amine", tab, "Alaoui" becomes
    // "AmineAlaoui" and finds nothing, while a NUL inside "Alaoui" leaves the name whole and finds
    // c. Removal comes before the ticket number is read, so "CMD-", NUL, "42" still means 42.
    const std::pair<QString, QStringList> cases[] = {
        // SQLite's LIKE would stop at the NUL and look for names ending in "Alaoui".
        {u"Alaoui"_s + nul + u"x"_s, {}},
        {u"Ala"_s + nul + u"oui"_s, {u"c"_s}},
        {nul + u"Amine"_s, {u"c"_s}},
        {u"Amine\tAlaoui"_s, {}},
        {u"CMD-"_s + nul + u"42"_s, {u"a"_s}},
        {u"T3F9A-\u001b7"_s, {u"c"_s}},
        {QString(nul), {u"a"_s, u"b"_s, u"c"_s, u"d"_s}}, // nothing left to look for
    };
    for (const auto &[text, expected] : cases) {
        OrderListFilter filter;
        filter.search = text;
        EXPECT_EQ(f.sorted(filter), expected) << text.toStdString();
    }
    // The outer space goes along with the control characters, so the text is trimmed as well as
    // filtered.
    EXPECT_EQ(OrderListQuery::searchText(u" \u0007Amine\r\n"_s), u"Amine"_s);
}

TEST(OrderListQuery, ASearchOfAnyLengthFindsItsOrdersOrNoneNeverAnError)
{
    QueryFixture f;
    f.addSearchedOrders();
    // A delivery whose address is longer than any LIKE pattern SQLite takes.
    QString address;
    // Each piece carries the length reached so far, so the address does not merely repeat itself
    // and a long part of it cannot match at a second place.
    while (address.size() < 60000)
        address += u"Residence Les Orangers, bloc "_s + QString::number(address.size()) + u", "_s;
    auto e = f.order(u"e"_s, f.now.addSecs(-20));
    e.localNumber = std::optional<QString>(u"T3F9A-9"_s);
    e.deliveryMethodId = std::optional<qint64>(2);
    e.deliveryAddress = std::optional<QString>(address);
    f.add(e);
    // 50,001 bytes of the address from its 100th character on.
    const QString part = address.mid(100, 50001);
    // SQLite's default limit for a LIKE pattern is 50,000 bytes, counted in UTF-8. The address is
    // plain ASCII, one byte a character, so this part is one byte over.
    ASSERT_EQ(part.toUtf8().size(), 50001);
    QString changed = part;
    // The address contains no "#", so this one character in the middle must be enough to lose the
    // match.
    changed[20000] = u'#';
    QString wildcard = part;
    // Each wildcard replaces one character: "_" stands for exactly one and "%" for any run, so the
    // part must still match the address it was cut from.
    wildcard[20000] = u'_';
    wildcard[30000] = u'%';

    // The limit is in bytes, not characters: 32,766 letters of two bytes each make 65,532 bytes,
    // over the limit although the text has fewer than 50,000 characters. Wildcards alone match
    // every order, however many there are.
    const std::pair<const char *, std::pair<QString, QStringList>> cases[] = {
        {"short", {u"Orangers"_s, {u"c"_s, u"e"_s}}},
        {"50,001 bytes of an address", {part, {u"e"_s}}},
        {"the same with a wildcard of each kind", {wildcard, {u"e"_s}}},
        {"the same with one character changed", {changed, {}}},
        {"the whole address and one more", {address + u"x"_s, {}}},
        {"as long as the search field takes", {QString(32766, QChar(0x0645)), {}}},
        {"wildcards only", {QString(50001, u'%'), {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}}},
    };
    for (const auto &[name, search] : cases) {
        OrderListFilter filter;
        filter.search = search.first;
        // Only the short name is printed on a failure, since the search itself may be 60,000
        // characters long.
        EXPECT_EQ(f.sorted(filter), search.second) << name;
    }
}

TEST(OrderListQuery, SearchTextNeverBecomesSql)
{
    QueryFixture f;
    f.add(f.order(u"a"_s, f.now));
    OrderListFilter filter;
    // Put into the SQL as it stands, the quote would end the literal and OR 1=1 would list the
    // order; taken as text, it matches nothing.
    filter.search = u"' OR 1=1 --"_s;
    EXPECT_TRUE(f.run(filter).isEmpty());
    // The key after "method:" is free text too, so it gets the same test, with the search cleared
    // so that the mode alone decides.
    filter.mode = u"method:x' OR '1'='1"_s;
    filter.search.clear();
    EXPECT_TRUE(f.run(filter).isEmpty());
    EXPECT_EQ(f.allOrders().size(), 1u);
}

TEST(OrderListQuery, PeriodsStartAtLocalMidnightAndExactlySevenDaysBack)
{
    QueryFixture f;
    const QDateTime midnight(f.now.date(), QTime(0, 0), Qt::LocalTime);
    f.add(f.order(u"midnight"_s, midnight));
    f.add(f.order(u"before-midnight"_s, midnight.addSecs(-1)));
    // 604,800 seconds are seven days of 24 hours. An order exactly that old is still listed and
    // one a second older is not, so the start itself belongs to the period.
    f.add(f.order(u"week-edge"_s, f.now.addSecs(-604800)));
    f.add(f.order(u"week-out"_s, f.now.addSecs(-604801)));

    EXPECT_EQ(OrderListQuery::periodStart(u"today"_s, f.now), midnight.toUTC());
    // "all" has no start, which means no limit on the time rather than a very early one.
    EXPECT_FALSE(OrderListQuery::periodStart(u"all"_s, f.now));
    const std::pair<QString, QStringList> cases[] = {
        {u"today"_s, {u"midnight"_s}},
        {u"week"_s, {u"before-midnight"_s, u"midnight"_s, u"week-edge"_s}},
        {u"all"_s, {u"before-midnight"_s, u"midnight"_s, u"week-edge"_s, u"week-out"_s}},
    };
    for (const auto &[period, expected] : cases) {
        OrderListFilter filter;
        filter.period = period;
        EXPECT_EQ(f.sorted(filter), expected) << period.toStdString();
    }
}

// "Today" starts where the local day does, every day of two years in the zone the test runs in
// (the "clock" label runs it in zones that change their clocks, one of them at midnight): a valid
// instant of that day whose second before belongs to the day before.
TEST(OrderListQuery, TodayStartsAtTheFirstInstantOfEveryLocalDay)
{
    // Wrong days are gathered and reported together, so one failure shows every day that a zone's
    // clock changes upset.
    QStringList wrong;
    for (QDate day(2026, 1, 1); day.year() < 2028; day = day.addDays(1)) {
        // Asks from noon because midnight may not exist on a day when the clocks change.
        const QDateTime noon(day, QTime(12, 0), Qt::LocalTime);
        const std::optional<QDateTime> start = OrderListQuery::periodStart(u"today"_s, noon.toUTC());
        // The first date check rejects a start that is too early, the second one that is too late.
        // Where the clocks jump from 00:00 to 01:00, the day starts at 01:00 and the second before
        // is 23:59:59 of the day before. Where midnight comes twice, only the first passes.
        if (!start || !start->isValid() || start->toLocalTime().date() != day
            || start->addSecs(-1).toLocalTime().date() != day.addDays(-1))
            wrong << day.toString(Qt::ISODate) + u": "_s + (start ? start->toString(Qt::ISODate) : u"none"_s);
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u", "_s).toStdString();
}

TEST(OrderListQuery, StatusModeAndPaymentFilters)
{
    QueryFixture f;
    auto paidCash = f.order(u"paid-cash"_s, f.now.addSecs(-10));
    paidCash.paymentStatus = u"paid"_s;
    paidCash.paymentMethod = std::optional<QString>(u"cash"_s);
    paidCash.tableId = std::optional<qint64>(3);
    f.add(paidCash);
    // Both paid and merged: the "paid" filter must list it in spite of its status.
    auto paidMerged = f.order(u"paid-merged"_s, f.now.addSecs(-9));
    paidMerged.paymentStatus = u"paid"_s;
    paidMerged.status = u"merged"_s;
    paidMerged.paymentMethod = std::optional<QString>(u"card"_s);
    f.add(paidMerged);
    auto merged = f.order(u"merged"_s, f.now.addSecs(-8));
    // Still unpaid by its payment status, as is the cancelled order below, yet neither may appear
    // under "unpaid".
    merged.status = u"merged"_s;
    f.add(merged);
    auto cancelled = f.order(u"cancelled"_s, f.now.addSecs(-7));
    cancelled.status = u"cancelled"_s;
    f.add(cancelled);
    auto delivery = f.order(u"delivery"_s, f.now.addSecs(-6));
    delivery.deliveryMethodId = std::optional<qint64>(4);
    delivery.deliveryMethodKey = std::optional<QString>(u"coursier"_s);
    f.add(delivery);
    f.add(f.order(u"takeaway"_s, f.now.addSecs(-5)));

    struct Case
    {
        // Every filter defaults to "all", so a case names only the ones it narrows.
        QString status = u"all"_s, mode = u"all"_s, payment = u"all"_s;
        QStringList expected;
    };
    // Takeaway is what has neither a table nor a delivery method, which is why the merged and
    // cancelled orders are in it. "method:" compares the order's method key, here "coursier", and
    // a key that no order has gives an empty list.
    const Case cases[] = {
        {.expected = {u"cancelled"_s, u"delivery"_s, u"merged"_s, u"paid-cash"_s, u"paid-merged"_s, u"takeaway"_s}},
        {.status = u"unpaid"_s, .expected = {u"delivery"_s, u"takeaway"_s}},
        {.status = u"paid"_s, .expected = {u"paid-cash"_s, u"paid-merged"_s}},
        {.mode = u"delivery"_s, .expected = {u"delivery"_s}},
        {.mode = u"dine_in"_s, .expected = {u"paid-cash"_s}},
        {.mode = u"takeaway"_s, .expected = {u"cancelled"_s, u"merged"_s, u"paid-merged"_s, u"takeaway"_s}},
        {.mode = u"method:coursier"_s, .expected = {u"delivery"_s}},
        {.mode = u"method:gone"_s, .expected = {}},
        {.payment = u"cash"_s, .expected = {u"paid-cash"_s}},
        {.payment = u"mixed"_s, .expected = {}},
        {.status = u"paid"_s, .payment = u"card"_s, .expected = {u"paid-merged"_s}},
    };
    for (const Case &c : cases) {
        OrderListFilter filter;
        filter.status = c.status;
        filter.mode = c.mode;
        filter.payment = c.payment;
        EXPECT_EQ(f.sorted(filter), c.expected)
            << c.status.toStdString() << ' ' << c.mode.toStdString() << ' ' << c.payment.toStdString();
    }
}

TEST(OrderListQuery, WaiterAndSessionScope)
{
    QueryFixture f;
    const QDateTime opened = f.now.addSecs(-3600);
    f.add(f.order(u"own-s1"_s, f.now.addSecs(-100)));
    auto other = f.order(u"other-s1"_s, f.now.addSecs(-90));
    other.waiterId = std::optional<qint64>(9);
    f.add(other);
    auto closedSession = f.order(u"own-s2"_s, f.now.addSecs(-80));
    closedSession.staffSessionId = std::optional<qint64>(2);
    f.add(closedSession);
    // Taken at the very second of `opened`, and the next order one second earlier: together they
    // show that the scope's start is inclusive.
    auto unsessionedNew = f.order(u"no-session-new"_s, opened);
    // An empty optional replaces the session 1 set by `order`, so the order is written without a
    // session.
    unsessionedNew.staffSessionId = std::optional<qint64>();
    f.add(unsessionedNew);
    auto unsessionedOld = f.order(u"no-session-old"_s, opened.addSecs(-1));
    unsessionedOld.staffSessionId = std::optional<qint64>();
    f.add(unsessionedOld);

    OrderListFilter filter;
    // Before the scope is first loaded the list is not restricted by session.
    EXPECT_EQ(f.run(filter).size(), 5);
    filter.waiterId = 7;
    EXPECT_EQ(f.run(filter).size(), 4);

    filter.scope.loaded = true;
    EXPECT_TRUE(f.run(filter).isEmpty()) << "no open session and no pending opening: nothing";
    // The start admits only orders without a session. own-s1 and own-s2 are later than it but
    // belong to sessions that are not listed as open, so they stay out.
    filter.scope.start = opened.toUTC();
    EXPECT_EQ(f.run(filter), QStringList{u"no-session-new"_s});
    // Open sessions add to what the start admits rather than narrowing it: own-s1 joins
    // no-session-new, while own-s2 stays out because session 2 is not open.
    filter.scope.openSessionIds = {1};
    EXPECT_EQ(f.sorted(filter), (QStringList{u"no-session-new"_s, u"own-s1"_s}));
    // Without a start, orders that have no session drop out again.
    filter.scope.start.reset();
    EXPECT_EQ(f.run(filter), QStringList{u"own-s1"_s});
    filter.waiterId.reset();
    EXPECT_EQ(f.sorted(filter), (QStringList{u"other-s1"_s, u"own-s1"_s}));
}

TEST(OrderListQuery, NewestOrOldestFirstKeepsTheWritingOrderWithinASecondAndStopsAt300)
{
    QueryFixture f;
    // The same second for two orders, so only the order of writing can tell them apart; it is
    // reversed along with the times when the oldest come first.
    const QDateTime same = f.now.addSecs(-30);
    f.add(f.order(u"first"_s, same));
    f.add(f.order(u"second"_s, same));
    f.add(f.order(u"older"_s, same.addSecs(-1)));
    OrderListFilter filter;
    EXPECT_EQ(f.run(filter), (QStringList{u"second"_s, u"first"_s, u"older"_s}));
    filter.newestFirst = false;
    EXPECT_EQ(f.run(filter), (QStringList{u"older"_s, u"first"_s, u"second"_s}));

    // These 310 orders and the three above exceed the limit.
    await(f.db.transaction([&](Connection &c) {
        for (int i = 0; i < 310; ++i)
            insert(c, f.db.orders(), f.order(u"bulk-"_s + QString::number(i), f.now.addSecs(-i)));
    }));
    filter.newestFirst = true;
    const QStringList rows = f.run(filter);
    // Stops here on a wrong size, so `front` below is not called on an empty list.
    ASSERT_EQ(rows.size(), OrderListQuery::rowLimit);
    // The limit must cut the oldest orders, not the newest. The three earlier orders are 30 and 31
    // seconds old and so are among the 300, which leaves room for bulk-0 to bulk-296.
    EXPECT_EQ(rows.front(), u"bulk-0"_s);
}

namespace {

// SQLite's plan for the list's query, one line per step: with no statistics its choice does not
// depend on how many orders the table holds, so a small file shows what a year of orders gets.
QString planOf(ZantoDatabase &db, const OrderListFilter &filter, const QDateTime &now)
{
    const Select<OrdersTable> query = OrderListQuery::select(db, filter, now);
    // Filled by `sql` with the values for the statement's parameters, so it must be passed on only
    // after that call.
    SqlValues values;
    const QString sql = query.spec().sql(query.spec().rowColumns(), values);
    return await(db.run([sql, values](Connection &c) {
        QStringList steps;
        // EXPLAIN QUERY PLAN returns the steps SQLite would take without running the query; the
        // readable text of each is in its "detail" column.
        for (const ResultRow &row : c.query(u"EXPLAIN QUERY PLAN "_s + sql, values))
            steps << std::get<QString>(row.value(u"detail"_s));
        return steps.join(u'\n');
    }));
}

} // namespace

TEST(OrderListQuery, EveryShapeOfTheListReadsThroughAnIndexOrScansOnlyToSearch)
{
    QueryFixture f;
    OrderSessionScope scope;
    scope.loaded = true;
    scope.openSessionIds = {4, 5};
    scope.start = f.now.addDays(-1).toUTC();
    // No open session, only a start ten minutes back: the list is then the orders without a
    // session, and these too must be found through the session index.
    OrderSessionScope pendingOnly;
    pendingOnly.loaded = true;
    pendingOnly.start = f.now.addSecs(-600).toUTC();

    struct Case
    {
        const char *name;
        std::function<void(OrderListFilter &)> change;
        // Both texts are searched for as plain substrings of the plan, so they depend on SQLite's
        // wording. "USE TEMP B-TREE FOR ORDER BY" is a full sort; a sort of only the last terms is
        // worded differently and passes, except where the shorter "TEMP B-TREE" forbids both.
        QString uses;    // a step that must appear
        QString avoids;  // a step that must not
    };
    const Case cases[] = {
        // Before the scope is known: newest first straight off the creation index, never a sort of
        // the whole table (only orders of one same second are put in writing order).
        {"every waiter", [](OrderListFilter &) {}, u"SCAN orders USING INDEX orders_created"_s,
         u"USE TEMP B-TREE FOR ORDER BY"_s},
        {"oldest first", [](OrderListFilter &g) { g.newestFirst = false; }, u"USING INDEX orders_created"_s,
         u"USE TEMP B-TREE FOR ORDER BY"_s},
        {"own orders", [](OrderListFilter &g) { g.waiterId = 7; }, u"USING INDEX orders_waiter"_s, u"TEMP B-TREE"_s},
        // Once it is known, the open sessions drive the read, whoever's orders are asked for.
        {"own orders in the open sessions", [&](OrderListFilter &g) {
             g.waiterId = 7;
             g.scope = scope;
         },
         u"USING INDEX orders_session"_s, u"orders_waiter"_s},
        {"every waiter in the open sessions", [&](OrderListFilter &g) { g.scope = scope; },
         u"USING INDEX orders_session"_s, u"SCAN orders\n"_s},
        {"a pending opening only", [&](OrderListFilter &g) {
             g.waiterId = 7;
             g.scope = pendingOnly;
         },
         u"USING INDEX orders_session"_s, u"orders_waiter"_s},
        {"unpaid delivery of the last week", [&](OrderListFilter &g) {
             // With several filters at once the choice of index is left open; the case only rules
             // out reading the whole table without one.
             g.scope = scope;
             g.status = u"unpaid"_s;
             g.mode = u"delivery"_s;
             g.period = u"week"_s;
         }, u"USING INDEX"_s, u"SCAN orders\n"_s},
        // A search over every order tests the searched columns on the creation index.
        {"search over every order", [](OrderListFilter &g) { g.search = u"Amine"_s; },
         u"SCAN orders USING INDEX orders_created"_s, u"USE TEMP B-TREE FOR ORDER BY"_s},
        {"search in the open sessions", [&](OrderListFilter &g) {
             g.search = u"Amine"_s;
             g.scope = scope;
         },
         u"USING INDEX orders_session"_s, u"orders_created"_s},
    };
    for (const Case &c : cases) {
        OrderListFilter filter;
        c.change(filter);
        // The added newline lets "SCAN orders\n" match on the last step too. That text means a
        // scan of the bare table, since a scan through an index goes on with "USING INDEX" on the
        // same line.
        const QString plan = planOf(f.db, filter, f.now) + u'\n';
        EXPECT_TRUE(plan.contains(c.uses)) << c.name << ":\n" << plan.toStdString();
        EXPECT_FALSE(plan.contains(c.avoids)) << c.name << ":\n" << plan.toStdString();
    }
}
