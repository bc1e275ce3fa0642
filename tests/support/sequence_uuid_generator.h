#pragma once

#include "core/uuid_generator.h"

#include <QStringList>

#include <atomic>

// Version 4 shaped UUIDs that follow a counter: 00000000-0000-4000-8000-000000000001, ... Texts
// queued with `queue` come out first, in order.
class SequenceUuidGenerator final : public UuidGenerator
{
public:
    [[nodiscard]] QString next() override
    {
        if (!_queued.isEmpty())
            return _queued.takeFirst();
        return nth(++_counter);
    }
    void queue(const QString &uuid) { _queued << uuid; }
    [[nodiscard]] static QString nth(qint64 n)
    {
        return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    }

private:
    std::atomic<qint64> _counter = 0;
    QStringList _queued;
};
