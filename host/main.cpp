#include "app_entry.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QWidget>

#include <vector>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tillo ZANTO"));

    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so")));
    auto entry = reinterpret_cast<ZantoAppEntry>(library.resolve(ZANTO_APP_ENTRY_SYMBOL));
    if (!entry)
        return 1;
    std::vector<const char *> arguments(argv + 1, argv + argc);
    if (entry(&window, nullptr, static_cast<int>(arguments.size()), arguments.data()) != 0)
        return 1;
    window.showFullScreen();
    return application.exec();
}
