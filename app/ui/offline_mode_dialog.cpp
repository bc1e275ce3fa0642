#include "offline_mode_dialog.h"

#include "i18n/app_strings.h"
#include "overlay_prompter.h"

QCoro::Task<bool> confirmOfflineMode(Prompter &prompter, AppStrings strings)
{
    ConfirmRequest request;
    request.title = strings.offlineMode();
    request.message = strings.confirmOfflineMode();
    request.confirmText = strings.confirm();
    request.cancelText = strings.cancel();
    auto confirmTask = prompter.confirm(request);
    co_return co_await std::move(confirmTask);
}

QCoro::Task<bool> confirmOfflineMode(QWidget *context, AppStrings strings)
{
    OverlayPrompter prompter(context);
    auto confirmOfflineModeTask = confirmOfflineMode(prompter, strings);
    co_return co_await std::move(confirmOfflineModeTask);
}
