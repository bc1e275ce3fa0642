#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <optional>

// A field's text with its selection. A bound below 0 means no selection: both bounds then stand
// for the end of the text. Positions count UTF-16 code units, as QString stores them.
struct TextEditingValue
{
    QString text;
    int selectionStart = -1;
    int selectionEnd = -1;

    bool operator==(const TextEditingValue &) const = default;
};

// What an on-screen keyboard edits: the text and selection of one field, read before and written
// after every key, so a caret placed by touch between two keys is respected.
class TextController
{
public:
    virtual ~TextController() = default;
    [[nodiscard]] virtual TextEditingValue value() const = 0;
    // Text and caret (or selection) in one step.
    virtual void setValue(const TextEditingValue &value) = 0;
};

class LineEditTextController final : public TextController
{
public:
    explicit LineEditTextController(QLineEdit *field) : _field(field) {}
    [[nodiscard]] QLineEdit *field() const { return _field; }
    [[nodiscard]] TextEditingValue value() const override;
    void setValue(const TextEditingValue &value) override;

private:
    QPointer<QLineEdit> _field;
};

class PlainTextEditTextController final : public TextController
{
public:
    explicit PlainTextEditTextController(QPlainTextEdit *field) : _field(field) {}
    [[nodiscard]] TextEditingValue value() const override;
    void setValue(const TextEditingValue &value) override;

private:
    QPointer<QPlainTextEdit> _field;
};

// A plain value a keyboard can edit without a widget (tests, or a field kept elsewhere).
class ValueTextController final : public TextController
{
public:
    explicit ValueTextController(TextEditingValue value = {}) : _value(std::move(value)) {}
    [[nodiscard]] TextEditingValue value() const override { return _value; }
    void setValue(const TextEditingValue &value) override { _value = value; }

private:
    TextEditingValue _value;
};

namespace TextEditing {

// The selected range replaced by the text, with a collapsed caret right after it.
[[nodiscard]] TextEditingValue inserted(const TextEditingValue &value, const QString &text);

// A selected range removed (caret at its start), or the character before a collapsed caret; none
// when the caret is at the start. A character is one grapheme: a pair of UTF-16 surrogates, or a
// letter with its combining marks, goes as a whole and is never left half-written.
[[nodiscard]] std::optional<TextEditingValue> backspaced(const TextEditingValue &value);

} // namespace TextEditing

// The two editing functions every on-screen keyboard goes through. Neither calls anything back.
void insertInto(TextController &controller, const QString &text);
// Returns whether the text changed.
bool backspaceInto(TextController &controller);
