// ctest-label: e2e
// The till killed with SIGKILL at random moments while it sells: after every restart each sale it
// confirmed is in the database, paid, with its lines and its "order.created" operation, SQLite
// finds the file sound, and the stored cart never holds the lines of a sale already recorded (the
// cashier would sell them twice). The run is seeded (ZANTO_E2E_SEED replays one) and bounded in
// time. A second run kills the till right after a confirmed sale, every time.
#include "core/json.h"
#include "data/local/zanto_database.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMaxRounds = 40;
constexpr qint64 kBudgetMs = 60000;

QString text(const SqlValue &value)
{
    if (const auto *string = std::get_if<QString>(&value))
        return *string;
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    return {};
}

qint64 integer(const SqlValue &value)
{
    const auto *number = std::get_if<qint64>(&value);
    return number ? *number : -1;
}

// What a restarted terminal finds in its database.
struct Found
{
    QString integrity;
    // client uuid -> payment status, number of lines, "order.created" operations, lines they carry
    struct Sale
    {
        QString paymentStatus;
        qint64 lines = 0;
        qint64 operations = 0;
        qint64 operationLines = -1;
        QString operationPaymentStatus;
    };
    QHash<QString, Sale> sales;
    qint64 orphanOperations = 0;
    qint64 orphanLines = 0;
    qint64 repeatedLocalNumbers = 0;
    // The marks of the carts the recorded orders came from, and the stored cart's lines by mark.
    QSet<QString> recordedCarts;
    bool cartStored = false;
    QStringList storedCartMarks;
};

// The comment of each line of the stored cart document (the sale loop marks every line with its
// cart), or an entry saying the document is unreadable.
QStringList cartMarks(const QString &document)
{
    const Json cart = Json::parse(document.toStdString(), nullptr, false);
    if (!cart.is_object() || !cart.contains("lines") || !cart["lines"].is_array())
        return {u"(unreadable cart: "_s + document + u')'};
    QStringList marks;
    for (const Json &line : cart["lines"])
        marks << QString::fromStdString(line.value("comment", std::string("(no mark)")));
    return marks;
}

Found readDatabase()
{
    ZantoDatabase db{_openConnection()};
    Found found = await(db.run([](Connection &c) {
        Found result;
        for (const ResultRow &row : c.query(u"PRAGMA integrity_check"_s))
            result.integrity += text(row.at(0));
        for (const ResultRow &row : c.query(u"SELECT client_uuid, payment_status FROM orders"_s))
            result.sales[text(row.at(0))].paymentStatus = text(row.at(1));
        for (const ResultRow &row :
             c.query(u"SELECT order_uuid, COUNT(*) FROM order_items GROUP BY order_uuid"_s)) {
            if (result.sales.contains(text(row.at(0))))
                result.sales[text(row.at(0))].lines = integer(row.at(1));
            else
                ++result.orphanLines;
        }
        for (const ResultRow &row : c.query(
                 u"SELECT json_extract(payload_json, '$.client_uuid'), json_array_length(payload_json, '$.items'),"
                 " json_extract(payload_json, '$.payment_status') FROM outbox WHERE type = 'order.created'"_s)) {
            const auto sale = result.sales.find(text(row.at(0)));
            if (sale == result.sales.end()) {
                ++result.orphanOperations;
                continue;
            }
            ++sale->operations;
            sale->operationLines = integer(row.at(1));
            sale->operationPaymentStatus = text(row.at(2));
        }
        for (const ResultRow &row : c.query(u"SELECT DISTINCT comment FROM order_items"_s))
            result.recordedCarts.insert(text(row.at(0)));
        for (const ResultRow &row : c.query(u"SELECT value FROM app_state_entries WHERE key = 'active_cart'"_s)) {
            result.cartStored = true;
            result.storedCartMarks = cartMarks(text(row.at(0)));
        }
        result.repeatedLocalNumbers = integer(
            c.query(u"SELECT COUNT(*) FROM (SELECT local_number FROM orders GROUP BY local_number"
                    " HAVING COUNT(*) > 1)"_s)
                .at(0)
                .at(0));
        return result;
    }));
    db.close();
    return found;
}

