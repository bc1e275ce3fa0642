/*
 * Computes edits on plain text-and-selection values and carries those values to and from Qt
 * fields. A key press reads the controller's value, derives a new one in TextEditing and writes it
 * back whole, so nothing is remembered between keys. Edits and field writes both pass through
 * bounds, which settles missing, reversed or out-of-range selections before text is cut or a caret
 * placed.
 */
#include "text_controller.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextCursor>

#include <algorithm>
#include <utility>

namespace {

// A bound inside the text, never between the two halves of a surrogate pair.
int clampBound(const QString &text, int bound)
{
    if (bound < 0 || bound > text.size())
        return int(text.size());
    // Between two halves the bound moves forward, past the pair: in "a" followed by one emoji (3
    // units), 2 becomes 3.
    if (bound > 0 && bound < text.size() && text.at(bound).isLowSurrogate()
        && text.at(bound - 1).isHighSurrogate())
        return bound + 1;
    return bound;
}

std::pair<int, int> bounds(const TextEditingValue &value)
{
    // One negative bound discards both: start -1 with end 2 is a caret at the end, not a
    // selection.
    if (value.selectionStart < 0 || value.selectionEnd < 0) {
        const int end = int(value.text.size());
        return {end, end};
    }
    const int a = clampBound(value.text, value.selectionStart);
    const int b = clampBound(value.text, value.selectionEnd);
    return {std::min(a, b), std::max(a, b)};
}

} // namespace

namespace TextEditing {

TextEditingValue inserted(const TextEditingValue &value, const QString &text)
{
    const auto [start, end] = bounds(value);
    TextEditingValue next;
    // Typing "7" over the range 1 to 3 of "1234" gives "174" with the caret at 2.
    next.text = value.text.left(start) + text + value.text.mid(end);
    next.selectionStart = next.selectionEnd = start + int(text.size());
    return next;
}

std::optional<TextEditingValue> backspaced(const TextEditingValue &value)
{
    const auto [start, end] = bounds(value);
    TextEditingValue next;
    if (start != end) {
        next.text = value.text.left(start) + value.text.mid(end);
        next.selectionStart = next.selectionEnd = start;
        return next;
    }
    if (start == 0)
        return std::nullopt;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value.text);
    graphemes.setPosition(start);
    qsizetype from = graphemes.toPreviousBoundary();
    // Without a usable earlier boundary, one code unit is removed, so a caret past the start
    // always deletes something.
    if (from < 0 || from >= start)
        from = start - 1;
    next.text = value.text.left(from) + value.text.mid(start);
    next.selectionStart = next.selectionEnd = int(from);
    return next;
}

} // namespace TextEditing

void insertInto(TextController &controller, const QString &text)
{
    controller.setValue(TextEditing::inserted(controller.value(), text));
}

bool backspaceInto(TextController &controller)
{
    const auto next = TextEditing::backspaced(controller.value());
    // With nothing to remove, the controller is not written at all.
    if (!next)
        return false;
    controller.setValue(*next);
    return true;
}

TextEditingValue LineEditTextController::value() const
{
    // The QPointer turns null once the field is destroyed; reads then give an empty value and
    // writes do nothing.
    if (!_field)
        return {};
    TextEditingValue value;
    value.text = _field->text();
    if (_field->hasSelectedText()) {
        value.selectionStart = int(_field->selectionStart());
        value.selectionEnd = int(_field->selectionEnd());
    } else {
        value.selectionStart = value.selectionEnd = int(_field->cursorPosition());
    }
    return value;
}

void LineEditTextController::setValue(const TextEditingValue &value)
{
    if (!_field)
        return;
    // setText moves the caret to the end and drops the selection, so both are placed after it.
    _field->setText(value.text);
    const auto [start, end] = bounds(value);
    if (start == end)
        _field->setCursorPosition(start);
    else
        _field->setSelection(start, end - start);
}

TextEditingValue PlainTextEditTextController::value() const
{
    if (!_field)
        return {};
    const QTextCursor cursor = _field->textCursor();
    TextEditingValue value;
    value.text = _field->toPlainText();
    value.selectionStart = int(cursor.selectionStart());
    value.selectionEnd = int(cursor.selectionEnd());
    return value;
}

void PlainTextEditTextController::setValue(const TextEditingValue &value)
{
    if (!_field)
        return;
    _field->setPlainText(value.text);
    const auto [start, end] = bounds(value);
    QTextCursor cursor = _field->textCursor();
    // The first setPosition moves the anchor as well; the second keeps it there, which selects
    // start to end.
    cursor.setPosition(start);
    if (end != start)
        cursor.setPosition(end, QTextCursor::KeepAnchor);
    // textCursor returned a copy, so the field shows the new position only once it is set back.
    _field->setTextCursor(cursor);
}
