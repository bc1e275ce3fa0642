/*
 * Renders the session and day closing dialogs as screenshots and fails if a render hands back any
 * problem text. Two helpers fill the dialog questions with fixed amounts and with words from the
 * container's string table. Each test passes renderScreenshots a factory that builds one dialog on
 * the window it is given, then joins the returned problems into a single check. The first test
 * keeps the default shots, while the second asks for every language and lays a printer notice over
 * the window.
 */
#include "ui/closing/closing_dialogs.h"
#include "ui/closing/closing_kind.h"

#include "core/money.h"
#include "support/printer_notice.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

CloseSessionQuestion sessionQuestion(const AppStrings &t)
{
    CloseSessionQuestion q;
    q.title = t.closeSession();
    q.message = t.confirmCloseSession();
    q.countLine = u"2 "_s + t.talons();
    q.totalLine = t.sessionTotal() + u" : "_s + Money::format(16500);
    q.cashLabel = ClosingKind::countedCashLabel;
    // The hint is the same 4500 that the day question shows as its cash part, so both dialogs tell
    // one story.
    q.cashHint = Money::format(4500);
    q.noteLabel = ClosingKind::closeNoteLabel;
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
    // The parts add up to the total above: 4500 cash + 12000 card + 0 unpaid = 16500. Keep the sum
    // right when changing an amount, or the pictures show figures that contradict each other.
    q.splitLine = t.paymentCash() + u" : "_s + Money::format(4500) + u" · "_s + t.paymentCard() + u" : "_s
                  + Money::format(12000) + u" · "_s + t.filterUnpaid() + u" : "_s + Money::format(0);
    q.reportLabel = ClosingKind::dayReportLabel;
    q.itemsLabel = t.printSoldProducts();
    q.cancelText = t.cancel();
    q.confirmText = t.closeDay();
    return q;
}

} // namespace

TEST(ClosingScreenshots, TheClosingDialogsFitEveryScreen)
{
    ShellFixture shell;
    ServiceContainer &services = shell.makeServices();
    ScreenshotOptions dialogs;
    dialogs.services = &services;
    QStringList problems;
    // The strings are read inside the factory, when the dialog is built, so a language chosen just
    // before that point reaches the dialog.
    problems << renderScreenshots(u"closing_session"_s, [&services](MainWindow &window) -> QWidget * {
        return new CloseSessionDialog(&window, sessionQuestion(services.strings()));
    }, dialogs);
    problems << renderScreenshots(u"closing_day"_s, [&services](MainWindow &window) -> QWidget * {
        return new CloseDayDialog(&window, dayQuestion(services.strings()));
    }, dialogs);
    // Both renders run before this check, so a problem in the session dialog does not hide one in
    // the day dialog.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The printer notice of a sale stays until closed; a closing asked meanwhile keeps its fields,
// keys, switches and buttons whole and within a tap, and the notice its own close and action, in
// every language and at every size.
TEST(ClosingScreenshots, TheClosingDialogsUnderThePrinterNotice)
{
    ShellFixture shell;
    ServiceContainer &services = shell.makeServices();
    ScreenshotOptions dialogs;
    dialogs.services = &services;
    dialogs.shots = screenshotShotsInEveryLanguage();
    // The function itself is handed over, not called here; the renders below receive it through
    // the options.
    dialogs.notice = carryPrinterNoticeOnto;
    QStringList problems;
    problems << renderScreenshots(u"closing_session_under_notice"_s, [&services](MainWindow &window) -> QWidget * {
        return new CloseSessionDialog(&window, sessionQuestion(services.strings()));
    }, dialogs);
    problems << renderScreenshots(u"closing_day_under_notice"_s, [&services](MainWindow &window) -> QWidget * {
        return new CloseDayDialog(&window, dayQuestion(services.strings()));
    }, dialogs);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}
