/*
 * Drives the session journal's controller and its actions through a JournalRig: a test seeds rows
 * and settings, loads, changes filters, query or selection, then reads the lists, the screen's
 * widgets, the outbox operations, the print jobs or the notices. Questions are answered from
 * queues on the rig's fakes, so an answer has to be pushed before the action that asks is awaited.
 * The lists come from a load, so rows changed afterwards are followed by another one. The later
 * tests also cover leaving the screen: closing from the menu, signing out, and removal while a
 * read is still running.
 */
#include "ui/journal/journal_rig.h"

#include "printing/report_payloads.h"
#include "till/closing_hook.h"

#include "data/local/orders_repository.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SessionJournal, ReferencesAndTexts)
{
    Session session;
    session.id = 42;
    session.number = 7;
    // The number is padded to four digits but not cut: 7 gives S-0007, 12345 stays whole. Without
    // a number the id is used unpadded, S-42.
    EXPECT_EQ(ReportPayloads::sessionReference(session), u"S-0007"_s);
    session.number = 12345;
    EXPECT_EQ(ReportPayloads::sessionReference(session), u"S-12345"_s);
    session.number = std::nullopt;
    EXPECT_EQ(ReportPayloads::sessionReference(session), u"S-42"_s);
    EXPECT_EQ(ReportPayloads::journalDateTime(std::nullopt), u"\u2014"_s);
    EXPECT_EQ(SessionJournalController::formatDay(u"2025-03-14"_s), u"14/03/2025"_s);
    // Text that is not a date comes back unchanged instead of empty, and so does a role without a
    // label.
    EXPECT_EQ(SessionJournalController::formatDay(u"mars 14"_s), u"mars 14"_s);
    EXPECT_EQ(SessionJournalController::roleLabel(u"cleaner"_s), u"Femme de ménage"_s);
    EXPECT_EQ(SessionJournalController::roleLabel(u"sommelier"_s), u"sommelier"_s);
}

TEST(SessionJournal, FiltersSectionsAndEmptyMessages)
{
    JournalRig rig(manager());
    addStaffRow(rig.db(), 5, u"Karim"_s, u"waiter"_s);
    addStaffRow(rig.db(), 6, u"Salma"_s, u"cook"_s);
    addSessionRow(rig.db(), {.id = 1, .number = 1, .waiterId = 5});
    addSessionRow(rig.db(), {.id = 2, .number = 2, .waiterId = 6, .status = u"closed"_s, .ordersCount = 1});
    addDayRow(rig.db(), 1, u"d1"_s, u"2026-03-14"_s);
    addDayRow(rig.db(), 2, u"d2"_s, u"2026-03-13"_s, u"closed"_s);
    rig.load();
    SessionJournalController &j = rig.journal();
    // A fresh journal starts on the open sessions, which is why the closed session and the closed
    // day stay out until the filter is changed.
    EXPECT_EQ(j.statusFilter(), u"open"_s);
    EXPECT_EQ(rig.ids(j.visibleOpenEntries()), std::vector<qint64>{1});
    EXPECT_TRUE(j.visibleClosedEntries().empty());
    ASSERT_EQ(j.visibleDays().size(), 1u);
    // The waiter was added first, yet cook leads: the options do not follow the order of the rows.
    EXPECT_EQ(j.roleOptions(), (QStringList{u"cook"_s, u"waiter"_s}));

    j.setStatusFilter(u"all"_s);
    EXPECT_EQ(rig.ids(j.allEntries()), (std::vector<qint64>{1, 2}));
    EXPECT_EQ(j.visibleDays().size(), 2u);
    j.setRoleFilter(u"cook"_s);
    EXPECT_EQ(rig.ids(j.allEntries()), std::vector<qint64>{2});
    EXPECT_TRUE(j.visibleDays().empty()); // a person filter hides the days
    j.setRoleFilter(u"driver"_s);
    EXPECT_TRUE(j.allEntries().empty());
    // Sessions exist but the filters exclude them, which gives another text than the empty journal
    // below.
    EXPECT_EQ(j.emptyMessage(), u"Aucune session ne correspond aux filtres."_s);
    j.setRoleFilter(std::nullopt);
    j.setEmployeeFilter(5);
    EXPECT_EQ(rig.ids(j.allEntries()), std::vector<qint64>{1});
    EXPECT_TRUE(j.visibleDays().empty());
    j.setEmployeeFilter(std::nullopt);

    JournalRig empty(manager());
    empty.load();
    // With no rows, the message follows the status filter: open speaks of no open session, all of
    // no closed one.
    EXPECT_EQ(empty.journal().emptyMessage(), u"Aucune session ouverte."_s);
    empty.journal().setStatusFilter(u"all"_s);
    EXPECT_EQ(empty.journal().emptyMessage(), u"Aucune session clôturée."_s);
    auto *message = empty.screen->findChild<QLabel *>(u"journalEmpty"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisibleTo(empty.screen));
    EXPECT_EQ(message->text(), u"Aucune session clôturée."_s);
}

