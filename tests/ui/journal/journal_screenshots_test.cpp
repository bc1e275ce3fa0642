/*
 * Renders the session journal, its detail sheet and its search dialog from one seeded database and
 * expects no complaint from the renders. One factory builds a new journal screen per call; before
 * each batch a new settle callback is set, which loads the screen it is given and brings it to the
 * wanted state. The options object is shared, so the services and the pushed flag carry over while
 * settle is replaced. Problems gather in one list that is judged at the end, so a bad state does
 * not hide the later ones.
 */
#include "ui/journal/journal_rig.h"
#include "ui/journal/session_detail_sheet.h"

#include "support/wait_until.h"
#include "support/screenshots.h"
#include "ui/kit/main_window.h"
#include "ui/widgets/field_keyboard.h"

#include <QLineEdit>

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void fill(JournalRig &rig)
{
    ZantoDatabase &db = rig.db();
    addStaffRow(db, 1, u"Nadia"_s, u"manager"_s);
    addStaffRow(db, 5, u"Karim Benali"_s, u"waiter"_s);
    const QDateTime morning(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC);
    addSessionRow(db, {.id = 12, .number = 12, .waiterId = 5, .openedAt = morning});
    addSessionRow(db, {.id = 11, .number = 11, .waiterId = 1, .openedAt = morning.addSecs(1800)});
    // The parts add up to the sales: 120000 + 54550 + 10000 = 184550 cents. It closes 28800
    // seconds, eight hours, after opening, at 16:30 the day before.
    addSessionRow(db, {.id = 9, .number = 9, .waiterId = 5, .status = u"closed"_s, .openedAt = morning.addDays(-1),
                       .closedAt = morning.addDays(-1).addSecs(28800), .ordersCount = 23, .salesTotalCents = 184550,
                       .cashTotalCents = 120000, .cardTotalCents = 54550, .onlineTotalCents = 10000});
    addDayRow(db, 2, u"d2"_s, u"2026-03-14"_s);
    addDayRow(db, 1, u"d1"_s, u"2026-03-13"_s, u"closed"_s);
    addOrder(db, {.uuid = u"a"_s, .sessionId = 12, .dayUuid = u"d2"_s, .totalCents = 4500, .cashCents = 4500});
    addOrder(db, {.uuid = u"b"_s, .sessionId = 12, .dayUuid = u"d2"_s, .method = u"card"_s, .totalCents = 12000});
    addLine(db, u"a"_s, 3, u"Thé à la menthe"_s, 3, 4500);
    addLine(db, u"b"_s, 4, u"Tajine poulet citron"_s, 1, 12000);
}

} // namespace

TEST(JournalScreenshots, TheJournalItsDialogsAndItsSheetFitEveryScreen)
{
    JournalRig rig(manager(1));
    fill(rig);
    await(rig.services->settings().setSessionReportShowItems(true));
    const auto journal = [&rig] {
        // The cast gives the lambda the return type QWidget *; the settle callbacks cast back to
        // SessionJournalScreen, which holds as long as this factory builds nothing else.
        return static_cast<QWidget *>(
            new SessionJournalScreen(*rig.services, rig.deps()));
    };
    // The return type is spelled out because a lambda without it would return the controller by
    // value.
    const auto loaded = [](QWidget *shown) -> SessionJournalController & {
        SessionJournalController &controller = static_cast<SessionJournalScreen *>(shown)->controller();
        await(controller.load());
        return controller;
    };
    ScreenshotOptions options;
    options.services = rig.services;
    // Staff reach the journal from the orders screen: it is always pushed.
    options.pushed = true;
    QStringList problems;

    options.settle = [&](QWidget *shown) {
        SessionJournalController &controller = loaded(shown);
        controller.setStatusFilter(u"all"_s);
        controller.toggle(9);
    };
    problems << renderScreenshots(u"journal_sessions"_s, journal, options);

    options.settle = [&](QWidget *shown) {
        SessionJournalController &controller = loaded(shown);
        static_cast<SessionJournalScreen *>(shown)->openDetail(controller.openEntries().front());
        // The sheet is sought under the window, not under the screen. A failed assertion here
        // leaves only this callback, not the test.
        ASSERT_TRUE(waitUntil([&] { return shown->window()->findChild<SessionDetailSheet *>(); }));
    };
    problems << renderScreenshots(u"journal_detail_sheet"_s, journal, options);

    options.settle = [&](QWidget *shown) {
        SessionJournalController &controller = loaded(shown);
        controller.setStatusFilter(u"open"_s);
        // No staff row has the role cook, so the list comes out empty though two sessions are
        // open.
        controller.setRoleFilter(u"cook"_s);
    };
    problems << renderScreenshots(u"journal_empty"_s, journal, options);

    // The search typed on the till's keys, docked under the journal.
    options.settle = [&](QWidget *shown) {
        loaded(shown).setStatusFilter(u"all"_s);
        auto *field = shown->findChild<QLineEdit *>(u"journalSearchField"_s);
        QTest::mouseClick(field, Qt::LeftButton);
        ASSERT_NE(FieldKeyboard::keyboardOf(field), nullptr);
    };
    problems << renderScreenshots(u"journal_search_keys"_s, journal, options);
    options.settle = [&](QWidget *shown) {
        loaded(shown);
        static_cast<SessionJournalScreen *>(shown)->showSearchDialog();
        ASSERT_TRUE(waitUntil([&] { return shown->window()->findChild<QWidget *>(u"journalSearchDialog"_s); }));
    };
    problems << renderScreenshots(u"journal_search_dialog"_s, journal, options);

    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}
