/*
 * Checks the print queue's controller with everything around it answered from memory: the local
 * queue, the printer, the server's job list, the preview and the confirmations. QueueRig passes
 * these in as pointers and callbacks, a test lines up the answers it wants, and the checks read
 * back the recorded calls, prompts and signals. The rig must outlive the controllers it makes, as
 * they keep pointers into it. The actions are coroutines: await runs one to its end, while a
 * closed gate leaves a retry hanging so that the busy state can be looked at.
 */
#include "core/clock.h"
#include "data/local/settings_repository.h"
#include "printing/print_queue_actions.h"
#include "support/await.h"
#include "support/fake_prompter.h"
#include "support/memory_secure_store.h"
#include "support/memory_sync_state_store.h"
#include "ui/printing/print_queue_controller.h"

#include <QAction>
#include <QSignalSpy>

#include <QCoro/QCoroSignal>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The print queue's actions over rows kept in memory: each call is recorded, can fail, and can be
// held at a gate (an action triggered to open it) to look at the controller meanwhile.
class MemoryActions final : public PrintQueueActions
{
public:
    // Tests call this to play a change of the queue. It is empty while nobody watches.
    std::function<void(const std::vector<PrintOutboxData> &)> listener;
    bool paused = false;
    bool fail = false;
    bool printerWorks = true;
    Json printer = Json::object();
    // While set, both kinds of retry stop here until the action is triggered; when null they run
    // straight through.
    std::unique_ptr<QAction> gate;
    // Written before the gate and before a failure, so held and failed attempts are listed as
    // well.
    QStringList calls;

    WatchHandle watchQueue(std::function<void(const std::vector<PrintOutboxData> &)> l,
                           std::function<void(const QString &)>) override
    {
        // No rows are delivered on subscribing; the first ones come when a test calls the
        // listener. The returned handle clears the listener again when the watch ends.
        listener = std::move(l);
        return WatchHandle([this] { listener = {}; });
    }
    QCoro::Task<bool> printPaused() override { co_return paused; }
    QCoro::Task<void> setPrintPaused(bool value) override
    {
        calls << u"pause"_s;
        // Thrown before the assignment, so a failed call leaves the flag as it was.
        failIfAsked();
        paused = value;
        co_return;
    }
    QCoro::Task<bool> retryJob(qint64 id) override
    {
        calls << u"retry "_s + QString::number(id);
        // The failure is decided after the gate, so a test may still set fail while the retry is
        // being held.
        co_await waitAtGate();
        failIfAsked();
        co_return printerWorks;
    }
    // The result is the number of jobs printed. With a broken printer that is 0, an ordinary
    // answer and not an error; an exception comes from the fail flag alone.
    QCoro::Task<int> retryAll() override
    {
        calls << u"retry all"_s;
        co_await waitAtGate();
        failIfAsked();
        co_return printerWorks ? 3 : 0;
    }
    QCoro::Task<void> deleteJob(qint64 id) override
    {
        calls << u"delete "_s + QString::number(id);
        failIfAsked();
        co_return;
    }
    QCoro::Task<void> clearQueue() override
    {
        calls << u"clear"_s;
        failIfAsked();
        co_return;
    }
    QCoro::Task<Json> effectivePrinter() override { co_return printer; }

private:
    void failIfAsked() const
    {
        if (fail)
            throw std::runtime_error("the outbox is locked");
    }
    // Waits for one signal emitted from now on. A trigger that came before the wait began would be
    // missed, so a test has to start the retry first and trigger afterwards.
    QCoro::Task<> waitAtGate()
    {
        if (gate)
            co_await qCoro(gate.get(), &QAction::triggered);
    }
};

PrintOutboxData job(qint64 id, const QString &status)
{
    PrintOutboxData row;
    row.id = id;
    row.type = u"receipt"_s;
    row.status = status;
    row.payloadJson = u"{}"_s;
    return row;
}

struct QueueRig
{
    // Members are built in the order they are declared, so the table and the secrets have to stay
    // above the settings, which are built from them.
    MemorySyncStateStore table;
    MemorySecureStore secrets;
    SettingsRepository settings{table, secrets, SystemClock::instance(), [] { return QString(); }};
    MemoryActions actions;
    FakePrompter prompter;
    std::deque<Json> serverAnswers;  // null: the request fails
    // An empty queue makes the preview fail instead of answering no.
    std::deque<bool> previewAnswers;
    std::vector<QString> previews;
    bool versionReadable = true;
    const AppStrings fr = AppStrings::of(u"fr"_s);

