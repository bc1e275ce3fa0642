#include "ui/action_failure.h"

#include "core/detached.h"
#include "core/errors.h"
#include "data/local/order_not_open_error.h"
#include "i18n/app_strings.h"
#include "ui/kit/snack_bar_messenger.h"

#include <QPointer>
#include <QWidget>

namespace {

QCoro::Task<> showingFailure(QPointer<QWidget> screen, QCoro::Task<> task, std::function<AppStrings()> strings,
                             std::function<void(const QString &)> log)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    if (log)
        log(describeFailure(failure, QStringLiteral("unknown error")));
    if (screen && strings)
        showActionFailure(screen.data(), failure, strings());
}

} // namespace

QString actionFailureText(const std::exception_ptr &failure, const AppStrings &strings)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OrderNotOpenError &) {
        // The text says all this failure means to staff; the caller holds the failure and logs it.
        return strings.orderNotOpen();
    } catch (...) {
        // Staff read any other failure as a failed action; the caller holds the failure and logs it.
        return strings.actionFailed();
    }
}

void showActionFailure(QWidget *screen, const std::exception_ptr &failure, const AppStrings &strings)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(screen))
        messenger->showSnackBar(actionFailureText(failure, strings));
}

void runShowingFailure(QWidget *screen, QCoro::Task<> task, std::function<AppStrings()> strings,
                       std::function<void(const QString &)> log)
{
    runDetached(showingFailure(QPointer<QWidget>(screen), std::move(task), std::move(strings), log), log);
}
