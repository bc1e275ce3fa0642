#include "keyboard_channel.h"

#include "touch_keyboard_backend.h"

KeyboardChannel::KeyboardChannel(TouchKeyboardBackend &backend)
    : _backend(backend), _native{this, &KeyboardChannel::invoke}
{
}

int KeyboardChannel::handleMethodCall(std::string_view channel, std::string_view method)
{
    if (channel != ZANTO_KEYBOARD_CHANNEL)
        return ZANTO_CHANNEL_NOT_IMPLEMENTED;
    if (method == "show") {
        _backend.showTouchKeyboard();
        return ZANTO_CHANNEL_OK;
    }
    if (method == "hide") {
        _backend.hideTouchKeyboard();
        return ZANTO_CHANNEL_OK;
    }
    return ZANTO_CHANNEL_NOT_IMPLEMENTED;
}

int KeyboardChannel::invoke(void *context, const char *channel, const char *method)
{
    if (!context || !channel || !method)
        return ZANTO_CHANNEL_NOT_IMPLEMENTED;
    // Nothing may unwind through the C boundary into the application.
    try {
        return static_cast<KeyboardChannel *>(context)->handleMethodCall(channel, method);
    } catch (...) {
        return ZANTO_CHANNEL_ERROR;
    }
}
