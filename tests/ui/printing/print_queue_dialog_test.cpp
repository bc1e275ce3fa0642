/*
 * Drives the print queue dialog inside a real main window and compares its labels, buttons,
 * notices and row widgets with the contents of an outbox database. The fixture inserts rows, opens
 * the dialog with fake services and clicks by object name. The fake actions then change the rows,
 * and a watch on the table brings the change back to the dialog. Because that path is
 * asynchronous, tests wait for a text or state before they check what depends on it. Server jobs,
 * preview replies and confirmations are scripted through queues that must be filled before the
 * click or open that consumes them.
 */
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "printing/print_queue_actions.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/printing/print_queue_dialog.h"

#include <QCoro/QCoroSignal>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Does to the outbox rows what the printing service would, with a printer that works or not.
// Retries can be held at a gate (an action opened by triggering it) to look at the dialog meanwhile.
// Its signal carries no private tag: awaiting one that does (objectNameChanged) binds a reference
// to the null the tag is emitted as.
class FakePrintQueueActions final : public PrintQueueActions
{
public:
    FakePrintQueueActions(ZantoDatabase &db, SettingsRepository &settings) : db(db), settings(settings) {}

    ZantoDatabase &db;
    SettingsRepository &settings;
    // Read after the gate opens, so a test can switch it while a retry is held; it decides both
    // the row's new state and the value returned.
    bool printerWorks = true;
    Json printer = Json::object();
    // Null lets retries run straight through. Once set, each retry waits for a new trigger, so one
    // action can hold several retries in turn.
    std::unique_ptr<QAction> gate;
    // Ids in the order retryJob received them. retryAll adds nothing here.
    std::vector<qint64> retried;

    WatchHandle watchQueue(std::function<void(const std::vector<PrintOutboxData> &)> listener,
                           std::function<void(const QString &)> onError) override
    {
        // The dialog's list and its counters both rest on this query, so the limit of 200 bounds
        // them too. The id settles the order of rows created at the same time, which keeps the cut
        // at 200 predictable.
        const auto &t = db.printOutbox();
        return db.select(t).orderBy({t.createdAt.desc(), t.id.desc()}).limit(200).watch(std::move(listener),
                                                                                          std::move(onError));
    }
    QCoro::Task<bool> printPaused() override { return settings.printPaused(); }
    QCoro::Task<void> setPrintPaused(bool paused) override { return settings.setPrintPaused(paused); }
    QCoro::Task<Json> effectivePrinter() override { co_return printer; }

    QCoro::Task<bool> retryJob(qint64 id) override
    {
        // Recorded before the gate and before the claim, so the list also holds retries that are
        // still waiting or that end up refused.
        retried.push_back(id);
        co_await waitAtGate();
        const auto &t = db.printOutbox();
        PrintOutboxCompanion claim;
        claim.status = u"printing"_s;
        claim.attempts = 0;
        claim.lastError = std::nullopt;
        // The status condition makes the claim exclusive: a second retry of a row already printing
        // updates no row and returns false, as does one for an id deleted while the gate was
        // closed.
        if (co_await db.update(t, claim, t.id == id && t.status != u"printing"_s) == 0)
            co_return false;
        // The claim has reset the attempts, so the count restarts: a row at 5 attempts ends at 1
        // with a broken printer, back in pending rather than failed.
        co_await db.update(t, outcome(0), t.id == id);
        co_return printerWorks;
    }

    QCoro::Task<int> retryAll() override
    {
        co_await waitAtGate();
        const auto &t = db.printOutbox();
        PrintOutboxCompanion revive;
        revive.status = u"pending"_s;
        revive.attempts = 0;
        // Must run before the select below, so that revived rows are among the due ones. With a
        // broken printer, a failed row at 5 attempts goes to 0 and ends at 1, while a row already
        // pending at 2 ends at 3. Rows being printed are left alone.
        co_await db.update(t, revive, t.status == u"failed"_s);
        const auto due = co_await db.select(t).where(t.status == u"pending"_s).get();
        for (const PrintOutboxData &row : due)
            co_await db.update(t, outcome(row.attempts), t.id == row.id);
        // The number of rows printed, not tried: a broken printer gives 0 even though each due row
        // had its attempts raised.
        co_return printerWorks ? int(due.size()) : 0;
    }

