#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class QLoggingCategory;

// Starts a coroutine from a timer or a click. Every exception is caught and handed to onError
// (a snack bar or a log line); none ever reaches the event loop.
void runDetached(QCoro::Task<> task, std::function<void(const QString &)> onError = {});

// The usual onError of a detached task or a watched query: a warning in the caller's logging
// category, after a fixed prefix where several failures share one category ("cart write:").
class LogWarning final
{
public:
    using Category = const QLoggingCategory &(*)();

    constexpr explicit LogWarning(Category category, const char *prefix = nullptr)
        : _category(category), _prefix(prefix)
    {
    }

    void operator()(const QString &error) const;

private:
    Category _category;
    const char *_prefix;
};
