#pragma once

#include "ui/kit/overlay_dialog.h"

class AppStrings;
class QLineEdit;

// The pasted terminal token: a masked field that starts empty (a stored token is never shown);
// Save stays disabled until the field holds a usable token.
class TokenDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TokenDialog)

public:
    TokenDialog(QWidget *anchor, const AppStrings &strings);

    [[nodiscard]] QLineEdit *field() const { return _field; }
    [[nodiscard]] QPushButton *saveButton() const { return _save; }
    // The field's text, trimmed.
    [[nodiscard]] QString token() const;

private:
    QLineEdit *_field = nullptr;
    QPushButton *_save = nullptr;
};
