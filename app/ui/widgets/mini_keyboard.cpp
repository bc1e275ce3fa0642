/*
 * Turns a layout computed from mode, shift and symbol state into buttons, and replaces the whole
 * set whenever one of these changes what is shown. A tap carries its key description to press(),
 * which either edits the controller and reports the new text, changes the state and rebuilds, or
 * submits. While the keyboard is hidden, a reset of shift and symbols is only noted in _stale, and
 * the next showEvent does the rebuilding.
 */
#include "mini_keyboard.h"

#include "keyboard_keys.h"
#include "text_controller.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using Key = MiniKeyboard::_MiniKey;
using Action = MiniKeyboard::Action;

// Upper case affects the label alone: the id stays as written in chars, so with shift on the a key
// is labelled A but keeps the id a. That gives the button a stable object name, and _letter
// applies the case when the key is pressed.
QList<Key> characters(const QString &chars, Action action, bool upper)
{
    QList<Key> keys;
    for (const QChar c : chars) {
        const QString text(c);
        keys.append({upper && action == Action::letter ? text.toUpper() : text, action, text});
    }
    return keys;
}

Key backspaceKey() { return {QString::fromUtf16(KeyboardKeys::backspace), Action::backspace, u"backspace"_s}; }
Key spaceKey() { return {u" "_s, Action::insert, u" "_s, 4}; }
Key enterKey() { return {QString::fromUtf16(KeyboardKeys::enter), Action::submit, u"enter"_s}; }

} // namespace

// Computes the layout from its arguments without touching any widget. Numeric mode is tested first
// and ignores the other two flags; the symbol page in turn ignores shift. The numeric layout has
// no enter key, so submitting is possible only from the other two pages.
QList<QList<MiniKeyboard::_MiniKey>> MiniKeyboard::rows(MiniKeyboardMode mode, bool shift, bool symbols)
{
    if (mode == MiniKeyboardMode::numeric) {
        return {characters(u"123"_s, Action::insert, false),
                characters(u"456"_s, Action::insert, false),
                characters(u"789"_s, Action::insert, false),
                {{u"C"_s, Action::clear, u"C"_s}, {u"0"_s, Action::insert, u"0"_s}, backspaceKey()}};
    }
    if (symbols) {
        QList<Key> third = characters(u"#&\"'()[]€"_s, Action::insert, false);
        third.append(backspaceKey());
        return {characters(u"1234567890"_s, Action::insert, false),
                characters(u"@._-/:;!?+"_s, Action::insert, false),
                third,
                {{u"ABC"_s, Action::letters, u"ABC"_s}, spaceKey(), enterKey()}};
    }
    QList<Key> third;
    third.append({QString::fromUtf16(KeyboardKeys::shift), Action::shift, u"shift"_s, 1, shift});
    third.append(characters(u"wxcvbn"_s, Action::letter, shift));
    third.append(characters(u"'."_s, Action::insert, false));
    third.append(backspaceKey());
    return {characters(u"azertyuiop"_s, Action::letter, shift),
            characters(u"qsdfghjklm"_s, Action::letter, shift),
            third,
            {{u"123"_s, Action::symbols, u"123"_s}, spaceKey(), enterKey()}};
}

MiniKeyboard::MiniKeyboard(TextController *controller, MiniKeyboardMode mode,
                           std::function<void(const QString &)> onChanged,
                           std::function<void()> onSubmit, QWidget *parent)
    : QWidget(parent), _controller(controller), _mode(mode), _onChanged(std::move(onChanged)),
      _onSubmit(std::move(onSubmit))
{
    setObjectName(u"miniKeyboard"_s);
    setStyleSheet(KeyboardKeys::styleSheet());
    // Keys keep their height; the field above takes what space is left.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A key layout is a physical arrangement: it is not mirrored in Arabic.
    setLayoutDirection(Qt::LeftToRight);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(4, 4, 4, 4);
    _rebuild();
}

void MiniKeyboard::setMode(MiniKeyboardMode mode)
{
    // Setting the current mode again keeps shift and the symbol page as they are; only a real
    // change of mode clears them.
    if (mode == _mode)
        return;
    _mode = mode;
    _shift = false;
    _symbols = false;
    _rebuild();
}

void MiniKeyboard::reset()
{
    // After a hide both flags are already clear, so this returns early and leaves a pending _stale
    // rebuild to showEvent.
    if (!_shift && !_symbols)
        return;
    _shift = false;
    _symbols = false;
    _rebuild();
}

