#include "support/faked_moment.h"
#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A run at a faked moment must read it (support/faked_moment.h): a preload that did not take would
// leave the run at the real time, passing for nothing.
bool clockReadsTheFakedMoment()
{
    const QString moment = qEnvironmentVariable("ZANTO_FAKED_LOCAL_TIME");
    if (moment.isEmpty())
        return true;
    const QString mismatch =
        fakedMomentMismatch(moment, QTimeZone::systemTimeZone(), QDateTime::currentSecsSinceEpoch());
    if (mismatch.isEmpty())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(mismatch));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Widget tests run without a display; the environment may still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!clockReadsTheFakedMoment())
        return 1;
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
