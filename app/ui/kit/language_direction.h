#pragma once

#include <Qt>

// Switching the language at run time: the text direction of the whole application and the texts
// of every open page and dialog change at once.
class LanguageDirection final
{
public:
    // Sets the application's layout direction (every widget that did not choose its own follows),
    // the type scale of that direction, and asks every open Retranslatable widget to re-read its
    // texts.
    static void apply(Qt::LayoutDirection direction);
    static void retranslateAll();
};