void MiniKeyboard::_rebuild()
{
    // Cleared by any rebuild, so a mode change made while hidden is not followed by a second
    // rebuild on the next show.
    _stale = false;
    if (_keys) {
        // The old keys may be the one being tapped: take them out of the tree now, free them later.
        _keys->hide();
        _keys->setParent(nullptr);
        _keys->deleteLater();
    }
    _keys = new QWidget(this);
    auto *column = new QVBoxLayout(_keys);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    const bool numeric = _mode == MiniKeyboardMode::numeric;
    const int height = numeric ? 50 : 38;
    for (const QList<Key> &row : rows(_mode, _shift, _symbols)) {
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        // Ten keys in a row get the smaller 15 points; on the letter and symbol pages only the
        // three-key bottom row gets 17.
        const int points = numeric ? 20 : (row.size() < 10 ? 17 : 15);
        for (const Key &key : row) {
            const int weight = key.flex == 1 ? QFont::Medium : QFont::DemiBold;
            QPushButton *button = KeyboardKeys::create(key.label, key.id, height, points, weight, _keys);
            if (key.action == Action::backspace || key.action == Action::shift || key.action == Action::submit) {
                KeyboardKeys::setLabelSize(button, 18);
            }
            KeyboardKeys::setActive(button, key.active);
            // The space key's label is a real blank, not the space symbol, so it gets no glyph,
            // and its accessible name would otherwise be a blank too.
            if (key.label == u" "_s)
                button->setAccessibleName(QString::fromUtf16(spaceName));
            // The key is captured by value: the list from rows() is gone once the loop ends, while
            // the button can be tapped long after.
            connect(button, &QPushButton::clicked, this, [this, key] { press(key); });
            line->addWidget(button, key.flex);
        }
        column->addLayout(line);
    }
    _layout->addWidget(_keys);
    // A layout shows a new child of a visible widget only later; the keys must answer now.
    if (isVisible())
        _keys->show();
}

void MiniKeyboard::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Shift and the symbols last while the keyboard is on screen: shown again, by the dialog or
    // with it, it opens on its first layout. A window merely minimised keeps them. The keys are
    // made again only when shown: a hide may come from a window being torn down.
    if (!event->spontaneous() && (_shift || _symbols)) {
        _shift = false;
        _symbols = false;
        _stale = true;
    }
}

void MiniKeyboard::showEvent(QShowEvent *event)
{
    if (_stale)
        _rebuild();
    QWidget::showEvent(event);
}

// The reference points into the tapped button's own handler. It stays valid across a rebuild
// because _rebuild defers deleting the old buttons.
void MiniKeyboard::press(const _MiniKey &key)
{
    switch (key.action) {
    case Action::letter:
        _letter(key.id);
        break;
    case Action::insert:
        _insert(key.id);
        break;
    case Action::shift:
        _shift = !_shift;
        _rebuild();
        break;
    case Action::symbols:
        // Shift is left alone here and on the way back, so a shift set before opening the symbols
        // still applies to the first letter typed after returning.
        _symbols = true;
        _rebuild();
        break;
    case Action::letters:
        _symbols = false;
        _rebuild();
        break;
    case Action::backspace:
        _backspace();
        break;
    case Action::submit:
        _submit();
        break;
    case Action::clear:
        _clear();
        break;
    }
}

void MiniKeyboard::_letter(const QString &letter)
{
    // One-shot shift: with it on, tapping a then b gives Ab. Keys with the insert action, such as
    // the apostrophe and the full stop, go straight to _insert and so do not use it up.
    const bool wasShift = _shift;
    _insert(wasShift ? letter.toUpper() : letter);
    if (wasShift) {
        _shift = false;
        _rebuild();
    }
}

void MiniKeyboard::_insert(const QString &text)
{
    if (!_controller)
        return;
    insertInto(*_controller, text);
    _changed();
}

void MiniKeyboard::_backspace()
{
    // When backspaceInto returns false, the change callback is not called.
    if (!_controller || !backspaceInto(*_controller))
        return;
    _changed();
}

void MiniKeyboard::_clear()
{
    if (!_controller)
        return;
    // Unlike _backspace, this reports a change without checking whether there was anything to
    // remove.
    _controller->setValue({QString(), 0, 0});
    _changed();
}

void MiniKeyboard::_submit()
{
    // With a submit callback set, enter leaves the text alone and works even without a controller.
    // Without one it types a line break through _insert, so the change callback runs as for any
    // other character.
    if (_onSubmit)
        _onSubmit();
    else
        _insert(u"\n"_s);
}

void MiniKeyboard::_changed()
{
    // The text is read back from the controller after the edit, so the callback receives what the
    // controller now holds rather than the character tapped.
    if (_onChanged && _controller)
        _onChanged(_controller->value().text);
}