    QCoro::Task<void> deleteJob(qint64 id) override
    {
        co_await db.deleteWhere(db.printOutbox(), db.printOutbox().id == id);
    }
    QCoro::Task<void> clearQueue() override { co_await db.deleteWhere(db.printOutbox()); }

private:
    QCoro::Task<> waitAtGate()
    {
        // Tested when the retry starts, so a gate must be set before the click it is meant to
        // hold.
        if (gate)
            co_await qCoro(gate.get(), &QAction::triggered);
    }
    // Builds the columns to write after one print. Success leaves attempts unset and clears the
    // error; failure returns the row to pending with one attempt more than the number passed in.
    PrintOutboxCompanion outcome(qint64 attempts) const
    {
        PrintOutboxCompanion row;
        if (printerWorks) {
            row.status = u"done"_s;
            row.lastError = std::nullopt;
        } else {
            row.status = u"pending"_s;
            row.attempts = attempts + 1;
            row.lastError = u"Imprimante injoignable."_s;
        }
        return row;
    }
};

// Holds one database, one window and the scripted fakes. A test adds jobs, calls open, then acts
// through click and the lookup helpers, which search the live widget tree each time because rows
// can be replaced.
class PrintQueueDialogTest : public ::testing::Test
{
protected:
    // An upper bound for a loaded machine, not a timing expectation.
    static constexpr int patience = patientWaitMs;

    void SetUp() override
    {
        window.resize(1024, 768);
        window.show();
        page = new Page;
        window.navigator()->push(page);
        // A minute is long enough for a notice to stay up until a test looks at it. It also gives
        // weight to the checks that no notice is showing: one that had been shown would still be
        // there.
        window.messenger()->setDefaultDurations(std::chrono::milliseconds(60000),
                                                std::chrono::milliseconds(60000));
    }

