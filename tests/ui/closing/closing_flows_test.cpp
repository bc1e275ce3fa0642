/*
 * Runs the session and day closings on a service container with its database, a scripted prompter
 * in place of the dialogs and a fake clock. A test adds rows, queues the prompter's answers,
 * awaits a flow, and then reads the result from the outbox operations, the queued print jobs, the
 * settings, the signed-in member and the page stack. The report print and the sync cycle are
 * detached: the flow passes them to a starter that stores their tasks in the rig, and they must be
 * awaited before printed reports are read. Answers therefore have to be queued before the flow is
 * run. The later tests drive both closings through one table of functions, to hold them to the
 * same rules.
 */
#include "ui/closing/closing_flows.h"

#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "session/staff_controller.h"
#include "support/database_helpers.h"
#include "support/sample_cart.h"
#include "support/wait_until.h"
#include "till/paid_sale_keeper.h"
#include "support/fake_clock.h"
#include "support/shell_fixture.h"
#include "ui/closing/fake_closing_prompter.h"
#include "support/journal_rows.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/sign_in/login_screen.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Members are destroyed in reverse order, which matters here: the clock is handed to the container
// by pointer, so it is declared before the shell that makes the container and outlives it.
struct ClosingRig
{
    FakeClock clock;
    ShellFixture shell;
    // Borrowed from the shell, which returns it by reference; the rig never deletes it.
    ServiceContainer *services = nullptr;
    Navigator navigator;
    Page *screen = new Page;
    FakeClosingPrompter prompter;
    ClosingFlows *flows = nullptr;
    std::vector<QCoro::Task<>> started;

    // The mode decides who prints a report: "direct" prints it here, "agent" leaves it to the back
    // office through the operation's print_report.
    explicit ClosingRig(const QString &mode = u"direct"_s)
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        services = &shell.makeServices(overrides);
        // Two pages deep at the start, so that loginAlone() can tell a replaced stack from one
        // that just lost its top page: a plain pop would also leave a depth of 1, but with this
        // page on top.
        navigator.push(new Page);
        navigator.push(screen);
        flows = new ClosingFlows(*services, screen, prompter);
        // A QCoro task starts running when its coroutine is called, so what is stored here is work
        // already begun. Keeping the handles lets a test wait for its end, or see from an empty
        // vector that nothing was started.
        flows->setStarter([this](QCoro::Task<> task) { started.push_back(std::move(task)); });
        // Member 5 is the waiter of the sessions that the tests close, and "Amal" is the name the
        // reports must carry.
        await(services->staff().set(Json{{"id", 5}, {"name", "Amal"}, {"role", "cashier"}}));
        await(services->settings().setReceiptPrintMode(mode));
    }

    // The body of a destructor runs before the members go, so detached work ends while the
    // services it uses still exist.
    ~ClosingRig() { finishStarted(); }

    // The report print and the sync cycle the flow started, run to their end.
    void finishStarted()
    {
        for (QCoro::Task<> &task : started)
            await(std::move(task));
        // The tasks were moved from, so the emptied handles are dropped. Calling this again is
        // then harmless, which reports() and the destructor rely on.
        started.clear();
    }

    std::vector<OutboxData> operations(const QString &type)
    {
        auto &outbox = services->database().outbox();
        return await(services->database().select(outbox).where(outbox.type == type).get());
    }
    // Gives a null value unless exactly one operation of the type is queued, so a test that
    // asserts is_object() also fails on a duplicate.
    Json payload(const QString &type)
    {
        const auto rows = operations(type);
        return rows.size() == 1 ? Json::parse(toStd(rows.front().payloadJson)) : Json();
    }
    // The report maps queued for printing, once the detached print has written them.
    std::vector<Json> reports(const QString &type)
    {
        // Must come first: the print job is written by a detached task, and reading the table
        // earlier could miss it.
        finishStarted();
        std::vector<Json> found;
        auto &jobs = services->database().printOutbox();
        for (const PrintOutboxData &job : await(services->database().select(jobs).get())) {
            // With exceptions switched off, unreadable JSON gives a value that is not an object.
            // Such a job still adds an entry, a null one, so the number of reports stays the
            // number of jobs.
            const Json ticket = Json::parse(toStd(job.payloadJson), nullptr, false);
            if (job.type == type)
                found.push_back(ticket.is_object() ? ticket.value("report", Json()) : Json());
        }
        return found;
    }
    bool loginAlone() const
    {
        return navigator.depth() == 1 && qobject_cast<LoginScreen *>(navigator.currentPage()) != nullptr;
    }
};

