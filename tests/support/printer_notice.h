#pragma once

#include "i18n/app_strings.h"

#include <functional>

class QWidget;
class SnackBar;
class SnackBarMessenger;

// The notice a sale leaves when its receipt could not print, as the sales screen raises it: the
// diagnosis of a network printer on another network, and the settings action, so it stays until
// closed. Answers the notice on screen.
SnackBar *showPrinterNotice(SnackBarMessenger *messenger, const AppStrings &strings,
                            std::function<void()> onSettings = [] {});

// For ScreenshotOptions::notice, in the language being rendered: the printer notice raised over the
// shown screen (a page or a dialog on top).
void showPrinterNoticeOver(QWidget *shown);

// For ScreenshotOptions::notice, in the language being rendered: the printer notice as the next
// screen meets it, raised over a page with no free place (the sales screen whose sale did not print,
// its grid and lists everywhere) that then gives way to the shown screen, as the page the sales
// screen opens next or the dialog it opened before.
void carryPrinterNoticeOnto(QWidget *shown);
