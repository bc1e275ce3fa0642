#pragma once

class QLineEdit;
class QPlainTextEdit;
class QWidget;

// The till's own keyboard for every field staff fill: a touch till has no physical one. One call
// gives a field its keyboard; a tap on the field opens it, typing into that field:
// - in an overlay dialog, in the dialog's side area (beside the fields on a landscape window,
//   under them on a portrait one), where it stays until the dialog closes;
// - anywhere else, docked under the page: the page gives up the keyboard's height, the field is
//   scrolled into sight, and the keyboard closes on its enter key, on a tap outside it and the
//   fields it serves, or when the field goes away.
// The fields of one dialog or one window share one keyboard, which follows the field last tapped.
// Keys typed go through the field as typing would: its validator and maximum length hold, and
// textEdited is emitted.
//
//     FieldKeyboard::attach(searchField);                                 // letters and symbols
//     FieldKeyboard::attach(cashField, FieldKeyboard::Keys::Decimal);    // digits and a point
namespace FieldKeyboard {

enum class Keys {
    Text,    // the French letter layout with its symbol layout behind it
    Digits,  // digits, clear and backspace
    Decimal, // digits, a decimal point and backspace
};

void attach(QLineEdit *field, Keys keys = Keys::Text);
// Enter starts a new line.
void attach(QPlainTextEdit *field);

// Opens the keyboard on an attached field now, as a tap would: a dialog whose first field
// is filled at once shows its keys from the start, so nothing moves under the finger later.
void open(QWidget *field);
// Closes a docked keyboard serving field (a dialog's keyboard stays while the dialog lives).
void close(QWidget *field);
// The keyboard typing into field now, or null.
[[nodiscard]] QWidget *keyboardOf(const QWidget *field);

// Marks the field a keyboard types into: drawn with the theme's accent, and given the focus when
// it can take it, so assistive tools follow it. Keyboards of their own (the sign-in screen's)
// mark their field the same way.
void markTarget(QWidget *field, bool target);
[[nodiscard]] bool isTarget(const QWidget *field);

} // namespace FieldKeyboard
