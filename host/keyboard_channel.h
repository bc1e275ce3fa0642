#pragma once

#include "app_entry.h"

#include <string_view>

class TouchKeyboardBackend;

// The host's side of the keyboard channel: "show" and "hide" reach the touch keyboard and always
// succeed; any other channel or method is not implemented.
class KeyboardChannel final
{
public:
    explicit KeyboardChannel(TouchKeyboardBackend &backend);
    KeyboardChannel(const KeyboardChannel &) = delete;
    KeyboardChannel &operator=(const KeyboardChannel &) = delete;

    // One of ZANTO_CHANNEL_OK, ZANTO_CHANNEL_NOT_IMPLEMENTED.
    [[nodiscard]] int handleMethodCall(std::string_view channel, std::string_view method);

    // The boundary handed to the application; valid while this object lives.
    [[nodiscard]] const ZantoHostChannel *native() const { return &_native; }

private:
    static int invoke(void *context, const char *channel, const char *method);

    TouchKeyboardBackend &_backend;
    ZantoHostChannel _native;
};
