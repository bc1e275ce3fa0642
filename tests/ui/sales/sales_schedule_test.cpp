/*
 * Drives the scheduling of an order through the real dialogs, from the list of proposals to the
 * date and time pickers and the tight-time question, and checks what ends up in the cart. A test
 * fills the cart, starts openSchedule as a task, answers the overlays in the order they appear,
 * and only then awaits the task, which cannot finish while a dialog waits for an answer. Expected
 * times and texts are mostly computed with SchedulePlanner from the server's time and the
 * preparation estimate. The clock-change test goes on to payment, the recorded order and its
 * outgoing payload.
 */
#include "checkout_rig.h"

#include "printing/print_service.h"
#include "session/terminal_config_controller.h"
#include "support/accessibility_driver.h"
#include "support/zone_guard.h"
#include "till/schedule_planner.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/plain_label.h"
#include "ui/sales/date_picker_dialog.h"
#include "ui/sales/schedule_dialog.h"
#include "ui/sales/tap_row.h"
#include "ui/sales/time_picker_dialog.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class SalesScheduleTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the cart, the database and the saved
    // settings do not carry over from one to the next.
    CheckoutRig rig;

    // Time is asked of the settings service rather than the system clock, so that expectations
    // start from the application's own idea of now.
    QDateTime now() { return await(rig.services->settings().serverNow()); }
    // Asks the print service for the preparation minutes of the cart as it stands, so call it
    // after fillCart. Each line must have an itemId, since the optional is dereferenced unchecked.
    int estimate()
    {
        Json lines = Json::array();
        for (const CartLineModel &line : rig.cart().state().lines)
            lines.push_back(Json{{"item_id", *line.itemId}, {"quantity", line.quantity}});
        return await(rig.services->printService().previewPreparationMinutes(lines));
    }
    // A finger's tap, or (accessible) the press action an assistive tool offers.
    void tapRow(ScheduleDialog *dialog, const QString &name, bool accessible = false)
    {
        for (TapRow *row : dialog->rows())
            if (row->objectName() == name) {
                if (!accessible) {
                    QTest::mouseClick(row, Qt::LeftButton);
                    return;
                }
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
                // A fatal assertion needs a function returning void, and it leaves only this
                // helper: the calling test carries on after the failure, as it does when no row
                // matches.
                ASSERT_TRUE(face && face->actionInterface());
                accessibility::press(face);
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
};

TEST_F(SalesScheduleTest, DialogOffersThePlannedProposalsAndSetsTheChosenOne)
{
    rig.fillCart();
    // Both values are read before the dialog opens, because the expected proposals are worked out
    // from them.
    const int preparation = estimate();
    const QDateTime opened = now();
    auto task = rig.checkout().openSchedule();
    auto *dialog = rig.waitForOverlay<ScheduleDialog>();
    ASSERT_NE(dialog, nullptr);
    const QList<QDateTime> expected = SchedulePlanner::proposals(opened, preparation, 15);
    // Rows are numbered in the planner's order, so this checks the order of the proposals as well
    // as their texts.
    for (int i = 0; i < expected.size(); ++i) {
        auto *title = dialog->findChild<QLabel *>(u"scheduleProposal_%1_title"_s.arg(i));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), SchedulePlanner::formatSchedule(expected[i], opened));
        auto *subtitle = dialog->findChild<QLabel *>(u"scheduleProposal_%1_subtitle"_s.arg(i));
        EXPECT_EQ(subtitle->text(), SchedulePlanner::proposalSubtitle(expected[i], opened, preparation));
    }
    EXPECT_EQ(dialog->findChild<TapRow *>(u"scheduleClear"_s), nullptr); // nothing scheduled yet
    for (TapRow *row : dialog->rows())
        EXPECT_FALSE(row->accessibleName().isEmpty());
    // Taking the second proposal shows that the tapped row counts, not simply the first. The
    // planner must therefore return at least two.
    tapRow(dialog, u"scheduleProposal_1"_s);
    await(std::move(task));
    EXPECT_EQ(rig.cart().state().scheduledAt, expected[1]);

    // Scheduled now: the removal entry is offered and clears it, pressed as an assistive tool does.
    auto again = rig.checkout().openSchedule();
    dialog = rig.waitForOverlay<ScheduleDialog>();
    ASSERT_NE(dialog, nullptr);
    tapRow(dialog, u"scheduleClear"_s, true);
    await(std::move(again));
    EXPECT_FALSE(rig.cart().state().scheduledAt.has_value());
}

