/*
 * Runs the application library inside a native window. Creating the window builds the view and the
 * keyboard channel, then loads the library and calls its entry point; only when that succeeds is
 * the view attached and the first frame queued. On destruction the view goes before the channel,
 * because the application holds a pointer into the channel.
 */
#include "host_window.h"

#include "app_entry.h"
#include "core/errors.h"
#include "keyboard_channel.h"
#include "touch_keyboard_backend.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <utility>

HostWindow::HostWindow(HostProject project, std::unique_ptr<TouchKeyboardBackend> keyboard)
    : _project(std::move(project)), _keyboardBackend(std::move(keyboard))
{
}

HostWindow::~HostWindow()
{
    // The view goes first: the application may still call the keyboard channel while its widgets
    // are torn down.
    closeWindow();
    _keyboardChannel.reset();
}

bool HostWindow::onWindowCreated()
{
    if (!TopLevelWindow::onWindowCreated())
        return false;
    delete _view.data();
    _view = new QWidget(window());
    _view->setObjectName(QStringLiteral("hostView"));
    _view->setGeometry(window()->rect());
    // Kept when the window is opened again, so a pointer taken from native() stays valid.
    if (!_keyboardChannel)
        _keyboardChannel = std::make_unique<KeyboardChannel>(*_keyboardBackend);
    if (!_startApplication())
        return false;
    attachChild(_view);
    // The window stays hidden until the first frame exists, so no empty window ever flashes.
    QTimer::singleShot(0, this, [this] { _drawFirstFrame(); });
    return true;
}

bool HostWindow::_startApplication()
{
    _library.setFileName(_project.libraryPath());
    if (!_library.load()) {
        _failure = QStringLiteral("Cannot load the application: ") + _library.errorString();
        return false;
    }
    auto entry = reinterpret_cast<ZantoAppEntry>(_library.resolve(ZANTO_APP_ENTRY_SYMBOL));
    if (!entry) {
        _failure = QStringLiteral("The application has no entry point: ") + _library.errorString();
        return false;
    }
    // These pointers borrow the strings in _project, which outlive the call; the array itself is
    // gone once this method returns.
    std::vector<const char *> arguments;
    arguments.reserve(_project.entryArguments.size() + 1);
    for (const std::string &argument : _project.entryArguments)
        arguments.push_back(argument.c_str());
    // A closing null, as in argv, that the count leaves out: two arguments give a count of 2 and
    // three pointers.
    arguments.push_back(nullptr);
    int result = 1;
    QString thrown;
    try {
        result = entry(_view, _keyboardChannel->native(),
                       static_cast<int>(_project.entryArguments.size()), arguments.data());
    } catch (...) {
        thrown = currentFailureText();
        result = 1;
    }
    if (result != 0) {
        _failure = QStringLiteral("The application did not start (code ") + QString::number(result)
                   + QLatin1Char(')');
        if (!thrown.isEmpty())
            _failure += QStringLiteral(": ") + thrown;
        return false;
    }
    return true;
}

void HostWindow::_drawFirstFrame()
{
    // The queued call can run after the view was deleted; the QPointer then reads null and nothing
    // is shown.
    if (!_view || !window())
        return;
    // Rendering once runs the polish, layouts and paint of the whole view before it is shown.
    const QPixmap firstFrame = _view->grab();
    Q_UNUSED(firstFrame);
    revealOnTop();
}

void HostWindow::onWindowDestroyed()
{
    // closeWindow also comes here when there is no view: deleting null does nothing, and the
    // QPointer clears itself after a real delete.
    delete _view.data();
    TopLevelWindow::onWindowDestroyed();
}
