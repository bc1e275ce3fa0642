#pragma once

#include "core/errors.h"

#include <QString>
#include <QStringList>

#include <vector>

class Connection;

// What a look at every table and index of the file found.
struct IndexFindings
{
    struct Index
    {
        QString name;
        QString table;
        // False when its pages cannot be walked: it can then be neither dropped nor made again in
        // place, since both walk them.
        bool walks = true;
        // What was wrong, for the log.
        QString problem;
    };
    // Tables whose rows cannot all be read: nothing of theirs is touched.
    QStringList unreadableTables;
    std::vector<Index> indexes;
    // What the check found that no new index mends, for the log.
    QStringList otherProblems;

    [[nodiscard]] bool empty() const { return unreadableTables.isEmpty() && indexes.empty() && otherProblems.isEmpty(); }
};

// The repair could not begin its transaction (another program holds the file's write lock past the
// busy wait): nothing was changed, and the next job that meets the damage tries again.
class RepairNotBegunError final : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// Finds the indexes that no longer match their tables and makes them again from the tables' rows.
// An index holds nothing its table does not; a table that cannot be read whole is left as it is, its
// indexes with it. Rows under one key (writes a key index lacking entries let through) keep the row
// the till answers (DuplicateKeys).
class IndexRepair final
{
public:
    IndexRepair() = delete;

    // What making the indexes again did.
    struct Outcome
    {
        // Entries were taken out of the schema by hand: their pages are used by nothing until the
        // file is rebuilt.
        bool owesRebuild = false;
        // Second rows under a key another row holds, left out.
        qint64 rowsLeftOut = 0;
    };

    // Reads every table whole, walks every index and counts its entries, then has SQLite compare
    // the indexes of each sound table with its rows. Reads only, outside any transaction: a read
    // that fails as damaged inside a write transaction leaves that transaction unusable. Throws
    // only for a failure that is not damage (an interruption, say).
    [[nodiscard]] static IndexFindings examine(Connection &connection);

    // What to do once a job failed with `error` having met damage (Connection::runRepairing):
    // examines the file and repairs what it found, and answers whether the job should run again,
    // which it should not when it committed part of its work (that would be written twice). Throws
    // DatabaseError when the file cannot be repaired, and gives up on it then (RepairLedger); a
    // repair that could not begin (another program holding the file) is not given up: the next job
    // that meets the damage tries again.
    static bool repairAfterDamage(Connection &connection, const DatabaseError &error, bool committed);
    // The job met damage again after its repair: from now on damage is reported, not repaired.
    [[noreturn]] static void giveUp(Connection &connection, const DatabaseError &error);
    // Repairs what a look found (the daily check's, or the one after a job met damage): makes the
    // indexes again (makeIndexesAgain), then rebuilds the file at once when that took entries out of
    // the schema by hand. The rows it leaves out are counted in the connection's RepairLedger.
    static void repair(Connection &connection, const IndexFindings &found);
    // Makes the indexes found again in one transaction: one that can be walked in place, one that
    // cannot from its SQL once taken out of the schema by hand, and a table whose key cannot be
    // walked is made again whole, under its name, from its rows (with their row ids). A unique
    // index that meets a key held by two rows has its table made again the same way, keeping the
    // rows DuplicateKeys chooses. Taking entries out by hand owes the file a rebuild: marked in the
    // settings table in the same transaction when that table was found readable (so that a stop
    // before the rebuild leaves it owed), never at the cost of the repair. Throws RepairNotBegunError when
    // the transaction cannot begin, and DatabaseError naming what cannot be made again; the file is
    // then as it was.
    static Outcome makeIndexesAgain(Connection &connection, const IndexFindings &found);
    // Rebuilds the file (VACUUM) when a repair marked it owed, then clears the mark; a repair
    // stopped between its commit and the end of its rebuild is finished so at the next opening.
    // Never throws: a rebuild that fails is logged and stays owed.
    static void finishOwedRebuild(Connection &connection);

    // The unique index on `column` alone of `table` (its key); empty when it has none.
    [[nodiscard]] static QString keyIndexOf(Connection &connection, const QString &table, const QString &column);

    // One warning per finding.
    static void log(const IndexFindings &findings);
};