TEST_F(SalesScheduleTest, TableCartOrWaiterGetsNoDialog)
{
    rig.fillCart();
    rig.cart().selectTable(3);
    // Awaited directly, with no overlay to answer: the call has to return by itself when
    // scheduling does not apply.
    await(rig.checkout().openSchedule());
    rig.cart().selectTable(std::nullopt);
    // The table is released first, so that only the staff can be the reason this time. The role is
    // cashier; it is can_use_off_premise set to false that withholds scheduling.
    rig.signIn(Json{{"id", 7}, {"role", "cashier"}, {"can_use_off_premise", false}});
    await(rig.checkout().openSchedule());
    EXPECT_EQ(rig.window->findChild<ScheduleDialog *>(), nullptr);
}

TEST_F(SalesScheduleTest, ExactTimePickersStayWithinTheAdvanceAndTightTimesAsk)
{
    // Must be saved and loaded before the dialog opens. An advance of 3 days means today plus
    // three, hence the four date rows expected below.
    Json config = Json{{"settings", {{"scheduled_orders", {{"slot_minutes", 10}, {"max_advance_days", 3}}}}}};
    await(rig.services->settings().saveTerminalConfig(config));
    await(rig.services->terminalConfig()._load());
    rig.fillCart();
    const int preparation = estimate();
    // The tight time lies preparation - 1 minutes ahead, so an estimate of 1 would put it at the
    // present minute. With 20, for example, it falls 19 minutes from now.
    ASSERT_GT(preparation, 1);
    // Five hours ahead, this gives the pickers a time to start from and the refused question a
    // schedule to keep.
    const QDateTime earlier = now().addSecs(5 * 3600);
    rig.cart().selectScheduledAt(earlier);

    // A time just inside the preparation time: the tight question; another time keeps the schedule.
    const QDateTime opened = now();
    const QTime tightTime = opened.addSecs(static_cast<qint64>(preparation - 1) * 60).toLocalTime().time();
    // The order matters: cancelling first leaves `earlier` in the cart, so the second round meets
    // the same starting values. Confirming first would replace it and break the checks on the
    // preselected day and time.
    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing);
        auto task = rig.checkout().openSchedule();
        auto *dialog = rig.waitForOverlay<ScheduleDialog>();
        ASSERT_NE(dialog, nullptr);
        tapRow(dialog, u"scheduleCustom"_s);
        auto *dates = rig.waitForOverlay<DatePickerDialog>();
        ASSERT_NE(dates, nullptr);
        EXPECT_EQ(dates->firstDate(), SchedulePlanner::firstDate(opened));
        EXPECT_EQ(dates->lastDate(), SchedulePlanner::firstDate(opened).addDays(3));
        EXPECT_EQ(dates->rows().size(), 4);
        EXPECT_EQ(dates->selected(), earlier.toLocalTime().date()); // the cart's day first
        dates->select(SchedulePlanner::firstDate(opened).addDays(9)); // beyond the advance: refused
        EXPECT_EQ(dates->selected(), earlier.toLocalTime().date());
        // The first row is firstDate, the day that `expected` is combined with further down.
        QTest::mouseClick(dates->rows().first(), Qt::LeftButton);
        ASSERT_TRUE(rig.tapInOverlay(u"datePickerConfirm"_s));
        auto *times = rig.waitForOverlay<TimePickerDialog>();
        ASSERT_NE(times, nullptr);
        // The picker works in whole minutes, so the seconds are dropped before comparing: 14:07:42
        // is offered as 14:07.
        EXPECT_EQ(times->selected(), QTime(earlier.toLocalTime().time().hour(), earlier.toLocalTime().time().minute()));
        times->setTime(tightTime);
        ASSERT_TRUE(rig.tapInOverlay(u"timePickerConfirm"_s));
        auto *question = rig.waitForOverlay<ConfirmDialog>();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->titleLabel()->text(), AppStrings::of(u"fr"_s).tooLate());
        EXPECT_EQ(question->messageLabel()->text(), SchedulePlanner::tightMessage(preparation));
        EXPECT_EQ(question->cancelButton()->text(), AppStrings::of(u"fr"_s).chooseAnotherTime());
        ASSERT_TRUE(rig.tapInOverlay(keepGoing ? u"confirmButton"_s : u"cancelButton"_s));
        await(std::move(task));
        const QDateTime expected = SchedulePlanner::combine(SchedulePlanner::firstDate(opened), tightTime);
        EXPECT_EQ(rig.cart().state().scheduledAt, keepGoing ? expected : earlier);
    }
}

