#pragma once

#include "ui/kit/overlay_dialog.h"

class UpdateGateController;

// The details of the update as they stood when the banner was tapped: the banner text, the
// download progress, the error, and install or retry.
class UpdateDetailsDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDetailsDialog)

public:
    enum Action { Close = 0, Install = 2, Retry = 3 };

    UpdateDetailsDialog(QWidget *anchor, const UpdateGateController &gate);
};
