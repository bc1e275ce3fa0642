/*
 * Sets up the placeholder base with the login title, given as a function of the strings.
 */
#include "login_screen.h"

#include "i18n/app_strings.h"

using namespace Qt::StringLiterals;

LoginScreen::LoginScreen(ServiceContainer &services, QWidget *parent)
    : PlaceholderScreen(services, [](const AppStrings &strings) { return strings.loginTitle(); }, parent)
{
    setObjectName(u"login_screen"_s);
}
