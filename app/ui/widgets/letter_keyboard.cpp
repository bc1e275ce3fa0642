/*
 * Builds its buttons once and edits whatever TextController it currently points to. A tap runs
 * from a button's clicked signal through _tap or _backspace into the controller, then on to the
 * _onChanged callback. The shift flag is the state that changes as keys are used: it decides the
 * case a letter key inserts, and _relabel has to run after each change of it so that the labels
 * agree with what a tap will type.
 */
#include "letter_keyboard.h"

#include "keyboard_keys.h"
#include "text_controller.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int kKeyHeight = 48;

} // namespace

// The controller is held as a plain pointer and not owned, so it must outlive the keyboard or be
// replaced through setController. Null is accepted: character and space taps then do nothing.
LetterKeyboard::LetterKeyboard(TextController *controller, std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), _controller(controller), _onChanged(std::move(onChanged))
{
    setObjectName(u"letterKeyboard"_s);
    setStyleSheet(KeyboardKeys::styleSheet());
    // Keys keep their height; the field above takes what space is left.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A key layout is a physical arrangement: it is not mirrored in Arabic.
    setLayoutDirection(Qt::LeftToRight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    // Equal stretch for each key makes a shorter row's keys wider: the nine from a to l share the
    // width that ten share in the row above.
    auto addRow = [&](const QList<QPushButton *> &keys) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        for (QPushButton *key : keys)
            row->addWidget(key, 1);
        column->addLayout(row);
    };
    auto characterKeys = [&](const QString &chars, bool letters) {
        QList<QPushButton *> keys;
        for (const QChar c : chars) {
            const QString text(c);
            QPushButton *key = _key(text, text);
            if (letters) {
                key->setProperty("letter", text);
                _letterKeys.append(key);
                // The handler copies text because it outlives this loop, but reads _shift only
                // when tapped: the same key types Q while shift is on and q once it is off, with
                // no reconnecting.
                connect(key, &QPushButton::clicked, this,
                        [this, text] { _tap(_shift ? text.toUpper() : text); });
            } else {
                connect(key, &QPushButton::clicked, this, [this, text] { _tap(text); });
            }
            keys.append(key);
        }
        return keys;
    };

    addRow(characterKeys(u"1234567890"_s, false));
    addRow(characterKeys(u"qwertyuiop"_s, true));
    addRow(characterKeys(u"asdfghjkl"_s, true));

    _shiftKey = _key(QString::fromUtf16(KeyboardKeys::shift), u"shift"_s, true);
    connect(_shiftKey, &QPushButton::clicked, this, &LetterKeyboard::_toggleShift);
    QList<QPushButton *> fourth{_shiftKey};
    fourth.append(characterKeys(u"zxcvbnm"_s, true));
    QPushButton *backspace = _key(QString::fromUtf16(KeyboardKeys::backspace), u"backspace"_s);
    connect(backspace, &QPushButton::clicked, this, &LetterKeyboard::_backspace);
    fourth.append(backspace);
    addRow(fourth);

    QList<QPushButton *> fifth = characterKeys(u"@.-_"_s, false);
    QPushButton *space = _key(QString::fromUtf16(KeyboardKeys::spaceSymbol), u" "_s);
    connect(space, &QPushButton::clicked, this, [this] { _tap(u" "_s); });
    fifth.append(space);
    fifth.append(characterKeys(u"+"_s, false));
    addRow(fifth);

    // Comes last because it walks _letterKeys and passes _shiftKey on to be dereferenced. The keys
    // were created in lower case, so this is also what first shows them as capitals.
    _relabel();
}

QPushButton *LetterKeyboard::_key(const QString &label, const QString &id, bool accent)
{
    QPushButton *key = KeyboardKeys::create(label, id, kKeyHeight, 18, QFont::DemiBold, this);
    key->setProperty("accent", accent);
    return key;
}

void LetterKeyboard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window restored by the system is not the keyboard coming back on screen.
    if (!event->spontaneous() && !_shift) {
        _shift = true;
        _relabel();
    }
}

void LetterKeyboard::_tap(const QString &text)
{
    if (!_controller)
        return;
    insertInto(*_controller, text);
    if (_onChanged)
        _onChanged();
    // A capital from A to Z uses up the shift; other characters leave it on, so tapping 7, q, w
    // gives 7Qw. The callback has already run here, so isShift() still returns true inside it.
    if (_shift && text.size() == 1 && text.at(0) >= u'A' && text.at(0) <= u'Z') {
        _shift = false;
        _relabel();
    }
}

void LetterKeyboard::_toggleShift()
{
    _shift = !_shift;
    _relabel();
}

void LetterKeyboard::_backspace()
{
    if (_controller)
        backspaceInto(*_controller);
    if (_onChanged)
        _onChanged();
}

void LetterKeyboard::_relabel()
{
    for (QPushButton *key : std::as_const(_letterKeys)) {
        const QString letter = key->property("letter").toString();
        KeyboardKeys::setLabel(key, _shift ? letter.toUpper() : letter);
    }
    KeyboardKeys::setActive(_shiftKey, _shift);
}
