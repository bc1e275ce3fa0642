/*
 * Shows a notice through ConfirmDialog by turning its request into a confirm request with an empty
 * cancel text; without an anchor, inform() finishes at once and shows nothing.
 */
#include "ui/kit/info_dialog.h"

#include <QPushButton>

namespace {
ConfirmRequest asConfirm(const InfoRequest &request)
{
    return ConfirmRequest{request.title, request.message, request.okText, QString(),
                          request.dismissible};
}
} // namespace

InfoDialog::InfoDialog(QWidget *anchor, const InfoRequest &request)
    : ConfirmDialog(anchor, asConfirm(request))
{
    confirmButton()->setObjectName(QStringLiteral("okButton"));
}

QCoro::Task<> InfoDialog::inform(QWidget *anchor, InfoRequest request)
{
    if (!anchor)
        co_return;
    co_await showOverlay(new InfoDialog(anchor, request));
}