// Every way the database can disagree with what the till confirmed.
QStringList problemsIn(const Found &found, const QSet<QString> &confirmed)
{
    QStringList problems;
    if (found.integrity != u"ok"_s)
        problems << u"integrity_check: "_s + found.integrity;
    for (const QString &uuid : confirmed) {
        const auto sale = found.sales.constFind(uuid);
        if (sale == found.sales.cend()) {
            problems << u"confirmed sale lost: "_s + uuid;
            continue;
        }
        if (sale->paymentStatus != u"paid"_s || sale->operationPaymentStatus != u"paid"_s)
            problems << u"sale not recorded as paid: "_s + uuid;
    }
    // Sales that were written but not yet confirmed when the till died are fine; every sale, though,
    // must be whole: its lines and exactly one operation carrying them.
    for (auto sale = found.sales.cbegin(); sale != found.sales.cend(); ++sale) {
        if (sale->lines < 1 || sale->operations != 1 || sale->operationLines != sale->lines)
            problems << u"sale %1: %2 lines, %3 operations carrying %4 lines"_s.arg(sale.key())
                            .arg(sale->lines)
                            .arg(sale->operations)
                            .arg(sale->operationLines);
    }
    if (found.orphanOperations != 0)
        problems << u"%1 operations without their order"_s.arg(found.orphanOperations);
    if (found.orphanLines != 0)
        problems << u"lines of %1 orders that do not exist"_s.arg(found.orphanLines);
    if (found.repeatedLocalNumbers != 0)
        problems << u"%1 local ticket numbers used twice"_s.arg(found.repeatedLocalNumbers);
    for (const QString &mark : found.storedCartMarks) {
        if (found.recordedCarts.contains(mark) || mark.startsWith(u'('))
            problems << u"the stored cart holds a line of a recorded sale or an unreadable line: "_s + mark;
    }
    return problems;
}

void startTill(QProcess &till, const QStringList &arguments)
{
    till.setProgram(QString::fromUtf8(ZANTO_SALE_LOOP_PROGRAM));
    till.setArguments(arguments);
    till.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    till.start();
}

// Adds to out the client UUIDs of the sales a till confirmed on its standard output; the last chunk
// is a line still being written when the till died (or empty), so it is not confirmed. Any other
// line is a fatal failure: the caller wraps the call in ASSERT_NO_FATAL_FAILURE.
void confirmedSales(QProcess &till, QStringList &out)
{
    const QList<QByteArray> lines = till.readAllStandardOutput().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].startsWith("SALE ")) << lines[i].toStdString();
        out << QString::fromLatin1(lines[i].mid(5));
    }
}

void prepareTables()
{
    ZantoDatabase db{_openConnection()};
    for (qint64 id = 1; id <= 4; ++id) {
        ZantoTablesCompanion table;
        table.id = id;
        table.code = u"T"_s + QString::number(id);
        table.name = u"Table "_s + QString::number(id);
        await(db.insert(db.zantoTables(), table));
    }
    db.close();
}

} // namespace

