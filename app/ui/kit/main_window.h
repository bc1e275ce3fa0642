#pragma once

#include <QWidget>

class Navigator;
class SnackBarMessenger;
class QVBoxLayout;

// The one window of the application: the navigator (optionally wrapped, e.g. by the update gate),
// the layer where overlay dialogs and snack bars float, and the page background. It can be the
// top-level window or a child filling the host's view.
class MainWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Creates the window inside host and makes it fill the host.
    static MainWindow *attachTo(QWidget *host);
    // The main window that holds widget, or null.
    [[nodiscard]] static MainWindow *of(const QWidget *widget);

    [[nodiscard]] Navigator *navigator() const { return _navigator; }
    [[nodiscard]] SnackBarMessenger *messenger() const { return _messenger; }

    // Replaces what fills the window; the widget is expected to contain the navigator.
    void setCentralWidget(QWidget *widget);
    [[nodiscard]] QWidget *centralWidget() const { return _central; }

    // Room kept at the bottom of the window for a notice: the pages lay themselves out above it,
    // at once, so nothing of theirs lies under the notice. 0 keeps none.
    void setNoticeRoom(int height);
    [[nodiscard]] int noticeRoom() const { return _noticeRoom; }
    // Whether the dialogs lay themselves out above the room too; otherwise they take the whole
    // window, the room of the page under them included.
    void setDialogsAboveNoticeRoom(bool above);
    // Where dialogs lie: the window, less the notice's room when they keep above it.
    [[nodiscard]] QRect dialogRect() const;

Q_SIGNALS:
    void noticeRoomChanged();

private:
    QVBoxLayout *_layout = nullptr;
    Navigator *_navigator = nullptr;
    SnackBarMessenger *_messenger = nullptr;
    QWidget *_central = nullptr;
    int _noticeRoom = 0;
    bool _dialogsAboveRoom = false;
};