// The defaults are a plain confirmation: nothing counted, no note, sold items on. A cancelled
// dialog is std::nullopt instead.
CloseSessionAnswer sessionAnswer(QString cash = {}, QString note = {}, bool items = true)
{
    return CloseSessionAnswer{std::move(cash), std::move(note), items};
}

} // namespace

TEST(CloseSession, WithoutACurrentSessionClosesThePendingOneAndSignsOut)
{
    ClosingRig rig;
    await(rig.services->orders().ensureShiftOpen(5)); // only a pending "session.opened"
    rig.prompter.sessionAnswers.push_back(sessionAnswer(u"12,50"_s, u"   "_s));
    await(rig.flows->closeSession(std::nullopt));

    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(rig.prompter.sessionQuestions.size(), 1u);
    const CloseSessionQuestion &question = rig.prompter.sessionQuestions.front();
    EXPECT_EQ(question.title, u"Fermer ma session"_s);
    EXPECT_EQ(question.countLine, u"0 Talons"_s);
    EXPECT_TRUE(question.totalLine.startsWith(u"Total de la session : "_s));
    EXPECT_TRUE(question.totalLine.contains(u"0,00"_s));
    EXPECT_EQ(question.cashLabel, u"Espèces comptées en caisse"_s);
    EXPECT_EQ(question.noteLabel, u"Note de clôture (facultatif)"_s);

    const Json payload = rig.payload(u"session.closed"_s);
    ASSERT_TRUE(payload.is_object());
    // The closing must name the session that the pending opening created; the two operations are
    // tied by their client_uuid.
    EXPECT_EQ(payload["client_uuid"], rig.payload(u"session.opened"_s)["client_uuid"]);
    EXPECT_EQ(payload["waiter_id"], 5);
    EXPECT_EQ(payload["print_report"], false);
    EXPECT_DOUBLE_EQ(payload["counted_cash"].get<double>(), 12.5);
    EXPECT_FALSE(payload.contains("close_note")); // blanks only

    const auto reports = rig.reports(u"session_report"_s);
    ASSERT_EQ(reports.size(), 1u);
    // The pending session has no number or opening time to show, so the report carries a dash and
    // an empty text in their place.
    EXPECT_EQ(reports[0]["session"], "\u2014");
    EXPECT_EQ(reports[0]["opened_at"], "");
    EXPECT_EQ(reports[0]["waiter"], "Amal");
    EXPECT_TRUE(reports[0].contains("items"));
    // Closed at the container's time, not the machine's.
    EXPECT_EQ(reports[0]["closed_at"], toStd(ClosingFigures::dateTimeText(rig.clock.nowLocal())));

    EXPECT_FALSE(rig.services->staff().state().has_value());
    EXPECT_TRUE(rig.loginAlone());
}

TEST(CloseSession, CountedCashAndNoteReachThePayloadOnlyWhenUsable)
{
    // Each row holds the typed cash, the number expected in the payload, the typed note and the
    // note expected there. "12,50" is read with its decimal comma as 12.5, while a space between
    // digits, an empty field and a negative amount give no number. std::nullopt means that the key
    // must be absent, not null or zero.
    const std::vector<std::tuple<QString, std::optional<double>, QString, std::optional<std::string>>> cases = {
        {u"12,50"_s, 12.5, u"  caisse juste "_s, "caisse juste"},
        {u"1 234,50"_s, std::nullopt, u""_s, std::nullopt},
        {u""_s, std::nullopt, u"x"_s, "x"},
        {u"-5"_s, std::nullopt, u""_s, std::nullopt},
    };
    for (const auto &[cash, counted, note, sentNote] : cases) {
        SCOPED_TRACE(cash.toStdString());
        // A new rig for each row, because payload() accepts a single operation and the first
        // closing signs the member out.
        ClosingRig rig;
        addSessionRow(rig.services->database(), {.id = 4, .number = 7, .waiterId = 5, .clientUuid = u"s-4"_s});
        rig.prompter.sessionAnswers.push_back(sessionAnswer(cash, note));
        await(rig.flows->closeSession(4));
        const Json payload = rig.payload(u"session.closed"_s);
        ASSERT_TRUE(payload.is_object());
        // The operation refers to the session by its client_uuid, not by the local id 4 given to
        // the flow.
        EXPECT_EQ(payload["client_uuid"], "s-4");
        if (counted)
            EXPECT_DOUBLE_EQ(payload["counted_cash"].get<double>(), *counted);
        else
            EXPECT_FALSE(payload.contains("counted_cash"));
        if (sentNote)
            EXPECT_EQ(payload["close_note"], *sentNote);
        else
            EXPECT_FALSE(payload.contains("close_note"));
    }
}

