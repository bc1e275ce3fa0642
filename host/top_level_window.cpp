#include "top_level_window.h"

#include "title_bar_theme.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// The native window; it hands its events to the owner first.
class WindowSurface final : public QWidget
{
public:
    explicit WindowSurface(TopLevelWindow &owner)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
          _owner(owner)
    {
    }

protected:
    bool event(QEvent *event) override
    {
        if (_owner.processEvent(event))
            return true;
        return QWidget::event(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        // The window cannot be destroyed from inside its own close event.
        if (event->isAccepted())
            QMetaObject::invokeMethod(&_owner, [owner = &_owner] { owner->windowClosed(); },
                                      Qt::QueuedConnection);
    }

private:
    TopLevelWindow &_owner;
};

TopLevelWindow::TopLevelWindow() = default;

TopLevelWindow::~TopLevelWindow()
{
    // Subclasses close their own window: onWindowDestroyed is no longer theirs to run here.
    delete _window.data();
}

bool TopLevelWindow::openWindow(const QString &title, QPoint origin, QSize size)
{
    Q_UNUSED(size);
    closeWindow();
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;

    auto *surface = new WindowSurface(*this);
    surface->setWindowTitle(title);
    surface->setAttribute(Qt::WA_QuitOnClose, false);
    surface->setGeometry(screen->geometry());
    _window = surface;
    applyTitleBarTheme(surface);
    return onWindowCreated();
}

bool TopLevelWindow::revealOnTop()
{
    if (!_window)
        return false;
    // Above every window that is not top-most, without taking the focus from the one in use.
    _window->setAttribute(Qt::WA_ShowWithoutActivating);
    _window->setWindowFlag(Qt::WindowStaysOnTopHint);
    _window->show();
    _window->raise();
    return true;
}

void TopLevelWindow::attachChild(QWidget *content)
{
    _child = content;
    if (!content || !_window)
        return;
    content->setParent(_window);
    content->setGeometry(_window->rect());
    content->show();
    content->setFocus();
}

void TopLevelWindow::closeWindow()
{
    onWindowDestroyed();
    delete _window.data();
    _child = nullptr;
}

bool TopLevelWindow::processEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (_child && _window)
            _child->setGeometry(_window->rect());
        return false;
    case QEvent::WindowActivate:
        if (_child)
            _child->setFocus();
        return false;
    case QEvent::ThemeChange:
        if (_window)
            applyTitleBarTheme(_window);
        return false;
    default:
        return false;
    }
}

void TopLevelWindow::windowClosed()
{
    if (_endsLoopOnClose) {
        // The loop ends first; the window and the application in it go on the way out (the
        // owner's closeWindow). Work still in flight when the user closed the till (a reply, a
        // keyring answer) may be delivered in this same pass of the loop and would otherwise
        // resume into services already destroyed. The closed window is already hidden.
        QCoreApplication::exit(0);
        return;
    }
    closeWindow();
}
