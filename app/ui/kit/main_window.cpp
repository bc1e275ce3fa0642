#include "ui/kit/main_window.h"

#include "ui/kit/navigator.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"

#include <QLayout>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::pageBackground());
    setPalette(background);
    setAutoFillBackground(true);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    // The window is the screen: what it holds never sizes it (a keyboard docked at its bottom
    // takes its height from the pages, not the window from the keyboard).
    _layout->setSizeConstraint(QLayout::SetNoConstraint);
    _navigator = new Navigator(this);
    _central = _navigator;
    _layout->addWidget(_navigator);
    _messenger = new SnackBarMessenger(this);
    // The system back action, wherever the focus is in the window: a dialog on top is dismissed,
    // else the top page is popped; the root page stays.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Back)}) {
        auto *shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { _navigator->back(); });
    }
}

MainWindow::~MainWindow()
{
    // Snack bars and overlays go first, while the navigator they may refer to still exists.
    delete _messenger;
    _messenger = nullptr;
}

MainWindow *MainWindow::attachTo(QWidget *host)
{
    auto *window = new MainWindow(host);
    if (host) {
        QLayout *layout = host->layout();
        if (!layout) {
            layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(window);
    }
    return window;
}

MainWindow *MainWindow::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *window = qobject_cast<MainWindow *>(const_cast<QWidget *>(w)))
            return window;
    }
    return nullptr;
}

void MainWindow::setCentralWidget(QWidget *widget)
{
    if (!widget || widget == _central)
        return;
    QWidget *old = _central;
    // A wrapper that took the navigator in has already pulled it out of the layout.
    QLayoutItem *replaced = _layout->replaceWidget(old, widget);
    if (replaced)
        delete replaced;
    else
        _layout->addWidget(widget);
    _central = widget;
    if (old != _navigator && !old->isAncestorOf(_navigator))
        old->deleteLater();
}

void MainWindow::setNoticeRoom(int height)
{
    height = std::clamp(height, 0, std::max(0, this->height()));
    if (height == _noticeRoom)
        return;
    _noticeRoom = height;
    _layout->setContentsMargins(0, 0, 0, height);
    // Laid out now, not at the next event: the notice is placed against where things stand.
    _layout->activate();
    Q_EMIT noticeRoomChanged();
}

void MainWindow::setDialogsAboveNoticeRoom(bool above)
{
    if (above == _dialogsAboveRoom)
        return;
    _dialogsAboveRoom = above;
    if (_noticeRoom > 0)
        Q_EMIT noticeRoomChanged();
}

QRect MainWindow::dialogRect() const
{
    return _dialogsAboveRoom ? rect().adjusted(0, 0, 0, -_noticeRoom) : rect();
}
