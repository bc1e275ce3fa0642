#pragma once

#include <memory>

// What the keyboard channel does to the system's touch keyboard. Neither call reports a failure:
// the application carries on whether a keyboard appeared or not.
class TouchKeyboardBackend
{
public:
    virtual ~TouchKeyboardBackend() = default;
    virtual void showTouchKeyboard() = 0;
    virtual void hideTouchKeyboard() = 0;
};

// The platform's touch keyboard: the Windows keyboards there, a recorder elsewhere.
[[nodiscard]] std::unique_ptr<TouchKeyboardBackend> createSystemTouchKeyboard();
