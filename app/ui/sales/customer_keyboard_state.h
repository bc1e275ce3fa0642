#pragma once

#include <QObject>

#include <functional>

// Which keyboard serves the customer and delivery dialogs' fields: the built-in one under the
// fields (shown on a tap, hidden on close) or the system touch keyboard. The choice lasts while the
// dialog is open; every dialog starts with the built-in keyboard chosen and hidden.
class CustomerKeyboardState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CustomerKeyboardState)

public:
    enum class Field { Phone, Name, Address };

    // systemKeyboard(true) shows the system touch keyboard, (false) hides it; failures are the
    // caller's to swallow.
    explicit CustomerKeyboardState(std::function<void(bool)> systemKeyboard, QObject *parent = nullptr);

    [[nodiscard]] Field activeField() const { return _activeField; }
    [[nodiscard]] bool numeric() const { return _numeric; }
    [[nodiscard]] bool showMiniKeyboard() const { return _showMiniKeyboard; }
    [[nodiscard]] bool useSystemKeyboard() const { return _useSystemKeyboard; }
    // Fields take typing only from the built-in keyboard unless the system keyboard is chosen.
    [[nodiscard]] bool fieldsReadOnly() const { return !_useSystemKeyboard; }

    // A field was tapped: the phone field types digits, the others letters.
    void activate(Field field);
    // The phone field becomes the one the keyboard edits, without showing any keyboard.
    void setActivePhone();
    void closeKeyboard();
    void toggleSystemKeyboard();
    // The dialog closes.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    std::function<void(bool)> _systemKeyboard;
    Field _activeField = Field::Phone;
    bool _numeric = true;
    bool _showMiniKeyboard = false;
    bool _useSystemKeyboard = false;
};
