#pragma once

#include <QDateTime>

// The time source of every rule that reads "now", so tests can run on a fake clock.
class Clock
{
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual QDateTime nowUtc() const = 0;
    [[nodiscard]] QDateTime nowLocal() const { return nowUtc().toLocalTime(); }
};

class SystemClock final : public Clock
{
public:
    [[nodiscard]] QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
    // The one process-wide system clock; services take a Clock& so tests can hand a fake.
    static const Clock &instance();
};
