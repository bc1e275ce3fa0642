#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class LetterKeyboard;
class LineEditTextController;
class NumericKeypad;
class QLineEdit;

// The on-screen keyboard of a sign-in form and the field it types into: the PIN keypad (its key
// left of "0" is "C", which clears the PIN) or the letter keyboard of the e-mail form, which
// follows the field being filled and keeps its shift state across fields.
class SignInKeyboard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInKeyboard)

public:
    static SignInKeyboard *pinKeypad(QLineEdit *field, std::function<void()> onKey, QWidget *parent);
    static SignInKeyboard *letterKeyboard(QLineEdit *field, std::function<void()> onKey, QWidget *parent);
    ~SignInKeyboard() override;

    void setField(QLineEdit *field);
    [[nodiscard]] QLineEdit *field() const;

private:
    explicit SignInKeyboard(QLineEdit *field, QWidget *parent);

    std::unique_ptr<LineEditTextController> _controller;
    NumericKeypad *_keypad = nullptr;
    LetterKeyboard *_letters = nullptr;
};