TEST(CloseSession, AgentModePrintsNothingHereAndAsksTheBackOffice)
{
    for (const QString &mode : {u"agent"_s, u"direct"_s}) {
        SCOPED_TRACE(mode.toStdString());
        ClosingRig rig(mode);
        addSessionRow(rig.services->database(), {.id = 4, .number = 7, .waiterId = 5, .clientUuid = u"s-4"_s});
        addOrder(rig.services->database(), {.uuid = u"a"_s, .sessionId = 4, .method = u"online"_s, .totalCents = 1000});
        rig.prompter.sessionAnswers.push_back(sessionAnswer({}, {}, false));
        await(rig.flows->closeSession(4));
        const bool direct = mode == u"direct"_s;
        // The flag is the opposite of printing here: agent mode sends true and queues no report,
        // direct mode sends false and queues one.
        EXPECT_EQ(rig.payload(u"session.closed"_s)["print_report"], !direct);
        const auto reports = rig.reports(u"session_report"_s);
        ASSERT_EQ(reports.size(), direct ? 1u : 0u);
        if (direct) {
            EXPECT_EQ(reports[0]["session"], "7");
            // The order of 1000 cents, paid with the "online" method, appears as 10.0 under
            // "cash", and the report has no separate "online" entry.
            EXPECT_DOUBLE_EQ(reports[0]["cash"].get<double>(), 10.0); // online counts as cash here
            EXPECT_FALSE(reports[0].contains("items"));
            EXPECT_FALSE(reports[0].contains("online"));
        }
        // The switch position is saved on confirming in both modes, also in agent mode where no
        // report is printed here.
        EXPECT_EQ(readSetting(rig.shell.database, u"zanto_session_report_show_items"_s), u"0"_s);
    }
}

TEST(CloseSession, CancelKeepsTheSwitchAndTheMemberSignedIn)
{
    ClosingRig rig;
    addSessionRow(rig.services->database(), {.id = 4, .waiterId = 5, .clientUuid = u"s-4"_s});
    // Stored as on beforehand, so the test can see both that the dialog starts from the saved
    // value and that cancelling leaves it alone.
    await(rig.services->settings().setSessionReportShowItems(true));
    rig.prompter.sessionAnswers.push_back(std::nullopt);
    await(rig.flows->closeSession(4));
    EXPECT_TRUE(rig.prompter.sessionQuestions.front().showItems);
    EXPECT_EQ(readSetting(rig.shell.database, u"zanto_session_report_show_items"_s), u"1"_s);
    EXPECT_TRUE(rig.operations(u"session.closed"_s).empty());
    EXPECT_TRUE(rig.services->staff().state().has_value());
    EXPECT_EQ(rig.navigator.currentPage(), rig.screen);
}

TEST(CloseSession, NothingToCloseQueuesNothingAndStillSignsTheMemberOut)
{
    ClosingRig rig;
    // With neither a session row nor a pending opening there is nothing to close, yet confirming
    // must still end on the login screen, and without a notice.
    rig.prompter.sessionAnswers.push_back(sessionAnswer());
    await(rig.flows->closeSession(std::nullopt));
    EXPECT_TRUE(rig.prompter.notices.isEmpty());
    EXPECT_TRUE(rig.operations(u"session.closed"_s).empty());
    EXPECT_FALSE(rig.services->staff().state().has_value());
    EXPECT_TRUE(rig.loginAlone());
}

