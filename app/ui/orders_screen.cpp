/*
 * Sets up the orders screen as a placeholder that takes its text from strings.orders().
 */
#include "orders_screen.h"

#include "i18n/app_strings.h"

using namespace Qt::StringLiterals;

OrdersScreen::OrdersScreen(ServiceContainer &services, QWidget *parent)
    : PlaceholderScreen(services, [](const AppStrings &strings) { return strings.orders(); }, parent)
{
    setObjectName(u"orders_screen"_s);
}
