#pragma once

#include "ui/kit/overlay_dialog.h"
#include "ui/kit/prompt_requests.h"

#include <optional>

// A notice that offers actions (see ChoiceRequest): the message, a progress bar with its
// percentage, an error line in the error colour, a filled button per action and a closing text
// button.
class ChoiceDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChoiceDialog)

public:
    ChoiceDialog(QWidget *anchor, const ChoiceRequest &request);

    // The value of the action tapped, or nothing when closed, dismissed or without an anchor.
    static QCoro::Task<std::optional<int>> ask(QWidget *anchor, ChoiceRequest request);

private:
    // Results of the action buttons: kept clear of Dismissed, Rejected and Accepted.
    static constexpr int kFirstAction = 2;
};
