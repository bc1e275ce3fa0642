#pragma once

#include "core/navigation_observer.h"

#include <QObject>

#include <chrono>

class WindowsTouchKeyboard;

// Hides the touch keyboard whenever the navigator's pages change, and once more a moment later:
// a closing page may give the focus back to a field that raises the keyboard again.
class WindowsKeyboardObserver final : public NavigationObserver
{
public:
    static constexpr std::chrono::milliseconds defaultSecondHideDelay{350};

    // The keyboard must outlive the observer; a pending second hide dies with the observer.
    explicit WindowsKeyboardObserver(WindowsTouchKeyboard &keyboard,
                                     std::chrono::milliseconds secondHideDelay = defaultSecondHideDelay);

    void didPush() override { _hide(); }
    void didPop() override { _hide(); }
    void didRemove() override { _hide(); }
    void didReplace() override { _hide(); }

private:
    void _hide();

    WindowsTouchKeyboard &_keyboard;
    std::chrono::milliseconds _secondHideDelay;
    QObject _timerContext;
};