TEST(CloseSession, ASecondTapWhileClosingDoesNothing)
{
    ClosingRig rig;
    addSessionRow(rig.services->database(), {.id = 4, .waiterId = 5, .clientUuid = u"s-4"_s});
    // Two answers are queued so that a second dialog, if one were shown, would be answered and
    // counted instead of running out of answers.
    rig.prompter.sessionAnswers.push_back(sessionAnswer());
    rig.prompter.sessionAnswers.push_back(sessionAnswer());
    // The flow ends on the login screen, which takes the place of the orders screen and of the
    // flows it owns.
    const QPointer<ClosingFlows> flows = rig.flows;
    // Not awaited yet: the call runs up to its first suspension and leaves the flow marked as
    // running, which is the state the second call must meet.
    auto first = flows->closeSession(4);
    EXPECT_TRUE(flows->isRunning());
    await(flows->closeSession(4));
    await(std::move(first));
    EXPECT_EQ(rig.prompter.sessionQuestions.size(), 1u);
    EXPECT_EQ(rig.operations(u"session.closed"_s).size(), 1u);
    EXPECT_TRUE(rig.loginAlone());
    // Either outcome is right: the flows object went away with its screen, or it is still there
    // and idle.
    EXPECT_TRUE(!flows || !flows->isRunning());
}

TEST(CloseSession, NoReportIsPrintedHereOnceTheScreenWentMeanwhile)
{
    ClosingRig rig;
    addSessionRow(rig.services->database(), {.id = 4, .number = 3, .waiterId = 5, .clientUuid = u"s-4"_s});
    // The screen leaves the navigator while the question is open, so the flow receives its answer
    // with its page already gone.
    rig.prompter.whileAsking = [&] { rig.navigator.removePage(rig.screen); };
    rig.prompter.sessionAnswers.push_back(sessionAnswer());
    await(rig.flows->closeSession(4));
    EXPECT_TRUE(rig.started.empty()) << "neither a report print nor a sync cycle";
    EXPECT_TRUE(rig.reports(u"session_report"_s).empty());
    // The confirmed closing is still queued and the member still signed out; what depends on the
    // screen, the print, the sync cycle and the navigation, is dropped.
    EXPECT_EQ(rig.operations(u"session.closed"_s).size(), 1u);
    EXPECT_FALSE(rig.services->staff().state().has_value());
    EXPECT_EQ(qobject_cast<LoginScreen *>(rig.navigator.currentPage()), nullptr); // not this flow's to navigate
}

TEST(CloseDay, PrintDecisionTable)
{
    // One row per combination of print mode and report switch. printedHere and printReport are
    // never both true, or the same report would be printed twice.
    struct Row
    {
        QString mode;
        bool reportSwitch;
        bool printedHere;
        bool printReport;
    };
    const std::vector<Row> table = {
        {u"direct"_s, true, true, false},
        {u"direct"_s, false, false, false},
        {u"agent"_s, true, false, true},
        {u"agent"_s, false, false, false},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.mode.toStdString() + (row.reportSwitch ? " on" : " off"));
        ClosingRig rig(row.mode);
        addDayRow(rig.services->database(), 1, u"day-1"_s, u"2026-03-14"_s);
        addOrder(rig.services->database(), {.uuid = u"a"_s, .dayUuid = u"day-1"_s, .totalCents = 800, .cashCents = 800});
        // The items switch stays off in each row, so the table varies the report switch alone.
        rig.prompter.dayAnswers.push_back(CloseDayAnswer{row.reportSwitch, false});
        await(rig.flows->closeDay());
        const Json payload = rig.payload(u"day.closed"_s);
        ASSERT_TRUE(payload.is_object());
        EXPECT_EQ(payload["client_uuid"], "day-1");
        EXPECT_EQ(payload["print_report"], row.printReport);
        const auto reports = rig.reports(u"day_report"_s);
        ASSERT_EQ(reports.size(), row.printedHere ? 1u : 0u);
        if (row.printedHere) {
            // The opening comes from the day row, whose date is shown as midnight, while the date
            // and closing time below come from the rig's clock.
            EXPECT_EQ(reports[0]["opened_at"], "2026-03-14 00:00:00.000");
            EXPECT_EQ(reports[0]["date"], toStd(rig.clock.nowLocal().date().toString(Qt::ISODate)));
            EXPECT_EQ(reports[0]["closed_at"], toStd(ClosingFigures::dateTimeText(rig.clock.nowLocal())));
            EXPECT_EQ(reports[0]["closed_by"], "Amal");
            // Amounts are stored in cents and reported in units: 800 becomes 8.0.
            EXPECT_DOUBLE_EQ(reports[0]["total"].get<double>(), 8.0);
        }
        EXPECT_TRUE(rig.loginAlone());
    }
}

