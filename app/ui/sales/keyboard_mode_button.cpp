/*
 * Sets up a compact text-and-icon button and swaps its label, accessible name and icon together
 * when the keyboard choice changes.
 */
#include "ui/sales/keyboard_mode_button.h"

#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

using namespace Qt::StringLiterals;

KeyboardModeButton::KeyboardModeButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(u"keyboardModeButton"_s);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setMinimumHeight(Theme::minimumTouchTarget);
    QFont small = font();
    small.setPixelSize(Theme::detailSize);
    setFont(small);
    // Gives the button its first label and icon, so it is complete before a caller reports a
    // choice.
    setSystemKeyboardChosen(false);
}

void KeyboardModeButton::setSystemKeyboardChosen(bool chosen)
{
    const QString label = chosen ? u"Clavier intégré"_s : u"Clavier système"_s;
    setText(label);
    setAccessibleName(label);
    setIcon(iconFor(Icon::Keyboard, chosen ? Theme::primary() : Theme::onSurfaceVariant(), 18));
}
