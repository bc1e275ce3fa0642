#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class TextController;

enum class MiniKeyboardMode { text, numeric };

// The application's own keyboard for the sales screen's dialogs: French AZERTY letters with a
// symbol layout behind them, or a phone pad. It keeps no text: every key reads and writes the
// field's controller.
class MiniKeyboard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MiniKeyboard)

public:
    enum class Action { letter, insert, shift, symbols, letters, backspace, submit, clear };

    struct _MiniKey
    {
        QString label;
        Action action = Action::insert;
        QString id;     // what the key stands for ("a", "shift", "space"); its object name
        int flex = 1;
        bool active = false;
    };

    // The rows of the layout for a mode and state; labels already in the case shown.
    [[nodiscard]] static QList<QList<_MiniKey>> rows(MiniKeyboardMode mode, bool shift, bool symbols);

    MiniKeyboard(TextController *controller, MiniKeyboardMode mode,
                 std::function<void(const QString &)> onChanged = {},
                 std::function<void()> onSubmit = {}, QWidget *parent = nullptr);

    // The space bar's label is a blank; assistive tools read this name for it.
    static constexpr char16_t spaceName[] = u"Espace";

    [[nodiscard]] MiniKeyboardMode mode() const { return _mode; }
    // Another mode starts again with shift and symbols off.
    void setMode(MiniKeyboardMode mode);
    // Back to the layout the mode opens on: letters without shift, or the pad.
    void reset();
    // Another field (the dialog's active one); the state stays.
    void setController(TextController *controller) { _controller = controller; }
    void setOnChanged(std::function<void(const QString &)> onChanged) { _onChanged = std::move(onChanged); }
    void setOnSubmit(std::function<void()> onSubmit) { _onSubmit = std::move(onSubmit); }

    [[nodiscard]] bool isShift() const { return _shift; }
    [[nodiscard]] bool isSymbols() const { return _symbols; }

    // Runs one key as a tap would.
    void press(const _MiniKey &key);

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _rebuild();
    void _letter(const QString &letter);
    void _insert(const QString &text);
    void _backspace();
    void _clear();
    void _submit();
    void _changed();

    TextController *_controller;
    MiniKeyboardMode _mode;
    std::function<void(const QString &)> _onChanged;
    std::function<void()> _onSubmit;
    bool _shift = false;
    bool _symbols = false;
    // The keys still show the state the keyboard was hidden in.
    bool _stale = false;
    QVBoxLayout *_layout = nullptr;
    QWidget *_keys = nullptr;
};
