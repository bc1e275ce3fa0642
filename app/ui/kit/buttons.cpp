#include "ui/kit/buttons.h"

#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

QPushButton *Buttons::create(const QString &text, Variant variant, QWidget *parent,
                             const QString &objectName)
{
    auto *button = new QPushButton(parent);
    setPlainText(button, text);
    if (!objectName.isEmpty())
        button->setObjectName(objectName);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(false);
    button->setIconSize(QSize(20, 20));
    setVariant(button, variant);
    return button;
}

QPushButton *Buttons::filled(const QString &text, QWidget *parent, const QString &objectName)
{
    return create(text, Variant::Filled, parent, objectName);
}

QPushButton *Buttons::outlined(const QString &text, QWidget *parent, const QString &objectName)
{
    return create(text, Variant::Outlined, parent, objectName);
}

QPushButton *Buttons::text(const QString &text, QWidget *parent, const QString &objectName)
{
    return create(text, Variant::Text, parent, objectName);
}

void Buttons::setVariant(QPushButton *button, Variant variant)
{
    QString name;
    switch (variant) {
    case Variant::Filled:
        name = u"filled"_s;
        break;
    case Variant::Outlined:
        name = u"outlined"_s;
        break;
    case Variant::Text:
        name = u"text"_s;
        break;
    case Variant::Row:
        name = u"row"_s;
        break;
    }
    button->setProperty("variant", name);
    // Property selectors are matched when the style polishes the widget.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

void Buttons::setPlainText(QAbstractButton *button, const QString &text)
{
    // Said again at every redraw of a screen: the same text changes nothing, for assistive tools
    // either.
    if (const QString shown = escaped(text); button->text() != shown)
        button->setText(shown);
    if (button->accessibleName() != text)
        button->setAccessibleName(text);
}

QString Buttons::escaped(const QString &text)
{
    QString copy = text;
    copy.replace(u'&', u"&&"_s);
    return copy;
}
