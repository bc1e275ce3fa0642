/*
 * Checks that confirmed sales survive a power cut, by putting a recording layer between SQLite and
 * the real file system. Reads and writes pass straight through, while each successful sync stores
 * a copy of the whole file as its durable state. The first test sells through that layer, writes
 * the durable copies to another folder and opens the database there as a restarted till would. The
 * second checks the connection settings this depends on, over two openings of the file.
 */
#include "data/local/zanto_database.h"

#include "support/orders_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// What the disk holds after a power cut: each file as it stood at its last sync (or as it was
// opened, when it was not synced since). Everything written after that may be lost. It is made the
// default file layer of SQLite for its lifetime, so the till's own connection writes through it.
class DiskAfterPowerCut
{
public:
    DiskAfterPowerCut()
    {
        _real = sqlite3_vfs_find(nullptr);
        // Copying the real layer keeps its other functions, such as deleting a file or checking
        // that it exists; only opening is replaced.
        _vfs = *_real;
        _vfs.zName = "power-cut";
        // SQLite allocates this many bytes per open file, so there must be room for our header and
        // for the real layer's own structure behind it.
        _vfs.szOsFile = int(sizeof(File)) + _real->szOsFile;
        _vfs.pAppData = this;
        _vfs.xOpen = &DiskAfterPowerCut::open;
        // The 1 makes this the default, which affects only connections opened from now on. They
        // must be closed before this object goes, since their files point to its method table.
        sqlite3_vfs_register(&_vfs, 1);
    }
    ~DiskAfterPowerCut()
    {
        sqlite3_vfs_unregister(&_vfs);
        sqlite3_vfs_register(_real, 1);
    }
    // SQLite holds the address of _vfs, and open files hold that of _methods, so the object must
    // stay where it was built.
    DiskAfterPowerCut(const DiskAfterPowerCut &) = delete;
    DiskAfterPowerCut &operator=(const DiskAfterPowerCut &) = delete;

    // Writes the durable state of every file opened in `folder` into `into`, under the same names.
    void copyDurable(const QString &folder, const QString &into) const
    {
        for (auto it = _durable.cbegin(); it != _durable.cend(); ++it) {
            const QFileInfo file(it.key());
            if (file.absolutePath() != QFileInfo(folder).absoluteFilePath())
                continue;
            QFile out(QDir(into).filePath(file.fileName()));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(it.value());
        }
    }
    // Adds up the syncs of all paths with this ending, so "-wal" finds the log without its full
    // name.
    [[nodiscard]] int syncsOf(const QString &suffix) const
    {
        int count = 0;
        for (auto it = _syncs.cbegin(); it != _syncs.cend(); ++it)
            if (it.key().endsWith(suffix))
                count += it.value();
        return count;
    }

private:
    // Header of the memory SQLite allocates for a file. `base` must come first, because SQLite
    // passes a sqlite3_file pointer that fileOf casts back. No constructor runs on this memory,
    // hence the plain pointer for the path.
    struct File
    {
        sqlite3_file base;
        DiskAfterPowerCut *owner;
        QString *path;
        // The real file starts right after the header: with 8-byte pointers the three members take
        // 24 bytes, so it begins at byte 24.
        sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
    };

    static File *fileOf(sqlite3_file *file) { return reinterpret_cast<File *>(file); }

    // Reads through the real methods from offset 0. An empty file and a failed read both give an
    // empty array.
    static QByteArray contents(sqlite3_file *real)
    {
        sqlite3_int64 size = 0;
        if (real->pMethods->xFileSize(real, &size) != SQLITE_OK || size <= 0)
            return {};
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (real->pMethods->xRead(real, bytes.data(), int(size), 0) != SQLITE_OK)
            return {};
        return bytes;
    }

