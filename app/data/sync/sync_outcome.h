#pragma once

#include <QString>

#include <optional>

// The result of one sync cycle, as the screens read it.
class SyncOutcome final
{
public:
    // The cycle reached the server and finished its push (also: a call made while a cycle ran).
    [[nodiscard]] static SyncOutcome finished() { return SyncOutcome(true, false, std::nullopt); }
    // Offline mode is on: nothing was attempted.
    [[nodiscard]] static SyncOutcome offline() { return SyncOutcome(false, false, std::nullopt); }
    // The back office refused the terminal's token (HTTP 401).
    [[nodiscard]] static SyncOutcome refused() { return SyncOutcome(false, true, std::nullopt); }
    // Any other failure before the pull, with its text.
    [[nodiscard]] static SyncOutcome failed(QString message)
    {
        return SyncOutcome(false, false, std::move(message));
    }

    [[nodiscard]] bool ok() const { return _ok; }
    [[nodiscard]] bool unauthorized() const { return _unauthorized; }
    [[nodiscard]] const std::optional<QString> &message() const { return _message; }

    friend bool operator==(const SyncOutcome &, const SyncOutcome &) = default;

private:
    SyncOutcome(bool ok, bool unauthorized, std::optional<QString> message)
        : _ok(ok), _unauthorized(unauthorized), _message(std::move(message))
    {
    }

    bool _ok;
    bool _unauthorized;
    std::optional<QString> _message;
};
