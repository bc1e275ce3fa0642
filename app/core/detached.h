#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// Starts a coroutine from a timer or a click. Every exception is caught and handed to onError
// (a snack bar or a log line); none ever reaches the event loop.
void runDetached(QCoro::Task<> task, std::function<void(const QString &)> onError = {});