TEST(CloseDay, ReceiptPrintingOffStartsTheReportSwitchOff)
{
    ClosingRig rig;
    // The report switch starts from this setting and the items switch from the next one. Both are
    // put off here, so the answer given below differs from where the dialog starts.
    await(rig.services->settings().setReceiptPrintingEnabled(false));
    await(rig.services->settings().setSessionReportShowItems(false));
    addDayRow(rig.services->database(), 1, u"day-1"_s, u"2026-03-14"_s);
    addOrder(rig.services->database(), {.uuid = u"a"_s, .dayUuid = u"day-1"_s, .method = u"card"_s, .totalCents = 800});
    addOrder(rig.services->database(), {.uuid = u"b"_s, .dayUuid = u"day-1"_s, .paymentStatus = u"unpaid"_s, .totalCents = 300});
    rig.prompter.dayAnswers.push_back(CloseDayAnswer{true, true}); // turned on in the dialog
    await(rig.flows->closeDay());
    ASSERT_EQ(rig.prompter.dayQuestions.size(), 1u);
    const CloseDayQuestion &question = rig.prompter.dayQuestions.front();
    EXPECT_FALSE(question.printReport);
    EXPECT_FALSE(question.showItems);
    // The prefix is 22 characters long, its final space included. The day's dialog uses the same
    // wording for its total as the session's.
    EXPECT_EQ(question.totalLine.left(22), u"Total de la session : "_s);
    // The unpaid order counts as well, so the card order and the unpaid one make two.
    EXPECT_EQ(question.countLine, u"2 Talons"_s);
    EXPECT_TRUE(question.splitLine.startsWith(u"Espèces : "_s));
    EXPECT_EQ(question.reportLabel, u"Imprimer le rapport de journée"_s);
    const auto reports = rig.reports(u"day_report"_s);
    // The answer decides, not the setting: a report is printed although receipt printing is off.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].contains("items"));
    // Confirming stored the new switch position over the "0" saved at the top.
    EXPECT_EQ(readSetting(rig.shell.database, u"zanto_session_report_show_items"_s), u"1"_s);
}

TEST(CloseDay, WithoutADayTheOpenSessionsAreReportedAndTheMemberIsSignedOut)
{
    ClosingRig rig;
    addSessionRow(rig.services->database(), {.id = 4, .waiterId = 5, .clientUuid = u"s-4"_s});
    // This session is closed, so its order of 5000 cents must stay out of the report. The open
    // session's two orders give 8.00 + 3.00 = 11.0; counting the third would give 61.0 and three
    // orders.
    addSessionRow(rig.services->database(), {.id = 6, .waiterId = 8, .status = u"closed"_s, .clientUuid = u"s-6"_s});
    addOrder(rig.services->database(), {.uuid = u"a"_s, .sessionId = 4, .totalCents = 800, .cashCents = 800});
    addOrder(rig.services->database(), {.uuid = u"b"_s, .sessionId = 4, .method = u"card"_s, .totalCents = 300});
    addOrder(rig.services->database(), {.uuid = u"c"_s, .sessionId = 6, .totalCents = 5000, .cashCents = 5000});
    rig.prompter.dayAnswers.push_back(CloseDayAnswer{true, false});
    await(rig.flows->closeDay());

    ASSERT_EQ(rig.prompter.dayQuestions.size(), 1u);
    EXPECT_EQ(rig.prompter.dayQuestions.front().countLine, u"2 Talons"_s);
    EXPECT_TRUE(rig.prompter.notices.isEmpty());
    // There is no day to name in an operation, so none is queued, but the report is still printed
    // and the member signed out.
    EXPECT_TRUE(rig.operations(u"day.closed"_s).empty());
    const auto reports = rig.reports(u"day_report"_s);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["orders_count"], 2);
    EXPECT_DOUBLE_EQ(reports[0]["total"].get<double>(), 11.0);
    EXPECT_DOUBLE_EQ(reports[0]["card"].get<double>(), 3.0);
    EXPECT_FALSE(rig.services->staff().state().has_value());
    EXPECT_TRUE(rig.loginAlone());
}

