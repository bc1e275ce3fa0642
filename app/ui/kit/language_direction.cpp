/*
 * Sets the new text direction on the application and then on the theme before any text is re-read,
 * so each open Retranslatable widget rebuilds its texts under the settings already in force.
 */
#include "ui/kit/language_direction.h"

#include "ui/kit/retranslatable.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

void LanguageDirection::apply(Qt::LayoutDirection direction)
{
    QGuiApplication::setLayoutDirection(direction);
    Theme::followDirection(direction);
    retranslateAll();
}

void LanguageDirection::retranslateAll()
{
    // A retranslation may create or delete widgets; walk a snapshot and skip the departed.
    std::vector<QPointer<QWidget>> widgets;
    const QWidgetList all = QApplication::allWidgets();
    widgets.reserve(static_cast<std::size_t>(all.size()));
    for (QWidget *widget : all)
        widgets.emplace_back(widget);
    for (const QPointer<QWidget> &widget : widgets) {
        // A widget deleted by an earlier retranslation gives null here, and casting null yields
        // null.
        if (auto *target = dynamic_cast<Retranslatable *>(widget.data()))
            target->retranslate();
    }
}
