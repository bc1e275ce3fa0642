/*
 * Builds a twelve-key pad in a three-column grid and turns each click into an edit of the attached
 * controller. A click hands the key's label to _press, which removes, empties or inserts text and
 * then runs the change callback. The keys built here are kept in a list so that a later change of
 * height restyles them in place instead of rebuilding the grid.
 */
#include "numeric_keypad.h"

#include "keyboard_keys.h"
#include "text_controller.h"

#include <QFont>
#include <QGridLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

NumericKeypad::NumericKeypad(TextController *controller, bool allowDecimal, int keyHeight,
                             std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), _controller(controller), _onChanged(std::move(onChanged)), _keyHeight(keyHeight)
{
    setObjectName(u"numericKeypad"_s);
    setStyleSheet(KeyboardKeys::styleSheet());
    // Keys keep their height; the field above takes what space is left.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A key layout is a physical arrangement: it is not mirrored in Arabic.
    setLayoutDirection(Qt::LeftToRight);
    // The tenth key is either the point or "C", so a pad that allows decimals has no clear key.
    // Backspace has to stay last: the loop recognises it by its index when it gives out the ids.
    const QStringList labels{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s,
                             allowDecimal ? u"."_s : u"C"_s, u"0"_s,
                             QString::fromUtf16(KeyboardKeys::backspace)};
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    for (int i = 0; i < labels.size(); ++i) {
        const QString &label = labels.at(i);
        const QString id = i == labels.size() - 1 ? u"backspace"_s : label;
        QPushButton *key = KeyboardKeys::create(label, id, keyHeight, labelPointSize(keyHeight),
                                                QFont::DemiBold, this);
        connect(key, &QPushButton::clicked, this, [this, label] { _press(label); });
        // Index 9 lands in row 3, column 0, and index 11 in row 3, column 2.
        grid->addWidget(key, i / 3, i % 3);
        _keys.append(key);
    }
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
}

void NumericKeypad::setKeyHeight(int keyHeight)
{
    _keyHeight = keyHeight;
    for (QPushButton *key : std::as_const(_keys)) {
        KeyboardKeys::setHeight(key, keyHeight);
        KeyboardKeys::setLabelSize(key, labelPointSize(keyHeight));
    }
}

void NumericKeypad::_press(const QString &label)
{
    if (_controller) {
        if (label == QString::fromUtf16(KeyboardKeys::backspace))
            backspaceInto(*_controller);
        else if (label == u"C"_s)
            _controller->setValue({QString(), 0, 0});
        else
            insertInto(*_controller, label);
    }
    // Runs even when there is no controller or backspace found nothing to remove, so a call does
    // not prove that the text changed.
    if (_onChanged)
        _onChanged();
}