TEST(CloseDay, NoReportIsPrintedHereOnceTheScreenWentMeanwhile)
{
    ClosingRig rig;
    addDayRow(rig.services->database(), 1, u"day-1"_s, u"2026-03-14"_s);
    addOrder(rig.services->database(), {.uuid = u"a"_s, .dayUuid = u"day-1"_s, .totalCents = 800, .cashCents = 800});
    // Same situation as for the session: the day is closed and the member signed out, while
    // printing, syncing and navigating are left undone.
    rig.prompter.whileAsking = [&] { rig.navigator.removePage(rig.screen); };
    rig.prompter.dayAnswers.push_back(CloseDayAnswer{true, true});
    await(rig.flows->closeDay());
    EXPECT_EQ(rig.operations(u"day.closed"_s).size(), 1u);
    EXPECT_TRUE(rig.started.empty()) << "neither a report print nor a sync cycle";
    EXPECT_TRUE(rig.reports(u"day_report"_s).empty());
    EXPECT_FALSE(rig.services->staff().state().has_value());
    EXPECT_EQ(qobject_cast<LoginScreen *>(rig.navigator.currentPage()), nullptr);
}

namespace {

// The two closings, driven alike: what their one flow promises must hold for each.
struct Closing
{
    const char *name;
    // The outbox type this closing writes when it goes through; a test counts its rows to see
    // whether the closing happened.
    QString operation;
    // Something open for it to close.
    std::function<void(ClosingRig &)> prepare;
    // The dialog's answer: confirmed, or cancelled.
    std::function<void(ClosingRig &, bool confirm)> answer;
    // Returns the task without awaiting it, so a test can start a second run while the first is
    // unfinished.
    std::function<QCoro::Task<>(ClosingRig &)> run;
    // How many times the dialog was asked for. Zero tells a closing refused beforehand from one
    // that was cancelled, which counts one.
    std::function<std::size_t(const ClosingRig &)> asked;
};

// The functions capture nothing and work on the rig they are given, so a test can pair each
// closing with as many new rigs as it needs.
std::vector<Closing> bothClosings()
{
    return {
        {"session", u"session.closed"_s,
         [](ClosingRig &rig) {
             addSessionRow(rig.services->database(), {.id = 4, .waiterId = 5, .clientUuid = u"s-4"_s});
         },
         [](ClosingRig &rig, bool confirm) {
             // The conditional needs a common type, hence the explicit std::optional around the
             // answer.
             rig.prompter.sessionAnswers.push_back(confirm ? std::optional(sessionAnswer()) : std::nullopt);
         },
         [](ClosingRig &rig) { return rig.flows->closeSession(4); },
         [](const ClosingRig &rig) { return rig.prompter.sessionQuestions.size(); }},
        {"day", u"day.closed"_s,
         [](ClosingRig &rig) { addDayRow(rig.services->database(), 1, u"day-1"_s, u"2026-03-14"_s); },
         [](ClosingRig &rig, bool confirm) {
             rig.prompter.dayAnswers.push_back(confirm ? std::optional(CloseDayAnswer{}) : std::nullopt);
         },
         [](ClosingRig &rig) { return rig.flows->closeDay(); },
         [](const ClosingRig &rig) { return rig.prompter.dayQuestions.size(); }},
    };
}

} // namespace

TEST(Closings, CancellingWritesNothingAndLeavesTheMemberOnTheScreen)
{
    for (const Closing &closing : bothClosings()) {
        SCOPED_TRACE(closing.name);
        ClosingRig rig;
        closing.prepare(rig);
        // Gives the setting a known value, so that a write made despite the cancel could show.
        await(rig.services->settings().setSessionReportShowItems(false));
        closing.answer(rig, false);
        await(closing.run(rig));
        EXPECT_EQ(closing.asked(rig), 1u);
        EXPECT_TRUE(rig.operations(closing.operation).empty());
        EXPECT_EQ(readSetting(rig.shell.database, u"zanto_session_report_show_items"_s), u"0"_s);
        EXPECT_TRUE(rig.started.empty()) << "neither a report print nor a sync cycle";
        EXPECT_TRUE(rig.services->staff().state().has_value());
        EXPECT_EQ(rig.navigator.currentPage(), rig.screen);
        // The running mark must be released on cancel as well, or the next tap on the button would
        // be ignored.
        EXPECT_FALSE(rig.flows->isRunning());
    }
}

