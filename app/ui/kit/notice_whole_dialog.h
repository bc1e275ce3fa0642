#pragma once

#include "ui/kit/overlay_dialog.h"

#include <QStringList>

// The whole message of a notice cut to its lines, opened by a tap on it: its first line as the
// title, each further line under it, the notice's action when it has one, and a button that closes
// this dialog (the notice stays). Accepted means the action was chosen.
class NoticeWholeDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeWholeDialog)

public:
    NoticeWholeDialog(QWidget *anchor, const QString &message, const QString &actionLabel, const QString &closeText);

    // The lines of a message as a notice reads them: trimmed, blank ones left out.
    [[nodiscard]] static QStringList linesOf(const QString &message);
};
