#include "sign_in_keyboards.h"

#include <QLineEdit>
#include <QWidget>

using namespace Qt::StringLiterals;

// KEYBOARDS PLUG IN HERE. The shared keyboards (NumericKeypad, LetterKeyboard in ui/widgets) have
// not landed yet; until they do, these return an empty slot of the keyboard's place, so the
// screens lay out as they will. Replace the two bodies with:
//     return new NumericKeypad(field, /*decimal=*/false, std::move(onKey), parent);
//     return new LetterKeyboard(field, std::move(onKey), parent);
namespace SignInKeyboards {

QWidget *pinKeypad(QLineEdit *field, std::function<void()> onKey, QWidget *parent)
{
    Q_UNUSED(field);
    Q_UNUSED(onKey);
    auto *slot = new QWidget(parent);
    slot->setObjectName(u"pin_keypad"_s);
    return slot;
}

QWidget *letterKeyboard(QLineEdit *field, std::function<void()> onKey, QWidget *parent)
{
    Q_UNUSED(field);
    Q_UNUSED(onKey);
    auto *slot = new QWidget(parent);
    slot->setObjectName(u"letter_keyboard"_s);
    return slot;
}

} // namespace SignInKeyboards