TEST(Closings, NothingIsAskedWithoutAMemberOrOnceTheScreenLeft)
{
    // Each situation is arranged after the rig is ready and before the flow is called, so the flow
    // meets it on entry, unlike whileAsking, which changes things in the middle.
    const std::vector<std::pair<const char *, std::function<void(ClosingRig &)>>> situations = {
        {"no member", [](ClosingRig &rig) { await(rig.services->staff().clear()); }},
        {"screen gone", [](ClosingRig &rig) { rig.navigator.removePage(rig.screen); }},
    };
    for (const Closing &closing : bothClosings()) {
        for (const auto &[situation, arrange] : situations) {
            SCOPED_TRACE(std::string(closing.name) + ", " + situation);
            ClosingRig rig;
            closing.prepare(rig);
            // A confirming answer is waiting, so a dialog shown by mistake would go on to queue an
            // operation and fail the checks below.
            closing.answer(rig, true);
            arrange(rig);
            await(closing.run(rig));
            EXPECT_EQ(closing.asked(rig), 0u);
            EXPECT_TRUE(rig.operations(closing.operation).empty());
            EXPECT_TRUE(rig.started.empty());
        }
    }
}

TEST(Closings, ASecondTapWhileOneRunsDoesNothing)
{
    for (const Closing &closing : bothClosings()) {
        SCOPED_TRACE(closing.name);
        ClosingRig rig;
        closing.prepare(rig);
        closing.answer(rig, true);
        closing.answer(rig, true);
        // The flow ends on the login screen, which takes the place of the orders screen and of the
        // flows it owns.
        const QPointer<ClosingFlows> flows = rig.flows;
        auto first = closing.run(rig);
        EXPECT_TRUE(flows->isRunning());
        // Called while the first run is unfinished. It must return without asking, which leaves
        // the second queued answer unused.
        await(closing.run(rig));
        await(std::move(first));
        EXPECT_EQ(closing.asked(rig), 1u);
        EXPECT_EQ(rig.operations(closing.operation).size(), 1u);
        EXPECT_TRUE(rig.loginAlone());
        EXPECT_TRUE(!flows || !flows->isRunning());
    }
}

// The session's figures and sold items are its own orders'; the day's are every order of the day.
TEST(Closings, EachReadsItsOwnFiguresAndSoldItems)
{
    // Two sessions share one day: session 4 has one order of 3.00 with a tea, and the closed
    // session 9 has one of 10.00 with coffee. Closing the session must see one order, closing the
    // day both, 13.00 in total.
    const auto prepare = [](ClosingRig &rig) {
        ZantoDatabase &db = rig.services->database();
        addSessionRow(db, {.id = 4, .number = 7, .waiterId = 5, .clientUuid = u"s-4"_s});
        addSessionRow(db, {.id = 9, .waiterId = 8, .status = u"closed"_s, .clientUuid = u"s-9"_s});
        addDayRow(db, 1, u"day-1"_s, u"2026-03-14"_s);
        addOrder(db, {.uuid = u"a"_s, .sessionId = 4, .dayUuid = u"day-1"_s, .totalCents = 300, .cashCents = 300});
        addLine(db, u"a"_s, 1, u"Thé"_s, 1, 300);
        addOrder(db, {.uuid = u"b"_s, .sessionId = 9, .dayUuid = u"day-1"_s, .totalCents = 1000, .cashCents = 1000});
        addLine(db, u"b"_s, 2, u"Café"_s, 2, 1000);
        await(rig.services->settings().setSessionReportShowItems(true));
    };
    // A report without "items" gives an empty list, and the order of the names is kept, so the
    // comparisons check the order too.
    const auto names = [](const Json &report) {
        std::vector<std::string> found;
        for (const Json &item : report.value("items", Json::array()))
            found.push_back(item.value("name", ""));
        return found;
    };

    ClosingRig session;
    prepare(session);
    session.prompter.sessionAnswers.push_back(sessionAnswer());
    await(session.flows->closeSession(4));
    ASSERT_EQ(session.prompter.sessionQuestions.size(), 1u);
    EXPECT_EQ(session.prompter.sessionQuestions.front().countLine, u"1 Talons"_s);
    const auto sessionReports = session.reports(u"session_report"_s);
    ASSERT_EQ(sessionReports.size(), 1u);
    EXPECT_EQ(sessionReports[0]["session"], "7");
    EXPECT_EQ(names(sessionReports[0]), std::vector<std::string>{"Thé"});
    EXPECT_TRUE(session.reports(u"day_report"_s).empty());

    // A second rig, because closing the session signed the member out and a closing asks nothing
    // without one.
    ClosingRig day;
    prepare(day);
    day.prompter.dayAnswers.push_back(CloseDayAnswer{true, true});
    await(day.flows->closeDay());
    ASSERT_EQ(day.prompter.dayQuestions.size(), 1u);
    EXPECT_EQ(day.prompter.dayQuestions.front().countLine, u"2 Talons"_s);
    const auto dayReports = day.reports(u"day_report"_s);
    ASSERT_EQ(dayReports.size(), 1u);
    EXPECT_DOUBLE_EQ(dayReports[0]["total"].get<double>(), 13.0);
    // The coffee comes first although the tea was added first, so the list does not follow the
    // order of entry.
    EXPECT_EQ(names(dayReports[0]), (std::vector<std::string>{"Café", "Thé"}));
    EXPECT_TRUE(day.reports(u"session_report"_s).empty());
}

