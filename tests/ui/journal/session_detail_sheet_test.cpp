/*
 * Checks the session detail sheet in two ways. Two tests build it straight from a
 * SessionDetailSheetData on a bare anchor widget, which needs no database and shows how single
 * fields decide what the sheet contains. The others seed a JournalRig, load it, open an entry
 * through the journal screen and wait for the sheet to turn up under the navigator, so that
 * rights, settings and print jobs take part. In those tests the rows must be added before the
 * load, since the entries are taken from the loaded lists.
 */
#include "ui/journal/journal_rig.h"
#include "ui/journal/session_detail_sheet.h"

#include "printing/report_payloads.h"
#include "support/wait_until.h"
#include "support/screenshots.h"
#include "support/taps.h"
#include "ui/kit/toggle_switch.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Polls for the sheet, because its callers get no pointer from openDetail and it may come later.
// The wait's own result is dropped: on a timeout the pointer stays null, so callers assert on it
// before use.
SessionDetailSheet *waitForSheet(JournalRig &rig)
{
    SessionDetailSheet *sheet = nullptr;
    (void)waitUntil([&] {
        sheet = rig.navigator.findChild<SessionDetailSheet *>();
        return sheet != nullptr;
    });
    return sheet;
}

} // namespace

// Sold products whose lines do not make the session's figures say so under their list, even when
// none is left to list; sound ones say nothing.
TEST(SessionDetailSheet, SoldProductsThatDoNotMakeTheFiguresSaySo)
{
    // The first and second cases differ only in the flag, the second and third only in the list,
    // so the warning is tied to the flag and not to the products.
    const std::pair<SoldItems, bool> cases[] = {
        {SoldItems{{SoldItem{u"Harira"_s, 1, 1500}}, false}, false},
        {SoldItems{{SoldItem{u"Harira"_s, 1, 1500}}, true}, true},
        {SoldItems{{}, true}, true},
    };
    for (const auto &[items, warned] : cases) {
        SCOPED_TRACE(items.items.size());
        SCOPED_TRACE(warned);
        QWidget anchor;
        anchor.resize(1366, 768);
        SessionDetailSheetData data;
        data.entry.session.id = 3;
        data.reference = u"S-3"_s;
        data.items = items;
        data.formatDateTime = [](const std::optional<QDateTime> &t) { return ReportPayloads::journalDateTime(t); };
        data.money = [](qint64 cents) { return QString::number(cents); };
        auto *sheet = new SessionDetailSheet(&anchor, data);
        const QLabel *warning = sheet->findChild<QLabel *>(u"soldProductsLinesDamaged"_s);
        EXPECT_EQ(warning != nullptr, warned);
        if (warning) {
            EXPECT_EQ(warning->text(), data.strings.orderLinesDamaged());
            EXPECT_TRUE(warning->isVisibleTo(sheet));
        }
        // Deleted at the end of each case, so the next one starts without a sheet left from this
        // one.
        delete sheet;
    }
}

TEST(SessionDetailSheet, OnlineLineOnlyWithOnlinePayments)
{
    // One cent is the least amount above zero, so it pins the limit: at 0 the line is not built at
    // all, at 1 it is.
    for (const qint64 online : {0, 1}) {
        SCOPED_TRACE(online);
        QWidget anchor;
        anchor.resize(1366, 768);
        SessionDetailSheetData data;
        data.entry.session.id = 3;
        data.entry.totals.onlineCents = online;
        data.reference = u"S-3"_s;
        data.formatDateTime = [](const std::optional<QDateTime> &t) { return ReportPayloads::journalDateTime(t); };
        data.money = [](qint64 cents) { return QString::number(cents); };
        auto *sheet = new SessionDetailSheet(&anchor, data);
        EXPECT_EQ(sheet->findChild<QWidget *>(u"onlineValue"_s) != nullptr, online > 0);
        // No closing time was given, so the formatter gets an empty optional and returns the dash.
        EXPECT_EQ(sheet->findChild<QLabel *>(u"closedValue"_s)->text(), u"\u2014"_s);
        EXPECT_EQ(sheet->printButton(), nullptr);
        EXPECT_EQ(sheet->closeSessionButton(), nullptr);
        delete sheet;
    }
}

