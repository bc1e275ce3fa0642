#include "detached.h"

#include <QDebug>

#include <exception>
#include <utility>

namespace {
QCoro::Task<> guard(QCoro::Task<> task, std::function<void(const QString &)> onError)
{
    QString message;
    try {
        co_await std::move(task);
        co_return;
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    } catch (...) {
        message = QStringLiteral("unknown error");
    }
    if (onError) {
        try {
            onError(message);
        } catch (...) {
        }
    } else {
        qWarning().noquote() << message;
    }
}
} // namespace

void runDetached(QCoro::Task<> task, std::function<void(const QString &)> onError)
{
    // The guard coroutine is eager: it runs to its first suspension and then lives on its own.
    auto guarded = guard(std::move(task), std::move(onError));
    Q_UNUSED(guarded);
}
