#pragma once

#include "ui/kit/confirm_dialog.h"

// A notice with one button that closes it.
class InfoDialog final : public ConfirmDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InfoDialog)

public:
    InfoDialog(QWidget *anchor, const InfoRequest &request);

    // Shows the notice over anchor's window and resumes once it is closed.
    static QCoro::Task<> inform(QWidget *anchor, InfoRequest request);
};
