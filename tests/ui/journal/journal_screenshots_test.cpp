#include "ui/journal/closing_dialogs.h"
#include "ui/journal/closing_flows.h"
#include "ui/journal/journal_rig.h"
#include "ui/journal/session_detail_sheet.h"

#include "core/money.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("ZANTO_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
    QDir().mkpath(dir);
    return dir;
}

void save(QWidget &window, const QString &name, const QString &locale, const QSize &size)
{
    QTest::qWait(30);
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), size);
    const QString file = screenshotDir() + u"/journal_%1_%2_%3x%4.png"_s.arg(name, locale).arg(size.width()).arg(size.height());
    EXPECT_TRUE(image.save(file)) << file.toStdString();
}

void fill(JournalRig &rig)
{
    ZantoDatabase &db = rig.db();
    addStaffRow(db, 1, u"Nadia"_s, u"manager"_s);
    addStaffRow(db, 5, u"Karim Benali"_s, u"waiter"_s);
    const QDateTime morning(QDate(2026, 3, 14), QTime(8, 30), Qt::UTC);
    addSessionRow(db, {.id = 12, .number = 12, .waiterId = 5, .openedAt = morning});
    addSessionRow(db, {.id = 11, .number = 11, .waiterId = 1, .openedAt = morning.addSecs(1800)});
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

CloseSessionQuestion sessionQuestion(const AppStrings &t)
{
    CloseSessionQuestion q;
    q.title = t.closeSession();
    q.message = t.confirmCloseSession();
    q.countLine = u"2 "_s + t.talons();
    q.totalLine = t.sessionTotal() + u" : "_s + Money::format(16500);
    q.cashLabel = ClosingFlows::countedCashLabel;
    q.cashHint = Money::format(4500);
    q.noteLabel = ClosingFlows::closeNoteLabel;
    q.itemsLabel = t.printSoldProducts();
    q.cancelText = t.cancel();
    q.confirmText = t.closeSession();
    return q;
}

CloseDayQuestion dayQuestion(const AppStrings &t)
{
    CloseDayQuestion q;
    q.title = t.closeDay();
    q.message = t.confirmCloseDay();
    q.countLine = u"2 "_s + t.talons();
    q.totalLine = t.sessionTotal() + u" : "_s + Money::format(16500);
    q.splitLine = t.paymentCash() + u" : "_s + Money::format(4500) + u" · "_s + t.paymentCard() + u" : "_s
                  + Money::format(12000) + u" · "_s + t.filterUnpaid() + u" : "_s + Money::format(0);
    q.reportLabel = ClosingFlows::dayReportLabel;
    q.itemsLabel = t.printSoldProducts();
    q.cancelText = t.cancel();
    q.confirmText = t.closeDay();
    return q;
}

} // namespace

TEST(JournalScreenshots, DialogsJournalAndSheetInFrenchAndArabic)
{
    for (const QString &locale : {u"fr"_s, u"ar"_s}) {
        for (const QSize size : {QSize(1366, 768), QSize(768, 1366)}) {
            SCOPED_TRACE(QString(locale + u" "_s + QString::number(size.width())).toStdString());
            JournalRig rig(manager(1));
            rig.services->setLocale(locale);
            rig.navigator.resize(size);
            rig.navigator.show();
            fill(rig);
            rig.load();
            rig.journal().setStatusFilter(u"all"_s);
            rig.journal().toggle(9);
            save(rig.navigator, u"sessions"_s, locale, size);
            rig.journal().toggle(9);

            const AppStrings texts = rig.services->strings();
            auto *closeSession = new CloseSessionDialog(&rig.navigator, sessionQuestion(texts));
            closeSession->open();
            save(rig.navigator, u"close_session"_s, locale, size);
            closeSession->reject();
            auto *closeDay = new CloseDayDialog(&rig.navigator, dayQuestion(texts));
            closeDay->open();
            save(rig.navigator, u"close_day"_s, locale, size);
            closeDay->reject();
            QTest::qWait(10);

            await(rig.services->settings().setSessionReportShowItems(true));
            rig.load();
            rig.screen->openDetail(rig.journal().openEntries().front());
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.navigator.findChild<SessionDetailSheet *>() != nullptr; }, 5000));
            save(rig.navigator, u"detail_sheet"_s, locale, size);
            rig.navigator.findChild<SessionDetailSheet *>()->reject();
            QTest::qWait(10);

            rig.journal().setStatusFilter(u"open"_s);
            rig.journal().setRoleFilter(u"cook"_s);
            save(rig.navigator, u"empty"_s, locale, size);
        }
    }
}
