#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLocale>
#include <QThreadPool>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Widget tests run without a display; the environment may still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tillo_zanto_tests"));
    // Every widget a test builds looks as it does in the running program.
    Theme::apply(app);
    // And answers assistive tools as it does there: a press through the accessibility tree is a tap.
    TapAccessibility::install();
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // As the program does: what a test left running on the pool (a fixture's certificate read)
    // ends before the application is taken down under it.
    QThreadPool::globalInstance()->waitForDone();
    return failed;
}
