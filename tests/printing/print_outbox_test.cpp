/*
 * Drives the print service against a fake printer on a local port and compares two things: the
 * rows stored in the outbox and the tickets the printer received. A typical test takes the printer
 * down so that a ticket is kept as pending, brings it back, then starts a flush or a retry and
 * reads the row again. Rows move from pending through printing to done, or to failed after eight
 * failed passes. The clock is fake, so scheduled times are reached by moving it, without waiting.
 */
#include "support/wait_until.h"
#include "support/print_service_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Two calls with the same reference differ only in copy_number, which is what the duplicate test
// needs to tell a signature match from a text match.
Json receipt(const QString &reference, qint64 copy)
{
    Json order = Json::object();
    order["reference"] = toStd(reference);
    order["copy_number"] = copy;
    order["items"] = Json::array();
    order["total"] = 10.0;
    Json payload = Json::object();
    payload["type"] = "receipt";
    payload["order"] = std::move(order);
    payload["open_drawer"] = false;
    return payload;
}

class PrintOutboxTest : public ::testing::Test, public PrintServiceFixture
{
protected:
    // Points the local printer at a port where nothing listens.
    void printerDown()
    {
        // Starting a listener first yields a port that was free. It is read while the listener is
        // up, and refusing connections afterwards makes the next print fail.
        FakePrinter closed;
        closed.start();
        const quint16 port = closed.serverPort();
        closed.refuse();
        usePrinter(port);
    }
    // Only the address changes here: kept rows stay pending until a flush or a retry takes them.
    void printerUp() { usePrinter(printer.serverPort()); }

    // Leaves one pending row with no attempt counted and the printer up again, so a test that
    // needs further failures must call printerDown() itself. The label has to be new in the test:
    // an identical waiting report is not queued twice, and the last row would then be another
    // ticket's.
    qint64 keptReport(const QString &label)
    {
        printerDown();
        EXPECT_FALSE(await(print().printSessionReport(sessionReport(label))));
        printerUp();
        return rows().back().id;
    }
    // Writes to the table directly, past the service, to set up states such as a row left
    // "printing". Leaving out attempts also puts the counter back to 0.
    void setStatus(qint64 id, const QString &status, qint64 attempts = 0)
    {
        PrintOutboxCompanion changes;
        changes.status = status;
        changes.attempts = attempts;
        await(db.update(db.printOutbox(), changes, db.printOutbox().id == id));
    }
    // Adds up occurrences within and across jobs, so a ticket printed twice shows whether it came
    // in one connection or two.
    int countOf(const QStringList &texts, const QString &token)
    {
        int count = 0;
        for (const QString &text : texts)
            count += int(text.count(token));
        return count;
    }
};

TEST_F(PrintOutboxTest, PrintedAtOnceIsRecordedDoneAndKeptWhenThePrinterFails)
{
    EXPECT_TRUE(await(print().printSessionReport(sessionReport(u"S-1"_s))));
    ASSERT_TRUE(printer.waitForJobs(1));
    auto stored = rows();
    // An ASSERT, since indexing the rows below would be undefined if none were stored.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, u"done"_s);
    EXPECT_EQ(stored[0].attempts, 1);
    EXPECT_EQ(stored[0].type, u"session_report"_s);
    EXPECT_TRUE(QString(stored[0].payloadJson).startsWith(u"{\"type\":\"session_report\""_s));

    // Unreachable: kept once; the identical report is not queued again and also answers false.
    printerDown();
    EXPECT_FALSE(await(print().printSessionReport(sessionReport(u"S-2"_s))));
    EXPECT_FALSE(await(print().printSessionReport(sessionReport(u"S-2"_s))));
    stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].status, u"pending"_s);
    // The immediate try that failed is not charged to the row: attempts are counted by the later
    // flushes and retries.
    EXPECT_EQ(stored[1].attempts, 0);
    EXPECT_FALSE(stored[1].lastError.has_value());
}

