/*
 * Keeps the active field and the choice between two keyboards, reporting through changed() to the
 * dialog and through an optional callback to the system keyboard.
 */
#include "ui/sales/customer_keyboard_state.h"

CustomerKeyboardState::CustomerKeyboardState(std::function<void(bool)> systemKeyboard, QObject *parent)
    : QObject(parent), _systemKeyboard(std::move(systemKeyboard))
{
}

void CustomerKeyboardState::activate(Field field)
{
    _activeField = field;
    _numeric = field == Field::Phone;
    if (!_useSystemKeyboard)
        _showMiniKeyboard = true;
    Q_EMIT changed();
    if (_systemKeyboard)
        _systemKeyboard(_useSystemKeyboard);
}

void CustomerKeyboardState::setActivePhone()
{
    _activeField = Field::Phone;
    _numeric = true;
    Q_EMIT changed();
}

void CustomerKeyboardState::closeKeyboard()
{
    if (_systemKeyboard)
        _systemKeyboard(false);
    // Closing an already hidden keyboard emits nothing, which spares a redraw.
    if (_showMiniKeyboard) {
        _showMiniKeyboard = false;
        Q_EMIT changed();
    }
}

void CustomerKeyboardState::toggleSystemKeyboard()
{
    // Choosing the system keyboard only hides the built-in one; the next activate() brings the
    // system one up.
    _useSystemKeyboard = !_useSystemKeyboard;
    _showMiniKeyboard = !_useSystemKeyboard;
    if (!_useSystemKeyboard && _systemKeyboard)
        _systemKeyboard(false);
    Q_EMIT changed();
}

void CustomerKeyboardState::dispose()
{
    if (_systemKeyboard)
        _systemKeyboard(false);
}