    // Returns a controller that is already watching but has not loaded anything. It can be called
    // again on the same rig, but the actions have a single listener, which the newest controller
    // takes over.
    std::unique_ptr<PrintQueueController> make()
    {
        PrintQueueServices s;
        s.actions = &actions;
        s.settings = &settings;
        s.prompter = &prompter;
        s.serverJobs = [this]() -> QCoro::Task<Json> {
            // An empty queue and a null entry both fail the request. The null is removed first, so
            // it stands for one failure, and empty() is tested first because front() is undefined
            // on an empty deque.
            if (serverAnswers.empty() || serverAnswers.front().is_null()) {
                if (!serverAnswers.empty())
                    serverAnswers.pop_front();
                throw std::runtime_error("HTTP 503");
            }
            Json answer = serverAnswers.front();
            serverAnswers.pop_front();
            co_return answer;
        };
        s.applicationVersion = [this]() -> std::optional<QString> {
            if (!versionReadable)
                throw std::runtime_error("no version resource");
            return u"2.4.1"_s;
        };
        s.previewTicket = [this](QString html) -> QCoro::Task<bool> {
            // Recorded before the answer is looked up, so a preview that fails still counts as one
            // that was opened.
            previews.push_back(html);
            if (previewAnswers.empty())
                throw std::runtime_error("the preview cannot be shown");
            const bool answer = previewAnswers.front();
            previewAnswers.pop_front();
            co_return answer;
        };
        auto controller = std::make_unique<PrintQueueController>(std::move(s), fr);
        controller->watchQueue();
        return controller;
    }
};

} // namespace

