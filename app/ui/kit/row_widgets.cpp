/*
 * Makes a row's text line and updates row widgets, reading the current value back from the widget
 * itself, so no separate copy can go stale.
 */
#include "ui/kit/row_widgets.h"

#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"

#include <QToolButton>

PlainLabel *rowText(const QString &text, QWidget *parent, const QString &name, Theme::TextRole role)
{
    PlainLabel *label = PlainLabel::create(text, parent, name);
    label->setWordWrap(false);
    Theme::setTextRole(label, role);
    return label;
}

void setShownIfChanged(QWidget *widget, bool shown)
{
    // Relative to the parent, since isVisible() is also false while an ancestor is hidden.
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

void setTextIfChanged(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void setTipIfChanged(QToolButton *button, const QString &tip)
{
    if (button->toolTip() != tip)
        setIconButtonText(button, tip);
}
