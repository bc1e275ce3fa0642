/*
 * Fixes the format to plain text before any text is set, so markup appears as literal characters;
 * both constructors and create() run through that same setup.
 */
#include "plain_label.h"

PlainLabel::PlainLabel(QWidget *parent) : PlainLabel(QString(), parent) {}

PlainLabel::PlainLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
    setWordWrap(true);
    setText(text);
}

PlainLabel *PlainLabel::create(const QString &text, QWidget *parent, const QString &objectName)
{
    auto *label = new PlainLabel(text, parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}
