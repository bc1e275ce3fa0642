/*
 * Builds a dialog with a message, a masked field and two buttons, and hands the typed text back
 * trimmed. Every edit of the field goes through PairingController's check, whose answer enables or
 * disables Save. The keyboard is attached and opened last, once the field is wired.
 */
#include "token_dialog.h"

#include "i18n/app_strings.h"
#include "pairing_controller.h"
#include "ui/kit/plain_label.h"
#include "ui/widgets/field_keyboard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TokenDialog::TokenDialog(QWidget *anchor, const AppStrings &strings) : OverlayDialog(anchor)
{
    setObjectName(u"token_dialog"_s);
    setTitle(strings.pairTerminal());
    setPanelMaximumWidth(560);
    auto *message = PlainLabel::create(strings.pairTerminalMessage(), this, u"token_dialog_message"_s);
    message->setWordWrap(true);
    contentLayout()->addWidget(message);
    QLabel *label = PlainLabel::create(strings.terminalToken(), this, u"token_dialog_label"_s);
    contentLayout()->addWidget(label);
    _field = new QLineEdit(this);
    _field->setObjectName(u"token_dialog_field"_s);
    _field->setEchoMode(QLineEdit::Password);
    _field->setStyleSheet(u"QLineEdit { lineedit-password-character: 8226; }"_s);
    // These hints ask the input method not to store or predict what is typed, so the token does
    // not end up among its suggestions.
    _field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    _field->setAccessibleName(strings.terminalToken());
    label->setBuddy(_field);
    contentLayout()->addWidget(_field);

    auto *cancel = addButton(strings.cancel(), Buttons::Variant::Text, Rejected, u"token_dialog_cancel"_s);
    cancel->setAccessibleName(strings.cancel());
    _save = addButton(strings.save(), Buttons::Variant::Filled, Accepted, u"token_dialog_save"_s);
    _save->setAccessibleName(strings.save());
    // textChanged has not fired for the empty field, so the first state must be set by hand.
    _save->setEnabled(false);
    connect(_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        _save->setEnabled(PairingController::isAcceptableToken(text));
    });
    FieldKeyboard::attach(_field);
    FieldKeyboard::open(_field);
}

QString TokenDialog::token() const
{
    return _field->text().trimmed();
}
