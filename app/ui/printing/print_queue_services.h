#pragma once

#include "ui/printing/print_queue_dialog.h"

#include <QCoro/QCoroTask>

class Prompter;
class QWidget;
class ServiceContainer;

// The print queue dialog's services taken from the container: its database, settings and print
// service, the back office's print jobs of the current API client, and the ticket preview dialog.
// The container and the prompter must outlive the dialog.
[[nodiscard]] PrintQueueDialogServices printQueueServicesOf(ServiceContainer &services, Prompter &prompter);

// Opens the print queue over context's window with the container's services, asking its
// confirmations with overlay dialogs; completes when it closes.
QCoro::Task<> showPrintQueueDialog(QWidget *context, ServiceContainer &services);
