#pragma once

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

// A choice made in a dialog of the caller's own (a list that follows the database, say), answered
// by the key of the entry chosen. The overlay prompter shows what dialog makes over its window and
// answers what answer reads from it once accepted; a test's prompter answers without any dialog.
struct ChoiceRequest {
    QString title;
    std::function<OverlayDialog *(QWidget *anchor)> dialog;
    std::function<std::optional<qint64>(OverlayDialog &shown)> answer;
};
