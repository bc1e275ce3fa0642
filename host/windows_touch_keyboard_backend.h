#pragma once

#include "touch_keyboard_backend.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
// The Windows touch keyboard (TabTip), falling back to the on-screen keyboard (osk).
class WindowsTouchKeyboardBackend final : public TouchKeyboardBackend
{
public:
    void showTouchKeyboard() override;
    void hideTouchKeyboard() override;
};
#endif
