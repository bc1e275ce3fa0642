#pragma once

#include <QWidget>

#include <functional>

class QGridLayout;
class QPushButton;
class TextController;

// A 4 x 3 pad of digits with a decimal point or a clear key and a backspace, for amounts and
// PINs. It keeps nothing and checks nothing: the owner of the field validates what is typed.
class NumericKeypad final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NumericKeypad)

public:
    NumericKeypad(TextController *controller, bool allowDecimal, int keyHeight,
                  std::function<void()> onChanged, QWidget *parent = nullptr);

    void setController(TextController *controller) { _controller = controller; }
    void setKeyHeight(int keyHeight);
    [[nodiscard]] int keyHeight() const { return _keyHeight; }
    // 22 points from a key height of 52, else 18.
    [[nodiscard]] static int labelPointSize(int keyHeight) { return keyHeight >= 52 ? 22 : 18; }

private:
    void _press(const QString &label);

    TextController *_controller;
    std::function<void()> _onChanged;
    int _keyHeight;
    QList<QPushButton *> _keys;
};
