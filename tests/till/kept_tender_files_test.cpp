/*
 * Checks the folder that holds payments as files, one for each key, so that a later opening can
 * read back what an earlier one wrote. Payments are written, read by a fresh object on the same
 * folder, then removed; damaged files and unsuitable keys are tried separately.
 */
#include "till/kept_tender_files.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
namespace kept_files_test {

QString keptFolder(const QTemporaryDir &dir)
{
    return QDir(dir.path()).filePath(u"kept_payments"_s);
}

} // namespace kept_files_test
using namespace kept_files_test;
} // namespace

TEST(KeptTenderFiles, APaymentWrittenIsReadBackByTheNextOpeningUntilItIsRemoved)
{
    QTemporaryDir dir;
    const Json first{{"uuid", "a-1"}, {"total_cents", 3300}};
    const Json second{{"uuid", "b-2"}, {"total_cents", 2500}};
    {
        // The writer is destroyed at the end of this block, so what is read afterwards can only
        // come from the disk.
        KeptTenderFiles files(keptFolder(dir));
        files.write(u"a-1"_s, first);
        files.write(u"b-2"_s, second);
        // Written again under its key, it replaces itself whole.
        files.write(u"a-1"_s, first);
    }
    KeptTenderFiles reopened(keptFolder(dir));
    const std::vector<Json> both{first, second};
    // a-1 comes first although it was written last, and only once although it was written twice.
    EXPECT_EQ(reopened.readAll(), both);
    reopened.remove(u"a-1"_s);
    const std::vector<Json> left{second};
    EXPECT_EQ(KeptTenderFiles(keptFolder(dir)).readAll(), left);
    // Room is kept ahead for a disk filled to the last byte.
    EXPECT_GE(QFile(QDir(keptFolder(dir)).filePath(u"spare_room"_s)).size(), KeptTenderFiles::kReserveBytes);
}

TEST(KeptTenderFiles, AFileThatCannotBeReadIsLeftWhereItIsAndAKeyMustBePlain)
{
    QTemporaryDir dir;
    KeptTenderFiles files(keptFolder(dir));
    const QString damaged = QDir(keptFolder(dir)).filePath(u"c-3.json"_s);
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text stops inside a key, so it is not valid JSON.
        file.write("{\"uuid\": \"c-3\", \"total");
    }
    const Json sound{{"uuid", "d-4"}};
    files.write(u"d-4"_s, sound);
    const std::vector<Json> expected{sound};
    EXPECT_EQ(files.readAll(), expected);
    EXPECT_TRUE(QFile::exists(damaged));
    // A key becomes part of a file name, so separators, dots and an empty key are refused.
    const QStringList unsafe{u""_s, u"../x"_s, u"a/b"_s, u"a.json"_s};
    for (const QString &key : unsafe) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_THROW(files.write(key, Json::object()), FileSystemError);
    }
}
