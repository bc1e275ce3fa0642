#pragma once

#include "server_change_controller.h"
#include "ui/kit/overlay_dialog.h"

#include <QList>

class AppStrings;
class QButtonGroup;
class QRadioButton;

// The change of server: one radio entry per allowed origin, and Cancel, Test (leaves the dialog
// open and asks for a test of the selection) and Apply (accepts with the selection).
class ServerChangeDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServerChangeDialog)

public:
    static const QString instruction;

    ServerChangeDialog(QWidget *anchor, const AppStrings &strings, const ServerTargets &targets);

    [[nodiscard]] QString selectedOrigin() const;
    void select(int index);
    [[nodiscard]] const QList<QRadioButton *> &entries() const { return _entries; }
    [[nodiscard]] QPushButton *testButton() const { return _test; }
    [[nodiscard]] QPushButton *applyButton() const { return _apply; }
    [[nodiscard]] QPushButton *cancelButton() const { return _cancel; }

Q_SIGNALS:
    void testRequested(const QString &origin);

private:
    QButtonGroup *_group = nullptr;
    QList<QRadioButton *> _entries;
    QPushButton *_cancel = nullptr;
    QPushButton *_test = nullptr;
    QPushButton *_apply = nullptr;
};
