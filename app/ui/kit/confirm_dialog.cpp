#include "ui/kit/confirm_dialog.h"

#include "ui/kit/plain_label.h"

#include <QPointer>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *anchor, const ConfirmRequest &request) : OverlayDialog(anchor)
{
    setTitle(request.title);
    setDismissible(request.dismissible);
    _message = PlainLabel::create(request.message, panel(), QStringLiteral("overlayMessage"));
    _message->setVisible(!request.message.isEmpty());
    contentLayout()->addWidget(_message);
    _cancel = addButton(request.cancelText, Buttons::Variant::Text, Rejected,
                        QStringLiteral("cancelButton"));
    _cancel->setVisible(!request.cancelText.isEmpty());
    _confirm = addButton(request.confirmText, Buttons::Variant::Filled, Accepted,
                         QStringLiteral("confirmButton"));
    if (request.destructive)
        _confirm->setStyleSheet(QStringLiteral("QPushButton { background: #B3261E; color: white; }"));
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *anchor, ConfirmRequest request)
{
    if (!anchor)
        co_return false;
    const int result = co_await showOverlay(new ConfirmDialog(anchor, request));
    co_return result == Accepted;
}