TEST_F(PrintOutboxTest, DuplicatesAreFoundBySignatureForReceiptsAndByTextOtherwise)
{
    printerDown();
    // A second copy of the same receipt finds the first by its signature (copy number left out).
    EXPECT_FALSE(await(print()._print(u"receipt"_s, receipt(u"R-1"_s, 1))));
    EXPECT_FALSE(await(print()._print(u"receipt"_s, receipt(u"R-1"_s, 2))));
    EXPECT_FALSE(await(print()._print(u"receipt"_s, receipt(u"R-2"_s, 1))));
    // One row for R-1 and one for R-2; copy 2 of R-1 added none.
    EXPECT_EQ(rows().size(), 2u);

    // A preparation ticket already printed with identical content counts as printed.
    printerUp();
    Json ticket = Json::parse(R"({"type":"preparation","printer":{"name":"Préparation"},"order":{"reference":"R-1","copy_number":1},"items":[]})");
    EXPECT_TRUE(await(print()._print(u"preparation"_s, ticket)));
    printerDown();
    // True with the printer down: the answer comes from the row already done, not from a new
    // print.
    EXPECT_TRUE(await(print()._print(u"preparation"_s, ticket)));
    // A label is not a preparation ticket: its printed twin does not count.
    Json label = Json::parse(R"({"type":"label","order":{"reference":"R-1","items":[]},"items":[{"name":"Thé","quantity":1}]})");
    printerUp();
    EXPECT_TRUE(await(print()._print(u"label"_s, label)));
    printerDown();
    EXPECT_FALSE(await(print()._print(u"label"_s, label)));
    const auto stored = rows();
    // Two receipts, one preparation ticket and two labels: the repeated ticket added no row, the
    // repeated label did.
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[4].type, u"label"_s);
    EXPECT_EQ(stored[4].status, u"pending"_s);
}

TEST_F(PrintOutboxTest, ScheduledTicketsWaitUntilTheirTimeWithoutCountingAttempts)
{
    const QDateTime later = clock.nowUtc().addSecs(600);
    // True means the ticket was accepted for later, not that it was printed.
    EXPECT_TRUE(await(print()._print(u"session_report"_s, sessionReport(u"S-later"_s), later)));
    EXPECT_EQ(printer.accepted(), 0);
    EXPECT_EQ(await(print().flush()), 0);
    auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, u"pending"_s);
    EXPECT_EQ(stored[0].attempts, 0);
    EXPECT_EQ(stored[0].notBefore, later);

    // Moves the clock exactly onto notBefore, so a row is due at its time and not only after it.
    clock.advanceSeconds(600);
    EXPECT_EQ(await(print().flush()), 1);
    EXPECT_EQ(row(stored[0].id).status, u"done"_s);
    ASSERT_TRUE(printer.waitForJobs(1));

    // A time already past prints at once.
    EXPECT_TRUE(await(print()._print(u"session_report"_s, sessionReport(u"S-past"_s), clock.nowUtc().addSecs(-5))));
    EXPECT_EQ(rows().back().status, u"done"_s);
}

TEST_F(PrintOutboxTest, EighthFailureStopsTheRowUntilRetryAll)
{
    const qint64 id = keptReport(u"S-8"_s);
    printerDown();
    // Passes 1 to 7 leave the row pending with the count equal to the pass; the eighth, below,
    // turns it to failed.
    for (int pass = 1; pass <= 7; ++pass) {
        EXPECT_EQ(await(print().flush()), 0);
        const auto kept = row(id);
        EXPECT_EQ(kept.attempts, pass);
        EXPECT_EQ(kept.status, u"pending"_s);
        EXPECT_EQ(kept.lastError, u"Imprimante injoignable."_s);
    }
    EXPECT_EQ(await(print().flush()), 0);
    auto stopped = row(id);
    EXPECT_EQ(stopped.attempts, 8);
    EXPECT_EQ(stopped.status, u"failed"_s);
    EXPECT_EQ(stopped.lastError,
              u"Ticket conservé : impression automatique arrêtée après 8 tentatives. Réessayez ou supprimez-le depuis la file d’impression."_s);

    printerUp();
    // A plain flush passes over failed rows even when the printer is back; only a retry or a
    // forced flush takes them.
    EXPECT_EQ(await(print().flush()), 0);
    EXPECT_EQ(row(id).status, u"failed"_s);
    EXPECT_EQ(await(print().retryAll()), 1);
    EXPECT_EQ(row(id).status, u"done"_s);
    // The retry clears the old count of 8 and the old error, and its success adds no attempt.
    EXPECT_EQ(row(id).attempts, 0);
    EXPECT_FALSE(row(id).lastError.has_value());
}

TEST_F(PrintOutboxTest, APendingRowAlreadyAtTheLimitIsStoppedWithoutPrinting)
{
    const qint64 id = keptReport(u"S-limit"_s);
    // Nine is past the limit of eight. The printer is up, so accepted() staying at 0 shows that
    // the limit is checked before any connection is made.
    setStatus(id, u"pending"_s, 9);
    EXPECT_EQ(await(print().flush()), 0);
    EXPECT_EQ(row(id).status, u"failed"_s);
    EXPECT_EQ(row(id).lastError, u"Nombre maximal de tentatives atteint."_s);
    EXPECT_EQ(printer.accepted(), 0);
}

