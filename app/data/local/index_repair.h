#pragma once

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

// Finds the indexes that no longer match their tables and makes them again from the tables' rows.
// An index holds nothing its table does not, so nothing is lost but the later of two rows under one
// key, which only a damaged index let in; a table that cannot be read whole is left as it is, its
// indexes with it.
class IndexRepair final
{
public:
    IndexRepair() = delete;

    // Reads every table whole, walks every index and counts its entries, then has SQLite compare
    // the indexes of each sound table with its rows. Reads only, outside any transaction: a read
    // that fails as damaged inside a write transaction leaves that transaction unusable. Throws
    // only for a failure that is not damage (an interruption, say).
    [[nodiscard]] static IndexFindings examine(Connection &connection);
    // The same, for the named tables alone.
    [[nodiscard]] static IndexFindings examineTables(Connection &connection, const QStringList &tables);

    // Makes the indexes found again (makeAgain), then rebuilds the file when that left pages
    // nothing uses (finishOwedRebuild).
    static void remake(Connection &connection, const std::vector<IndexFindings::Index> &indexes);
    // Makes the indexes found again in one transaction: one that can be walked in place, one that
    // cannot from its SQL once taken out of the schema by hand, and a table whose key cannot be
    // walked is made again whole, under its name, from its rows (with their row ids). A unique
    // index that meets a key held by two rows (a write a damaged index let through) has its table
    // made again the same way, keeping the oldest row of each key and logging the keys of the rows
    // left out. What was taken out of the schema by hand leaves pages nothing uses: the file is then
    // owed a rebuild, marked in the same transaction, and the answer is true. Throws DatabaseError
    // naming what cannot be made again; the file is then as it was.
    static bool makeAgain(Connection &connection, const std::vector<IndexFindings::Index> &indexes);
    // Rebuilds the file (VACUUM) when a repair marked it owed, then clears the mark; a repair
    // stopped between its commit and the end of its rebuild is finished so at the next opening.
    // Never throws: a rebuild that fails is logged and stays owed.
    static void finishOwedRebuild(Connection &connection);

    // Before rows are inserted under those of `keys` that the key index of `table` (on `column`)
    // does not find: an index lacking the entry of a row the table holds would have a second row
    // written beside it. The first time in an opening of the file that some key is unknown to the
    // index, its entries are compared with the table's rows, one pass each; an index lacking a row
    // fails the job as damaged (Connection::failAsDamaged), so that the file is repaired and the job
    // run again. Found whole, the index is not looked at again until the file is opened anew: an
    // entry lost while the till runs is left to the daily check.
    static void failWhenIndexHidesKeys(Connection &connection, const QString &table, const QString &column,
                                       const QStringList &keys);

    // One warning per finding.
    static void log(const IndexFindings &findings);
};