TEST(SessionJournal, Searches)
{
    JournalRig rig(manager());
    addStaffRow(rig.db(), 5, u"Karim"_s, u"waiter"_s);
    addStaffRow(rig.db(), 6, u"Agent 47"_s, u"waiter"_s);
    // The numbers are spread so that the queries split them: as references they read S-0005,
    // S-0007, S-0017, S-0070, S-0100 and S-0123.
    for (const qint64 number : {5, 7, 17, 70, 100, 123})
        addSessionRow(rig.db(), {.id = number, .number = number, .waiterId = 5});
    addSessionRow(rig.db(), {.id = 200, .number = 200, .waiterId = 6});
    addDayRow(rig.db(), 1, u"d1"_s, u"2026-12-03"_s);
    addDayRow(rig.db(), 2, u"d2"_s, u"2026-03-12"_s);
    addDayRow(rig.db(), 3, u"d3"_s, u"2026-03-13"_s);
    rig.load();
    SessionJournalController &j = rig.journal();
    j.setQuery(u"s-00"_s);
    // S-0100, S-0123 and S-0200 have a non-zero second digit, so s-00 leaves them out. The match
    // ignores case, and the higher ids come first.
    EXPECT_EQ(rig.ids(j.allEntries()), (std::vector<qint64>{70, 17, 7, 5}));
    j.setQuery(u"7"_s);
    EXPECT_EQ(rig.ids(j.allEntries()), (std::vector<qint64>{200, 70, 17, 7})); // 200: "Agent 47"
    j.setQuery(u"  KARIM "_s);
    // Outer blanks and case are ignored: Karim has the six sessions of the loop.
    EXPECT_EQ(j.allEntries().size(), 6u);
    // Days are searched as they are displayed: 2026-12-03 reads 03/12/2026 and 2026-03-12 reads
    // 12/03/2026, so both contain 12/, while 13/03/2026 does not.
    j.setQuery(u"12/"_s);
    std::vector<qint64> days;
    for (const DayJournalEntry &day : j.visibleDays())
        days.push_back(day.day.id);
    EXPECT_EQ(days, (std::vector<qint64>{2, 1}));
}

TEST(SessionJournal, SelectionFollowsFiltersAndLoads)
{
    JournalRig rig(manager());
    addStaffRow(rig.db(), 5, u"Karim"_s, u"waiter"_s);
    addSessionRow(rig.db(), {.id = 1, .waiterId = 5});
    addSessionRow(rig.db(), {.id = 2, .waiterId = 6});
    addSessionRow(rig.db(), {.id = 3, .waiterId = 5});
    rig.load();
    SessionJournalController &j = rig.journal();
    // The first call selects all the listed sessions; with all of them selected, the second clears
    // them.
    j.toggleAll();
    EXPECT_EQ(j.selectedIds(), (QSet<qint64>{1, 2, 3}));
    j.toggleAll();
    EXPECT_TRUE(j.selectedIds().isEmpty());
    j.toggle(2);
    j.setEmployeeFilter(5); // a filter change empties the selection
    EXPECT_TRUE(j.selectedIds().isEmpty());
    // Select-all takes what the filter lets through: session 2 belongs to waiter 6 and stays out.
    j.toggleAll();
    EXPECT_EQ(j.selectedIds(), (QSet<qint64>{1, 3}));

    // A reload keeps what is still listed, even when it moved from open to closed.
    await(rig.db().update(rig.db().sessions(), [] { SessionsCompanion c; c.status = u"closed"_s; return c; }(),
                          rig.db().sessions().id == 1));
    await(rig.db().deleteWhere(rig.db().sessions(), rig.db().sessions().id == 3));
    rig.load();
    // Session 3 is gone from the database and drops out. Session 1 stays selected although it is
    // now closed and the status filter was left on open: on a load, that filter does not prune the
    // selection.
    EXPECT_EQ(j.selectedIds(), QSet<qint64>{1});
}

