#pragma once

#include "ui/kit/theme.h"

class PlainLabel;
class QLabel;
class QString;
class QToolButton;
class QWidget;

// One line of a list row, never wrapped unless the row asks for it, in a type role of the theme.
[[nodiscard]] PlainLabel *rowText(const QString &text, QWidget *parent, const QString &name, Theme::TextRole role);

// For a row that bind() shows again for another item or for the same item changed: each touches
// its widget only when the value differs, so a row bound to what it already shows costs no layout
// and tells assistive tools nothing new.
void setShownIfChanged(QWidget *widget, bool shown);
void setTextIfChanged(QLabel *label, const QString &text);
void setTipIfChanged(QToolButton *button, const QString &tip);
