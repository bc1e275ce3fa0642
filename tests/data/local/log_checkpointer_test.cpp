#include "data/local/connection.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPageSize = 4096;
// A frame of the log: its page and a header of 24 bytes; the log's own header is 32 bytes.
constexpr qint64 kFrameSize = kPageSize + 24;

struct LogCopy : ::testing::Test
{
    QTemporaryDir dir;
    QString path = dir.filePath(u"till.sqlite"_s);
    Connection connection;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        connection.open(path);
        connection.query(u"PRAGMA journal_mode=WAL"_s);
        connection.executeScript(u"PRAGMA synchronous=FULL; CREATE TABLE sales (ticket BLOB NOT NULL)"_s);
    }

    // One committed write of about ten pages.
    void sell()
    {
        connection.transaction(
            [](Connection &c) { c.execute(u"INSERT INTO sales (ticket) VALUES (randomblob(40000))"_s); });
    }

    [[nodiscard]] qint64 logSize() const { return QFileInfo(path + u"-wal"_s).size(); }
    [[nodiscard]] qint64 fileSize() const { return QFileInfo(path).size(); }

    [[nodiscard]] qint64 rowsAfterReopening()
    {
        connection.close();
        Connection reopened;
        reopened.open(path);
        return std::get<qint64>(reopened.query(u"SELECT count(*) FROM sales"_s).front().at(0));
    }
};

} // namespace

TEST_F(LogCopy, GoesBackIntoTheFileBesideTheWriterAndLosesNothing)
{
    // Past the threshold the pages reach the file on another thread; the writer's own bound (8,000
    // pages) is never reached here.
    int sold = 0;
    while (logSize() < 1100 * kFrameSize) {
        sell();
        ++sold;
    }
    QDeadlineTimer deadline(120000);
    while (connection.logCopiesBeside() == 0 && !deadline.hasExpired())
        QThread::msleep(5);
    ASSERT_GE(connection.logCopiesBeside(), 1u);
    EXPECT_GT(fileSize(), 100 * kPageSize);

    // Writing on while copies run beside loses no sale, and the last close removes the log.
    for (int i = 0; i < 150; ++i)
        sell();
    sold += 150;
    EXPECT_EQ(rowsAfterReopening(), sold);
    EXPECT_FALSE(QFile::exists(path + u"-wal"_s));
}

TEST_F(LogCopy, IsMadeByTheWriterItselfPastItsBound)
{
    // Nothing copies beside the writer here: the writer keeps its log within the bound it was given.
    connection.setLogCopyThresholds(INT_MAX, 200);
    qint64 largest = 0;
    for (int i = 0; i < 130; ++i) {
        sell();
        largest = std::max(largest, logSize());
    }
    EXPECT_EQ(connection.logCopiesBeside(), 0u);
    EXPECT_GE(largest, 200 * kFrameSize);
    EXPECT_LE(largest, 32 + 230 * kFrameSize);
    EXPECT_EQ(rowsAfterReopening(), 130);
}