TEST_F(SalesScheduleTest, CancelledPickerKeepsTheSchedule)
{
    rig.fillCart();
    const QDateTime earlier = now().addSecs(4 * 3600);
    rig.cart().selectScheduledAt(earlier);
    auto task = rig.checkout().openSchedule();
    auto *dialog = rig.waitForOverlay<ScheduleDialog>();
    ASSERT_NE(dialog, nullptr);
    tapRow(dialog, u"scheduleCustom"_s);
    ASSERT_NE(rig.waitForOverlay<DatePickerDialog>(), nullptr);
    // Cancelling the date ends the whole task: no time picker follows, and the list of proposals
    // does not need another answer.
    ASSERT_TRUE(rig.tapInOverlay(u"datePickerCancel"_s));
    await(std::move(task));
    EXPECT_EQ(rig.cart().state().scheduledAt, earlier);
}

TEST_F(SalesScheduleTest, AnEstimateThatCannotBeReadShowsTheFixedTextAlone)
{
    rig.fillCart();
    // Dropped after the cart is filled, so that the failure happens inside openSchedule. It must
    // end there with a message, without a dialog and without touching the schedule.
    executeSql(rig.db(), u"DROP TABLE categories"_s);
    await(rig.checkout().openSchedule());
    EXPECT_EQ(rig.snackText(), AppStrings::of(u"fr"_s).actionFailed());
    EXPECT_FALSE(rig.cart().state().scheduledAt.has_value());
}

