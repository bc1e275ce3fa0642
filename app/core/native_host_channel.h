#pragma once

#include "core/host_channel.h"

#include <QByteArray>

struct ZantoHostChannel;

// A channel over the host's C boundary. A null boundary (a host that serves no channel) answers
// every call as missing.
class NativeHostChannel final : public HostChannel
{
public:
    NativeHostChannel(const ZantoHostChannel *host, QByteArray channelName);
    [[nodiscard]] QCoro::Task<> invokeMethod(QString method) override;

private:
    const ZantoHostChannel *_host;
    QByteArray _channelName;
};
