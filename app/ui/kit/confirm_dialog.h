#pragma once

#include "ui/kit/overlay_dialog.h"
#include "ui/kit/prompt_requests.h"

class QLabel;
class QPushButton;

// A question with a confirm and a cancel button. Accepted means confirmed; cancel, a tap outside
// or the back key mean not confirmed.
class ConfirmDialog : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfirmDialog)

public:
    ConfirmDialog(QWidget *anchor, const ConfirmRequest &request);

    [[nodiscard]] QLabel *messageLabel() const { return _message; }
    [[nodiscard]] QPushButton *confirmButton() const { return _confirm; }
    [[nodiscard]] QPushButton *cancelButton() const { return _cancel; }

    // Shows the question over anchor's window; true only when the user confirmed.
    static QCoro::Task<bool> ask(QWidget *anchor, ConfirmRequest request);

private:
    QLabel *_message = nullptr;
    QPushButton *_confirm = nullptr;
    QPushButton *_cancel = nullptr;
};
