#include "ui/printing/print_queue_services.h"

#include "core/zanto_api.h"
#include "printing/print_service.h"
#include "providers.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/printing/ticket_preview_dialog.h"

PrintQueueDialogServices printQueueServicesOf(ServiceContainer &services, Prompter &prompter)
{
    PrintQueueDialogServices s;
    s.database = &services.database();
    s.actions = &services.printService();
    s.settings = &services.settings();
    s.prompter = &prompter;
    // Read at each request: a refresh after a proxy change goes through the new client.
    s.serverJobs = [&services] { return services.api().printJobs(); };
    s.previewTicket = [](QWidget *context, QString html, AppStrings strings) {
        return showTicketPreviewDialog(context, std::move(html), std::move(strings));
    };
    return s;
}

QCoro::Task<> showPrintQueueDialog(QWidget *context, ServiceContainer &services)
{
    if (!context)
        co_return;
    OverlayPrompter prompter(context);
    PrintQueueDialogServices dialogServices = printQueueServicesOf(services, prompter);
    co_await showPrintQueueDialog(context, std::move(dialogServices), services.strings());
}
