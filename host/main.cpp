#include "command_line.h"
#include "core/local_time_zone.h"
#include "host_window.h"
#include "touch_keyboard_backend.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>

#include <cstdio>

#ifdef Q_OS_WIN
#include <objbase.h>
#endif

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce();
    attachParentConsole();
#ifdef Q_OS_WIN
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    // Taken before QApplication removes the options it knows: the application gets them all.
    HostProject project;
    project.entryArguments = commandLineArgumentsUtf8(argc, argv);

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    project.dataFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));

    int exitCode = 1;
    {
        HostWindow window(std::move(project), createSystemTouchKeyboard());
        if (window.openWindow(QStringLiteral("Tillo ZANTO"), QPoint(0, 0), QSize(1280, 720))) {
            window.setEndsLoopOnClose(true);
            exitCode = QApplication::exec();
        } else if (!window.failure().isEmpty()) {
            std::fprintf(stderr, "%s\n", window.failure().toLocal8Bit().constData());
        }
    }
    // Pool jobs started at start-up (the system fonts, the certificate store)
    // use what the application takes down with it: one still running then frees memory the
    // teardown already freed. Qt waits for them only after that teardown.
    QThreadPool::globalInstance()->waitForDone();
#ifdef Q_OS_WIN
    if (SUCCEEDED(com))
        CoUninitialize();
#endif
    return exitCode;
}
