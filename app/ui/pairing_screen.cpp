/*
 * Sets up the pairing screen as a placeholder that takes its text from strings.pairingTitle().
 */
#include "pairing_screen.h"

#include "i18n/app_strings.h"

using namespace Qt::StringLiterals;

PairingScreen::PairingScreen(ServiceContainer &services, QWidget *parent)
    : PlaceholderScreen(services, [](const AppStrings &strings) { return strings.pairingTitle(); }, parent)
{
    setObjectName(u"pairing_screen"_s);
}
