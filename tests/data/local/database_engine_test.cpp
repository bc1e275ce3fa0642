/*
 * Exercises the database engine on real SQLite files: job order, transactions, watched queries,
 * statement reuse, value conversion and failures to open. Most tests hand a lambda to the
 * database, which runs it with a Connection, and await the returned task for its value or
 * exception. Watches deliver through the event loop instead, so processUntil waits for an expected
 * delivery and settleNotifications gives an unwanted one time to show up. The file is opened by
 * the first job, not by the constructor, which is why opening errors surface from an awaited job.
 */
#include "data/local/zanto_database.h"

#include "core/errors.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Gives up silently after ten seconds, so the caller must check the result itself; a condition
// that never holds then fails a test instead of hanging it.
void processUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

// Lets every queued completion and notification reach the UI thread.
void settleNotifications(ZantoDatabase &db)
{
    // Jobs run in order, so this empty one finishes after all work queued before it, and the event
    // pass then delivers what that work posted. The second round covers a query rerun that the
    // first pass set off.
    await(db.run([](Connection &) { return 0; }));
    QCoreApplication::processEvents();
    await(db.run([](Connection &) { return 0; }));
    QCoreApplication::processEvents();
}

// Builds a row ready to insert, with the uuid as its key. Fields not set here stay absent from the
// statement, so the table's defaults apply to them.
OutboxCompanion operation(const QString &uuid, const QString &status = u"pending"_s)
{
    OutboxCompanion c;
    c.operationUuid = uuid;
    c.type = u"order.created"_s;
    c.payloadJson = u"{}"_s;
    c.createdAt = QDateTime::currentDateTimeUtc();
    c.status = status;
    return c;
}

// The folder is declared before the database, so it exists first and outlives the database when
// the members are destroyed in reverse order.
struct Fixture : ::testing::Test
{
    TempDataDir dir;
    std::unique_ptr<ZantoDatabase> db = std::make_unique<ZantoDatabase>(_openConnection());
};

} // namespace

using DatabaseEngine = Fixture;

TEST_F(DatabaseEngine, OpensLazilyAndServesJobsInOrder)
{
    // Constructing the database has not touched the disk; the first job below creates the file.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"tillo_zanto.sqlite"_s)));
    std::vector<int> order;
    auto first = db->run([&](Connection &) { order.push_back(1); return 1; });
    auto second = db->run([&](Connection &) { order.push_back(2); return 2; });
    auto third = db->run([&](Connection &) { order.push_back(3); });
    // Awaiting the last job first shows that the jobs run in the order they were queued, not in
    // the order they are awaited.
    await(std::move(third));
    EXPECT_EQ(await(std::move(first)), 1);
    EXPECT_EQ(await(std::move(second)), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(QFile::exists(dir.filePath(u"tillo_zanto.sqlite"_s)));
    // Opening a fresh file also sets up its schema, so the version is already stored when a job
    // can ask for it.
    const int version = await(db->run([](Connection &c) { return SchemaMigration::storedVersion(c); }));
    EXPECT_EQ(version, 18);
}

TEST_F(DatabaseEngine, TransactionRollsBackEverythingAndNestedSavepointsRollBackAlone)
{
    // The exception keeps its type on the way from the job to the awaiting test, and the insert
    // made before it is undone.
    EXPECT_THROW(await(db->transaction([&](Connection &c) {
                     insert(c, db->outbox(), operation(u"a"_s));
                     throw InvalidDataError(u"boom"_s);
                 })),
                 InvalidDataError);
    EXPECT_EQ(await(db->select(db->outbox()).count()), 0);

    await(db->transaction([&](Connection &c) {
        insert(c, db->outbox(), operation(u"outer"_s));
        try {
            // The second insert repeats the key "outer" and throws, which also undoes "inner". The
            // error is caught inside the outer transaction, so that one goes on and commits its
            // own row.
            c.transaction([&](Connection &inner) {
                insert(inner, db->outbox(), operation(u"inner"_s));
                insert(inner, db->outbox(), operation(u"outer"_s));  // key conflict
            });
        } catch (const DatabaseError &) {
        }
        // The failed inner level must be unwound completely, or the outer commit would count as a
        // nested one.
        EXPECT_EQ(c.transactionDepth(), 1);
    }));
    const auto rows = await(db->select(db->outbox()).get());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].operationUuid, u"outer"_s);
}

