#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class QEvent;

// A borderless window over a whole screen, kept above ordinary windows, holding one content
// widget. It stays hidden until revealOnTop.
class TopLevelWindow : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopLevelWindow)

public:
    TopLevelWindow();
    ~TopLevelWindow() override;

    // Covers the screen nearest to origin (the requested size is not used). False when there is
    // no screen or onWindowCreated refuses.
    bool openWindow(const QString &title, QPoint origin, QSize size);
    // Shows the window above the others; false when there is none.
    bool revealOnTop();
    // When true, a closed window ends the event loop with exit code 0; the window and its
    // content stay until closeWindow (the owner's, once the loop has returned).
    void setEndsLoopOnClose(bool endsLoopOnClose) { _endsLoopOnClose = endsLoopOnClose; }
    // The content fills the window and holds the keyboard focus.
    void attachChild(QWidget *content);
    // Runs onWindowDestroyed and destroys the window, when there is one.
    void closeWindow();

    [[nodiscard]] QWidget *window() const { return _window; }
    [[nodiscard]] QWidget *child() const { return _child; }

    // Routes the window's events; true when the event was handled here.
    virtual bool processEvent(QEvent *event);

protected:
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroyed() {}

private:
    friend class WindowSurface;
    void windowClosed();

    QPointer<QWidget> _window;
    QPointer<QWidget> _child;
    bool _endsLoopOnClose = false;
};