TEST(PrintQueueController, AServerAnswerIsTakenOnlyWhenWhole)
{
    struct Case {
        const char *answer;
        bool readable;
        std::size_t jobs;
        // Empty for unreadable answers, whose row ends before this text would be parsed; parsing
        // an empty string would throw.
        const char *counts;
    };
    // An absent key is fine and reads as empty, but a key of the wrong type, null included,
    // rejects the whole answer. Inside the job list the entries are judged one by one: of the four
    // in the first row, 3 and "x" are dropped and the two objects stay, even with the type "fax".
    const std::vector<Case> cases = {
        {R"({"jobs":[{"type":"fax"},3,"x",{"type":"receipt"}],"counts":{"failed":2}})", true, 2, R"({"failed":2})"},
        {R"({})", true, 0, "{}"},
        {R"({"jobs":[]})", true, 0, "{}"},
        {R"({"jobs":{}})", false, 0, ""},
        {R"({"jobs":null})", false, 0, ""},
        {R"({"counts":[1]})", false, 0, ""},
        {R"([])", false, 0, ""},
        {R"("jobs")", false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        const auto read = PrintQueueController::readServerAnswer(Json::parse(c.answer));
        ASSERT_EQ(read.has_value(), c.readable);
        if (!read)
            continue;
        EXPECT_EQ(read->jobs.size(), c.jobs);
        EXPECT_EQ(read->counts, Json::parse(c.counts));
    }
}

TEST(PrintQueueController, LoadingReadsTheSettingsThenKeepsTheLastGoodServerAnswer)
{
    QueueRig rig;
    rig.actions.paused = true;
    rig.actions.printer = Json{{"connection", "network"}, {"host", "192.168.1.9"}};
    await(rig.settings.setReceiptPrintMode(u"agent"_s));
    // One null, so the server request made by load fails while the local settings are still read.
    rig.serverAnswers = {Json()};
    auto queue = rig.make();
    EXPECT_FALSE(queue->isLoaded());
    EXPECT_FALSE(queue->showsAgentNotice()) << "nothing is said before the settings are read";

    QSignalSpy server(queue.get(), &PrintQueueController::serverChanged);
    await(queue->load());
    EXPECT_TRUE(queue->isLoaded());
    EXPECT_TRUE(queue->isPaused());
    EXPECT_TRUE(queue->showsAgentNotice());
    EXPECT_EQ(queue->applicationVersion(), u"2.4.1"_s);
    // The printer above names a host but no port, and the line fills in 9100.
    EXPECT_EQ(queue->receiptLine(),
              u"Mode d’impression : Agent d’impression · Reçus : activés · 192.168.1.9:9100"_s);
    // Loading shows at once, then the failure.
    ASSERT_EQ(server.size(), 2);
    EXPECT_FALSE(queue->isServerLoading());
    EXPECT_EQ(queue->serverError(), rig.fr.printQueueServerError());
    EXPECT_TRUE(queue->serverJobs().empty());

    rig.serverAnswers = {Json::parse(R"({"jobs":[{"type":"receipt"}],"counts":{"pending":1}})")};
    await(queue->loadServerJobs());
    EXPECT_EQ(queue->serverError(), std::nullopt);
    ASSERT_EQ(queue->serverJobs().size(), 1u);
    EXPECT_EQ(queue->serverCounts(), Json::parse(R"({"pending":1})"));

    // The null makes the request throw, while the text in place of the counts arrives but is
    // rejected by readServerAnswer. Both must set the error and touch neither the jobs nor the
    // counts.
    for (const Json &bad : {Json(), Json::parse(R"({"counts":"x"})")}) {
        rig.serverAnswers = {bad};
        await(queue->loadServerJobs());
        EXPECT_EQ(queue->serverError(), rig.fr.printQueueServerError());
        EXPECT_EQ(queue->serverJobs().size(), 1u) << "the last good answer stays";
        EXPECT_EQ(queue->serverCounts(), Json::parse(R"({"pending":1})"));
    }

    // An unreadable version leaves the title without one; the rest still loads.
    rig.versionReadable = false;
    // An empty object is a readable answer with no jobs, so no server error is expected here.
    rig.serverAnswers = {Json::object()};
    auto another = rig.make();
    await(another->load());
    EXPECT_TRUE(another->isLoaded());
    EXPECT_EQ(another->applicationVersion(), std::nullopt);
    EXPECT_EQ(another->serverError(), std::nullopt);
}

TEST(PrintQueueController, TheLiveListGivesTheCountersAndWhatMayBeRetried)
{
    QueueRig rig;
    auto queue = rig.make();
    QSignalSpy changed(queue.get(), &PrintQueueController::localJobsChanged);
    // Fatal, because calling an empty std::function in the next step would throw.
    ASSERT_TRUE(rig.actions.listener);
    rig.actions.listener({job(5, u"pending"_s), job(4, u"printing"_s), job(3, u"failed"_s), job(2, u"done"_s),
                          job(1, u"failed"_s)});
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(queue->localJobs().size(), 5u);
    // A job being printed counts as pending, so jobs 5 and 4 give 2. Jobs 3 and 1 are the failed
    // ones, and the done job is in neither count.
    EXPECT_EQ(queue->pendingCount(), 2);
    EXPECT_EQ(queue->failedCount(), 2);
    // A finished job may be printed once more; one that is printing may not.
    EXPECT_TRUE(queue->canRetry(job(2, u"done"_s)));
    EXPECT_FALSE(queue->canRetry(job(4, u"printing"_s)));

    queue.reset();
    EXPECT_FALSE(rig.actions.listener) << "the watch ends with the controller";
}

TEST(PrintQueueController, WhileARetryRunsNoOtherActionStarts)
{
    QueueRig rig;
    auto queue = rig.make();
    QSignalSpy notices(queue.get(), &PrintQueueController::notice);
    rig.actions.gate = std::make_unique<QAction>();
    // Two yes answers lie ready, so a delete or clear that slipped past the busy check would go
    // through and show up in the calls.
    rig.prompter.confirmAnswers = {true, true};

    // Not awaited: the coroutine runs as far as the gate and hands back an unfinished task, which
    // is kept to be awaited after the trigger.
    auto running = queue->retryJob(7);
    ASSERT_TRUE(queue->isBusy());
    EXPECT_FALSE(queue->canRetry(job(8, u"failed"_s)));
    // Each of these has to return at once without reaching the actions, as the gate is still
    // closed. The empty confirms below show that the busy check comes before the question to the
    // user.
    await(queue->retryJob(8));
    await(queue->retryAll());
    await(queue->deleteJob(8));
    await(queue->clearQueue());
    await(queue->setPaused(true));
    await(queue->previewJob(8, u"{}"_s));
    EXPECT_EQ(rig.actions.calls, QStringList{u"retry 7"_s});
    EXPECT_TRUE(rig.prompter.confirms.empty());
    EXPECT_TRUE(rig.previews.empty());

    // The trigger resumes the held retry and the await sees it to its end. After that the gate is
    // removed, or the retries below would hang on it.
    rig.actions.gate->trigger();
    await(std::move(running));
    EXPECT_FALSE(queue->isBusy());
    rig.actions.gate.reset();

    // What each retry says.
    rig.actions.printerWorks = false;
    await(queue->retryJob(7));
    await(queue->retryAll());
    rig.actions.fail = true;
    await(queue->retryJob(7));
    await(queue->retryAll());
    QStringList said;
    for (const QList<QVariant> &notice : notices)
        said << notice.at(0).toString();
    // In order: the released retry worked, a single retry got false, and retry all printed 0 jobs.
    // Then both throw: the single retry says the same as for false, while retry all reports a
    // failed action instead of a count.
    EXPECT_EQ(said, (QStringList{rig.fr.printSent(), rig.fr.printFailed(), u"0 "_s + rig.fr.printQueuePrinted(),
                                 rig.fr.printFailed(), rig.fr.actionFailed()}));
    EXPECT_FALSE(queue->isBusy());
}

TEST(PrintQueueController, DestructiveActionsAskFirstAndSayOnlyFailures)
{
    QueueRig rig;
    auto queue = rig.make();
    QSignalSpy notices(queue.get(), &PrintQueueController::notice);

    // Used in pairs, no then yes, first for the delete and then for the clear. Four questions
    // therefore lead to two calls, and the prompts at 0 and 2 are the first of each pair.
    rig.prompter.confirmAnswers = {false, true, false, true};
    await(queue->deleteJob(4));
    await(queue->deleteJob(4));
    await(queue->clearQueue());
    await(queue->clearQueue());
    EXPECT_EQ(rig.actions.calls, (QStringList{u"delete 4"_s, u"clear"_s}));
    ASSERT_EQ(rig.prompter.confirms.size(), 4u);
    EXPECT_EQ(rig.prompter.confirms[0].title, rig.fr.printQueueDelete());
    EXPECT_EQ(rig.prompter.confirms[2].message, rig.fr.printQueueClearConfirm());
    EXPECT_TRUE(notices.isEmpty());

    // A failed write says so; a failed pause keeps the flag as it was.
    rig.actions.fail = true;
    // One answer is enough for the two actions, since pausing does not ask.
    rig.prompter.confirmAnswers = {true};
    await(queue->deleteJob(4));
    await(queue->setPaused(true));
    EXPECT_FALSE(queue->isPaused());
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices.at(1).at(0).toString(), rig.fr.actionFailed());

    rig.actions.fail = false;
    // Created after the failed pause, so the one signal counted belongs to the pause that
    // succeeded.
    QSignalSpy header(queue.get(), &PrintQueueController::headerChanged);
    await(queue->setPaused(true));
    EXPECT_TRUE(queue->isPaused());
    EXPECT_TRUE(rig.actions.paused);
    EXPECT_EQ(header.size(), 1);
}

