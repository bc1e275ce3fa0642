#pragma once

#include <QCoro/QCoroTask>

#include "i18n/app_strings.h"

class Prompter;
class QWidget;

// Asks before the terminal goes offline. True only when confirmed; cancel and a tap outside give
// false. Storing the mode is the caller's task.
QCoro::Task<bool> confirmOfflineMode(Prompter &prompter, AppStrings strings);
QCoro::Task<bool> confirmOfflineMode(QWidget *context, AppStrings strings);
