#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class ProcessRunner;

// Whether the program starts with the user's session. Neither call ever fails: a platform that
// cannot be asked or changed answers false.
class SessionStartup
{
public:
    virtual ~SessionStartup() = default;
    [[nodiscard]] virtual QCoro::Task<bool> isEnabled() = 0;
    // Gives whether the registration now matches the request.
    [[nodiscard]] virtual QCoro::Task<bool> setEnabled(bool enabled) = 0;
};

// The registration for the running program on this platform (Windows Run key, XDG autostart).
[[nodiscard]] std::unique_ptr<SessionStartup> createSessionStartup(ProcessRunner &runner);
