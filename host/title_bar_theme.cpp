/*
 * Reads the user's app theme from the Windows registry and passes it on to the window's frame.
 */
#include "title_bar_theme.h"

#include <QWidget>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <dwmapi.h>

void applyTitleBarTheme(QWidget *window)
{
    if (!window)
        return;
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    // With no readable setting the title bar keeps the look it has.
    if (status != ERROR_SUCCESS)
        return;
    constexpr DWORD immersiveDarkMode = 20;
    // A stored 0 means light apps are off, so dark becomes TRUE; 1 gives FALSE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), immersiveDarkMode, &dark, sizeof(dark));
}
#else
void applyTitleBarTheme(QWidget *window)
{
    Q_UNUSED(window);
}
#endif