TEST_F(PrintOutboxTest, PauseStopsFlushesButNotRetries)
{
    const qint64 first = keptReport(u"S-p1"_s);
    const qint64 second = keptReport(u"S-p2"_s);
    await(print().setPrintPaused(true));
    EXPECT_TRUE(await(print().printPaused()));
    EXPECT_EQ(await(print().flush()), 0);
    EXPECT_EQ(printer.accepted(), 0);
    // A paused flush costs the waiting rows no attempt.
    EXPECT_EQ(row(first).attempts, 0);

    EXPECT_TRUE(await(print().retryJob(first)));
    EXPECT_EQ(row(first).status, u"done"_s);
    // One, not two: retryAll leaves the row already done alone, while retryJob below reprints it
    // because it is named.
    EXPECT_EQ(await(print().retryAll()), 1);
    EXPECT_EQ(row(second).status, u"done"_s);
    // A retry takes a printed row too and prints it again.
    EXPECT_TRUE(await(print().retryJob(first)));
    EXPECT_TRUE(printer.waitForJobs(3));
}

TEST_F(PrintOutboxTest, RetryOfAMissingOrBusyRowAnswersFalseAndAFailedRetryCountsOneAttempt)
{
    const qint64 id = keptReport(u"S-r"_s);
    setStatus(id, u"printing"_s, 5);
    // The reset of rows left "printing" happens before this process's first claim.
    EXPECT_TRUE(await(print().retryJob(id)));
    EXPECT_EQ(row(id).status, u"done"_s);

    // The same state as above, but after the first claim it means a print in progress, so the
    // retry is refused and the row keeps its status and count.
    setStatus(id, u"printing"_s, 5);
    EXPECT_FALSE(await(print().retryJob(id)));
    EXPECT_EQ(row(id).status, u"printing"_s);
    EXPECT_EQ(row(id).attempts, 5);
    EXPECT_FALSE(await(print().retryJob(id + 100)));

    setStatus(id, u"failed"_s, 8);
    printerDown();
    EXPECT_FALSE(await(print().retryJob(id)));
    EXPECT_EQ(row(id).status, u"pending"_s);
    // The count of 8 is cleared before the try and its failure adds one. The row is pending again,
    // so later flushes will take it.
    EXPECT_EQ(row(id).attempts, 1);
    EXPECT_EQ(row(id).lastError, u"Imprimante injoignable."_s);

    await(print().deleteJob(id));
    EXPECT_TRUE(rows().empty());
}

TEST_F(PrintOutboxTest, AConcurrentFlushJoinsThePassInProgress)
{
    EXPECT_EQ(await(print().flush()), 0);  // an empty outbox
    const qint64 pending = keptReport(u"S-j1"_s);
    const qint64 failed = keptReport(u"S-j2"_s);
    setStatus(failed, u"failed"_s, 8);

    // Both passes are started before either is awaited, so the second finds the first still
    // running and gets its result. Had its force applied, the failed row would have printed too
    // and the count would be 2.
    auto first = print().flush();
    auto second = print().flush(true);  // joins: its force is not applied
    EXPECT_EQ(await(std::move(first)), 1);
    EXPECT_EQ(await(std::move(second)), 1);
    EXPECT_EQ(row(pending).status, u"done"_s);
    EXPECT_EQ(row(failed).status, u"failed"_s);
    EXPECT_EQ(await(print().flush(true)), 1);
}

TEST_F(PrintOutboxTest, ARowClaimedByARetryIsNeverPrintedAgainByTheFirstFlush)
{
    const qint64 stale = keptReport(u"S-stale"_s);
    const qint64 retried = keptReport(u"S-retried"_s);
    // Looks like a row that a stopped process left half printed; the reset before the first claim
    // makes it pending again.
    setStatus(stale, u"printing"_s);

    // The retry starts first, so its row may be "printing" when the flush begins. If the reset ran
    // again at that point, it would free that row and the flush would print it a second time.
    auto retry = print().retryJob(retried);
    auto pass = print().flush();
    EXPECT_TRUE(await(std::move(retry)));
    const int flushed = await(std::move(pass));
    // Only the stale row counts here; the retried one belongs to the retry.
    EXPECT_EQ(flushed, 1);
    ASSERT_TRUE(printer.waitForJobs(2));
    const QStringList texts = decodedJobs(printer);
    EXPECT_EQ(countOf(texts, u"S-stale"_s), 1);
    EXPECT_EQ(countOf(texts, u"S-retried"_s), 1);
    EXPECT_EQ(row(stale).status, u"done"_s);
}