// A payment taken and not recorded yet would be in no report of a closing made now, or recorded
// into a closed one: neither closing goes on while it waits, and staff are told why, with its
// amount. Once it is recorded, the closing goes on and counts it.
TEST(Closings, NeitherClosesWhileAPaymentWaitsForItsRecord)
{
    for (const Closing &closing : bothClosings()) {
        SCOPED_TRACE(closing.name);
        ClosingRig rig;
        closing.prepare(rig);
        // The trigger makes any insert into orders fail while the rest of the database keeps
        // working, so the payment is taken but its order cannot be written.
        executeSql(rig.services->database(), u"CREATE TRIGGER refuse_orders BEFORE INSERT ON orders "
                                             u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
        ASSERT_TRUE(waitUntil([&] { return rig.services->cart().isRestored(); }));
        addSampleLines(rig.services->cart());
        PaidSaleKeeper &keeper = rig.services->paidSales();
        // Short intervals, so that the keeper's own retries come within the time the test is ready
        // to wait.
        keeper.setIntervals({std::chrono::milliseconds(20), std::chrono::milliseconds(100)});
        // The sale is taken before it is recorded, and from then on the keeper holds it. Its 3300
        // cents are the "33,00" expected in the notice.
        const auto sale = await(keeper.takeSale(PaidSaleKeeper::Sale{
            rig.services->cart().state(), SaleRecorder::Taker{5, false},
            PaymentOutcome{PaymentMethod::cash, 3300, 0, {}, {}, {}}, true, {}}));
        // The handler answers false to the failure, so record() gives up without a value and the
        // sale stays pending.
        EXPECT_FALSE(await(keeper.record(sale, [](std::exception_ptr) -> QCoro::Task<bool> { co_return false; }))
                         .has_value());

        // Queued once for two runs: the first is refused before asking and leaves it in place, and
        // the second one uses it.
        closing.answer(rig, true);
        await(closing.run(rig));
        EXPECT_EQ(closing.asked(rig), 0u);
        EXPECT_TRUE(rig.operations(closing.operation).empty());
        // Fatal, because the checks below read the first notice.
        ASSERT_EQ(rig.prompter.notices.size(), 1);
        EXPECT_TRUE(rig.prompter.notices.front().contains(u"33,00"_s));
        EXPECT_TRUE(rig.prompter.notices.front().startsWith(u"Un paiement encaissé attend"_s));
        // Still signed in, so the same member can close again once the payment is recorded.
        EXPECT_TRUE(rig.services->staff().state().has_value());

        executeSql(rig.services->database(), u"DROP TRIGGER refuse_orders"_s);
        // Nothing calls record() again: with the trigger gone, the keeper's next retry writes the
        // order and empties the pending list.
        ASSERT_TRUE(waitUntil([&] { return keeper.pendingCount() == 0; }));
        // Recording can leave background work behind, which is left to end before the closing is
        // tried again.
        ASSERT_TRUE(waitForBackgroundWork(*rig.services));
        await(closing.run(rig));
        // One question over both runs, so the refused run asked none and this one asked once.
        EXPECT_EQ(closing.asked(rig), 1u);
        EXPECT_EQ(rig.operations(closing.operation).size(), 1u);
    }
}
