#pragma once

#include <functional>

class QLineEdit;
class QWidget;

// The on-screen keyboards of the sign-in forms, made in this one place: the PIN keypad (its key
// left of "0" is "C", which clears the PIN) and the letter keyboard of the e-mail form. Each types
// into the given field and calls onKey after every key.
namespace SignInKeyboards {

[[nodiscard]] QWidget *pinKeypad(QLineEdit *field, std::function<void()> onKey, QWidget *parent);
[[nodiscard]] QWidget *letterKeyboard(QLineEdit *field, std::function<void()> onKey, QWidget *parent);

} // namespace SignInKeyboards