TEST(PrintQueueController, APreviewPrintsOnlyWhenTheUserAsks)
{
    QueueRig rig;
    auto queue = rig.make();
    QSignalSpy notices(queue.get(), &PrintQueueController::notice);
    const QString payload = uR"({"type":"receipt","order":{"items":[{"quantity":1,"name":"<b>Thé</b>"}]}})"_s;

    struct Case {
        const char *name;
        QString payload;
        std::deque<bool> answers;  // none: the preview fails
        std::size_t previews;
        QStringList calls;
        QStringList notices;
    };
    // A retry follows from nothing but a yes in the preview. A payload that cannot be read as an
    // object gives a failure notice without opening a preview, while a preview that throws and
    // items that are no list both end with no notice.
    const std::vector<Case> cases = {
        {"declined", payload, {false}, 1, {}, {}},
        {"asked to print", payload, {true}, 1, {u"retry 9"_s}, {rig.fr.printSent()}},
        {"the preview fails", payload, {}, 1, {}, {}},
        {"not an object", u"[1,2]"_s, {true}, 0, {}, {rig.fr.actionFailed()}},
        {"not JSON", u"{"_s, {true}, 0, {}, {rig.fr.actionFailed()}},
        {"items that are no list", uR"({"order":{"items":"x"}})"_s, {true}, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.previews.clear();
        rig.actions.calls.clear();
        notices.clear();
        // Assigned and not appended, because the cases that do not reach the preview leave their
        // answer unused, and it would otherwise be taken by a later one.
        rig.previewAnswers = c.answers;
        await(queue->previewJob(9, c.payload));
        EXPECT_EQ(rig.previews.size(), c.previews);
        EXPECT_EQ(rig.actions.calls, c.calls);
        QStringList said;
        for (const QList<QVariant> &notice : std::as_const(notices))
            said << notice.at(0).toString();
        EXPECT_EQ(said, c.notices);
    }
}
