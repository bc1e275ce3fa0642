#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class ClampedText;
class QGridLayout;
class QPushButton;
class QToolButton;
class TapFrame;

struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

// One floating notice over the window, compact so it can stand where a screen has room to spare:
// the message, its lines set one after the other and cut to a line or two, then an optional action
// and an optional close button, beside the message or, on a narrow notice, under it. A notice with
// a close button whose message is cut shows the whole when its message is tapped
// (wholeMessageRequested). SnackBarMessenger creates, places and removes it.
class SnackBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackBar)

public:
    SnackBar(const QString &message, QWidget *parent);

    void setAction(const SnackBarAction &action);
    void setCloseButton(const QString &tooltip);

    // The action and the close under the message rather than beside it, for a narrow notice; such
    // a notice shows two lines of its message, a wide one what fits beside its buttons.
    void setStacked(bool stacked);
    // The lines of the message shown at most, in the form it is in.
    [[nodiscard]] int messageLines() const;
    // Its height at a width, in the form it is in.
    [[nodiscard]] int heightAt(int width) const;
    // The narrowest it may be stacked: its action and close side by side under the message.
    [[nodiscard]] int narrowestStacked() const;
    // Whether the message, at that width in the form it is in, shows whole.
    [[nodiscard]] bool showsWholeAt(int width) const;
    // Whether a tap on the message can show the whole of it (a notice with a close button).
    [[nodiscard]] bool opensWholeMessage() const { return _close != nullptr; }

    // The message whole, lines and all.
    [[nodiscard]] QString message() const { return _whole; }
    [[nodiscard]] bool hasAction() const { return _action != nullptr; }
    [[nodiscard]] QString actionLabel() const;
    [[nodiscard]] QString closeTooltip() const;
    [[nodiscard]] QPushButton *actionButton() const { return _action; }
    [[nodiscard]] QToolButton *closeButton() const { return _close; }
    [[nodiscard]] TapFrame *messageButton() const { return _messageTap; }
    [[nodiscard]] ClampedText *messageText() const { return _message; }

    // Runs the action as its button does: the notice asks to close, then the handler runs.
    void triggerAction();

Q_SIGNALS:
    // The user closed it or used its action.
    void closeRequested();
    // The user tapped its message, cut, to read the whole.
    void wholeMessageRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();
    void refreshMessageTap();
    // Room for the message beside (or, stacked, above) the buttons at a width.
    [[nodiscard]] int messageWidthAt(int width) const;
    [[nodiscard]] int buttonsWidth() const;
    // What the buttons take beside the message, the gap between them included.
    [[nodiscard]] int besideButtons() const;

    QGridLayout *_grid = nullptr;
    bool _stacked = false;
    QString _whole;
    TapFrame *_messageTap = nullptr;
    ClampedText *_message = nullptr;
    QPushButton *_action = nullptr;
    std::function<void()> _onAction;
    QToolButton *_close = nullptr;
};
