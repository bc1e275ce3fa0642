#pragma once

#include <QWidget>

#include <functional>

class QPushButton;
class TextController;

// A QWERTY keyboard with a digit row, a one-shot shift and the characters of e-mail addresses,
// for the login screen's e-mail and password fields. Shift starts on, so the first letter is a
// capital, and so it does each time the keyboard is shown anew; moving to another field keeps the
// shift state.
class LetterKeyboard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LetterKeyboard)

public:
    LetterKeyboard(TextController *controller, std::function<void()> onChanged, QWidget *parent = nullptr);

    void setController(TextController *controller) { _controller = controller; }
    [[nodiscard]] bool isShift() const { return _shift; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _tap(const QString &text);
    void _toggleShift();
    void _backspace();
    void _relabel();
    QPushButton *_key(const QString &label, const QString &id, bool accent = false);

    TextController *_controller;
    std::function<void()> _onChanged;
    bool _shift = true;
    QList<QPushButton *> _letterKeys;
    QPushButton *_shiftKey = nullptr;
};