TEST(SessionDetailSheet, SwitchIsStoredOnlyByAPrint)
{
    JournalRig rig(manager(1));
    // Starts from a stored off, so that the value 1 read further down can only come from the
    // print.
    await(rig.services->settings().setSessionReportShowItems(false));
    addSessionRow(rig.db(), {.id = 4, .number = 4, .waiterId = 1, .clientUuid = u"s4"_s});
    addOrder(rig.db(), {.uuid = u"a"_s, .sessionId = 4, .totalCents = 1500, .cashCents = 1500});
    addLine(rig.db(), u"a"_s, 3, u"Thé"_s, 3, 1500);
    rig.load();
    rig.screen->openDetail(rig.journal().openEntries().front());
    SessionDetailSheet *sheet = waitForSheet(rig);
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->productsSwitch()->isChecked());
    EXPECT_FALSE(sheet->productsList()->isVisibleTo(sheet));
    // A tap on the switch's line, its title, turns it on.
    settleLayouts();
    auto *title = sheet->findChild<QLabel *>(u"printSoldProducts_title"_s);
    ASSERT_NE(title, nullptr);
    taps::on(title);
    EXPECT_TRUE(sheet->productsSwitch()->isChecked());
    EXPECT_TRUE(sheet->productsList()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->findChild<QLabel *>(u"productTotal0"_s)->text(), rig.journal().money(1500));
    // The tap changed the sheet alone; the stored value is still off until printing.
    EXPECT_EQ(readSetting(rig.shell.database, u"zanto_session_report_show_items"_s), u"0"_s);

    ASSERT_NE(sheet->printButton(), nullptr);
    QTest::mouseClick(sheet->printButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !rig.printJobs().empty(); }));
    ASSERT_EQ(rig.printJobs().size(), 1u);
    EXPECT_EQ(readSetting(rig.shell.database, u"zanto_session_report_show_items"_s), u"1"_s);
    const Json report = Json::parse(toStd(rig.printJobs()[0].payloadJson))["report"];
    // The payload carries the line's total in units, not cents: 1500 cents become 15.0 for the
    // three glasses together.
    EXPECT_EQ(report["items"], (Json::array({{{"name", "Thé"}, {"quantity", 3}, {"total", 15.0}}})));
    EXPECT_TRUE(rig.journal().showItems() == false); // the journal's copy waits for the next load
}

TEST(SessionDetailSheet, CloseButtonByRightsAndClosesTheSheetFirst)
{
    {
        SCOPED_TRACE("cashier on another waiter's session");
        JournalRig rig(cashier(2));
        addSessionRow(rig.db(), {.id = 4, .waiterId = 9});
        rig.load();
        rig.screen->openDetail(rig.journal().openEntries().front());
        SessionDetailSheet *sheet = waitForSheet(rig);
        ASSERT_NE(sheet, nullptr);
        // Printing is open to this cashier, closing is not: the session belongs to waiter 9 and
        // the member is 2.
        EXPECT_EQ(sheet->closeSessionButton(), nullptr);
        EXPECT_NE(sheet->printButton(), nullptr);
    }
    {
        SCOPED_TRACE("manager");
        JournalRig rig(manager(1));
        addSessionRow(rig.db(), {.id = 4, .waiterId = 9});
        rig.load();
        rig.screen->openDetail(rig.journal().openEntries().front());
        // A QPointer, since the click may lead to the sheet's deletion; it then turns null, and
        // the check after the click accepts a sheet that is gone as well as one that is closed.
        QPointer<SessionDetailSheet> sheet = waitForSheet(rig);
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->closeSessionButton(), nullptr);
        QTest::mouseClick(sheet->closeSessionButton(), Qt::LeftButton);
        EXPECT_FALSE(sheet && sheet->isOpen());
        ASSERT_TRUE(waitUntil([&] { return !rig.prompter.confirms.empty(); }));
        ASSERT_EQ(rig.prompter.confirms.size(), 1u);
        EXPECT_EQ(rig.prompter.confirms[0].title, u"Fermer la session"_s);
    }
    {
        SCOPED_TRACE("closed session");
        JournalRig rig(manager(1));
        addSessionRow(rig.db(), {.id = 4, .waiterId = 1, .status = u"closed"_s, .ordersCount = 1});
        rig.load();
        rig.journal().setStatusFilter(u"closed"_s);
        rig.screen->openDetail(rig.journal().closedEntries().front());
        SessionDetailSheet *sheet = waitForSheet(rig);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->closeSessionButton(), nullptr);
    }
}