TEST_F(DatabaseEngine, WatchedQueriesFireAfterCommitOnlyAndStopWithTheirListener)
{
    std::vector<qint64> counts;
    auto handle = db->select(db->outbox())
                      .where(db->outbox().status == u"pending"_s)
                      .watchCount([&](const qint64 &n) { counts.push_back(n); });
    // A watch delivers its current result once without any write, here a count of 0.
    processUntil([&] { return counts.size() == 1; });
    EXPECT_EQ(counts, (std::vector<qint64>{0}));

    await(db->insert(db->outbox(), operation(u"a"_s)));
    processUntil([&] { return counts.size() == 2; });
    EXPECT_EQ(counts.back(), 1);

    // A rolled-back transaction announces nothing.
    EXPECT_ANY_THROW(await(db->transaction([&](Connection &c) {
        // This row is pending and would match the watch, so only the rollback keeps the count from
        // changing.
        insert(c, db->outbox(), operation(u"b"_s));
        throw InvalidDataError(u"no"_s);
    })));
    // A write to another table does not touch this watch.
    MenusCompanion menu;
    menu.id = 1;
    menu.name = u"Carte"_s;
    await(db->insert(db->menus(), menu));
    // Absence can only be checked once everything pending has had its chance to arrive.
    settleNotifications(*db);
    EXPECT_EQ(counts.size(), 2u);

    // DELETE without WHERE is caught as well.
    await(db->deleteWhere(db->outbox()));
    processUntil([&] { return counts.size() == 3; });
    EXPECT_EQ(counts.back(), 0);

    handle.cancel();
    EXPECT_EQ(db->connection().activeWatchCount(), 0);
    // This row matches the filter too; an uncancelled watch would deliver a fourth count.
    await(db->insert(db->outbox(), operation(u"c"_s)));
    settleNotifications(*db);
    EXPECT_EQ(counts.size(), 3u);
}

TEST_F(DatabaseEngine, WatchesOfOneDatabaseObjectIgnoreWritesOfAnother)
{
    // A second object over the same data folder, with a connection of its own.
    ZantoDatabase other(_openConnection());
    await(other.run([](Connection &) {}));
    int deliveries = 0;
    auto handle = db->select(db->outbox()).watch([&](const auto &) { ++deliveries; });
    processUntil([&] { return deliveries == 1; });
    // The write goes to the watched table, but through the other object, so the watch is not told
    // and the count of deliveries stays at 1.
    await(other.insert(other.outbox(), operation(u"x"_s)));
    settleNotifications(*db);
    EXPECT_EQ(deliveries, 1);
    // Table equality includes the database object a table belongs to, not just its name and
    // columns.
    EXPECT_FALSE(db->outbox() == other.outbox());
    EXPECT_TRUE(db->outbox() == db->outbox());
}

TEST_F(DatabaseEngine, BurstOfWritesRerunsAWatchAtMostTwiceMore)
{
    std::vector<qint64> counts;
    auto handle = db->select(db->outbox()).watchCount([&](const qint64 &n) { counts.push_back(n); });
    processUntil([&] { return counts.size() == 1; });
    std::vector<QCoro::Task<qint64>> writes;
    // The inserts are queued without waiting between them, so commits pile up while the watch is
    // still rerunning.
    for (int i = 0; i < 20; ++i)
        writes.push_back(db->insert(db->outbox(), operation(QString::number(i))));
    for (auto &write : writes)
        await(std::move(write));
    processUntil([&] { return !counts.empty() && counts.back() == 20; });
    // Reaching 20 is not the end: a surplus delivery could still be on its way and has to be
    // counted below.
    settleNotifications(*db);
    EXPECT_EQ(counts.back(), 20);
    // One delivery per write would give 21 results, the first one included.
    EXPECT_LE(counts.size(), 4u);  // the first result, one in flight, one queued after it (and a last one)
}

TEST_F(DatabaseEngine, IntegrityCheckNamesRowFieldsBeforeAnySql)
{
    OrdersCompanion order;
    // Only the total is set, which leaves two required columns absent.
    order.totalCents = 100;
    try {
        await(db->insert(db->orders(), order));
        FAIL() << "expected an integrity failure";
    } catch (const InvalidDataError &e) {
        EXPECT_TRUE(e.message().contains(u"OrdersCompanion("_s));
        // Both missing columns appear in one message, so the check does not stop at the first
        // problem.
        EXPECT_TRUE(e.message().contains(u"clientUuid: this column is required"_s));
        EXPECT_TRUE(e.message().contains(u"createdAt: this column is required"_s));
    }
    // The same companion passes as an update, and an empty one changes nothing.
    EXPECT_EQ(await(db->update(db->orders(), order, db->orders().localNumber == u"none"_s)), 0);
    // With no column to set there is nothing to write, even though the empty filter would cover
    // the whole table.
    EXPECT_EQ(await(db->update(db->orders(), OrdersCompanion{}, {})), 0);

    OrderItemsCompanion line;
    line.orderUuid = u"o"_s;
    try {
        await(db->insert(db->orderItems(), line));
        FAIL();
    } catch (const InvalidDataError &e) {
        EXPECT_TRUE(e.message().contains(u"name: this column is required"_s));
    }
    EXPECT_EQ(await(db->select(db->orderItems()).count()), 0);
}

