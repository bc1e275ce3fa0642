/*
 * Checks how the data folder is chosen from two environment variables and the program folder, and
 * how a database and its logs are carried from an old folder into the chosen one. Tests that go
 * through dataDirectory cover choice, creation and copy together; others call
 * _migrateLegacyWindowsData alone on two prepared folders. Each test works in its own temporary
 * folder and judges the result by the files found there. Env must stay in scope around the calls,
 * since the variables belong to the whole process.
 */
#include "data/local/data_directory.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Sets (or unsets, with a null value) environment variables for one test.
class Env
{
public:
    Env(const char *name, const QByteArray &value) : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name))
    {
        // Null and empty differ here: `{}` unsets the variable, while "" is passed to qputenv as
        // an empty value.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Env()
    {
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char *_name;
    // Kept apart from _old, because an unset variable and an empty one both read as empty bytes.
    bool _had;
    QByteArray _old;
};

// Replaces any earlier content. A failed ASSERT_TRUE leaves only this helper: the test is marked
// as failed, but its caller carries on.
void write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A missing file and an empty one both give empty bytes, so tests check existence separately where
// absence matters.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An old folder holding a database and an empty new folder, for the carry-over itself.
struct MoveFolders
{
    // Must stay first: members are initialised in declaration order, and both paths below are
    // built from it.
    QTemporaryDir root;
    QString oldDir = root.filePath(u"old"_s);
    QString newDir = root.filePath(u"new"_s);

    MoveFolders()
    {
        QDir().mkpath(oldDir);
        QDir().mkpath(newDir);
        write(oldDir + u"/tillo_zanto.sqlite"_s, "db");
    }
};

} // namespace

TEST(DataDirectory, ChoosesTheFolderFromTheEnvironment)
{
    QTemporaryDir root;
    const QString program = root.filePath(u"program"_s);
    const QByteArray local = root.filePath(u"local"_s).toUtf8();
    struct Case
    {
        QByteArray dataDir;
        QByteArray localAppData;
        QString expected;
    };
    const QString spaced = root.filePath(u" spaced "_s);
    const std::vector<Case> cases = {
        {root.filePath(u"explicit/deep"_s).toUtf8(), local, root.filePath(u"explicit/deep"_s)},
        {spaced.toUtf8(), {}, spaced},  // used with its blanks
        {"", local, root.filePath(u"local/Tillo ZANTO Data"_s)},  // empty counts as unset
        {{}, "  " + local + "  ", root.filePath(u"local/Tillo ZANTO Data"_s)},  // trimmed
        {{}, "   ", root.filePath(u"program/data"_s)},  // blanks only count as unset
        {{}, {}, root.filePath(u"program/data"_s)},
    };
    for (const Case &c : cases) {
        // Both guards live for one pass of the loop, so each case starts from the original
        // environment.
        Env dataDir("TILLO_ZANTO_DATA_DIR", c.dataDir);
        Env localAppData("LOCALAPPDATA", c.localAppData);
        const QString chosen = dataDirectory(program);
        EXPECT_EQ(QDir::cleanPath(chosen), QDir::cleanPath(c.expected)) << c.dataDir.constData();
        // The folder must exist on return, even when several levels were missing, as with
        // explicit/deep.
        EXPECT_TRUE(QFileInfo(chosen).isDir());
    }
}

TEST(DataDirectory, FolderThatCannotBeCreatedIsAFileSystemError)
{
    QTemporaryDir root;
    // A regular file cannot hold a folder, so creating file/sub fails without any change of
    // permissions.
    write(root.filePath(u"file"_s), "x");
    Env dataDir("TILLO_ZANTO_DATA_DIR", root.filePath(u"file/sub"_s).toUtf8());
    EXPECT_THROW(dataDirectory(root.path()), FileSystemError);
}

TEST(DataDirectory, CarriesTheOldDatabaseOverOnceWithItsLogs)
{
    QTemporaryDir root;
    const QString oldDir = root.filePath(u"program/data"_s);
    QDir().mkpath(oldDir);
    write(oldDir + u"/tillo_zanto.sqlite"_s, "db");
    write(oldDir + u"/tillo_zanto.sqlite-wal"_s, "wal");
    Env dataDir("TILLO_ZANTO_DATA_DIR", {});
    // With the first variable unset, this one selects local/Tillo ZANTO Data, which leaves
    // program/data as the old folder.
    Env localAppData("LOCALAPPDATA", root.filePath(u"local"_s).toUtf8());

    const QString folder = dataDirectory(root.filePath(u"program"_s));
    EXPECT_EQ(read(folder + u"/tillo_zanto.sqlite"_s), "db");
    EXPECT_EQ(read(folder + u"/tillo_zanto.sqlite-wal"_s), "wal");
    EXPECT_FALSE(QFileInfo::exists(folder + u"/tillo_zanto.sqlite-shm"_s));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);  // no temporary file left
    EXPECT_EQ(read(oldDir + u"/tillo_zanto.sqlite"_s), "db");  // the old files stay

    // With a database in the new folder nothing is copied, not even a log it lacks.
    write(oldDir + u"/tillo_zanto.sqlite"_s, "newer");
    // The changed database content above would reveal a second copy, and this new file a log
    // copied by itself.
    write(oldDir + u"/tillo_zanto.sqlite-shm"_s, "shm");
    dataDirectory(root.filePath(u"program"_s));
    EXPECT_EQ(read(folder + u"/tillo_zanto.sqlite"_s), "db");
    EXPECT_FALSE(QFileInfo::exists(folder + u"/tillo_zanto.sqlite-shm"_s));
}

