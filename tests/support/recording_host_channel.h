#pragma once

#include "core/host_channel.h"

#include <QStringList>

// A host channel that answers every call at once and remembers the methods called.
class RecordingHostChannel final : public HostChannel
{
public:
    QStringList calls;
    QCoro::Task<> invokeMethod(QString method) override
    {
        calls << method;
        co_return;
    }
};
