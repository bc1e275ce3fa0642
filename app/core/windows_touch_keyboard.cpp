#include "windows_touch_keyboard.h"

#include "core/host_channel.h"

WindowsTouchKeyboard::WindowsTouchKeyboard(HostChannel &channel) : _channel(channel) {}

QCoro::Task<> WindowsTouchKeyboard::show()
{
    auto invokeTask = _invoke(QStringLiteral("show"));
    co_await std::move(invokeTask);
}

QCoro::Task<> WindowsTouchKeyboard::hide()
{
    auto invokeTask = _invoke(QStringLiteral("hide"));
    co_await std::move(invokeTask);
}

QCoro::Task<> WindowsTouchKeyboard::_invoke(QString method)
{
    try {
        auto invokeMethodTask = _channel.invokeMethod(method);
        co_await std::move(invokeMethodTask);
    } catch (const HostChannelError &) {
    } catch (const MissingHostChannelError &) {
    }
}
