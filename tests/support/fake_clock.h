#pragma once

#include "core/clock.h"

// A clock that only moves when the test moves it.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC))
        : _now(std::move(start))
    {
    }
    [[nodiscard]] QDateTime nowUtc() const override { return _now; }
    void set(QDateTime now) { _now = now.toUTC(); }
    void advanceSeconds(qint64 seconds) { _now = _now.addSecs(seconds); }
    void advanceMs(qint64 ms) { _now = _now.addMSecs(ms); }

private:
    QDateTime _now;
};