    // Closes the dialog as a user would and waits for its coroutine to finish, then flushes
    // deferred deletions so the old widgets are gone. Tests also call it midway in order to reopen
    // the dialog; with no dialog open it just does the flush, so the framework's own call
    // afterwards does no harm.
    void TearDown() override
    {
        if (dialog()) {
            click<QPushButton>(u"printQueueClose"_s);
            await(std::move(*running));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    qint64 addJob(const QString &type, const QString &status, const QString &payload = u"{}"_s,
                  qint64 attempts = 0, std::optional<QString> lastError = std::nullopt)
    {
        PrintOutboxCompanion job;
        job.type = type;
        job.status = status;
        job.payloadJson = payload;
        job.attempts = attempts;
        if (lastError)
            job.lastError = *lastError;
        // Each job is a minute newer than the one before: the first is created at 09:01, the
        // second at 09:02. Insertion order is therefore creation order, and the expected subtitles
        // depend on it.
        job.createdAt = created.addSecs(60 * ++added);
        return await(db.insert(db.printOutbox(), job));
    }

    PrintQueueServices services()
    {
        PrintQueueServices s;
        s.actions = &actions;
        s.settings = &settings;
        s.prompter = &prompter;
        // Each call takes one scripted answer. An empty queue acts as being offline, and a null
        // entry is consumed and then fails like a server error, so a test can place a failure
        // between good answers.
        s.serverJobs = [this]() -> QCoro::Task<Json> {
            ++serverCalls;
            if (serverAnswers.empty())
                throw std::runtime_error("offline");
            Json answer = serverAnswers.front();
            serverAnswers.pop_front();
            if (answer.is_null())
                throw std::runtime_error("HTTP 503");
            co_return answer;
        };
        s.applicationVersion = [] { return std::optional<QString>(u"2.4.1"_s); };
        s.previewTicket = [this](QString html) -> QCoro::Task<bool> {
            // The HTML is stored before the answer is looked up, so declined previews are counted
            // as well. With no scripted answer left, the preview is declined and nothing gets
            // printed by accident.
            previews.push_back(html);
            const bool answer = !previewAnswers.empty() && previewAnswers.front();
            if (!previewAnswers.empty())
                previewAnswers.pop_front();
            co_return answer;
        };
        return s;
    }

    // Starts the dialog's coroutine and keeps it in running, where TearDown awaits it. Returns
    // once the dialog has loaded and its first server request has ended, in success or failure, so
    // tests start from a settled state. Settings, printer and server answers have to be in place
    // before the call.
    PrintQueueDialog *open()
    {
        running.emplace(showPrintQueueDialog(page, services(), fr));
        const bool ready = waitUntil([this] {
            return dialog() && dialog()->isLoaded() && serverCalls > 0
                && label(u"printQueueServerMessage"_s) && !serverBusy();
        }, patience);
        EXPECT_TRUE(ready);
        return dialog();
    }

    PrintQueueDialog *dialog() const { return window.findChild<PrintQueueDialog *>(); }
    // A null parent means the whole dialog is searched. Row labels share names such as rowTitle,
    // so pass the row to get the right one.
    QLabel *label(const QString &name, QWidget *in = nullptr) const
    {
        return (in ? in : static_cast<QWidget *>(dialog()))->findChild<QLabel *>(name);
    }
    // Null until the dialog has drawn the job. The pointer goes stale when the row is redrawn, so
    // look it up again after a change.
    QWidget *row(qint64 id) const
    {
        return dialog()->findChild<QWidget *>(u"printQueueRow_"_s + QString::number(id));
    }
    QToolButton *rowButton(qint64 id, const QString &name) const
    {
        QWidget *r = row(id);
        return r ? r->findChild<QToolButton *>(name) : nullptr;
    }
    // The refresh button is disabled while a request runs, which makes it the sign of one in
    // progress. A button not yet created counts as busy, so waits do not end too early.
    bool serverBusy() const
    {
        auto *refresh = dialog()->findChild<QToolButton *>(u"printQueueServerRefresh"_s);
        return !refresh || !refresh->isEnabled();
    }
    // The mouse event is delivered before this returns, so the handler has already run up to its
    // first suspension. A failed assertion here leaves this helper but not the calling test, which
    // carries on.
    template<typename W>
    void click(const QString &name, QWidget *in = nullptr)
    {
        W *widget = (in ? in : static_cast<QWidget *>(dialog()))->findChild<W *>(name);
        ASSERT_NE(widget, nullptr) << name.toStdString();
        ASSERT_TRUE(widget->isEnabled()) << name.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    bool waitForText(const QString &name, const QString &text)
    {
        return waitUntil([&] {
            QLabel *l = label(name);
            return l && l->text() == text;
        }, patience);
    }
    bool waitForToast(const QString &text)
    {
        return waitUntil([&] {
            SnackBar *bar = window.messenger()->current();
            return bar && bar->message() == text;
        }, patience);
    }

    // Order matters here: members are built from top to bottom and destroyed in reverse. The
    // database opens after the data directory exists, and the window with its dialog goes before
    // the settings, actions and database they use.
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    DatabaseSyncStateStore store{db};
    MemorySecureStore secrets;
    FakeClock clock;
    SettingsRepository settings{store, secrets, clock, [] { return dataDirectory(); }};
    FakePrintQueueActions actions{db, settings};
    FakePrompter prompter;
    std::deque<Json> serverAnswers;
    int serverCalls = 0;
    std::vector<QString> previews;
    std::deque<bool> previewAnswers;
    const AppStrings fr = AppStrings::of(u"fr"_s);
    // Local time, so that the times expected in the row texts hold whatever the machine's time
    // zone.
    const QDateTime created{QDate(2024, 3, 7), QTime(9, 0), Qt::LocalTime};
    int added = 0;

    MainWindow window;
    Page *page = nullptr;
    std::optional<QCoro::Task<>> running;
};

} // namespace

TEST_F(PrintQueueDialogTest, RowsAndCountersFollowTheOutbox)
{
    // Five jobs cover the four states plus a payload that is not JSON. A printing row counts as
    // pending, hence 2 pending and 2 failed; the unreadable payload does not keep its job out of
    // the list or the count.
    const qint64 pending = addJob(u"receipt"_s, u"pending"_s,
                                  uR"({"order":{"reference":"<b>T-1</b>"}})"_s, 2,
                                  u"Imprimante injoignable."_s);
    const qint64 printing = addJob(u"preparation"_s, u"printing"_s,
                                   uR"({"order":{"reference":"T-2","copy_number":2}})"_s, 3);
    const qint64 failed = addJob(u"day_report"_s, u"failed"_s);
    const qint64 done = addJob(u"label"_s, u"done"_s, u"{}"_s, 1, u"   "_s);
    addJob(u"receipt"_s, u"failed"_s, u"not json"_s);
    open();

    EXPECT_TRUE(waitForText(u"printQueuePendingCount"_s, u"En attente : 2"_s));
    EXPECT_TRUE(waitForText(u"printQueueFailedCount"_s, u"En échec : 2"_s));
    EXPECT_EQ(dialog()->titleLabel()->text(), u"File d’impression"_s);
    EXPECT_EQ(label(u"printQueueVersion"_s)->text(), u"v2.4.1"_s);
    EXPECT_FALSE(label(u"printQueueEmpty"_s)->isVisible());
    ASSERT_EQ(dialog()->localJobs().size(), 5u);
    EXPECT_EQ(dialog()->localJobs().front().type, u"receipt"_s) << "newest first";

    QLabel *title = label(u"rowTitle"_s, row(pending));
    EXPECT_EQ(title->text(), u"Ticket de caisse · <b>T-1</b>"_s);
    // References come from stored data, so markup in them must appear as typed and not be
    // rendered.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(label(u"rowError"_s, row(pending))->text(), u"Imprimante injoignable."_s);
    // The second job added, hence 09:02. The copy number comes from its payload and the three
    // attempts from its row.
    EXPECT_EQ(label(u"rowSubtitle"_s, row(printing))->text(),
              u"Créé 07/03 09:02 · Tentatives : 3 · Impression n°2"_s);
    EXPECT_EQ(label(u"rowStatus"_s, row(printing))->text(), u"En cours"_s);
    EXPECT_EQ(label(u"rowTitle"_s, row(failed))->text(), fr.printDay());
    EXPECT_EQ(label(u"rowError"_s, row(done)), nullptr) << "blank errors are not shown";

    struct Enabled {
        qint64 id;
        bool retry;
    };
    for (const Enabled &e : {Enabled{pending, true}, Enabled{printing, false}, Enabled{failed, true},
                             Enabled{done, true}}) {
        SCOPED_TRACE(e.id);
        EXPECT_TRUE(rowButton(e.id, u"rowPreview"_s)->isEnabled());
        EXPECT_TRUE(rowButton(e.id, u"rowDelete"_s)->isEnabled());
        EXPECT_EQ(rowButton(e.id, u"rowRetry"_s)->isEnabled(), e.retry);
        EXPECT_EQ(rowButton(e.id, u"rowRetry"_s)->toolTip(), u"Réessayer"_s);
    }

    // Rows written elsewhere show up at once.
    addJob(u"receipt"_s, u"pending"_s);
    EXPECT_TRUE(waitForText(u"printQueuePendingCount"_s, u"En attente : 3"_s));

    // A done row can be printed again; a failed one that prints leaves the failed count.
    click<QToolButton>(u"rowRetry"_s, row(failed));
    EXPECT_TRUE(waitForToast(u"Ticket envoyé à l’imprimante."_s));
    EXPECT_TRUE(waitForText(u"printQueueFailedCount"_s, u"En échec : 1"_s));

    // The done row goes back to pending when its reprint fails. With the pending row, the printing
    // row and the one added above, that makes 4.
    actions.printerWorks = false;
    click<QToolButton>(u"rowRetry"_s, row(done));
    EXPECT_TRUE(waitForToast(u"Imprimante injoignable."_s));
    EXPECT_TRUE(waitForText(u"printQueuePendingCount"_s, u"En attente : 4"_s));
    EXPECT_EQ(actions.retried, (std::vector<qint64>{failed, done}));
}

// On a tall portrait screen every job of a short queue shows whole, in French and in Arabic,
// whose lines are taller: the last one used to hide below a list of fixed height.
TEST_F(PrintQueueDialogTest, AShortQueueShowsEveryJobWholeOnAPortraitScreen)
{
    addJob(u"session_report"_s, u"pending"_s);
    addJob(u"day_report"_s, u"failed"_s, u"{}"_s, 5, u"Papier épuisé."_s);
    addJob(u"receipt"_s, u"done"_s, uR"({"order":{"reference":"T-1042"}})"_s, 1);
    addJob(u"preparation"_s, u"printing"_s, uR"({"order":{"reference":"T-1041","copy_number":2}})"_s, 1);
    addJob(u"receipt"_s, u"pending"_s, uR"({"order":{"reference":"T-1042"}})"_s, 2,
           u"Imprimante injoignable (192.168.1.50:9100)."_s);
    window.resize(768, 1366);
    for (const QString &language : {u"fr"_s, u"ar"_s}) {
        SCOPED_TRACE(language.toStdString());
        const bool arabic = language == u"ar"_s;
        LanguageDirection::apply(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Called directly rather than through open, which is tied to French. The task therefore
        // lives in this loop and is awaited at its end, before the next language is shown.
        auto shown = showPrintQueueDialog(page, services(), AppStrings::of(language));
        // With its header: version, receipt line and pause chip.
        ASSERT_TRUE(waitUntil([this] {
            return dialog() && dialog()->isLoaded() && dialog()->localJobs().size() == 5 && !serverBusy();
        }, patience));
        auto *list = dialog()->findChild<QWidget *>(u"printQueueLocalList"_s);
        ASSERT_NE(list, nullptr);
        auto *viewport = list->parentWidget();
        // Laid out once the jobs' rows are in.
        ASSERT_TRUE(waitUntil([&] {
            // Layout requests are posted events; sending them here applies the geometry that the
            // checks below measure.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size() >= 5;
        }, patience));
        int rows = 0;
        for (QWidget *job : list->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // The list may hold children other than job rows, so rows are recognised by their name
            // prefix and hidden ones are not counted.
            if (!job->objectName().startsWith(u"printQueueRow_"_s) || !job->isVisible())
                continue;
            ++rows;
            // Coordinates are mapped to the viewport because that is what is visible: a row cut
            // off at the bottom edge fails even if it has its full height inside the list.
            const QRect box(job->mapTo(viewport, QPoint(0, 0)), job->size());
            EXPECT_TRUE(viewport->rect().contains(box))
                << job->objectName().toStdString() << " at " << box.top() << ".." << box.bottom() << " of "
                << viewport->height();
            // Nor squeezed below its lines' height, which hides its last line.
            const int needed = job->hasHeightForWidth() ? job->heightForWidth(job->width()) : job->sizeHint().height();
            EXPECT_GE(job->height(), needed) << job->objectName().toStdString();
        }
        EXPECT_EQ(rows, 5);
        click<QPushButton>(u"printQueueClose"_s);
        await(std::move(shown));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The direction was set outside the dialog, so it is put back for the tests that run after
    // this one.
    LanguageDirection::apply(Qt::LeftToRight);
}

TEST_F(PrintQueueDialogTest, ListAndCountersCoverOnlyTheNewest200Rows)
{
    await(db.transaction([&](Connection &c) {
        for (int i = 0; i < 205; ++i) {
            PrintOutboxCompanion job;
            job.type = u"receipt"_s;
            job.payloadJson = u"{}"_s;
            job.status = i < 5 ? u"failed"_s : u"pending"_s;  // the five oldest fall outside
            // Halving puts the cut inside a tie: i = 4 and i = 5, ids 5 and 6, both get 2 seconds.
            // The descending id keeps 6 and drops 5, so the 200 rows kept are ids 205 down to 6,
            // and none of the failed ones is among them.
            job.createdAt = created.addSecs(i / 2);  // equal times: the id breaks the tie
            insert(c, db.printOutbox(), job);
        }
    }));
    open();
    EXPECT_TRUE(waitForText(u"printQueuePendingCount"_s, u"En attente : 200"_s));
    EXPECT_EQ(label(u"printQueueFailedCount"_s)->text(), u"En échec : 0"_s);
    ASSERT_EQ(dialog()->localJobs().size(), 200u);
    EXPECT_EQ(dialog()->localJobs().front().id, 205);
    EXPECT_EQ(dialog()->localJobs().back().id, 6);
}

TEST_F(PrintQueueDialogTest, ARunningRetryDisablesTheQueueControlsButNotCloseOrRefresh)
{
    const qint64 first = addJob(u"receipt"_s, u"failed"_s);
    const qint64 second = addJob(u"receipt"_s, u"pending"_s);
    open();
    ASSERT_TRUE(waitUntil([&] { return row(second) != nullptr; }));
    actions.gate = std::make_unique<QAction>();

    // Looked up afresh on each call, since a retried row is replaced by a new widget and saved
    // pointers would dangle.
    auto controls = [&]() -> std::vector<QWidget *> {
        return {dialog()->findChild<QPushButton *>(u"printQueueRetryAll"_s),
                dialog()->findChild<QPushButton *>(u"printQueueClear"_s),
                dialog()->findChild<QPushButton *>(u"printQueuePauseChip"_s),
                rowButton(first, u"rowPreview"_s), rowButton(first, u"rowRetry"_s),
                rowButton(first, u"rowDelete"_s), rowButton(second, u"rowPreview"_s),
                rowButton(second, u"rowRetry"_s), rowButton(second, u"rowDelete"_s)};
    };
    for (const char *start : {"rowRetry", "printQueueRetryAll"}) {
        SCOPED_TRACE(start);
        if (QString::fromUtf8(start) == u"rowRetry")
            click<QToolButton>(u"rowRetry"_s, row(first));
        else
            click<QPushButton>(u"printQueueRetryAll"_s);
        // Checked without waiting: the click has already run the handler as far as the closed
        // gate, and the retry stays there until the trigger below.
        ASSERT_TRUE(dialog()->isBusy());
        for (QWidget *control : controls())
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_TRUE(dialog()->findChild<QPushButton *>(u"printQueueClose"_s)->isEnabled());
        EXPECT_TRUE(dialog()->findChild<QToolButton *>(u"printQueueServerRefresh"_s)->isEnabled());

        actions.gate->trigger();
        // Being idle is not enough, because the row's redraw arrives separately through the watch.
        // Waiting for a status other than printing avoids checking buttons that are still disabled
        // for that reason.
        ASSERT_TRUE(waitUntil([&] {
            return !dialog()->isBusy() && row(first)
                && row(first)->property("status").toString() != u"printing";
        }));
        for (QWidget *control : controls())
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    // The first pass already printed the first job, so the retry of all finds just the second one
    // due and reports 1.
    EXPECT_TRUE(waitForToast(u"1 ticket(s) imprimé(s)"_s));
    EXPECT_TRUE(waitForText(u"printQueuePendingCount"_s, u"En attente : 0"_s));
    EXPECT_EQ(label(u"printQueueFailedCount"_s)->text(), u"En échec : 0"_s);
}

TEST_F(PrintQueueDialogTest, DeleteAndClearAskFirst)
{
    const qint64 first = addJob(u"receipt"_s, u"failed"_s);
    const qint64 second = addJob(u"preparation"_s, u"pending"_s);
    open();
    ASSERT_TRUE(waitUntil([&] { return row(second) != nullptr; }));

    // One answer per click: the first deletion is refused, the second accepted. The second click
    // needs the row to be still there, which shows that the refusal kept it.
    prompter.confirmAnswers = {false, true};
    click<QToolButton>(u"rowDelete"_s, row(first));
    click<QToolButton>(u"rowDelete"_s, row(first));
    EXPECT_TRUE(waitForText(u"printQueueFailedCount"_s, u"En échec : 0"_s));
    EXPECT_NE(row(second), nullptr);
    ASSERT_EQ(prompter.confirms.size(), 2u);
    // Refers to an entry in the prompter's own record, so it is read before further prompts are
    // added.
    const ConfirmRequest &asked = prompter.confirms[0];
    EXPECT_EQ(asked.title, u"Supprimer"_s);
    EXPECT_EQ(asked.message, u"Supprimer ce ticket de la file ?"_s);
    EXPECT_EQ(asked.confirmText, u"Supprimer"_s);
    EXPECT_EQ(asked.cancelText, u"Annuler"_s);
    EXPECT_TRUE(asked.destructive);

    prompter.confirmAnswers = {false};
    click<QPushButton>(u"printQueueClear"_s);
    ASSERT_EQ(prompter.confirms.size(), 3u);
    EXPECT_EQ(prompter.confirms[2].title, u"Vider la file"_s);
    EXPECT_EQ(prompter.confirms[2].message, fr.printQueueClearConfirm());
    // Read from the database rather than the dialog: refusing to clear must leave the second job
    // stored, not merely displayed.
    EXPECT_EQ(await(db.select(db.printOutbox()).count()), 1);

    prompter.confirmAnswers = {true};
    click<QPushButton>(u"printQueueClear"_s);
    EXPECT_TRUE(waitUntil([&] { return label(u"printQueueEmpty"_s)->isVisible(); }));
    EXPECT_EQ(label(u"printQueuePendingCount"_s)->text(), u"En attente : 0"_s);
    EXPECT_EQ(window.messenger()->current(), nullptr) << "delete and clear show no notice";
}

TEST_F(PrintQueueDialogTest, ReceiptLineAgentNoticeAndPause)
{
    struct Case {
        QString mode;
        bool receipts;
        const char *printer;
        QString line;
        bool notice;
    };
    // The two cases differ in each part of the line: mode, receipts and printer name. The second
    // gives a host without a port and expects 9100 to be added; the first carries markup that must
    // stay literal.
    const std::vector<Case> cases = {
        {u"agent"_s, false, R"({"usb_name":"<b>POS</b>"})",
         u"Mode d’impression : Agent d’impression · Reçus : désactivés · <b>POS</b>"_s, true},
        {u"direct"_s, true, R"({"connection":"network","host":"192.168.1.9"})",
         u"Mode d’impression : Direct (imprimante locale) · Reçus : activés · 192.168.1.9:9100"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        await(settings.setReceiptPrintMode(c.mode));
        await(settings.setReceiptPrintingEnabled(c.receipts));
        actions.printer = Json::parse(c.printer);
        open();
        QLabel *line = label(u"printQueueReceiptLine"_s);
        EXPECT_EQ(line->text(), c.line);
        EXPECT_EQ(line->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog()->findChild<QWidget *>(u"printQueueAgentNotice"_s)->isVisible(), c.notice);
        // Closes this case's dialog so that the next open builds one with the new settings and
        // printer.
        TearDown();
    }

    open();
    auto *chip = dialog()->findChild<QPushButton *>(u"printQueuePauseChip"_s);
    QWidget *banner = dialog()->findChild<QWidget *>(u"printQueuePausedBanner"_s);
    EXPECT_EQ(chip->text(), u"Suspendre l’impression"_s);
    EXPECT_FALSE(chip->isChecked());
    EXPECT_FALSE(banner->isVisible());
    click<QPushButton>(u"printQueuePauseChip"_s);
    // The pause is saved asynchronously, so the chip and banner are checked after the dialog
    // reports the change, and the stored setting is read as well.
    ASSERT_TRUE(waitUntil([&] { return dialog()->isPaused(); }));
    EXPECT_TRUE(await(settings.printPaused()));
    EXPECT_EQ(chip->text(), u"Reprendre l’impression"_s);
    EXPECT_TRUE(chip->isChecked());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(label(u"printQueuePausedText"_s)->text(),
              u"Impression suspendue · Les tickets restent en file et ne sont plus imprimés automatiquement."_s);
    TearDown();

    open();  // the flag outlives the dialog
    EXPECT_TRUE(dialog()->isPaused());
    // The same chip resumes printing, and the stored flag must follow it back to false.
    click<QPushButton>(u"printQueuePauseChip"_s);
    ASSERT_TRUE(waitUntil([&] { return !dialog()->isPaused(); }));
    EXPECT_FALSE(await(settings.printPaused()));
}

TEST_F(PrintQueueDialogTest, PreviewShowsTheStoredPayloadAndPrintsOnlyWhenAsked)
{
    const qint64 failed = addJob(
        u"receipt"_s, u"failed"_s,
        uR"({"type":"receipt","order":{"items":[{"quantity":1,"name":"<img src=x>"}]}})"_s);
    // Two ways to be unreadable: valid JSON that is not an object, and an object whose items are
    // not a list. They are reported differently, as the last checks show.
    const qint64 broken = addJob(u"receipt"_s, u"failed"_s, u"[1,2]"_s);
    const qint64 badItems = addJob(u"receipt"_s, u"failed"_s, uR"({"order":{"items":"x"}})"_s);
    open();
    ASSERT_TRUE(waitUntil([&] { return row(badItems) != nullptr; }));

    // The first preview is declined and the second accepted, so the same job shows that printing
    // depends on the answer and not on opening the preview.
    previewAnswers = {false, true};
    click<QToolButton>(u"rowPreview"_s, row(failed));
    ASSERT_TRUE(waitUntil([&] { return previews.size() == 1; }));
    EXPECT_TRUE(previews[0].contains(u"1x &lt;img src=x&gt;"_s));
    EXPECT_TRUE(actions.retried.empty()) << "declined: nothing is printed";

    click<QToolButton>(u"rowPreview"_s, row(failed));
    EXPECT_TRUE(waitForToast(u"Ticket envoyé à l’imprimante."_s));
    EXPECT_EQ(actions.retried, std::vector<qint64>{failed});

    click<QToolButton>(u"rowPreview"_s, row(broken));
    EXPECT_TRUE(waitForToast(fr.actionFailed()));
    // Clears the notice of the previous failure; otherwise the final check for no notice would see
    // that one.
    window.messenger()->hideCurrent();
    click<QToolButton>(u"rowPreview"_s, row(badItems));
    QCoreApplication::processEvents();
    EXPECT_EQ(previews.size(), 2u) << "unreadable payloads never reach the preview";
    EXPECT_EQ(actions.retried.size(), 1u);
    EXPECT_EQ(window.messenger()->current(), nullptr) << "a failed preview build shows no notice";
}

TEST_F(PrintQueueDialogTest, ServerTabShowsTheLastGoodAnswer)
{
    serverAnswers = {Json()};  // the first request fails
    open();
    dialog()->findChild<QTabWidget *>(u"printQueueTabs"_s)->setCurrentIndex(1);
    QLabel *message = label(u"printQueueServerMessage"_s);
    // Visibility is asked relative to the dialog, so the result depends on the widgets inside it
    // and not on whether the window itself is on screen.
    EXPECT_TRUE(message->isVisibleTo(dialog()));
    EXPECT_EQ(message->text(), u"File serveur indisponible (hors ligne ?)."_s);
    QWidget *counters = dialog()->findChild<QWidget *>(u"printQueueServerCounters"_s);
    EXPECT_FALSE(counters->isVisibleTo(dialog()));

    // One answer with several irregularities: an unknown type is shown as it is, padded texts are
    // trimmed, and a job without a status reads as pending. The counters come from counts and not
    // from the jobs, hence 0 pending beside a pending row.
    serverAnswers = {Json::parse(R"({"jobs":[{"type":"fax","reference":" R1 ","printer":" Bar ",
        "created_at":"2024-03-07T09:05:00","error":" <i>jam</i> "}, 3, "x"], "counts":{"failed":2}})")};
    click<QToolButton>(u"printQueueServerRefresh"_s);
    // The call count proves that the request was made, and the enabled button that its answer has
    // been handled.
    ASSERT_TRUE(waitUntil([&] { return !serverBusy() && serverCalls == 2; }));
    QWidget *jobRow = dialog()->findChild<QWidget *>(u"printQueueServerRow_0"_s);
    ASSERT_NE(jobRow, nullptr);
    EXPECT_EQ(dialog()->findChild<QWidget *>(u"printQueueServerRow_1"_s), nullptr)
        << "entries that are not objects are skipped";
    EXPECT_EQ(label(u"rowTitle"_s, jobRow)->text(), u"fax · R1 · Bar"_s);
    EXPECT_EQ(label(u"rowStatus"_s, jobRow)->text(), u"En attente"_s);
    EXPECT_EQ(label(u"rowSubtitle"_s, jobRow)->text(), u"Créé 07/03 09:05"_s);
    EXPECT_EQ(label(u"rowError"_s, jobRow)->text(), u"<i>jam</i>"_s);
    EXPECT_TRUE(counters->isVisibleTo(dialog()));
    EXPECT_EQ(label(u"printQueueServerPendingCount"_s)->text(), u"En attente : 0"_s);
    EXPECT_EQ(label(u"printQueueServerFailedCount"_s)->text(), u"En échec : 2"_s);
    EXPECT_FALSE(message->isVisibleTo(dialog()));

    // Failures after a good answer keep its list and show no error text; so does a malformed one.
    for (const Json &answer : {Json(), Json::parse(R"({"jobs":{}})"), Json::parse("[]")}) {
        serverAnswers = {answer};
        const int before = serverCalls;
        click<QToolButton>(u"printQueueServerRefresh"_s);
        ASSERT_TRUE(waitUntil([&] { return !serverBusy() && serverCalls == before + 1; }));
        EXPECT_NE(dialog()->findChild<QWidget *>(u"printQueueServerRow_0"_s), nullptr);
        EXPECT_FALSE(message->isVisibleTo(dialog()));
    }

    // A valid empty list does replace the old one, unlike the failures above. It is the sixth
    // call: one on opening, one good answer, three bad ones and this.
    serverAnswers = {Json::parse(R"({"jobs":[],"counts":{}})")};
    click<QToolButton>(u"printQueueServerRefresh"_s);
    ASSERT_TRUE(waitUntil([&] { return !serverBusy() && serverCalls == 6; }));
    EXPECT_EQ(message->text(), u"Aucun ticket côté serveur."_s);
    EXPECT_TRUE(message->isVisibleTo(dialog()));
    EXPECT_FALSE(counters->isVisibleTo(dialog())) << "an empty counts object shows no counters";
}

// A print changes one row of the outbox: only that row is made again, the others keep their
// widgets (and a tap under way on them), and the list keeps the newest first.
TEST_F(PrintQueueDialogTest, AnOutboxChangeRedrawsOnlyTheRowsItTouched)
{
    const qint64 first = addJob(u"receipt"_s, u"failed"_s);
    const qint64 second = addJob(u"receipt"_s, u"pending"_s);
    open();
    ASSERT_TRUE(waitUntil([&] { return row(first) && row(second); }, patience));
    // These become null when their widget is deleted, so a row that was rebuilt cannot pass for
    // the old one even if the new widget gets the same address.
    QPointer<QWidget> untouched = row(first);
    QPointer<QWidget> printed = row(second);

    const qint64 third = addJob(u"preparation"_s, u"pending"_s);
    PrintOutboxCompanion done;
    done.status = u"done"_s;
    await(db.update(db.printOutbox(), done, db.printOutbox().id == second));
    // Waits for both changes: the third row drawn, the old second widget destroyed, and its
    // replacement showing the new status.
    ASSERT_TRUE(waitUntil([&] {
        return row(third) && printed.isNull() && row(second) && row(second)->property("status") == u"done"_s;
    }, patience));
    EXPECT_EQ(row(first), untouched.data());

    // Read from the layout, since that decides the order on screen; items without a widget, such
    // as spacers, are passed over. The second job keeps its middle place because sorting goes by
    // creation time, not by last change.
    QStringList order;
    auto *list = dialog()->findChild<QWidget *>(u"printQueueLocalList"_s);
    for (int i = 0; i < list->layout()->count(); ++i)
        if (QWidget *widget = list->layout()->itemAt(i)->widget(); widget && widget->objectName().startsWith(u"printQueueRow_"_s))
            order << widget->objectName();
    EXPECT_EQ(order, (QStringList{u"printQueueRow_"_s + QString::number(third), u"printQueueRow_"_s + QString::number(second),
                                  u"printQueueRow_"_s + QString::number(first)}));
}
