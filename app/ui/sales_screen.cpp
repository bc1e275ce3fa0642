/*
 * Hands the placeholder page a function that picks the new-order text from the given strings.
 */
#include "sales_screen.h"

#include "i18n/app_strings.h"

using namespace Qt::StringLiterals;

SalesScreen::SalesScreen(ServiceContainer &services, QWidget *parent)
    : PlaceholderScreen(services, [](const AppStrings &strings) { return strings.newOrder(); }, parent)
{
    setObjectName(u"sales_screen"_s);
}
