/*
 * Forwards a method name through the host's C function pointer and turns the integer answer into a
 * normal return or an exception. Nothing is awaited, so the host call blocks the calling thread
 * until it answers.
 */
#include "native_host_channel.h"

#include "core/zanto_host_channel.h"

#include <utility>

NativeHostChannel::NativeHostChannel(const ZantoHostChannel *host, QByteArray channelName)
    : _host(host), _channelName(std::move(channelName))
{
}

QCoro::Task<> NativeHostChannel::invokeMethod(QString method)
{
    const QString where = QString::fromUtf8(_channelName) + QLatin1Char(' ') + method;
    if (!_host || !_host->invokeMethod)
        throw MissingHostChannelError(QStringLiteral("No handler for ") + where);
    const QByteArray name = method.toUtf8();
    const int answer = _host->invokeMethod(_host->context, _channelName.constData(), name.constData());
    switch (answer) {
    case ZANTO_CHANNEL_OK:
        co_return;
    case ZANTO_CHANNEL_NOT_IMPLEMENTED:
        throw MissingHostChannelError(QStringLiteral("Not implemented: ") + where);
    // Every code other than the two above counts as a host failure.
    default:
        throw HostChannelError(QStringLiteral("Host error: ") + where);
    }
}
