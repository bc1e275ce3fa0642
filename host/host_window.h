#pragma once

#include "top_level_window.h"

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class KeyboardChannel;
class TouchKeyboardBackend;

// What the host loads: the application library inside the folder "data" beside the program, and
// the arguments handed to its entry point.
struct HostProject
{
    QString dataFolder;
    std::vector<std::string> entryArguments;

    [[nodiscard]] QString libraryPath() const
    {
        return dataFolder + QLatin1Char('/') + QLatin1StringView(ZANTO_APP_LIBRARY_NAME);
    }
};

// The program's one window: it starts the application library in its view, serves the keyboard
// channel, and shows itself once the view has drawn its first frame.
class HostWindow final : public TopLevelWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HostWindow)

public:
    HostWindow(HostProject project, std::unique_ptr<TouchKeyboardBackend> keyboard);
    ~HostWindow() override;

    // Why the last openWindow failed, for the log.
    [[nodiscard]] const QString &failure() const { return _failure; }
    [[nodiscard]] QWidget *view() const { return _view; }

protected:
    bool onWindowCreated() override;
    void onWindowDestroyed() override;

private:
    bool _startApplication();
    void _drawFirstFrame();

    HostProject _project;
    std::unique_ptr<TouchKeyboardBackend> _keyboardBackend;
    std::unique_ptr<KeyboardChannel> _keyboardChannel;
    QLibrary _library;
    QPointer<QWidget> _view;
    QString _failure;
};