TEST(SessionJournal, SelectionBarAndLineButtonsFollowTheRights)
{
    {
        SCOPED_TRACE("manager");
        JournalRig rig(manager(1));
        addSessionRow(rig.db(), {.id = 1, .waiterId = 9});
        addSessionRow(rig.db(), {.id = 2, .waiterId = 9, .status = u"closed"_s, .ordersCount = 1});
        addSessionRow(rig.db(), {.id = 3, .waiterId = 9, .status = u"closed"_s, .ordersCount = 1});
        rig.load();
        SessionJournalController &j = rig.journal();
        j.setStatusFilter(u"all"_s);
        j.toggle(2);
        j.toggle(3);
        // Two closed sessions can be merged, and there is nothing in them to close.
        EXPECT_TRUE(j.canMergeSelection());
        EXPECT_FALSE(j.canCloseSelection());
        j.toggle(3);
        j.toggle(1);
        EXPECT_FALSE(j.canMergeSelection()); // one open, one closed
        EXPECT_FALSE(j.canCloseSelection());
        // The selection's right looks at all that is ticked, the line's at its own entry: session
        // 1 can still be closed from its line.
        EXPECT_TRUE(j.canCloseEntry(j.openEntries().front()));
        EXPECT_NE(rig.screen->findChild<QWidget *>(u"sessionClose_1"_s), nullptr);
        EXPECT_NE(rig.screen->findChild<QWidget *>(u"sessionCheck_1"_s), nullptr);
        EXPECT_TRUE(rig.screen->findChild<QWidget *>(u"journalSelectionBar"_s)->isVisibleTo(rig.screen));
    }
    {
        SCOPED_TRACE("cashier");
        JournalRig rig(cashier(2));
        addSessionRow(rig.db(), {.id = 1, .waiterId = 2});
        addSessionRow(rig.db(), {.id = 4, .waiterId = 9});
        rig.load();
        SessionJournalController &j = rig.journal();
        j.toggle(1);
        // The cashier may close session 1, their own, from its line but not through the selection.
        EXPECT_FALSE(j.canCloseSelection());
        EXPECT_TRUE(j.canPrintSelection());
        EXPECT_NE(rig.screen->findChild<QWidget *>(u"sessionClose_1"_s), nullptr);
        EXPECT_EQ(rig.screen->findChild<QWidget *>(u"sessionClose_4"_s), nullptr);
        EXPECT_NE(rig.screen->findChild<QWidget *>(u"sessionPrint_4"_s), nullptr);
    }
    {
        SCOPED_TRACE("no right to the journal");
        // The permissions list counts over the role: a manager whose list holds only
        // print_sessions sees the refusal in place of the list.
        JournalRig rig(Json{{"id", 3}, {"role", "manager"}, {"permissions", {"print_sessions"}}});
        rig.load();
        EXPECT_TRUE(rig.screen->findChild<QWidget *>(u"journalAccessDenied"_s)->isVisibleTo(rig.screen));
        EXPECT_FALSE(rig.screen->findChild<QWidget *>(u"journalSelectAll"_s)->isVisibleTo(rig.screen));
        EXPECT_FALSE(rig.screen->findChild<QWidget *>(u"journalList"_s)->isVisibleTo(rig.screen));
    }
}

TEST(SessionJournal, MixedSelectionMergesNothingAndClosesTheOpenOnes)
{
    JournalRig rig(manager(1));
    await(rig.services->settings().setReceiptPrintMode(u"agent"_s));
    addSessionRow(rig.db(), {.id = 1, .waiterId = 9, .clientUuid = u"s1"_s});
    addSessionRow(rig.db(), {.id = 2, .waiterId = 9, .clientUuid = u"s2"_s});
    addSessionRow(rig.db(), {.id = 3, .waiterId = 9, .status = u"closed"_s, .ordersCount = 1});
    rig.load();
    SessionJournalController &j = rig.journal();
    j.setStatusFilter(u"all"_s);
    j.toggleAll();
    await(rig.actions().mergeSelected());
    // Three sessions are selected, one of them closed: the merge stops before asking or sending
    // anything.
    EXPECT_TRUE(rig.closing.mergeQuestions.empty());
    EXPECT_TRUE(rig.shell.backOffice.requestsTo("POST", u"/sessions/merge"_s).isEmpty());

    rig.prompter.confirmAnswers.push_back(true);
    await(rig.actions().closeSelected());
    ASSERT_EQ(rig.prompter.confirms.size(), 1u);
    // The count is of the sessions to be closed, 1 and 2; the selected session 3, already closed,
    // is not in it.
    EXPECT_EQ(rig.prompter.confirms[0].message, u"2 sélectionnée(s)"_s);
    const auto closings = rig.operations(u"session.closed"_s);
    ASSERT_EQ(closings.size(), 2u);
    for (const OutboxData &op : closings) {
        const Json payload = Json::parse(toStd(op.payloadJson));
        // waiter_id names the signed-in member, 1, and not the sessions' waiter, 9.
        EXPECT_EQ(payload["waiter_id"], 1);
        // True under agent mode; the preview test below, which leaves the print mode alone, gets
        // false.
        EXPECT_EQ(payload["print_report"], true);
    }
    EXPECT_TRUE(rig.printJobs().empty()); // agent mode prints nothing here
    EXPECT_EQ(rig.closing.notices.back(), u"2 session(s) fermée(s)."_s);
    EXPECT_TRUE(j.selectedIds().isEmpty());
}

