#include "settings_screen.h"

#include "i18n/app_strings.h"

using namespace Qt::StringLiterals;

SettingsScreen::SettingsScreen(ServiceContainer &services, QWidget *parent)
    : PlaceholderScreen(services, [](const AppStrings &strings) { return strings.settings(); }, parent)
{
    setObjectName(u"settings_screen"_s);
}
