#include "detached.h"

#include "errors.h"

#include <QLoggingCategory>

#include <exception>
#include <utility>

Q_LOGGING_CATEGORY(lcDetached, "zanto.detached")

namespace {
QCoro::Task<> guard(QCoro::Task<> task, std::function<void(const QString &)> onError)
{
    QString message;
    try {
        co_await std::move(task);
        co_return;
    } catch (...) {
        message = currentFailureText();
    }
    if (onError) {
        try {
            onError(message);
        } catch (...) {
            // The handler's own failure must not reach the event loop; the first one is kept here.
            qCWarning(lcDetached).noquote() << message << "(its handler failed too:" << currentFailureText() + u')';
        }
    } else {
        qCWarning(lcDetached).noquote() << message;
    }
}
} // namespace

void runDetached(QCoro::Task<> task, std::function<void(const QString &)> onError)
{
    // The guard coroutine is eager: it runs to its first suspension and then lives on its own.
    auto guarded = guard(std::move(task), std::move(onError));
    Q_UNUSED(guarded);
}

void LogWarning::operator()(const QString &error) const
{
    if (_prefix)
        qCWarning(_category).noquote() << _prefix << error;
    else
        qCWarning(_category).noquote() << error;
}
