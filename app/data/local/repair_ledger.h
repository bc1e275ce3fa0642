#pragma once

#include "core/errors.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <utility>

// What one opening of the file has met of its damage and its repairs, kept beside the connection:
// whether the job running now met damage, whether repairing was given up (then a job's damage is
// reported and no repair tried again until the file is opened anew), and how many rows the repairs
// left out (a second row under a key another row holds), so that no failure says nothing was
// deleted when something was, and which small keyed tables cannot be walked (a damaged page among
// their rows), so that they are read through their key index for the rest of the opening, and which
// key indexes were found whole. Bookkeeping only: IndexRepair decides and repairs.
class RepairLedger final
{
public:
    void fileOpened()
    {
        _damageMet = false;
        _givenUp = false;
        _rowsLeftOut = 0;
        _unwalkable.clear();
        _wholeKeyIndexes.clear();
    }
    void jobStarts()
    {
        _damageMet = false;
        _spoiledByWalk = false;
    }
    void damageMet()
    {
        _damageMet = true;
        _wholeKeyIndexes.clear();
    }
    [[nodiscard]] bool takeDamageMet() { return std::exchange(_damageMet, false); }

    void giveUp() { _givenUp = true; }
    [[nodiscard]] bool givenUp() const { return _givenUp; }

    // A walk of the table met a damaged page.
    void walkMetDamage(const QString &table) { _unwalkable.insert(table); }
    [[nodiscard]] bool walkable(const QString &table) const { return !_unwalkable.contains(table); }
    // The running job's transaction met a damaged page on a walk now known to fail: SQLite lets it
    // write nothing more, and the job runs again as it is, without the walk.
    void jobSpoiledByWalk() { _spoiledByWalk = true; }
    [[nodiscard]] bool takeJobSpoiledByWalk() { return std::exchange(_spoiledByWalk, false); }

    // The key index of the table held an entry for every row of its table at `dataVersion` (the
    // writer's PRAGMA data_version, which moves when another connection commits). The writer's own
    // changes keep an index whole, so the finding stands until another connection writes or any
    // damage is met (RowsByKey: a key the index misses then names no row, with no read of the
    // table).
    void keyIndexFoundWhole(const QString &table, qint64 dataVersion) { _wholeKeyIndexes.insert(table, dataVersion); }
    [[nodiscard]] bool keyIndexWhole(const QString &table, qint64 dataVersion) const
    {
        const auto found = _wholeKeyIndexes.constFind(table);
        return found != _wholeKeyIndexes.cend() && *found == dataVersion;
    }

    void rowsLeftOut(qint64 rows) { _rowsLeftOut += rows; }
    // "Nothing was deleted", or what was.
    [[nodiscard]] QString whatWasDeleted() const;

private:
    bool _damageMet = false;
    bool _givenUp = false;
    qint64 _rowsLeftOut = 0;
    bool _spoiledByWalk = false;
    QSet<QString> _unwalkable;
    QHash<QString, qint64> _wholeKeyIndexes;
};
