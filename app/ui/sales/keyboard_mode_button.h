#pragma once

#include <QToolButton>

// The small button of the customer and delivery dialogs that switches between the built-in
// keyboard and the system touch keyboard. It names the keyboard a press switches to.
class KeyboardModeButton final : public QToolButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardModeButton)

public:
    explicit KeyboardModeButton(QWidget *parent = nullptr);
    void setSystemKeyboardChosen(bool chosen);
};
