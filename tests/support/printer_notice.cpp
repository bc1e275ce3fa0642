/*
 * Raises the printer notice from a fixed diagnosis, either directly over a screen or over a
 * crowded page that is then taken away. Both screenshot helpers go through showPrinterNotice and
 * settle the layouts afterwards, so the picture is taken of a finished arrangement.
 */
#include "support/printer_notice.h"

#include "printing/printer_diagnostic.h"
#include "support/screenshots.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/sales/printer_issue_notifier.h"

#include <QListWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SnackBar *showPrinterNotice(SnackBarMessenger *messenger, const AppStrings &strings,
                            std::function<void()> onSettings)
{
    // Without a messenger nothing is raised and the caller gets null.
    if (!messenger)
        return nullptr;
    PrinterDiagnostic diagnostic;
    diagnostic.connection = u"network"_s;
    diagnostic.host = u"192.168.20.31"_s;
    diagnostic.printerIp = u"192.168.20.31"_s;
    diagnostic.localIp = u"192.168.1.14"_s;
    diagnostic.sameSubnet = false;
    showDismissibleSnackBar(messenger, strings.close(), PrinterIssueNotifier::message(diagnostic, strings),
                            SnackBarAction{strings.settings(), std::move(onSettings)});
    return messenger->current();
}

void showPrinterNoticeOver(QWidget *shown)
{
    showPrinterNotice(SnackBarMessenger::of(shown), AppStrings::of(screenshotLanguage()));
    settleLayouts();
}

// The order matters: the crowded page is laid out first, the notice is placed against it, and only
// then is the page removed, leaving the notice to adapt to the shown screen. Does nothing when the
// widget is in no MainWindow.
void carryPrinterNoticeOnto(QWidget *shown)
{
    MainWindow *window = MainWindow::of(shown);
    if (!window)
        return;
    auto *busy = new Page;
    busy->setObjectName(u"pageWithoutAFreePlace"_s);
    auto *layout = new QVBoxLayout(busy);
    // No margins, so the list reaches every edge of the page, and its 200 rows keep it filled.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *list = new QListWidget(busy);
    for (int row = 0; row < 200; ++row)
        list->addItem(u"Plat du jour "_s + QString::number(row + 1));
    layout->addWidget(list);
    Navigator *navigator = window->navigator();
    // A dialog shown alone comes back to the page it waits over, as a dialog of a screen does.
    if (!navigator->currentPage())
        navigator->push(new Page);
    navigator->push(busy);
    // A dialog open on the shown screen waits under that page, as under a page the notice opens.
    navigator->setDialogsAsideUnder(busy);
    // Layouts run before the notice is raised, so it meets the list at its real size rather than a
    // page not yet arranged.
    settleLayouts();
    showPrinterNotice(window->messenger(), AppStrings::of(screenshotLanguage()));
    settleLayouts();
    navigator->removePage(busy);
    settleLayouts();
}
