/*
 * Puts the offline question into a confirm request and gives back the prompter's answer, through a
 * given prompter or an overlay one.
 */
#include "offline_mode_dialog.h"

#include "i18n/app_strings.h"
#include "ui/kit/overlay_prompter.h"

QCoro::Task<bool> confirmOfflineMode(Prompter &prompter, AppStrings strings)
{
    ConfirmRequest request;
    request.title = strings.offlineMode();
    request.message = strings.confirmOfflineMode();
    request.confirmText = strings.confirm();
    request.cancelText = strings.cancel();
    co_return co_await prompter.confirm(request);
}

QCoro::Task<bool> confirmOfflineMode(QWidget *context, AppStrings strings)
{
    // Held in this frame until the answer is in, so the inner task must be awaited here.
    OverlayPrompter prompter(context);
    co_return co_await confirmOfflineMode(prompter, strings);
}
