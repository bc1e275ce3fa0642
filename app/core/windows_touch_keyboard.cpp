#include "windows_touch_keyboard.h"

#include "core/host_channel.h"

WindowsTouchKeyboard::WindowsTouchKeyboard(HostChannel &channel) : _channel(channel) {}

QCoro::Task<> WindowsTouchKeyboard::show()
{
    co_await _invoke(QStringLiteral("show"));
}

QCoro::Task<> WindowsTouchKeyboard::hide()
{
    co_await _invoke(QStringLiteral("hide"));
}

QCoro::Task<> WindowsTouchKeyboard::_invoke(QString method)
{
    try {
        co_await _channel.invokeMethod(method);
    } catch (const HostChannelError &) {
        // The system keyboard is a convenience: every field offers the till's own keys.
    } catch (const MissingHostChannelError &) {
        // A host without the keyboard channel has no system keyboard to show or hide.
    }
}
