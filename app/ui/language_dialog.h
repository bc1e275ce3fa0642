#pragma once

#include "ui/kit/prompt_requests.h"

#include <QCoro/QCoroTask>

class Prompter;
class QWidget;
class ServiceContainer;

// The language picker: "FR", "AR", "EN", "ES", the current language checked. Saving stores the
// choice, then switches every text and the text direction at once; cancelling changes nothing.
// A failure to store leaves the current language and reaches the caller.
QCoro::Task<> showLanguageDialog(Prompter &prompter, ServiceContainer &services);
// What the picker shows: its title, the four codes, the current one selected, save and cancel.
[[nodiscard]] PickRequest languagePickRequest(const ServiceContainer &services);
QCoro::Task<> showLanguageDialog(QWidget *context, ServiceContainer &services);
