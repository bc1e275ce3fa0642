/*
 * Asks the member for a language through a prompter, then stores the pick and switches the
 * container to it. The request and the answer share one list of codes, so the row number the
 * prompter gives back is also the index of the code to set.
 */
#include "language_dialog.h"

#include "data/local/settings_repository.h"
#include "i18n/app_strings.h"
#include "providers.h"
#include "ui/kit/overlay_prompter.h"

#include <QPointer>

PickRequest languagePickRequest(const ServiceContainer &services)
{
    const AppStrings strings = services.strings();
    const QStringList &codes = AppStrings::supportedLanguages();
    PickRequest request;
    request.title = strings.language();
    for (const QString &code : codes)
        request.options << code.toUpper();
    // A locale outside the list gives -1, so no row starts selected.
    request.selected = static_cast<int>(codes.indexOf(services.locale()));
    request.confirmText = strings.save();
    request.cancelText = strings.cancel();
    return request;
}

QCoro::Task<> showLanguageDialog(Prompter &prompter, ServiceContainer &services)
{
    const QStringList &codes = AppStrings::supportedLanguages();
    const PickRequest request = languagePickRequest(services);

    const auto picked = co_await prompter.pick(request);
    if (!picked || *picked < 0 || *picked >= codes.size())
        co_return;
    const QString code = codes.at(*picked);
    co_await services.settings().setLocale(code);
    services.setLocale(code);
}

QCoro::Task<> showLanguageDialog(QWidget *context, ServiceContainer &services)
{
    // The prompter lives in this coroutine's frame, which is why the inner task is awaited here:
    // returned unawaited, it would outlast the prompter it refers to.
    OverlayPrompter prompter(context);
    co_await showLanguageDialog(prompter, services);
}
