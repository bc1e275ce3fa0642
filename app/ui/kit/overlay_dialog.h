#pragma once

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/retranslatable.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <type_traits>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// A dialog drawn inside the window: a scrim over everything and a square panel in the middle.
// A tap on the scrim dismisses it when it is dismissible. It follows the window's text direction.
// It never runs an event loop of its own: open() and wait for finished (or co_await showOverlay).
// It deletes itself after finishing.
class OverlayDialog : public QWidget, public Retranslatable
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlayDialog)

public:
    enum Result { Dismissed = -1, Rejected = 0, Accepted = 1 };

    // The dialog covers the main window holding anchor (or anchor's window).
    explicit OverlayDialog(QWidget *anchor);
    ~OverlayDialog() override;

    void setDismissible(bool dismissible) { _dismissible = dismissible; }
    [[nodiscard]] bool isDismissible() const { return _dismissible; }

    void setTitle(const QString &title);
    // An icon at the leading edge of the title.
    void setTitleIcon(Icon icon);
    [[nodiscard]] QLabel *titleLabel() const { return _title; }
    [[nodiscard]] QVBoxLayout *contentLayout() const { return _content; }
    [[nodiscard]] QFrame *panel() const { return _panel; }
    // A button in the action row that finishes the dialog with result.
    QPushButton *addButton(const QString &text, Buttons::Variant variant, int result,
                           const QString &objectName = {});
    // A button in the action row that leaves the dialog open; the caller connects it.
    QPushButton *addActionButton(const QString &text, Buttons::Variant variant,
                                 const QString &objectName = {});
    void setPanelMaximumWidth(int width);
    // Where a keyboard serving the dialog's fields goes: beside the content on a landscape window,
    // under it on a portrait one, so the fields and the keys stay in sight together. Hidden while
    // nothing is shown in it.
    [[nodiscard]] QWidget *sideArea() const { return _aside; }
    // What takes the focus when the dialog opens (the dialog itself by default).
    void setInitialFocus(QWidget *widget) { _initialFocus = widget; }

    void open();
    void done(int result);
    // Whether an open dialog lies over widget: a dialog stacked above the part of the window that
    // holds it. Nothing it covers answers a tap, a key or an assistive tool until it closes; a
    // widget inside the topmost open dialog, or shown above it (a notice), is not covered.
    [[nodiscard]] static bool covers(const QWidget *widget);
    // The topmost open dialog over host stacked above `below` (a child of host), or above every
    // other child when none is given; null when there is none.
    [[nodiscard]] static const OverlayDialog *topOpen(const QWidget *host, const QWidget *below = nullptr);
    void accept() { done(Accepted); }
    void reject() { done(Rejected); }
    [[nodiscard]] bool isOpen() const { return _open; }
    [[nodiscard]] int result() const { return _result; }

    void retranslate() override {}

Q_SIGNALS:
    void finished(int result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    bool focusNextPrevChild(bool next) override;

private:
    void followHost();
    void keepFocusInside(QWidget *now);
    void arrange();
    [[nodiscard]] bool onScrim(const QPoint &position) const;

    QPointer<QWidget> _host;
    QFrame *_panel = nullptr;
    QLabel *_title = nullptr;
    QLabel *_titleIcon = nullptr;
    QVBoxLayout *_content = nullptr;
    QBoxLayout *_body = nullptr;
    QWidget *_aside = nullptr;
    QPointer<QWidget> _initialFocus;
    int _panelMaximumWidth = 560;
    QHBoxLayout *_buttons = nullptr;
    bool _dismissible = true;
    bool _open = false;
    bool _finished = false;
    bool _pressOnScrim = false;
    int _result = Dismissed;
};

// Opens the dialog and resumes when it finishes, with its result (Dismissed when it is destroyed
// unfinished, for instance with its window).
QCoro::Task<int> showOverlay(OverlayDialog *dialog);

// Opens the dialog and answers what `read` takes from it, read as it finishes (it deletes itself
// after): nothing unless it was accepted.
template<typename Dialog, typename Read>
QCoro::Task<std::optional<std::decay_t<std::invoke_result_t<Read, Dialog &>>>> acceptedAnswer(Dialog *shown, Read read)
{
    using Answer = std::decay_t<std::invoke_result_t<Read, Dialog &>>;
    QPointer<Dialog> dialog = shown;
    auto answer = std::make_shared<std::optional<Answer>>();
    QObject::connect(dialog, &OverlayDialog::finished, dialog, [dialog, answer, read](int) {
        if (dialog)
            *answer = read(*dialog);
    });
    const int result = co_await showOverlay(dialog);
    if (result != OverlayDialog::Accepted)
        co_return std::nullopt;
    co_return *answer;
}
