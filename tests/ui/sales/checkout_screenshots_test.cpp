/*
 * Renders the scheduling, hold, date, time and too-late dialogs to named picture sets. Each test
 * hands renderScreenshots a maker that builds one dialog on the window it is given, and passes
 * when the list of problems that comes back is empty. Texts follow the screenshot language, and
 * dates start from one fixed moment, so the day of the run does not change them.
 */
#include "support/screenshots.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/main_window.h"
#include "ui/sales/date_picker_dialog.h"
#include "ui/sales/hold_dialog.h"
#include "ui/sales/schedule_dialog.h"
#include "till/schedule_planner.h"
#include "ui/sales/time_picker_dialog.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 3, 14), QTime(11, 47), Qt::LocalTime);

AppStrings strings()
{
    return AppStrings::of(screenshotLanguage());
}

void expectNoProblems(const QStringList &problems)
{
    // A non-fatal check, so the renders that follow in the same test still run; joined by line
    // breaks, the problems share one failure message.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace

TEST(CheckoutScreenshots, ScheduleDialog)
{
    expectNoProblems(renderScreenshots(u"schedule_dialog"_s, [](MainWindow &window) -> QWidget * {
        return new ScheduleDialog(&window, strings(), SchedulePlanner::proposals(kNow, 25, 15), kNow, 25, true);
    }));
}

TEST(CheckoutScreenshots, HoldDialogs)
{
    expectNoProblems(renderScreenshots(u"hold_dialog_table"_s, [](MainWindow &window) -> QWidget * {
        return new HoldDialog(&window, strings(), true, true);
    }));
    expectNoProblems(renderScreenshots(u"hold_dialog_takeaway"_s, [](MainWindow &window) -> QWidget * {
        return new HoldDialog(&window, strings(), false, true);
    }));
}

TEST(CheckoutScreenshots, ExactTimePickersAndTightQuestion)
{
    expectNoProblems(renderScreenshots(u"schedule_date_picker"_s, [](MainWindow &window) -> QWidget * {
        // Counted from 14 March, the three dates are the 14th, the 16th and the 15th.
        return new DatePickerDialog(&window, strings(), kNow.date(), kNow.date().addDays(2), kNow.date().addDays(1));
    }));
    expectNoProblems(renderScreenshots(u"schedule_time_picker"_s, [](MainWindow &window) -> QWidget * {
        return new TimePickerDialog(&window, strings(), QTime(19, 45));
    }));
    expectNoProblems(renderScreenshots(u"schedule_too_late"_s, [](MainWindow &window) -> QWidget * {
        const AppStrings texts = strings();
        return new ConfirmDialog(&window, ConfirmRequest{texts.tooLate(), SchedulePlanner::tightMessage(20),
                                                         texts.continueLabel(), texts.chooseAnotherTime()});
    }));
}
