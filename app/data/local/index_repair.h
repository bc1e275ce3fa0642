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
// An index holds nothing its table does not, so nothing is lost; a table that cannot be read whole
// is left as it is, its indexes with it.
class IndexRepair final
{
public:
    IndexRepair() = delete;

    // Reads every table whole, walks every index and counts its entries, then has SQLite compare
    // the indexes of each sound table with its rows. Reads only, outside any transaction: a read
    // that fails as damaged inside a write transaction leaves that transaction unusable. Throws
    // only for a failure that is not damage (an interruption, say).
    [[nodiscard]] static IndexFindings examine(Connection &connection);

    // Makes the indexes found again in one transaction: one that can be walked in place, one that
    // cannot from its SQL once taken out of the schema by hand, and a table whose key cannot be
    // walked is made again whole, under its name, from its rows (with their row ids). What was
    // taken out of the schema by hand leaves pages nothing uses, so the file is then rebuilt
    // (VACUUM). Throws DatabaseError naming what cannot be made again; the file is then as it was.
    static void remake(Connection &connection, const std::vector<IndexFindings::Index> &indexes);

    // One warning per finding.
    static void log(const IndexFindings &findings);
};
