#pragma once

#include <functional>
#include <utility>

// Keeps one watched query alive; destroying it (or cancel()) stops the query.
class WatchHandle final
{
public:
    WatchHandle() = default;
    explicit WatchHandle(std::function<void()> cancel, std::function<void(bool)> pause = {})
        : _cancel(std::move(cancel)), _pause(std::move(pause))
    {
    }
    WatchHandle(WatchHandle &&other) noexcept
        : _cancel(std::exchange(other._cancel, {})), _pause(std::exchange(other._pause, {}))
    {
    }
    WatchHandle &operator=(WatchHandle &&other) noexcept
    {
        if (this != &other) {
            cancel();
            _cancel = std::exchange(other._cancel, {});
            _pause = std::exchange(other._pause, {});
        }
        return *this;
    }
    WatchHandle(const WatchHandle &) = delete;
    WatchHandle &operator=(const WatchHandle &) = delete;
    ~WatchHandle() { cancel(); }
    void cancel()
    {
        _pause = {};
        if (auto cancel = std::exchange(_cancel, {}))
            cancel();
    }
    // A paused query runs and answers nothing; resumed, it runs once if its tables were written
    // meanwhile (or an answer was held back), else it just watches again.
    void setPaused(bool paused)
    {
        if (_pause)
            _pause(paused);
    }
    [[nodiscard]] bool isActive() const { return bool(_cancel); }

private:
    std::function<void()> _cancel;
    std::function<void(bool)> _pause;
};
