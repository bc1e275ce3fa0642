#include "core/process_runner.h"
#include "core/windows_startup.h"
#include "support/await.h"

#include <gtest/gtest.h>

#include <optional>

namespace {
const QString regPath = QStringLiteral("C:\\Windows\\System32\\reg.exe");
// The spaces in the path are needed: they show whether quoting and the parsing of the query output
// hold up.
const QString program = QStringLiteral("C:\\Program Files\\Tillo ZANTO\\tillo_zanto.exe");

// Plays the reg tool over one registry value.
class FakeReg final : public ProcessRunner
{
public:
    std::optional<QString> value;
    bool cannotStart = false;
    bool deleteDenied = false;
    QStringList programs;
    QList<QStringList> calls;

    // An exception thrown here is carried by the task and reaches the code that awaits it. The
    // program is recorded before that, so attempts that fail to start are listed too.
    QCoro::Task<ProcessResult> run(QString programPath, QStringList arguments,
                                   std::chrono::milliseconds) override
    {
        programs << programPath;
        calls << arguments;
        if (cannotStart)
            throw ProcessError(QStringLiteral("Could not start reg.exe"));
        ProcessResult result;
        const QString verb = arguments.value(0);
        // value() gives an empty string past the end of the list, so a short command line fails
        // the comparison and ends with exit code 1 instead of reading out of range.
        const bool ours = arguments.value(1) == WindowsStartup::runKey()
                          && arguments.value(2) == QStringLiteral("/v")
                          && arguments.value(3) == QStringLiteral("TilloZANTO");
        if (!ours) {
            result.exitCode = 1;
        } else if (verb == QStringLiteral("query")) {
            result.exitCode = value ? 0 : 1;
            // The data follows the name and type after runs of spaces and may hold spaces itself,
            // so a reader can't simply split the line at blanks.
            if (value)
                result.standardOutput = (QStringLiteral("\r\nHKEY_CURRENT_USER\\...\\Run\r\n    TilloZANTO    REG_SZ    ")
                                         + *value + QStringLiteral("\r\n\r\n")).toLocal8Bit();
        } else if (verb == QStringLiteral("add") && arguments.value(4) == QStringLiteral("/t")
                   && arguments.value(5) == QStringLiteral("REG_SZ")
                   && arguments.value(6) == QStringLiteral("/d") && arguments.value(8) == QStringLiteral("/f")) {
            value = arguments.value(7);
        } else if (verb == QStringLiteral("delete") && arguments.value(4) == QStringLiteral("/f")) {
            // The exit code must be worked out before the value is reset below, or every delete
            // would look like one of a missing value. A missing value and a refused delete both
            // give 1, so the caller can't tell them apart by the code alone.
            result.exitCode = (!value || deleteDenied) ? 1 : 0;
            if (!deleteDenied)
                value.reset();
        } else {
            result.exitCode = 1;
        }
        co_return result;
    }
};
} // namespace

TEST(WindowsStartup, EnableAndDisableRoundTrip)
{
    FakeReg reg;
    WindowsStartup startup(reg, program, regPath);
    EXPECT_FALSE(await(startup.isEnabled()));
    EXPECT_TRUE(await(startup.setEnabled(true)));
    // Quotes keep the path one word when Windows runs the stored command line.
    EXPECT_EQ(reg.value, QLatin1Char('"') + program + QLatin1Char('"'));
    EXPECT_TRUE(await(startup.isEnabled()));
    EXPECT_TRUE(await(startup.setEnabled(false)));
    EXPECT_FALSE(await(startup.isEnabled()));
    // Removing a value that is already gone still succeeds.
    EXPECT_TRUE(await(startup.setEnabled(false)));
    // Only the system's own reg.exe is ever run.
    for (const QString &run : reg.programs)
        EXPECT_EQ(run, regPath);
}

TEST(WindowsStartup, EnabledOnlyWhenTheValueNamesThisProgram)
{
    const struct
    {
        // The comparison accepts the path with or without quotes but is sensitive to case, so the
        // upper-case spelling counts as disabled.
        const char *name;
        QString stored;
        bool enabled;
    } cases[] = {
        {"quoted", QLatin1Char('"') + program + QLatin1Char('"'), true},
        {"without quotes", program, true},
        {"another copy", QStringLiteral("\"D:\\Old\\tillo_zanto.exe\""), false},
        {"other case", program.toUpper(), false},
    };
    for (const auto &c : cases) {
        FakeReg reg;
        reg.value = c.stored;
        WindowsStartup startup(reg, program, regPath);
        EXPECT_EQ(await(startup.isEnabled()), c.enabled) << c.name;
    }
}

TEST(WindowsStartup, EnablingOverwritesAValueOfAnotherCopy)
{
    FakeReg reg;
    reg.value = QStringLiteral("\"D:\\Old\\tillo_zanto.exe\"");
    WindowsStartup startup(reg, program, regPath);
    EXPECT_TRUE(await(startup.setEnabled(true)));
    EXPECT_TRUE(await(startup.isEnabled()));
}

TEST(WindowsStartup, FailuresGiveFalse)
{
    FakeReg missingTool;
    // A tool that can't be started must not surface as an exception; each operation reports false.
    missingTool.cannotStart = true;
    WindowsStartup startup(missingTool, program, regPath);
    EXPECT_FALSE(await(startup.isEnabled()));
    EXPECT_FALSE(await(startup.setEnabled(true)));
    EXPECT_FALSE(await(startup.setEnabled(false)));

    // A value that could not be deleted is still there: that is not success.
    FakeReg denied;
    denied.value = program;
    denied.deleteDenied = true;
    WindowsStartup lockedStartup(denied, program, regPath);
    EXPECT_FALSE(await(lockedStartup.setEnabled(false)));
    EXPECT_TRUE(await(lockedStartup.isEnabled()));
}

TEST(WindowsStartup, SystemRegIsAnAbsolutePath)
{
    const QString path = WindowsStartup::systemRegPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("\\reg.exe")));
    // The length is tested first so that at(1) and at(2) stay inside the string.
    EXPECT_TRUE(path.size() > 3 && path.at(1) == QLatin1Char(':') && path.at(2) == QLatin1Char('\\'))
        << path.toStdString();
}
