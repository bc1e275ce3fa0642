#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

// One floating notice over the window: the message, an optional action and an optional close
// button, beside the message or, on a narrow notice, under it. SnackBarMessenger creates, places
// and removes it.
class SnackBar final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackBar)

public:
    SnackBar(const QString &message, QWidget *parent);

    void setAction(const SnackBarAction &action);
    void setCloseButton(const QString &tooltip);

    // The action and the close under the message rather than beside it, for a narrow notice.
    void setStacked(bool stacked);
    [[nodiscard]] bool isStacked() const { return _stacked; }

    [[nodiscard]] QString message() const;
    [[nodiscard]] bool hasAction() const { return _action != nullptr; }
    [[nodiscard]] QPushButton *actionButton() const { return _action; }
    [[nodiscard]] QToolButton *closeButton() const { return _close; }

Q_SIGNALS:
    // The user closed it or used its action.
    void closeRequested();

private:
    void arrange();

    QGridLayout *_grid = nullptr;
    bool _stacked = false;
    QLabel *_message = nullptr;
    QPushButton *_action = nullptr;
    QToolButton *_close = nullptr;
};