TEST(SessionJournal, MergeShowsTheReferenceOrTheServersMessage)
{
    struct Case
    {
        FakeReply reply;
        QString notice;
        bool selectionKept;
    };
    // A success may come without a reference, and the notice then ends after the word dans. A
    // refusal's own message is shown as sent, tags included; a failure whose body holds no message
    // gets the fixed text. Both failures keep the selection, which leaves the merge ready to be
    // tried again.
    const std::vector<Case> cases = {
        {FakeReply::json(Json::object()), u"Sessions fusionnées dans"_s, false},
        {FakeReply::json(Json{{"session", {{"reference", "S-0042"}}}}), u"Sessions fusionnées dans S-0042"_s, false},
        {FakeReply::json(Json{{"message", "<b>Sessions déjà fusionnées</b>"}}, 422), u"<b>Sessions déjà fusionnées</b>"_s, true},
        {FakeReply::withStatus(500, Json::array()), u"Fusion impossible. Vérifiez la connexion et la sélection."_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        JournalRig rig(manager(1));
        rig.shell.backOffice.overrideRoute("POST", u"/sessions/merge"_s, c.reply);
        addSessionRow(rig.db(), {.id = 2, .status = u"closed"_s, .ordersCount = 1});
        addSessionRow(rig.db(), {.id = 3, .status = u"closed"_s, .ordersCount = 1});
        rig.load();
        SessionJournalController &j = rig.journal();
        j.setStatusFilter(u"closed"_s);
        j.toggleAll();
        rig.closing.mergeAnswers.push_back(true);
        await(rig.actions().mergeSelected());
        ASSERT_EQ(rig.closing.mergeQuestions.size(), 1u);
        EXPECT_EQ(rig.closing.mergeQuestions[0].countLine, u"2 sélectionnée(s)"_s);
        const auto requests = rig.shell.backOffice.requestsTo("POST", u"/sessions/merge"_s);
        ASSERT_EQ(requests.size(), 1);
        const Json body = requests[0].json();
        EXPECT_EQ(body["waiter_id"], 1);
        // The array is compared in order, 3 before 2, although the selection itself is a QSet,
        // which has no order of its own.
        EXPECT_EQ(body["session_ids"], (Json::array({3, 2})));
        EXPECT_EQ(body["keep_open"], true);
        ASSERT_FALSE(rig.closing.notices.isEmpty());
        EXPECT_EQ(rig.closing.notices.back(), c.notice);
        EXPECT_EQ(j.selectedIds().size(), c.selectionKept ? 2 : 0);
    }
}

TEST(SessionJournal, PreviewOnlyForALinesPrint)
{
    JournalRig rig(manager(1));
    await(rig.services->settings().setPrintPreviewEnabled(true));
    addSessionRow(rig.db(), {.id = 7, .number = 7, .waiterId = 1, .clientUuid = u"s7"_s});
    rig.load();
    SessionJournalController &j = rig.journal();
    const SessionJournalEntry entry = j.openEntries().front();

    rig.closing.previewAnswers.push_back(false);
    // Declining the preview returns false and leaves no trace: neither a print job nor a notice.
    EXPECT_FALSE(await(rig.actions().print(entry)));
    EXPECT_EQ(rig.closing.previews.size(), 1);
    EXPECT_TRUE(rig.printJobs().empty());
    EXPECT_TRUE(rig.closing.notices.isEmpty());

    j.toggle(7);
    await(rig.actions().printSelected());
    // The count stays at the one from the line's print, so the selection went to the printer
    // without asking.
    EXPECT_EQ(rig.closing.previews.size(), 1);
    ASSERT_EQ(rig.printJobs().size(), 1u);
    const Json report = Json::parse(toStd(rig.printJobs()[0].payloadJson))["report"];
    EXPECT_EQ(report["session"], "S-0007");
    EXPECT_EQ(report["closed_at"], "\u2014");
    EXPECT_TRUE(report.contains("online"));

    rig.prompter.confirmAnswers.push_back(true);
    await(rig.actions().confirmCloseOne(j.openEntries().front()));
    EXPECT_EQ(rig.closing.previews.size(), 1);
    EXPECT_EQ(rig.prompter.confirms.back().message, u"S-0007 · Nadia\n\nConfirmez la fermeture de cette session."_s);
    const auto closings = rig.operations(u"session.closed"_s);
    ASSERT_EQ(closings.size(), 1u);
    EXPECT_EQ(Json::parse(toStd(closings[0].payloadJson))["print_report"], false);
    EXPECT_EQ(rig.closing.notices.back(), u"Session fermée."_s);
}

TEST(SessionJournal, DayReportAndDayClose)
{
    // A cashier given the right to close the day, so that the day's line offers its close button.
    JournalRig rig(Json{{"id", 1}, {"role", "cashier"}, {"can_close_day", true}});
    await(rig.services->settings().setReceiptPrintMode(u"agent"_s));
    await(rig.services->settings().setSessionReportShowItems(false));
    addDayRow(rig.db(), 1, u"d1"_s, u"2025-03-14"_s);
    addOrder(rig.db(), {.uuid = u"a"_s, .dayUuid = u"d1"_s, .totalCents = 1250, .cashCents = 1250});
    rig.load();
    SessionJournalController &j = rig.journal();
    const DayJournalEntry day = j.visibleDays().front();
    await(rig.actions().printDay(day));
    ASSERT_EQ(rig.printJobs().size(), 1u); // printed here whatever the mode
    const Json report = Json::parse(toStd(rig.printJobs()[0].payloadJson))["report"];
    EXPECT_EQ(report["date"], "2025-03-14");
    // The day row was given no opening time, and the date stands in its place; the day is still
    // open, so closed_by is empty.
    EXPECT_EQ(report["opened_at"], "2025-03-14");
    EXPECT_EQ(report["closed_by"], "");
    // No items, because the setting is off; no online key either, though the session report in the
    // preview test has one.
    EXPECT_FALSE(report.contains("items"));
    EXPECT_FALSE(report.contains("online"));
    EXPECT_NE(rig.screen->findChild<QWidget *>(u"dayClose_1"_s), nullptr);

    rig.prompter.confirmAnswers.push_back(true);
    await(rig.actions().confirmCloseDay(day));
    EXPECT_EQ(rig.prompter.confirms.back().message,
              u"14/03/2025\n\nFermer la journée de caisse ? Toutes les sessions ouvertes seront cloturées."_s);
    const auto closings = rig.operations(u"day.closed"_s);
    ASSERT_EQ(closings.size(), 1u);
    // Even in agent mode a day's closing carries print_report false, unlike a session's.
    EXPECT_EQ(Json::parse(toStd(closings[0].payloadJson))["print_report"], false);
    EXPECT_EQ(rig.closing.notices.back(), u"Journée fermée."_s);
    // Closing the day does not sign the member out.
    EXPECT_TRUE(rig.services->staff().state().has_value());
}

TEST(SessionJournal, LoadingEndsEvenWhenItFails)
{
    JournalRig rig(manager());
    addSessionRow(rig.db(), {.id = 1});
    rig.load();
    ASSERT_EQ(rig.journal().openEntries().size(), 1u);
    // With the days' table gone the next load fails, after one that succeeded and left a session
    // in the lists.
    executeSql(rig.db(), u"DROP TABLE business_days"_s);
    rig.load();
    EXPECT_FALSE(rig.journal().isLoading());
    EXPECT_FALSE(rig.journal().loadError().isEmpty());
    EXPECT_EQ(rig.journal().openEntries().size(), 1u); // the lists it had
    EXPECT_TRUE(rig.screen->findChild<QWidget *>(u"journalRefresh"_s)->isEnabled());
}

TEST(SessionJournal, MenuRunsTheOrdersScreensClosingAfterLeaving)
{
    JournalRig rig(Json{{"id", 1}, {"role", "cashier"}, {"can_close_day", true}});
    int runs = 0;
    // Its address is what matters: it is the key under which the hook is set and later cleared, so
    // its value is not used.
    const int owner = 0;
    rig.services->ordersScreenCloseDayHook().set(&owner, [&runs]() -> QCoro::Task<> {
        ++runs;
        co_return;
    });
    EXPECT_TRUE(rig.exits().offersCloseDay());
    EXPECT_FALSE(rig.exits().offersCloseSession()); // no close-session hook set
    // The call runs up to its first suspension: the journal has already been left when it returns,
    // but the hook waits until the task is awaited.
    auto running = rig.exits().runCloseDayHook();
    EXPECT_EQ(rig.navigator.currentPage(), rig.below);
    EXPECT_EQ(runs, 0);
    await(std::move(running));
    EXPECT_EQ(runs, 1);

    JournalRig again(Json{{"id", 1}, {"role", "cashier"}, {"can_close_day", true}});
    again.services->ordersScreenCloseDayHook().set(&owner, [&runs]() -> QCoro::Task<> {
        ++runs;
        co_return;
    });
    auto emptied = again.exits().runCloseDayHook();
    // The hook is gone before the task resumes, so the count stays at 1: the hook is looked up
    // after the leaving, not held from the call.
    again.services->ordersScreenCloseDayHook().clear(&owner); // the orders screen closed meanwhile
    await(std::move(emptied));
    EXPECT_EQ(runs, 1);
}

// The clean-up before each load counts its 7 days back from the container's clock.
TEST(SessionJournal, TheCleanUpCountsItsDaysOnTheContainersClock)
{
    JournalRig rig(manager());
    const QDateTime now = rig.clock.nowUtc();
    // Eight days back falls outside the seven and is dropped; six days back falls inside and
    // stays.
    addSessionRow(rig.db(), {.id = 1, .status = u"closed"_s, .openedAt = now.addDays(-8)});
    addSessionRow(rig.db(), {.id = 2, .status = u"closed"_s, .openedAt = now.addDays(-6)});
    rig.load();
    EXPECT_EQ(rig.ids(rig.journal().closedEntries()), std::vector<qint64>{2});
}

TEST(SessionJournal, SignOutLeavesTheLoginScreenAlone)
{
    JournalRig rig(manager());
    await(rig.exits().logout());
    EXPECT_EQ(rig.navigator.depth(), 1);
    // The std::string makes this compare the text; two char pointers would be compared by address.
    EXPECT_EQ(rig.navigator.currentPage()->metaObject()->className(), std::string("LoginScreen"));
    EXPECT_FALSE(rig.services->staff().state().has_value());
}

// A member may leave the journal (back, or a closing from its menu) while it still reads the
// database: what it was reading finishes on the container's services, never on the gone screen.
// This program runs with freed memory scribbled over (see CMakeLists.txt), so a read of the gone
// screen fails here every time, not by chance.
TEST(SessionJournal, LeavingWhileItReadsTouchesNothingOfTheGoneScreen)
{
    for (const bool printing : {false, true}) {
        SCOPED_TRACE(printing ? "printing a day" : "loading");
        JournalRig rig(Json{{"id", 1}, {"role", "cashier"}, {"can_close_day", true}});
        await(rig.services->settings().setSessionReportShowItems(true));
        addSessionRow(rig.db(), {.id = 1});
        addDayRow(rig.db(), 1, u"d1"_s, u"2025-03-14"_s);
        addOrder(rig.db(), {.uuid = u"a"_s, .sessionId = 1, .dayUuid = u"d1"_s, .totalCents = 1250, .cashCents = 1250});
        addLine(rig.db(), u"a"_s, 3, u"Tajine"_s, 1, 1250);
        rig.load();
        ASSERT_EQ(rig.journal().visibleDays().size(), 1u);
        // A copy, because rig.journal() and its lists go with the screen.
        const DayJournalEntry day = rig.journal().visibleDays().front();

        // The journal goes before the database answers.
        auto reading = printing ? rig.actions().printDay(day) : rig.journal().load();
        // From here on rig.screen and rig.journal() must not be touched: the page is removed while
        // the read is pending.
        ASSERT_TRUE(rig.navigator.removePage(rig.screen));
        // Deletions posted with deleteLater wait for the event loop; sending them now destroys the
        // screen before the read resumes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        await(std::move(reading));
        EXPECT_EQ(rig.navigator.currentPage(), rig.below);
        if (printing) {
            EXPECT_EQ(rig.printJobs().size(), 1u) << "the report still goes to the printer";
        }
    }
}
