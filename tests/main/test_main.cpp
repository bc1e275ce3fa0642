#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A run at a faked moment (the "clock" label, or a sweep of the whole suite) names the local time
// its clock starts at. A preload that did not take would leave the run at the real time, passing
// for nothing: the local clock must read that moment, give or take the program's own start. The
// wall-clock fields are compared, so an hour the zone repeats or skips reads as written.
bool clockReadsTheFakedMoment()
{
    const QByteArray faked = qgetenv("ZANTO_FAKED_LOCAL_TIME");
    if (faked.isEmpty())
        return true;
    const QDateTime wanted = QDateTime::fromString(QString::fromLatin1(faked), u"yyyy-MM-dd HH:mm:ss");
    const QDateTime local = QDateTime::currentDateTime();
    const qint64 ahead = QDateTime(wanted.date(), wanted.time(), Qt::UTC)
                             .secsTo(QDateTime(local.date(), local.time(), Qt::UTC));
    if (wanted.isValid() && ahead >= 0 && ahead < 120)
        return true;
    std::fprintf(stderr, "The clock reads %s, not the faked %s: is libfaketime preloaded?\n",
                 qPrintable(local.toString(Qt::ISODate)), faked.constData());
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
