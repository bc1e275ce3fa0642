/*
 * Gathers what the print queue needs from the service container and runs its dialog with it.
 */
#include "ui/printing/print_queue_services.h"

#include "core/zanto_api.h"
#include "printing/print_service.h"
#include "providers.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/printing/print_queue_dialog.h"

PrintQueueServices printQueueServicesOf(ServiceContainer &services, Prompter &prompter)
{
    PrintQueueServices s;
    s.actions = &services.printService();
    s.settings = &services.settings();
    s.prompter = &prompter;
    // Read at each request: a refresh after a proxy change goes through the new client.
    s.serverJobs = [&services] { return services.api().printJobs(); };
    return s;
}

QCoro::Task<> showPrintQueueDialog(QWidget *context, ServiceContainer &services)
{
    if (!context)
        co_return;
    // Lives in the coroutine's frame, so the pointer to it held in the services stays valid until
    // the awaited dialog has completed.
    OverlayPrompter prompter(context);
    PrintQueueServices queue = printQueueServicesOf(services, prompter);
    co_await showPrintQueueDialog(context, std::move(queue), services.strings());
}
