#pragma once

#include "ui/printing/print_queue_controller.h"

#include <QCoro/QCoroTask>

class Prompter;
class QWidget;
class ServiceContainer;

// The print queue's services taken from the container: its settings and print service and the
// back office's print jobs of the current API client. The container and the prompter must outlive
// the dialog.
[[nodiscard]] PrintQueueServices printQueueServicesOf(ServiceContainer &services, Prompter &prompter);

// Opens the print queue over context's window with the container's services, asking its
// confirmations with overlay dialogs; completes when it closes. Screens reach it through
// Routes::showPrintQueue.
QCoro::Task<> showPrintQueueDialog(QWidget *context, ServiceContainer &services);
