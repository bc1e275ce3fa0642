#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class OverlayDialog;
class QWidget;

// What a screen asks the user. Every text is given by the caller (from AppStrings or a fixed
// text); outside data in them is shown literally.
struct ConfirmRequest {
    QString title;
    QString message;
    QString confirmText;
    QString cancelText;
    bool dismissible = true;
    // The confirm button takes the error colour: the action cannot be undone.
    bool destructive = false;
};

struct InfoRequest {
    QString title;
    QString message;
    QString okText;
    bool dismissible = true;
};

// A choice of one option. With confirmText empty a tap on an option answers at once; otherwise a
// tap only selects it and the confirm button answers with the selection.
struct PickRequest {
    QString title;
    QStringList options;
    int selected = -1;
    QString confirmText;
    QString cancelText;
    bool dismissible = true;
};

// A notice that offers actions: its message, a progress (a bar and the whole percentage) and an
// error line when given, a filled button per action and a text button that closes. The answer is
// the value of the action tapped, or nothing. `name` names the dialog and its parts
// ("<name>_dialog", "<name>_message", "<name>_close"...) for tests and assistive tools.
struct ChoiceRequest {
    struct Action {
        QString text;
        int value = 0;
        QString name;
    };
    QString title;
    QString message;
    std::optional<double> progress;
    std::optional<QString> error;
    QList<Action> actions;
    QString closeText;
    QString name;
    bool dismissible = true;
};

// A choice made in a dialog of the caller's own (a list that follows the database, say), answered
// by the key of the entry chosen. The overlay prompter shows what dialog makes over its window and
// answers what answer reads from it once accepted; a test's prompter answers without any dialog.
struct DialogRequest {
    QString title;
    std::function<OverlayDialog *(QWidget *anchor)> dialog;
    std::function<std::optional<qint64>(OverlayDialog &shown)> answer;
};
