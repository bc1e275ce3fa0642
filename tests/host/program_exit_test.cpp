/*
 * Runs the built program as a separate process beside a chosen application library and judges it
 * from outside. Each test fills a ProgramCopy first, then starts it through runProgram with an
 * environment that keeps it off the real screen and home. Failed starts are judged by exit code
 * and error output. The successful run is judged by a file of key=value lines, which readRecord
 * turns into a map once the process has ended.
 */
#include "program_runner.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {
// Holds only the overrides: runProgram lays them over the system environment. Both folders point
// at the same place, so a run leaves the user's own files alone.
QProcessEnvironment offscreen(const QString &home)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TILLO_ZANTO_DATA_DIR"), home);
    return environment;
}

// A file that cannot be opened gives an empty map, so a missing record shows up as failed
// comparisons in the test.
QMap<QString, QString> readRecord(const QString &path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Splits at the first '=' only, so "arg1=b=c" gives the value "b=c", and "arg2=" keeps an
        // empty value. Lines with no key, such as the empty piece after the last newline, are
        // skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}
} // namespace

TEST(TilloZantoProgram, EndsWithOneWhenTheApplicationCannotStart)
{
    // None leaves the copy without a data folder, because only useLibrary and useFileContents
    // create it.
    enum class Library { None, NotALibrary, NoEntry, EntryFails };
    const struct
    {
        const char *name;
        Library library;
        const char *thrown;
        const char *said;
    } cases[] = {
        {"no data folder", Library::None, nullptr, "Cannot load the application"},
        {"data/app.so is not a library", Library::NotALibrary, nullptr, "Cannot load the application"},
        {"no entry point", Library::NoEntry, nullptr, "The application has no entry point"},
        {"entry point fails", Library::EntryFails, nullptr, "The application did not start (code 3)"},
        // What the entry threw is the one clue to why: it reaches the error output.
        {"entry point throws", Library::EntryFails, "the keyring is locked",
         "The application did not start (code 1): the keyring is locked"},
    };
    for (const auto &c : cases) {
        ProgramCopy copy;
        // A failed ASSERT leaves the whole test, so the program never runs with a library that was
        // not put in place.
        switch (c.library) {
        case Library::None: break;
        case Library::NotALibrary: ASSERT_TRUE(copy.useFileContents("not a library\n")); break;
        case Library::NoEntry: ASSERT_TRUE(copy.useLibrary(QStringLiteral(ZANTO_FIXTURE_NO_ENTRY_APP))); break;
        case Library::EntryFails: ASSERT_TRUE(copy.useLibrary(QStringLiteral(ZANTO_FIXTURE_FAILING_APP))); break;
        }
        // Built anew for each row, so the variable that makes the entry throw cannot leak into
        // another one.
        QProcessEnvironment environment = offscreen(copy.filePath(QStringLiteral("home")));
        // The last two rows share one library: without this variable its entry yields code 3, with
        // it the entry throws and the host reports code 1.
        if (c.thrown)
            environment.insert(QStringLiteral("ZANTO_FAKE_APP_THROW"), QString::fromUtf8(c.thrown));
        const ProgramRun run = runProgram(copy.program(), {}, environment);
        // Checked apart from the exit code, which means nothing for a process that was killed or
        // crashed.
        EXPECT_TRUE(run.finished) << c.name;
        EXPECT_FALSE(run.crashed) << c.name;
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.standardError.toStdString();
        // Looks for a part of the output, since Qt may write lines of its own around the message.
        EXPECT_TRUE(run.standardError.contains(c.said)) << c.name << ": " << run.standardError.toStdString();
    }
}

TEST(TilloZantoProgram, HandsOverArgumentsAndChannelAndEndsWithZeroOnClose)
{
    ProgramCopy copy;
    ASSERT_TRUE(copy.useLibrary(QStringLiteral(ZANTO_FIXTURE_RECORDING_APP)));
    QProcessEnvironment environment = offscreen(copy.filePath(QStringLiteral("home")));
    const QString recordPath = copy.filePath(QStringLiteral("record.txt"));
    environment.insert(QStringLiteral("ZANTO_FAKE_APP_RECORD"), recordPath);

    // Options that Qt itself knows still reach the application, in their place.
    const QStringList arguments{QStringLiteral("a"), QStringLiteral("b c"), QString(),
                                QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                QStringLiteral("caf\u00e9")};
    // The empty third argument and the one with a space would be lost or split if the command line
    // were ever joined and parsed again.
    const ProgramRun run = runProgram(copy.program(), arguments, environment);
    // Stops here on a hang: a killed program may leave a partial record, and the checks below
    // would only add noise.
    ASSERT_TRUE(run.finished);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();

    const QMap<QString, QString> record = readRecord(recordPath);
    // Six counts the arguments without the program's name. A missing record reads as an empty
    // string and ends the test here.
    ASSERT_EQ(record.value(QStringLiteral("argc")), QStringLiteral("6"));
    for (int i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(record.value(QStringLiteral("arg") + QString::number(i)), arguments.at(i)) << i;
    // The array must close with a null pointer, as C's argv does, for code that walks it without
    // the count.
    EXPECT_EQ(record.value(QStringLiteral("argvEnd")), QStringLiteral("null"));

    // The channel seen from the application's side: the wrongly cased name and the other channel
    // get a different answer from show and hide.
    EXPECT_EQ(record.value(QStringLiteral("show")), QStringLiteral("0"));
    EXPECT_EQ(record.value(QStringLiteral("hide")), QStringLiteral("0"));
    EXPECT_EQ(record.value(QStringLiteral("Show")), QStringLiteral("1"));
    EXPECT_EQ(record.value(QStringLiteral("printer")), QStringLiteral("1"));

    // Hidden while the application builds its view; shown afterwards, borderless, over the screen.
    EXPECT_EQ(record.value(QStringLiteral("visibleAtEntry")), QStringLiteral("0"));
    EXPECT_EQ(record.value(QStringLiteral("shownTitle")), QStringLiteral("Tillo ZANTO"));
    // Needed before the next comparison: two absent keys would both read as empty and pass as
    // equal.
    EXPECT_FALSE(record.value(QStringLiteral("screenGeometry")).isEmpty());
    EXPECT_EQ(record.value(QStringLiteral("shownGeometry")), record.value(QStringLiteral("screenGeometry")));
    EXPECT_EQ(record.value(QStringLiteral("frameless")), QStringLiteral("1"));
    EXPECT_EQ(record.value(QStringLiteral("onTop")), QStringLiteral("1"));
    EXPECT_EQ(record.value(QStringLiteral("viewFills")), QStringLiteral("1"));
    // A pool job still running at close ends before the application is taken down.
    EXPECT_EQ(record.value(QStringLiteral("poolJobSawTeardown")), QStringLiteral("0"));
}
