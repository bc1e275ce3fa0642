#pragma once

#include "i18n/app_strings.h"

#include <functional>

class SnackBar;
class SnackBarMessenger;

// The notice a sale leaves when its receipt could not print, as the sales screen raises it: the
// diagnosis of a network printer on another network, and the settings action, so it stays until
// closed. Answers the notice on screen.
SnackBar *showPrinterNotice(SnackBarMessenger *messenger, const AppStrings &strings,
                            std::function<void()> onSettings = [] {});
