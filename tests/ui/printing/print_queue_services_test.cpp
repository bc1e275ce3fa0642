/*
 * Drives the print queue dialog from end to end: session reports go into the outbox through the
 * print service, the dialog is opened over them, and its buttons are clicked while a loopback
 * printer refuses or accepts. A test first fills the outbox and ids, then calls open(), then
 * alternates clicks with waitForQueue and waitForToast, because results arrive through the event
 * loop. The dialog's task is held in running until TearDown closes the dialog and awaits it.
 */
#include "data/local/settings_repository.h"
#include "demo/escpos_decoder.h"
#include "printing/print_queue_labels.h"
#include "printing/print_service.h"
#include "support/wait_until.h"
#include "support/fake_prompter.h"
#include "support/print_service_fixture.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/printing/print_queue_dialog.h"
#include "ui/printing/print_queue_services.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The print queue dialog over the container's own print service, a fake receipt printer on
// loopback and the fake back office.
class PrintQueueServicesTest : public ::testing::Test
{
protected:
    // An upper bound for a loaded machine, not a timing expectation.
    static constexpr int patience = patientWaitMs;

    void SetUp() override
    {
        ASSERT_TRUE(printer.start());
        // Kept because the retry test restarts the printer, which must come back on the port
        // already written to the settings.
        port = printer.serverPort();
        Json config = Json::object();
        config["connection"] = "network";
        config["host"] = "127.0.0.1";
        config["port"] = port;
        await(services.settings().setPrinterConfig(config));

        window.resize(1024, 768);
        window.show();
        page = new Page;
        window.navigator()->push(page);
        // A toast stays for a minute, so waitForToast, which polls the current one, still finds it
        // on a slow machine.
        window.messenger()->setDefaultDurations(std::chrono::milliseconds(60000),
                                                std::chrono::milliseconds(60000));
    }

    void TearDown() override
    {
        // The task must finish while the fixture's members still exist, so an open dialog is
        // closed by its own button and then awaited. A test that failed before opening it has
        // nothing to close.
        if (dialog()) {
            click<QPushButton>(u"printQueueClose"_s);
            await(std::move(*running));
        }
        // Carries out pending deleteLater calls now, while the window and the services are alive;
        // a null receiver means the events of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void open()
    {
        // The task is stored, not awaited: it ends when the dialog closes, so awaiting it here
        // would hold up the test.
        running.emplace(
            showPrintQueueDialog(page, printQueueServicesOf(services, prompter), services.strings()));
        // A recorded request does not show that its reply was handled, so the refresh button must
        // be enabled as well before a test reads the server's part.
        const bool ready = waitUntil([this] {
            return dialog() && dialog()->isLoaded() && !fx.backOffice.requestsTo("GET", u"/print-jobs"_s).isEmpty()
                && dialog()->findChild<QToolButton *>(u"printQueueServerRefresh"_s)->isEnabled();
        }, patience);
        ASSERT_TRUE(ready);
    }

    // Searched anew at each call, so it is null before the dialog opens and after it is deleted.
    // label() and row() dereference it and need an open dialog.
    PrintQueueDialog *dialog() const { return window.findChild<PrintQueueDialog *>(); }
    QLabel *label(const QString &name) const { return dialog()->findChild<QLabel *>(name); }
    QWidget *row(qint64 id) const
    {
        return dialog()->findChild<QWidget *>(u"printQueueRow_"_s + QString::number(id));
    }
    template<typename W>
    void click(const QString &name, QWidget *in = nullptr)
    {
        // Without a parent the search covers the whole dialog. A failed ASSERT returns from this
        // helper only; the calling test goes on.
        W *widget = (in ? in : static_cast<QWidget *>(dialog()))->findChild<W *>(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        ASSERT_TRUE(widget->isEnabled()) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    void retryRow(qint64 id)
    {
        // The retry button's name carries no id, so the search is limited to one row, whose own
        // name does: id 7 gives printQueueRow_7.
        QWidget *r = row(id);
        ASSERT_NE(r, nullptr) << id;
        click<QToolButton>(u"rowRetry"_s, r);
    }
    // The two counters and every row's status, as the dialog shows them once the outbox settled.
    bool waitForQueue(qint64 pending, qint64 failed, const QStringList &statuses)
    {
        const QString pendingText = printQueueCounterText(fr.printQueuePending(), pending);
        const QString failedText = printQueueCounterText(fr.printQueueFailed(), failed);
        return waitUntil([&] {
            if (label(u"printQueuePendingCount"_s)->text() != pendingText
                || label(u"printQueueFailedCount"_s)->text() != failedText)
                return false;
            // Statuses pair with ids by position, so ids must hold at least as many entries. An
            // empty list checks the two counters alone.
            for (int i = 0; i < statuses.size(); ++i) {
                QWidget *r = row(ids.at(i));
                if (!r || r->property("status").toString() != statuses.at(i))
                    return false;
            }
            return true;
        }, patience);
    }
    bool waitForToast(const QString &text)
    {
        return waitUntil([&] {
            SnackBar *bar = window.messenger()->current();
            return bar && bar->message() == text;
        }, patience);
    }
    std::vector<PrintOutboxData> outboxRows()
    {
        // Sorting by id gives ids a fixed order, and the tests take its first entry for the first
        // report queued.
        auto &db = services.database();
        return await(db.select(db.printOutbox()).orderBy(db.printOutbox().id.asc()).get());
    }

    // Members are destroyed in reverse order: running goes first, then the window, while the
    // prompter, the printer and the services they work with are still there.
    ShellFixture fx;
    ServiceContainer &services = fx.makeServices();
    FakePrinter printer;
    quint16 port = 0;
    FakePrompter prompter;
    const AppStrings fr = AppStrings::of(u"fr"_s);
    std::vector<qint64> ids;

    MainWindow window;
    Page *page = nullptr;
    std::optional<QCoro::Task<>> running;
};

TEST_F(PrintQueueServicesTest, RetriesThroughTheDialogReachThePrinterAndTheCountersFollow)
{
    // The server's list is separate from the local outbox: its one failed job keeps its own
    // counter and row, and the local failed count can still drop to 0.
    fx.backOffice.setRoute("GET", u"/print-jobs"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"jobs", Json::array({{{"status", "failed"}, {"type", "receipt"},
                                                        {"reference", "W-7"}}})},
                                {"counts", {{"pending", 0}, {"failed", 1}}}});
    });
    PrintService &print = services.printService();
    printer.refuse();
    // One ticket given up after every automatic attempt, one still waiting.
    EXPECT_FALSE(await(print.printSessionReport(sessionReport(u"Caisse matin"_s))));
    // These flushes must come before the second report is printed; otherwise that ticket would use
    // up its attempts too and both rows would show failed.
    for (qint64 i = 0; i < PrintService::kMaxAttempts; ++i)
        await(print.flush());
    EXPECT_FALSE(await(print.printSessionReport(sessionReport(u"Caisse soir"_s))));
    for (const PrintOutboxData &job : outboxRows())
        ids.push_back(job.id);
    ASSERT_EQ(ids.size(), 2u);
    const qint64 morning = ids[0];

    open();
    ASSERT_TRUE(waitForQueue(1, 1, {u"failed"_s, u"pending"_s}));
    EXPECT_EQ(label(u"printQueueServerFailedCount"_s)->text(),
              printQueueCounterText(fr.printQueueFailed(), 1));
    EXPECT_NE(dialog()->findChild<QWidget *>(u"printQueueServerRow_0"_s), nullptr);

    // The printer still refuses: the given-up ticket goes back to waiting, with its error.
    retryRow(morning);
    ASSERT_TRUE(waitForToast(fr.printFailed()));
    // Retrying takes the ticket out of failed even though it did not print, so the counters go
    // from 1 pending and 1 failed to 2 and 0.
    ASSERT_TRUE(waitForQueue(2, 0, {u"pending"_s, u"pending"_s}));
    EXPECT_EQ(printer.accepted(), 0);
    EXPECT_EQ(outboxRows().at(0).lastError.value_or(QString()), QString::fromUtf16(PrintService::kUnreachableError));

    // The printer is back on the same port.
    ASSERT_TRUE(printer.start(QHostAddress(QHostAddress::LocalHost), port));
    retryRow(morning);
    ASSERT_TRUE(waitForToast(fr.printSent()));
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_TRUE(EscPosDecoder::decode(printer.jobs().at(0)).contains(u"Caisse matin"_s));
    // Retrying one row sends that ticket alone: the other stays pending although the printer now
    // accepts.
    ASSERT_TRUE(waitForQueue(1, 0, {u"done"_s, u"pending"_s}));

    // One ticket is left to print, hence the 1 in the toast. The ticket already done is not sent
    // again, which the final total of two jobs confirms.
    click<QPushButton>(u"printQueueRetryAll"_s);
    ASSERT_TRUE(waitForToast(u"1 "_s + fr.printQueuePrinted()));
    ASSERT_TRUE(printer.waitForJobs(2));
    EXPECT_TRUE(EscPosDecoder::decode(printer.jobs().at(1)).contains(u"Caisse soir"_s));
    ASSERT_TRUE(waitForQueue(0, 0, {u"done"_s, u"done"_s}));
    EXPECT_EQ(printer.jobs().size(), 2);
}