TEST(SaleKillRun, EverySaleTheTillConfirmedSurvivesSigkill)
{
    bool seeded = false;
    quint32 seed = qEnvironmentVariable("ZANTO_E2E_SEED").toUInt(&seeded);
    if (!seeded)
        seed = QRandomGenerator::system()->generate();
    std::cout << "SaleKillRun seed " << seed << " (ZANTO_E2E_SEED=" << seed << " replays it)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    QRandomGenerator random(seed);

    TempDataDir dir; // the children inherit TILLO_ZANTO_DATA_DIR
    prepareTables();

    QSet<QString> confirmed;
    int rounds = 0;
    int killedBeforeAnySale = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    while (rounds < kMaxRounds && elapsed.elapsed() < kBudgetMs - 5000) {
        ++rounds;
        QProcess till;
        startTill(till, {QString::number(seed ^ quint32(rounds))});
        ASSERT_TRUE(till.waitForStarted(10000)) << till.errorString().toStdString();

        // One kill in four lands anywhere in its start-up (database open, cart read back), the
        // others anywhere in its loop once it confirmed a first sale, however slow the machine.
        const bool duringStartUp = random.bounded(4) == 0;
        const int lifeMs = int(random.bounded(duringStartUp ? 5 : 1, duringStartUp ? 250 : 600));
        if (!duringStartUp) {
            ASSERT_TRUE(waitUntil([&] { return till.canReadLine() || till.state() == QProcess::NotRunning; }))
                << "no sale in round " << rounds;
        }
        (void)QTest::qWaitFor([&] { return till.state() == QProcess::NotRunning; }, lifeMs);
        ASSERT_EQ(till.state(), QProcess::Running) << "the till stopped by itself in round " << rounds;
        till.kill(); // SIGKILL
        ASSERT_TRUE(till.waitForFinished(10000));

        QStringList sales;
        ASSERT_NO_FATAL_FAILURE(confirmedSales(till, sales));
        for (const QString &sale : sales)
            confirmed.insert(sale);
        if (sales.isEmpty())
            ++killedBeforeAnySale;

        // The terminal starts again over the same folder.
        const QStringList problems = problemsIn(readDatabase(), confirmed);
        ASSERT_TRUE(problems.isEmpty()) << "seed " << seed << ", round " << rounds << ":\n"
                                        << problems.join(u'\n').toStdString();
    }

    const Found final = readDatabase();
    EXPECT_EQ(problemsIn(final, confirmed), QStringList()) << "seed " << seed;
    EXPECT_GE(final.sales.size(), confirmed.size());
    std::cout << rounds << " kills, " << killedBeforeAnySale << " before any sale of their run, "
              << confirmed.size() << " confirmed sales, " << final.sales.size() << " recorded" << std::endl;
    EXPECT_GE(rounds, 10) << "too few kills to mean anything";
    EXPECT_GE(confirmed.size(), 50) << "too few sales to mean anything";
}

TEST(SaleKillRun, ATillKilledRightAfterASaleRestartsWithThatSaleAndNotItsCart)
{
    TempDataDir dir;
    prepareTables();
    QSet<QString> confirmed;
    for (int round = 1; round <= 6; ++round) {
        QProcess till;
        const int sales = 1 + round % 3;
        startTill(till, {QString::number(9000 + round), u"--die-after-sale"_s, QString::number(sales)});
        ASSERT_TRUE(till.waitForStarted(10000)) << till.errorString().toStdString();
        ASSERT_TRUE(till.waitForFinished(60000)) << "the till did not die after its sale in round " << round;
        ASSERT_EQ(till.exitStatus(), QProcess::CrashExit) << "round " << round;
        QStringList seen;
        ASSERT_NO_FATAL_FAILURE(confirmedSales(till, seen));
        ASSERT_EQ(seen.size(), sales) << "round " << round;
        for (const QString &sale : seen)
            confirmed.insert(sale);

        const Found found = readDatabase();
        const QStringList problems = problemsIn(found, confirmed);
        ASSERT_TRUE(problems.isEmpty()) << "round " << round << ":\n" << problems.join(u'\n').toStdString();
        // Killed with the sale just confirmed: the cart was emptied in the sale's own transaction.
        EXPECT_TRUE(found.cartStored) << "round " << round;
        EXPECT_TRUE(found.storedCartMarks.isEmpty()) << "round " << round << ": "
                                                     << found.storedCartMarks.join(u", "_s).toStdString();
    }
}
