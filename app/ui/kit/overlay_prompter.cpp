/*
 * Turns each request into an overlay dialog over the anchor and hands back the task that ends with
 * the answer.
 */
#include "ui/kit/overlay_prompter.h"

#include "ui/kit/choice_dialog.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/info_dialog.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/pick_dialog.h"

OverlayPrompter::OverlayPrompter(QWidget *anchor) : _anchor(anchor) {}

QCoro::Task<bool> OverlayPrompter::confirm(ConfirmRequest request)
{
    return ConfirmDialog::ask(_anchor.data(), std::move(request));
}

QCoro::Task<> OverlayPrompter::inform(InfoRequest request)
{
    return InfoDialog::inform(_anchor.data(), std::move(request));
}

QCoro::Task<std::optional<int>> OverlayPrompter::pick(PickRequest request)
{
    return PickDialog::ask(_anchor.data(), std::move(request));
}

QCoro::Task<std::optional<int>> OverlayPrompter::choose(ChoiceRequest request)
{
    return ChoiceDialog::ask(_anchor.data(), std::move(request));
}

QCoro::Task<std::optional<qint64>> OverlayPrompter::chooseIn(DialogRequest request)
{
    // The request builds its own dialog from the anchor, so a vanished anchor is answered before
    // one is made.
    if (!_anchor)
        co_return std::nullopt;
    const auto answer = co_await acceptedAnswer(request.dialog(_anchor.data()), request.answer);
    // Folds two optionals into one: the outer is empty unless the dialog was accepted, the inner
    // is what the request read from it.
    co_return answer.value_or(std::nullopt);
}
