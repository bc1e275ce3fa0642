#pragma once

#include "ui/kit/overlay_dialog.h"

class AppStrings;
class QLineEdit;

// The proxy setting: one field, prefilled with the stored setting; Save accepts with its text.
class ProxyDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProxyDialog)

public:
    static const QString explanation;
    static const QString fieldLabel;

    ProxyDialog(QWidget *anchor, const AppStrings &strings, const QString &stored);

    [[nodiscard]] QLineEdit *field() const { return _field; }
    // The field's text, trimmed.
    [[nodiscard]] QString proxy() const;

private:
    QLineEdit *_field = nullptr;
};
