#pragma once

#include "i18n/app_strings.h"
#include "ui/kit/prompt_requests.h"

// The question after the database refused a payment already taken, at the checkout or at a
// settlement: the money is in the till, so it says so and what each answer does, and it cannot be
// dismissed by a tap beside it.
[[nodiscard]] inline ConfirmRequest paymentTakenQuestion(const AppStrings &strings, const QString &amount)
{
    ConfirmRequest request;
    request.title = strings.payment();
    request.message = strings.paymentTaken() + u' ' + amount + QStringLiteral("\n\n") + strings.paymentNotRecorded();
    request.confirmText = strings.printQueueRetry();
    request.cancelText = strings.cancel();
    request.dismissible = false;
    return request;
}