TEST(DataDirectory, NoOldFolderMeansAnEmptyNewFolder)
{
    QTemporaryDir root;
    Env dataDir("TILLO_ZANTO_DATA_DIR", {});
    Env localAppData("LOCALAPPDATA", root.filePath(u"local"_s).toUtf8());
    const QString folder = dataDirectory(root.filePath(u"program"_s));
    EXPECT_TRUE(QDir(folder).isEmpty());
    // Looking for an old database must not create the folder it looks in.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(u"program/data"_s)));
}

TEST(DataDirectory, FailedCopyLeavesNoPartialDatabase)
{
    const MoveFolders folders;
    const QString &oldDir = folders.oldDir;
    const QString &newDir = folders.newDir;
    // A folder in place of the log file makes its copy fail.
    QDir().mkpath(oldDir + u"/tillo_zanto.sqlite-wal"_s);
    // The failure is not thrown to the caller. The database could be copied, yet it must not stay
    // behind without its log.
    _migrateLegacyWindowsData(newDir, oldDir);
    EXPECT_TRUE(QDir(newDir).isEmpty());

    QDir(oldDir + u"/tillo_zanto.sqlite-wal"_s).removeRecursively();
    _migrateLegacyWindowsData(newDir, oldDir);  // the next call tries again
    EXPECT_EQ(read(newDir + u"/tillo_zanto.sqlite"_s), "db");
}

TEST(DataDirectory, TwoThreadsCarryTheDatabaseOverOnceAndWhole)
{
    // A database large enough that the two copies overlap.
    QByteArray database(24 * 1024 * 1024, '\0');
    // Marks each 4096-byte block with a letter: offset 0 gets 'a', 4096 gets 'b', and block 26
    // starts again at 'a'. A block left unwritten would then differ from the source.
    for (qsizetype i = 0; i < database.size(); i += 4096)
        database[i] = char('a' + (i / 4096) % 26);
    // Whether the copies really overlap depends on scheduling, so the race is run three times.
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir root;
        const QString program = root.filePath(u"program"_s);
        const QString oldDir = program + u"/data"_s;
        QDir().mkpath(oldDir);
        write(oldDir + u"/tillo_zanto.sqlite"_s, database);
        write(oldDir + u"/tillo_zanto.sqlite-wal"_s, "wal");
        // Set before the threads start and restored after both are joined, so neither thread sees
        // the environment change.
        Env dataDir("TILLO_ZANTO_DATA_DIR", {});
        Env localAppData("LOCALAPPDATA", root.filePath(u"local"_s).toUtf8());

        std::atomic<int> ready{0};
        QString chosen[2];
        // The index is captured by value because the parameter is gone once start returns; the
        // other captures are references that stay valid until the joins.
        auto start = [&](int index) {
            return std::thread([&, index] {
                ++ready;
                // Each thread spins until both have arrived, so the two calls begin as close
                // together as possible.
                while (ready.load() < 2) {
                }
                chosen[index] = dataDirectory(program);
            });
        };
        std::thread entry = start(0);
        std::thread startUp = start(1);
        entry.join();
        startUp.join();

        ASSERT_EQ(chosen[0], chosen[1]);
        // Compared inside EXPECT_TRUE so that a mismatch does not print 24 MiB of data.
        EXPECT_TRUE(read(chosen[0] + u"/tillo_zanto.sqlite"_s) == database) << "round " << round;
        EXPECT_EQ(read(chosen[0] + u"/tillo_zanto.sqlite-wal"_s), "wal");
        EXPECT_EQ(QDir(chosen[0]).entryList(QDir::Files),
                  (QStringList{u"tillo_zanto.sqlite"_s, u"tillo_zanto.sqlite-wal"_s}))
            << "no temporary file left";
    }
}

TEST(DataDirectory, LeftoversOfAnEarlierAttemptNeitherBlockNorCorruptTheCarryOver)
{
    const MoveFolders folders;
    const QString &oldDir = folders.oldDir;
    const QString &newDir = folders.newDir;
    // The old folder has an index but no wal file, so the stale index below must be replaced and
    // the stale wal removed.
    write(oldDir + u"/tillo_zanto.sqlite-shm"_s, "shm");
    // An older attempt's temporary file, a log without its database, and a stale index.
    write(newDir + u"/tillo_zanto.sqlite.carry"_s, "partial");
    write(newDir + u"/tillo_zanto.sqlite-wal"_s, "stale wal");
    write(newDir + u"/tillo_zanto.sqlite-shm"_s, "stale shm");
    // The new folder is not empty but has no database, so the carry-over still has to run.
    _migrateLegacyWindowsData(newDir, oldDir);
    EXPECT_EQ(read(newDir + u"/tillo_zanto.sqlite"_s), "db");
    EXPECT_EQ(read(newDir + u"/tillo_zanto.sqlite-shm"_s), "shm");
    EXPECT_FALSE(QFileInfo::exists(newDir + u"/tillo_zanto.sqlite-wal"_s))
        << "a log of no database must not be read as the copied one's";
}
