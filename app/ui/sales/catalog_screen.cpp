#include "catalog_screen.h"

#include "i18n/app_strings.h"

using namespace Qt::StringLiterals;

CatalogScreen::CatalogScreen(ServiceContainer &services, QWidget *parent)
    : PlaceholderScreen(services, [](const AppStrings &strings) { return strings.catalog(); }, parent)
{
    setObjectName(u"catalog_screen"_s);
}