    static int open(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
    {
        auto *self = static_cast<DiskAfterPowerCut *>(vfs->pAppData);
        File *ours = fileOf(file);
        // A null pMethods tells SQLite that there is nothing to close if the open fails.
        std::memset(ours, 0, sizeof(File));
        // The real layer gets its own vfs pointer, as pAppData in our copy now holds this object.
        const int rc = self->_real->xOpen(self->_real, name, ours->real(), flags, outFlags);
        if (rc != SQLITE_OK || !ours->real()->pMethods)
            return rc;
        ours->owner = self;
        // SQLite passes a null name for temporary files; their path stays empty, which keeps them
        // out of the records.
        ours->path = new QString(name ? QString::fromUtf8(name) : QString());
        // As the last close left it: that close synced it.
        if (!ours->path->isEmpty() && !self->_durable.contains(*ours->path))
            self->_durable.insert(*ours->path, contents(ours->real()));
        self->_methods = *ours->real()->pMethods;
        self->_methods.xClose = &DiskAfterPowerCut::close;
        self->_methods.xSync = &DiskAfterPowerCut::sync;
        // The real functions expect their own structure, so each forwarder passes real() instead
        // of our header.
        self->_methods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
            return fileOf(f)->real()->pMethods->xRead(fileOf(f)->real(), b, n, o);
        };
        // Nothing is recorded here: the bytes reach the real file, but count as durable only after
        // a sync.
        self->_methods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            return fileOf(f)->real()->pMethods->xWrite(fileOf(f)->real(), b, n, o);
        };
        self->_methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
            return fileOf(f)->real()->pMethods->xTruncate(fileOf(f)->real(), size);
        };
        self->_methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
            return fileOf(f)->real()->pMethods->xFileSize(fileOf(f)->real(), size);
        };
        self->_methods.xLock = [](sqlite3_file *f, int lock) {
            return fileOf(f)->real()->pMethods->xLock(fileOf(f)->real(), lock);
        };
        self->_methods.xUnlock = [](sqlite3_file *f, int lock) {
            return fileOf(f)->real()->pMethods->xUnlock(fileOf(f)->real(), lock);
        };
        self->_methods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
            return fileOf(f)->real()->pMethods->xCheckReservedLock(fileOf(f)->real(), out);
        };
        self->_methods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
            return fileOf(f)->real()->pMethods->xFileControl(fileOf(f)->real(), op, arg);
        };
        self->_methods.xSectorSize = [](sqlite3_file *f) {
            return fileOf(f)->real()->pMethods->xSectorSize(fileOf(f)->real());
        };
        self->_methods.xDeviceCharacteristics = [](sqlite3_file *f) {
            return fileOf(f)->real()->pMethods->xDeviceCharacteristics(fileOf(f)->real());
        };
        self->_methods.xShmMap = [](sqlite3_file *f, int page, int size, int extend, void volatile **out) {
            return fileOf(f)->real()->pMethods->xShmMap(fileOf(f)->real(), page, size, extend, out);
        };
        self->_methods.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
            return fileOf(f)->real()->pMethods->xShmLock(fileOf(f)->real(), offset, n, flags);
        };
        self->_methods.xShmBarrier = [](sqlite3_file *f) { fileOf(f)->real()->pMethods->xShmBarrier(fileOf(f)->real()); };
        self->_methods.xShmUnmap = [](sqlite3_file *f, int remove) {
            return fileOf(f)->real()->pMethods->xShmUnmap(fileOf(f)->real(), remove);
        };
        // No memory-mapped reads: every read goes through xRead.
        self->_methods.iVersion = std::min(self->_methods.iVersion, 2);
        ours->base.pMethods = &self->_methods;
        return rc;
    }

    static int close(sqlite3_file *file)
    {
        File *ours = fileOf(file);
        const int rc = ours->real()->pMethods->xClose(ours->real());
        delete ours->path;
        ours->path = nullptr;
        return rc;
    }

    // The copy is taken after the real sync succeeds; a failed one leaves the previous durable
    // state in place.
    static int sync(sqlite3_file *file, int flags)
    {
        File *ours = fileOf(file);
        const int rc = ours->real()->pMethods->xSync(ours->real(), flags);
        if (rc == SQLITE_OK && !ours->path->isEmpty()) {
            ours->owner->_durable.insert(*ours->path, contents(ours->real()));
            ++ours->owner->_syncs[*ours->path];
        }
        return rc;
    }

    sqlite3_vfs *_real = nullptr;
    sqlite3_vfs _vfs{};
    sqlite3_io_methods _methods{};
    // Touched on the database worker while the till runs, read by the test once it is closed.
    QHash<QString, QByteArray> _durable;
    QHash<QString, int> _syncs;
};

// The setting belongs to a connection, so it is asked on the database's own one rather than on a
// new one.
qint64 synchronousOf(ZantoDatabase &db)
{
    return await(db.run([](Connection &c) { return std::get<qint64>(c.query(u"PRAGMA synchronous"_s).front().at(0)); }));
}

} // namespace

TEST(PowerCut, EverySaleConfirmedBeforeThePowerGoesIsOnTheDisk)
{
    OrdersFixture f;
    openOnce(); // the file as the last closing left it, checkpointed
    QStringList confirmed;
    QTemporaryDir afterCut;
    ASSERT_TRUE(afterCut.isValid());
    {
        DiskAfterPowerCut disk;
        for (int i = 1; i <= 3; ++i)
            confirmed << await(f.orders.createOrder(cashSale(i, u"Tajine "_s + QString::number(i), 8500)));
        // 2 is FULL. In WAL mode, 1 (NORMAL) would sync the log only around checkpoints, and the
        // latest sales could be lost.
        EXPECT_EQ(synchronousOf(f.db), 2) << "a commit waits for its log to reach the disk";
        EXPECT_GE(disk.syncsOf(u"-wal"_s), 3) << "once per confirmed sale at least";
        // Copied before closing, because closing the last connection checkpoints and syncs, which
        // would hide a sale that was not yet durable.
        disk.copyDurable(f.dir.path(), afterCut.path());
        f.db.close();
    }
    // Puts the uuids in the order the query below returns them.
    confirmed.sort();

    // The recording layer is gone by now, so this opens the copy through the real one, and SQLite
    // recovers the commits held in the copied log.
    Connection c;
    c.open(QDir(afterCut.path()).filePath(u"tillo_zanto.sqlite"_s));
    QStringList found;
    for (const ResultRow &row : c.query(u"SELECT client_uuid FROM orders ORDER BY client_uuid"_s))
        found << std::get<QString>(row.at(0));
    EXPECT_EQ(found, confirmed);
    EXPECT_EQ(std::get<qint64>(c.query(u"SELECT count(*) FROM outbox"_s).front().at(0)), 3)
        << "each with its operation for the back office";
}

TEST(PowerCut, EveryOpeningOfTheFileWaitsForTheDiskAtEachCommit)
{
    TempDataDir dir;
    // WAL mode is stored in the database file but the synchronous setting is not, so it has to be
    // set at each opening; the second round checks that.
    for (int opening = 0; opening < 2; ++opening) {
        ZantoDatabase db(_openConnection());
        EXPECT_EQ(synchronousOf(db), 2) << "opening " << opening;
        EXPECT_EQ(std::get<QString>(await(db.run([](Connection &c) {
                      return c.query(u"PRAGMA journal_mode"_s).front().at(0);
                  }))),
                  u"wal"_s)
            << "readers are still not blocked by a writer";
    }
}
