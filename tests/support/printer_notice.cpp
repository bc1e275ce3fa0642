#include "support/printer_notice.h"

#include "printing/printer_diagnostic.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/sales/printer_issue_notifier.h"

using namespace Qt::StringLiterals;

SnackBar *showPrinterNotice(SnackBarMessenger *messenger, const AppStrings &strings,
                            std::function<void()> onSettings)
{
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
