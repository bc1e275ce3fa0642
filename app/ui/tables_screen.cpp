/*
 * A placeholder page that takes its title from the translated tables label through a callback.
 */
#include "tables_screen.h"

#include "i18n/app_strings.h"

using namespace Qt::StringLiterals;

TablesScreen::TablesScreen(ServiceContainer &services, QWidget *parent)
    : PlaceholderScreen(services, [](const AppStrings &strings) { return strings.tablesLabel(); }, parent)
{
    setObjectName(u"tables_screen"_s);
}
