/*
 * Finds the keyboards by the class name of their top-level window and acts on that window
 * directly. Showing tries the existing windows first and starts a program only when neither is
 * found. Hiding posts a close message to each window found and does not wait for it to act.
 */
#include "windows_touch_keyboard_backend.h"

#include "recording_touch_keyboard.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shellapi.h>

namespace {
constexpr wchar_t touchKeyboardClass[] = L"IPTIP_Main_Window";
constexpr wchar_t onScreenKeyboardClass[] = L"OSKMainClass";
constexpr wchar_t touchKeyboardProgram[] = L"C:\\Program Files\\Common Files\\microsoft shared\\ink\\TabTip.exe";

bool bringForward(const wchar_t *windowClass)
{
    HWND window = FindWindowW(windowClass, nullptr);
    if (!window)
        return false;
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    return true;
}

bool launch(const wchar_t *program)
{
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", program, nullptr, nullptr, SW_SHOW);
    // ShellExecuteW returns a number dressed as a handle: above 32 means started, so 2 (file not
    // found) counts as a failure and lets the caller try osk.exe.
    return reinterpret_cast<INT_PTR>(result) > 32;
}
} // namespace

void WindowsTouchKeyboardBackend::showTouchKeyboard()
{
    if (bringForward(touchKeyboardClass) || bringForward(onScreenKeyboardClass))
        return;
    if (launch(touchKeyboardProgram))
        return;
    launch(L"osk.exe");
}

void WindowsTouchKeyboardBackend::hideTouchKeyboard()
{
    if (HWND touch = FindWindowW(touchKeyboardClass, nullptr))
        PostMessageW(touch, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (HWND onScreen = FindWindowW(onScreenKeyboardClass, nullptr))
        PostMessageW(onScreen, WM_CLOSE, 0, 0);
}
#endif

std::unique_ptr<TouchKeyboardBackend> createSystemTouchKeyboard()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsTouchKeyboardBackend>();
#else
    return std::make_unique<RecordingTouchKeyboard>();
#endif
}