// An exact time in an hour the clocks skip, hours ahead: taken as the clocks read it all the way,
// with no tight-time question, shown so in the cart, recorded by the checkout and sent so.
TEST(SalesSchedule, ATimeTheClocksSkipIsTakenAsTheyReadItFromPickerToOrder)
{
    struct Case
    {
        const char *zone;
        QDateTime now; // UTC: the evening before, in the zone
        QDate date;
        QTime picked;
        QDateTime taken; // UTC
        QString shown;
        std::string sent;
    };
    // The skipped time is read with the offset in force before the change. In Santiago 00:30 at
    // UTC-4 is 04:30 UTC, which the clocks, by then at UTC-3, show as 01:30. In Paris 02:30 at
    // UTC+1 is 01:30 UTC, shown as 03:30 at UTC+2.
    const QList<Case> cases{
        // Midnight skipped: the day starts at 01:00.
        {"America/Santiago", QDateTime(QDate(2026, 9, 6), QTime(2, 0), Qt::UTC), QDate(2026, 9, 6), QTime(0, 30),
         QDateTime(QDate(2026, 9, 6), QTime(4, 30), Qt::UTC), u"06/09 01:30"_s, "2026-09-06T04:30:00.000Z"},
        // Spring forward: 02:00 becomes 03:00.
        {"Europe/Paris", QDateTime(QDate(2027, 3, 27), QTime(22, 0), Qt::UTC), QDate(2027, 3, 28), QTime(2, 30),
         QDateTime(QDate(2027, 3, 28), QTime(1, 30), Qt::UTC), u"28/03 03:30"_s, "2027-03-28T01:30:00.000Z"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zone);
        // Declared before the rig, so the zone is in place when the rig is built and is released
        // only after the rig is destroyed, in each round.
        const ZoneGuard zone(c.zone);
        CheckoutRig rig;
        // Set before the cart is filled and the dialog opened, so that the chosen date is the next
        // day in the zone and within reach of the picker.
        rig.clock.set(c.now);
        rig.fillCart();

        auto task = rig.checkout().openSchedule();
        auto *dialog = rig.waitForOverlay<ScheduleDialog>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<TapRow *>(u"scheduleCustom"_s), Qt::LeftButton);
        auto *dates = rig.waitForOverlay<DatePickerDialog>();
        ASSERT_NE(dates, nullptr);
        dates->select(c.date);
        // select() ignores a date out of range without any error, so the selection is checked
        // before confirming.
        ASSERT_EQ(dates->selected(), c.date);
        ASSERT_TRUE(rig.tapInOverlay(u"datePickerConfirm"_s));
        auto *times = rig.waitForOverlay<TimePickerDialog>();
        ASSERT_NE(times, nullptr);
        times->setTime(c.picked);
        ASSERT_TRUE(rig.tapInOverlay(u"timePickerConfirm"_s));
        ConfirmDialog *question = nullptr;
        // Waits for either outcome, the schedule being set or a question opening. Waiting for the
        // schedule alone would only time out if a question appeared, without saying why.
        ASSERT_TRUE(waitUntil([&] {
            question = rig.window->findChild<ConfirmDialog *>();
            return rig.cart().state().scheduledAt.has_value() || (question && question->isOpen());
        }));
        if (question && question->isOpen()) {
            ADD_FAILURE() << "asked: " << question->titleLabel()->text().toStdString();
            // The question is already a failure; answering it lets the task end, so that the await
            // below does not hang.
            ASSERT_TRUE(rig.tapInOverlay(u"cancelButton"_s));
        }
        await(std::move(task));
        const std::optional<QDateTime> scheduled = rig.cart().state().scheduledAt;
        ASSERT_TRUE(scheduled && scheduled->isValid());
        EXPECT_EQ(scheduled->toUTC(), c.taken);
        // formatSchedule gets UTC for now, yet the text shows the zone's own clock, with the date
        // because the order is for another day.
        EXPECT_EQ(SchedulePlanner::formatSchedule(*scheduled, c.now), c.shown);

        auto checkout = rig.checkout().checkout();
        // The payment answers the checkout already under way, which is why the task is awaited
        // only afterwards.
        rig.pay(PaymentOutcome{PaymentMethod::cash, 3300, 0, {}, {}, {}});
        await(std::move(checkout));
        EXPECT_NE(rig.snackText(), SalesCheckout::kScheduleExpired);
        // Fatal, because front() on an empty list is undefined.
        ASSERT_EQ(rig.orders().size(), 1u);
        EXPECT_EQ(rig.orders().front().scheduledFor, c.taken);
        // The payload carries the instant in UTC with milliseconds, not the local time shown in
        // the cart.
        EXPECT_EQ(rig.payloadOf(u"order.created"_s)["scheduled_for"], c.sent);
    }
}

TEST(TimePickerDialog, StepsWrapAroundTheClock)
{
    QWidget host;
    auto *dialog = new TimePickerDialog(&host, AppStrings::of(u"fr"_s), QTime(23, 59));
    // Hours and minutes wrap separately, without a carry. From 23:59 one minute more gives 23:00,
    // and one hour more gives 00:00; a carry would have ended at 01:00. One minute back then gives
    // 00:59, not 23:59.
    dialog->stepMinute(1);
    dialog->stepHour(1);
    EXPECT_EQ(dialog->selected(), QTime(0, 0));
    dialog->stepMinute(-1);
    EXPECT_EQ(dialog->selected(), QTime(0, 59));
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    // Deleting a child removes it from its parent, so `host` does not delete it a second time when
    // it goes out of scope.
    delete dialog;
}

} // namespace
