#pragma once

#include "touch_keyboard_backend.h"

#include <string>
#include <vector>

// Stands in for a touch keyboard where the system has none: remembers the calls, nothing more.
class RecordingTouchKeyboard final : public TouchKeyboardBackend
{
public:
    void showTouchKeyboard() override { _calls.emplace_back("show"); }
    void hideTouchKeyboard() override { _calls.emplace_back("hide"); }
    [[nodiscard]] const std::vector<std::string> &calls() const { return _calls; }

private:
    std::vector<std::string> _calls;
};
