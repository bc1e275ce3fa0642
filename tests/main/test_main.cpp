#include "support/faked_moment.h"
#include "ui/kit/tap_accessibility.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QThreadPool>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fnmatch.h>
#include <string>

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

// GoogleTest's own filter form: positive patterns, then after a '-' negative ones, ':' between
// patterns, '*' and '?' as wildcards.
bool matchesAny(const std::string &name, const std::string &patterns)
{
    std::size_t start = 0;
    while (start <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(':', start), patterns.size());
        const std::string pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool matchesFilter(const std::string &name, const std::string &filter)
{
    const std::size_t dash = filter.find('-');
    const std::string positive = dash == std::string::npos ? filter : filter.substr(0, dash);
    const std::string negative = dash == std::string::npos ? std::string() : filter.substr(dash + 1);
    return (positive.empty() || matchesAny(name, positive)) && !matchesAny(name, negative);
}

// The test files of a folder are built into one program; each ctest entry names its file
// (ZANTO_TEST_FILE) and runs that file's tests alone, so a file's tests still run in a process
// of their own, as they did when each file was a program. A filter given on top (the clock runs,
// a child a test starts) narrows that file's tests further.
bool selectTheFilesTests()
{
    const std::string file = qEnvironmentVariable("ZANTO_TEST_FILE").toStdString();
    if (file.empty())
        return true;
    const std::string filter = GTEST_FLAG_GET(filter);
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    std::string selected;
    bool fileHasTests = false;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite &suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo &test = *suite.GetTestInfo(t);
            const std::string path = test.file() ? test.file() : "";
            const std::size_t slash = path.find_last_of('/');
            if (path.substr(slash == std::string::npos ? 0 : slash + 1) != file)
                continue;
            fileHasTests = true;
            const std::string name = std::string(suite.name()) + '.' + test.name();
            if (!matchesFilter(name, filter))
                continue;
            selected += (selected.empty() ? "" : ":") + name;
        }
    }
    if (!fileHasTests) {
        std::fprintf(stderr, "No test of this program is defined in %s (ZANTO_TEST_FILE)\n", file.c_str());
        return false;
    }
    // Nothing left after the caller's filter runs nothing, as GoogleTest does with a filter
    // that matches no test.
    GTEST_FLAG_SET(filter, selected.empty() ? std::string("-*") : selected);
    return true;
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
    if (!selectTheFilesTests())
        return 1;
    const int failed = RUN_ALL_TESTS();
    // As the program does: what a test left running on the pool (a fixture's certificate read)
    // ends before the application is taken down under it.
    QThreadPool::globalInstance()->waitForDone();
    return failed;
}
