/*
 * Builds the dialog for the proxy setting: an explanation, a labelled field filled with the stored
 * value, and two buttons whose results are Rejected and Accepted. It stores nothing itself; the
 * caller reads proxy() after acceptance and applies it.
 */
#include "proxy_dialog.h"

#include "i18n/app_strings.h"
#include "ui/kit/plain_label.h"
#include "ui/widgets/field_keyboard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString ProxyDialog::explanation =
    u"Laissez vide pour utiliser automatiquement le proxy Windows. Saisissez host:port pour imposer un proxy HTTP."_s;
const QString ProxyDialog::fieldLabel = u"Proxy (ex. 192.168.1.10:3128)"_s;

ProxyDialog::ProxyDialog(QWidget *anchor, const AppStrings &strings, const QString &stored)
    : OverlayDialog(anchor)
{
    setObjectName(u"proxy_dialog"_s);
    setTitle(strings.networkProxy());
    setPanelMaximumWidth(560);
    auto *text = PlainLabel::create(explanation, this, u"proxy_dialog_message"_s);
    text->setWordWrap(true);
    contentLayout()->addWidget(text);
    // A fixed French text: it lines up with the screen's other lines, not by its own script.
    QLabel *label = PlainLabel::create(fieldLabel, this, u"proxy_dialog_label"_s);
    contentLayout()->addWidget(label);
    _field = new QLineEdit(stored, this);
    _field->setObjectName(u"proxy_dialog_field"_s);
    _field->setAccessibleName(fieldLabel);
    // The hints only steer an on-screen keyboard. They do not validate, so text that is no proxy
    // address can still be accepted.
    _field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    _field->setLayoutDirection(Qt::LeftToRight);
    label->setBuddy(_field);
    contentLayout()->addWidget(_field);
    auto *cancel = addButton(strings.cancel(), Buttons::Variant::Text, Rejected, u"proxy_dialog_cancel"_s);
    cancel->setAccessibleName(strings.cancel());
    auto *save = addButton(strings.save(), Buttons::Variant::Filled, Accepted, u"proxy_dialog_save"_s);
    save->setAccessibleName(strings.save());
    FieldKeyboard::attach(_field);
    FieldKeyboard::open(_field);
}

// An empty result is a valid answer, also when only spaces were typed: it asks for the automatic
// proxy.
QString ProxyDialog::proxy() const
{
    return _field->text().trimmed();
}
