#pragma once

#include "core/errors.h"

#include <QString>

#include <QCoro/QCoroTask>

// The host program answered a method call with an error.
class HostChannelError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};

// Nobody serves the channel, or the host does not know the method.
class MissingHostChannelError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};

// One named method channel served by the host program. Methods take no arguments and succeed
// with an empty reply.
class HostChannel
{
public:
    virtual ~HostChannel() = default;
    [[nodiscard]] virtual QCoro::Task<> invokeMethod(QString method) = 0;
};
