#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "support/wait_until.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace await_detail {

// Sleeps in an event loop, as the running program does, until `done` is set by the task (which
// quits the loop) or the time limit passes.
inline void sleepUntil(const bool &done, QEventLoop &loop, int timeoutMs)
{
    if (done)
        return;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    loop.exec();
    if (!done)
        throw std::runtime_error("await: the task did not finish in time");
}

} // namespace await_detail

// Runs the event loop until the task ends (or the time limit passes) and gives its result; an
// exception of the task is rethrown here, where ASSERT_* and EXPECT_THROW can see it.
template<typename T>
T await(QCoro::Task<T> task, int timeoutMs = patientWaitMs)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    await_detail::sleepUntil(done, loop, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<void> task, int timeoutMs = patientWaitMs)
{
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    await_detail::sleepUntil(done, loop, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}
