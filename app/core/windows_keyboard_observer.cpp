/*
 * Sends one hide at once and another after the delay; a new page change does not cancel an earlier
 * timer, so two quick changes send four hides.
 */
#include "windows_keyboard_observer.h"

#include "core/detached.h"
#include "core/windows_touch_keyboard.h"

#include <QTimer>

WindowsKeyboardObserver::WindowsKeyboardObserver(WindowsTouchKeyboard &keyboard,
                                                 std::chrono::milliseconds secondHideDelay)
    : _keyboard(keyboard), _secondHideDelay(secondHideDelay)
{
}

void WindowsKeyboardObserver::_hide()
{
    runDetached(_keyboard.hide());
    QTimer::singleShot(_secondHideDelay, &_timerContext, [this] { runDetached(_keyboard.hide()); });
}