TEST_F(DatabaseEngine, DateTimesKeepWholeSecondsAndComeBackLocal)
{
    // The 789 milliseconds are there to be lost: the row must come back as 10:20:30 UTC exactly.
    const QDateTime written = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 789), Qt::UTC);
    auto companion = operation(u"t"_s);
    companion.createdAt = written;
    // Writes an explicit NULL, unlike an absent value, which leaves the column out of the
    // statement.
    companion.nextAttemptAt = std::nullopt;
    await(db->insert(db->outbox(), companion));
    const auto row = await(db->select(db->outbox()).getSingle());
    // QDateTime compares instants, so a local time equals the UTC one it was written from; the
    // time spec is checked separately.
    EXPECT_EQ(row.createdAt, written.addMSecs(-789));
    EXPECT_EQ(row.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(row.nextAttemptAt.has_value());
    // The JSON form counts milliseconds, although the column keeps whole seconds.
    EXPECT_EQ(row.toJson()["createdAt"], written.addMSecs(-789).toMSecsSinceEpoch());
    EXPECT_TRUE(row.toString().startsWith(u"OutboxData(operationUuid: t, type: order.created"_s));
}

TEST_F(DatabaseEngine, FailingStatementGivesClearErrorAndWritesNothing)
{
    try {
        await(db->transaction([&](Connection &c) {
            // A valid insert comes first, so the empty table at the end proves a rollback and not
            // just a refused statement.
            insert(c, db->outbox(), operation(u"a"_s));
            c.execute(u"INSERT INTO no_such_table VALUES (1)"_s);
        }));
        FAIL();
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(e.message().contains(u"no such table"_s));
    }
    EXPECT_EQ(await(db->select(db->outbox()).count()), 0);
    // The CHECK of a boolean is still enforced by an ignore-on-conflict insert.
    EXPECT_THROW(await(db->run([&](Connection &c) {
                     // The conflict clause covers a repeated uuid only. The value 5 for is_hub
                     // breaks the CHECK, which still raises an error; INSERT OR IGNORE would have
                     // dropped the row silently.
                     c.execute(u"INSERT INTO peers (uuid, name, host, port, is_hub) VALUES ('u','n','h',1,5) ON CONFLICT(uuid) DO NOTHING"_s);
                 })),
                 DatabaseError);
}

TEST_F(DatabaseEngine, EachStatementShapeIsPreparedOnceWhateverItsValues)
{
    await(db->run([&](Connection &c) {
        const auto &outbox = db->outbox();
        insert(c, outbox, operation(u"a"_s));
        const int afterFirst = c.cachedStatementCount();
        // Same columns, other values: the values are bound, so the statement kept from the first
        // insert serves again.
        insert(c, outbox, operation(u"b"_s, u"failed"_s));
        EXPECT_EQ(c.cachedStatementCount(), afterFirst);
        OutboxCompanion fewer = operation(u"c"_s);
        fewer.status = Value<QString>::absent();  // another set of columns: another statement
        insert(c, outbox, fewer);
        EXPECT_EQ(c.cachedStatementCount(), afterFirst + 1);

        // Rows "a" and "c" match: "c" was inserted without a status and got the column's default,
        // pending.
        EXPECT_EQ(select(outbox).where(outbox.status == u"pending"_s).get(c).size(), 2u);
        const int afterSelect = c.cachedStatementCount();
        EXPECT_EQ(select(outbox).where(outbox.status == u"failed"_s).get(c).size(), 1u);
        // The filter on the line above reuses the earlier select, while counting needs SQL of its
        // own, so the cache grows by one.
        EXPECT_EQ(select(outbox).where(outbox.status == u"failed"_s).count(c), 1);
        EXPECT_EQ(c.cachedStatementCount(), afterSelect + 1);  // only the count is new
        // Same values, another filter shape.
        EXPECT_EQ(select(outbox).where(outbox.type == u"pending"_s).get(c).size(), 0u);
        EXPECT_EQ(c.cachedStatementCount(), afterSelect + 2);
    }));
}

