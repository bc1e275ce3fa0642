/*
 * Joins an on-screen keyboard to the line edit it types into. Both factories build the same shell,
 * a text controller plus one keyboard child, and setField() later moves that child to another
 * field. The shell owns the controller, while the keyboard inside works through a plain pointer to
 * it.
 */
#include "sign_in_keyboards.h"

#include "ui/widgets/letter_keyboard.h"
#include "ui/widgets/numeric_keypad.h"
#include "ui/widgets/text_controller.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kKeyHeight = 52;
}

SignInKeyboard::SignInKeyboard(QLineEdit *field, QWidget *parent)
    : QWidget(parent), _controller(std::make_unique<LineEditTextController>(field))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A tap on a key hands the focus to the nearest ancestor that takes it: the field typed into,
    // not the scrolled form around it.
    setFocusPolicy(Qt::ClickFocus);
    setFocusProxy(field);
}

// Defined here because destroying the unique_ptr needs the complete LineEditTextController, which
// the header only declares.
SignInKeyboard::~SignInKeyboard() = default;

SignInKeyboard *SignInKeyboard::pinKeypad(QLineEdit *field, std::function<void()> onKey, QWidget *parent)
{
    auto *keyboard = new SignInKeyboard(field, parent);
    keyboard->setObjectName(u"pin_keypad"_s);
    keyboard->_keypad = new NumericKeypad(keyboard->_controller.get(), /*allowDecimal=*/false,
                                          kKeyHeight, std::move(onKey), keyboard);
    keyboard->layout()->addWidget(keyboard->_keypad);
    return keyboard;
}

SignInKeyboard *SignInKeyboard::letterKeyboard(QLineEdit *field, std::function<void()> onKey,
                                               QWidget *parent)
{
    auto *keyboard = new SignInKeyboard(field, parent);
    keyboard->setObjectName(u"letter_keyboard"_s);
    keyboard->_letters = new LetterKeyboard(keyboard->_controller.get(), std::move(onKey), keyboard);
    keyboard->layout()->addWidget(keyboard->_letters);
    return keyboard;
}

void SignInKeyboard::setField(QLineEdit *field)
{
    // The same field keeps its controller, so nothing is rebuilt.
    if (field == this->field())
        return;
    setFocusProxy(field);
    auto controller = std::make_unique<LineEditTextController>(field);
    // The keyboard receives the new controller before the assignment below destroys the old one;
    // the other order would leave it with a dangling pointer for a moment.
    if (_keypad)
        _keypad->setController(controller.get());
    if (_letters)
        _letters->setController(controller.get());
    _controller = std::move(controller);
}

QLineEdit *SignInKeyboard::field() const
{
    return _controller->field();
}
