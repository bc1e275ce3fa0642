#include "core/process_runner.h"
#include "support/await.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(SystemProcessRunner, GivesExitCodeAndOutputOfAFinishedProgram)
{
    SystemProcessRunner runner;
    const ProcessResult echoed = await(runner.run(QStringLiteral("/bin/echo"),
                                                  {QStringLiteral("a b"), QStringLiteral("$HOME;")}, 10s));
    EXPECT_EQ(echoed.exitCode, 0);
    // Arguments reach the program as they are: no shell expands or splits them.
    EXPECT_EQ(echoed.standardOutput, QByteArray("a b $HOME;\n"));

    const ProcessResult failed = await(runner.run(QStringLiteral("/bin/false"), {}, 10s));
    EXPECT_EQ(failed.exitCode, 1);
}

TEST(SystemProcessRunner, FailsForAMissingProgramAndOnTimeOut)
{
    SystemProcessRunner runner;
    EXPECT_THROW(await(runner.run(QStringLiteral("/nonexistent/tool"), {}, 10s)), ProcessError);

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(await(runner.run(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, 100ms)),
                 ProcessError);
    // The stuck program was killed rather than waited for.
    EXPECT_LT(elapsed.elapsed(), 20000);
}