TEST_F(PrintOutboxTest, RowsOfTheSameSecondPrintInInsertionOrder)
{
    printerDown();
    // The labels are not in alphabetical order, so sorting by text instead of by insertion would
    // fail the check.
    const QStringList labels{u"S-c"_s, u"S-a"_s, u"S-b"_s};
    for (const QString &label : labels)
        EXPECT_FALSE(await(print().printSessionReport(sessionReport(label))));
    printerUp();
    EXPECT_EQ(await(print().flush()), 3);
    ASSERT_TRUE(printer.waitForJobs(3));
    const QStringList texts = decodedJobs(printer);
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_TRUE(texts[i].contains(labels[i])) << i;
}

TEST_F(PrintOutboxTest, ThePrinterRefusesThenStallsThenRecoversAndEveryTicketPrintsOnce)
{
    // Read before the printer refuses, so that it can come back later on the port the service
    // still points at.
    const quint16 port = printer.serverPort();
    printer.refuse();
    QStringList labels;
    for (int i = 0; i < 4; ++i) {
        labels << u"S-x%1"_s.arg(i);
        EXPECT_FALSE(await(print().printSessionReport(sessionReport(labels.last()))));
    }
    EXPECT_EQ(await(print().flush()), 0);
    // One dead printer does not spare the later rows: the single pass leaves each of the four with
    // one attempt.
    for (const auto &kept : rows())
        EXPECT_EQ(kept.attempts, 1);

    // Jammed: it takes connections and reads nothing. The pass ends in bounded time.
    printer.setMode(FakePrinter::Mode::NeverRead);
    ASSERT_TRUE(printer.start(QHostAddress(QHostAddress::LocalHost), port));
    labels << u"S-x4"_s;
    await(print().printSessionReport(sessionReport(labels.last())));
    const int duringStall = await(print().flush());

    // Back: what it held prints, and the next passes print the rest.
    printer.setMode(FakePrinter::Mode::Capture);
    printer.resumeReading();
    labels << u"S-x5"_s;
    await(print().printSessionReport(sessionReport(labels.last())));
    const int afterwards = await(print().flush());
    EXPECT_EQ(await(print().flush()), 0);
    // Of the six tickets, four are printed by the two passes together, however the stall splits
    // them; the other two go out outside these counts.
    EXPECT_EQ(duringStall + afterwards, 4);

    for (const auto &kept : rows())
        EXPECT_EQ(kept.status, u"done"_s) << kept.payloadJson.toStdString();
    // Waits for as many jobs as there were connections, so the counts below do not miss one still
    // arriving.
    ASSERT_TRUE(printer.waitForJobs(printer.accepted()));
    const QStringList texts = decodedJobs(printer);
    int tickets = 0;
    // Tickets are counted by their paper cut and not by connection, since a broken connection need
    // not hold a whole ticket.
    for (const QString &text : texts)
        tickets += int(text.count(u"[GS V 66 0]"_s));
    // Six cuts in all, with each label seen once, rule out both a lost ticket and a double.
    EXPECT_EQ(tickets, labels.size());
    for (const QString &label : labels)
        EXPECT_EQ(countOf(texts, label), 1) << label.toStdString();
}

TEST_F(PrintOutboxTest, QueueWatchShowsTheNewestRowsFirst)
{
    // Declared before the handle, so it is destroyed after it: the callback writes to it by
    // reference.
    std::vector<PrintOutboxData> seen;
    WatchHandle handle = print().watchQueue([&](const std::vector<PrintOutboxData> &rows) { seen = rows; });
    printerDown();
    await(print().printSessionReport(sessionReport(u"S-w1"_s)));
    await(print().printSessionReport(sessionReport(u"S-w2"_s)));
    // The watch reports later, through the event loop, and may show one row first. Reaching two
    // also gives the wait for an empty list below its meaning, as the list starts empty.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_TRUE(seen[0].payloadJson.contains(u"S-w2"_s));
    await(print().clearQueue());
    ASSERT_TRUE(waitUntil([&] { return seen.empty(); }));
}

} // namespace