// A statement that an outer loop is stepping is not lent again: the same statement asked for inside
// the loop, by its text or by its shape, runs on a copy of its own and leaves the outer one where it
// was. Once given back, the kept statement serves again.
TEST_F(DatabaseEngine, AStatementInUseIsNotResetByANestedUse)
{
    await(db->run([&](Connection &c) {
        for (const QString &uuid : {u"a"_s, u"b"_s, u"c"_s})
            insert(c, db->outbox(), operation(uuid));
        const QString sql = u"SELECT operation_uuid FROM outbox ORDER BY rowid"_s;
        const ShapeKey shape(&OutboxTable::info(), 99);
        // Requests the statement by its key; the inner lambda supplies the SQL text that goes with
        // it.
        const auto shaped = [&] { return c.shaped(shape, [&] { return sql; }); };
        for (const bool byShape : {false, true}) {
            SCOPED_TRACE(byShape ? "by shape" : "by text");
            (void)(byShape ? shaped() : c.statement(sql)).step();  // kept from now on
            // Taken after the first use, so that any later growth could come only from the nested
            // copies.
            const int kept = c.cachedStatementCount();
            QStringList outer;
            {
                // The surrounding block ends this statement's life before the checks below, which
                // is what gives it back.
                Statement rows = byShape ? shaped() : c.statement(sql);
                while (rows.step()) {
                    outer << rows.text(0);
                    QStringList inner;
                    // Requested on each outer pass while rows is still being stepped. If both
                    // shared one statement, the inner loop would run it to its end and the outer
                    // loop would lose its place.
                    Statement nested = byShape ? shaped() : c.statement(sql);
                    while (nested.step())
                        inner << nested.text(0);
                    EXPECT_EQ(inner, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
                }
            }
            EXPECT_EQ(outer, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
            // The copies made for nested use were not added to the kept statements.
            EXPECT_EQ(c.cachedStatementCount(), kept);
            // A returned statement starts again at the first row, not where its last user stopped.
            Statement again = byShape ? shaped() : c.statement(sql);
            EXPECT_TRUE(again.step());
            EXPECT_EQ(again.text(0), u"a"_s);
        }
    }));
}

TEST_F(DatabaseEngine, RowsMapByPositionWithTheSameConversions)
{
    await(db->run([&](Connection &c) {
        // Raw SQL bypasses the companion's types, so the row holds a number as uuid and a
        // fractional time, both of which the mapping must convert.
        c.execute(u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at, attempts) "
                  "VALUES (42, 'order.created', '{}', 1700000000.9, 3)"_s);
        const auto row = select(db->outbox()).getSingle(c);
        EXPECT_EQ(row.operationUuid, u"42"_s);
        EXPECT_EQ(row.createdAt.toSecsSinceEpoch(), 1700000000);  // a real truncated to seconds
        EXPECT_EQ(row.attempts, 3);
        // Text that is no number must be refused when the row is read, not turned into 0.
        c.execute(u"UPDATE outbox SET attempts = 'three'"_s);
        EXPECT_THROW((void)select(db->outbox()).get(c), InvalidDataError);
    }));
}

TEST_F(DatabaseEngine, LikeOfAnyLengthAnswersAsSqliteLike)
{
    // Pairs of pattern and value. No answer is written down because SQLite's own LIKE serves as
    // the reference. For example, "a_%_c" needs at least four characters, so it rejects "abc" and
    // accepts "abbc"; "%aab" against "aaab" works only if matching is retried from the second
    // character.
    const std::pair<QString, QString> cases[] = {
        {u"%Ala_ui%"_s, u"Amine Alaoui"_s}, {u"%ALAOUI"_s, u"Amine Alaoui"_s}, {u"amine"_s, u"Amine Alaoui"_s},
        {u"%benoît%"_s, u"Élodie BENOÎT"_s}, {u"%BENOÎT%"_s, u"Élodie BENOÎT"_s}, {u"%élodie%"_s, u"Élodie"_s},
        {u"_lodie"_s, u"Élodie"_s}, {u"__"_s, u"مم"_s}, {u"_"_s, u"مم"_s}, {u"%"_s, QString()},
        {u""_s, QString()}, {u""_s, u"a"_s}, {u"%%"_s, u"a"_s}, {u"a%b%c"_s, u"abc"_s}, {u"a%b%c"_s, u"acb"_s},
        {u"%a%a%"_s, u"a"_s}, {u"%ab%"_s, u"aab"_s}, {u"%aab"_s, u"aaab"_s}, {u"a_%_c"_s, u"abc"_s},
        {u"a_%_c"_s, u"abbc"_s}, {u"%[a]%"_s, u"x[a]y"_s}, {u"%\\%"_s, u"a\\b"_s}, {u"%'%"_s, u"l'été"_s},
    };
    for (const auto &[pattern, value] : cases) {
        const auto answers = await(db->run([pattern, value](Connection &c) {
            // The function takes the pattern first, while the operator has it on the right, so ?1
            // is the pattern in both.
            const ResultRow row = c.query(u"SELECT "_s + Connection::likeAnyLength + u"(?1, ?2), ?2 LIKE ?1"_s,
                                          {pattern, value})
                                      .front();
            return std::pair(std::get<qint64>(row.at(0)), std::get<qint64>(row.at(1)));
        }));
        EXPECT_EQ(answers.first, answers.second) << pattern.toStdString() << " / " << value.toStdString();
    }
    EXPECT_EQ(await(db->run([](Connection &c) {
                  // As with LIKE, a NULL on either side gives NULL; the expression is 1 only if
                  // both calls do.
                  return std::get<qint64>(c.query(u"SELECT "_s + Connection::likeAnyLength + u"(NULL, 'a') IS NULL AND "_s
                                                  + Connection::likeAnyLength + u"('a', NULL) IS NULL"_s)
                                              .front()
                                              .at(0));
              })),
              1);
}

TEST(DatabaseOpening, FileThatIsNotADatabaseFailsClearlyAndStaysUntouched)
{
    TempDataDir dir;
    const QString path = dir.filePath(u"tillo_zanto.sqlite"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray garbage(4096, 'x');
    file.write(garbage);
    file.close();
    // Constructing succeeds even over a bad file; the error comes with the first job.
    ZantoDatabase db(_openConnection());
    EXPECT_THROW(await(db.run([](Connection &) {})), DatabaseError);
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The unreadable file must not be replaced by a new database, since it may be all the user has
    // left.
    EXPECT_EQ(again.readAll(), garbage);
}

TEST(DatabaseOpening, UnwritableFolderRaisesFileSystemError)
{
    TempDataDir dir;
    QFile blocker(dir.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Set before _openConnection is called. The requested folder lies under a regular file, so it
    // cannot be created.
    qputenv("TILLO_ZANTO_DATA_DIR", dir.filePath(u"blocker/inner"_s).toUtf8());
    ZantoDatabase db(_openConnection());
    EXPECT_THROW(await(db.run([](Connection &) {})), FileSystemError);
}

TEST(DatabaseOpening, ClosedDatabaseRefusesJobs)
{
    TempDataDir dir;
    ZantoDatabase db(_openConnection());
    // Opens the file first, so that close acts on a database in use.
    await(db.run([](Connection &) {}));
    db.close();
    // A late job must fail with an error rather than reopen the file or leave its caller waiting.
    EXPECT_THROW(await(db.run([](Connection &) {})), DatabaseError);
}

TEST_F(DatabaseEngine, JoinedWatchRerunsOnEitherTable)
{
    std::vector<size_t> sizes;
    // The join matches an item's comment with an order's number; both are set to "o" below.
    auto handle = db->select(db->orders())
                      .leftJoin(db->orderItems(), db->orderItems().comment == db->orders().localNumber)
                      .watch([&](const auto &rows) { sizes.push_back(rows.size()); });
    processUntil([&] { return sizes.size() == 1; });
    OrdersCompanion order;
    order.clientUuid = u"o"_s;
    order.localNumber = u"o"_s;
    order.createdAt = QDateTime::currentDateTimeUtc();
    await(db->insert(db->orders(), order));
    // A left join keeps an order without items, so this insert alone gives one row and a second
    // delivery.
    processUntil([&] { return sizes.size() == 2; });
    OrderItemsCompanion line;
    line.orderUuid = u"o"_s;
    line.comment = u"o"_s;
    line.name = u"Thé"_s;
    await(db->insert(db->orderItems(), line));
    await(db->insert(db->orderItems(), line));
    // Waits for the final size, not a number of deliveries, because the two inserts may be
    // reported together.
    processUntil([&] { return !sizes.empty() && sizes.back() == 2; });
    EXPECT_EQ(sizes.front(), 0u);
    EXPECT_EQ(sizes.back(), 2u);
}