TEST_F(PrintQueueServicesTest, ClearEmptiesTheQueueOnlyOnceConfirmed)
{
    PrintService &print = services.printService();
    printer.refuse();
    for (const QString &label : {u"Caisse 1"_s, u"Caisse 2"_s, u"Caisse 3"_s})
        EXPECT_FALSE(await(print.printSessionReport(sessionReport(label))));
    for (const PrintOutboxData &job : outboxRows())
        ids.push_back(job.id);
    ASSERT_EQ(ids.size(), 3u);

    open();
    ASSERT_TRUE(waitForQueue(3, 0, {u"pending"_s, u"pending"_s, u"pending"_s}));

    // The answers are used in order: the first click on clear is declined, the second confirmed.
    prompter.confirmAnswers = {false, true};
    click<QPushButton>(u"printQueueClear"_s);
    ASSERT_TRUE(waitUntil([&] { return prompter.confirms.size() == 1; }, patience));
    EXPECT_EQ(prompter.confirms[0].title, fr.printQueueClear());
    EXPECT_EQ(prompter.confirms[0].message, fr.printQueueClearConfirm());
    // Read from the database, not from the dialog, so a declined clear is shown to leave the
    // stored tickets alone.
    EXPECT_EQ(outboxRows().size(), 3u);

    click<QPushButton>(u"printQueueClear"_s);
    ASSERT_TRUE(waitForQueue(0, 0, {}));
    EXPECT_TRUE(outboxRows().empty());
    EXPECT_TRUE(waitUntil([&] { return label(u"printQueueEmpty"_s)->isVisible(); }, patience));
    // Cleared rows disappear instead of turning to done, and the printer accepted nothing: the
    // tickets are dropped unprinted.
    EXPECT_EQ(row(ids[0]), nullptr);
    EXPECT_EQ(printer.accepted(), 0);
}

} // namespace
