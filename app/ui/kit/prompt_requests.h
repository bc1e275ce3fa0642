#pragma once

#include <QString>
#include <QStringList>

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
