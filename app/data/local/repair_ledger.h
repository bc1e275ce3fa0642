#pragma once

#include "data/local/index_repair.h"

#include <QtGlobal>

#include <utility>

class Connection;

// What one opening of the file has met of its damage, kept for Connection::runRepairing: whether the
// job running now met damage, whether repairing was given up (then a job's damage is reported and no
// repair tried again until the file is opened anew), and how many rows the repairs left out (a
// second row under a key another row holds), so that no failure says nothing was deleted when
// something was.
class RepairLedger final
{
public:
    void fileOpened()
    {
        _damageMet = false;
        _givenUp = false;
        _rowsLeftOut = 0;
    }
    void jobStarts() { _damageMet = false; }
    void damageMet() { _damageMet = true; }
    [[nodiscard]] bool takeDamageMet() { return std::exchange(_damageMet, false); }

    // After a job failed with `error` having met damage: makes the indexes found wanting again
    // (IndexRepair), and answers whether the job should run again, which it should not when it
    // committed part of its work (that would be written twice). Throws DatabaseError when the file
    // cannot be repaired, and gives up on it then; a repair that could not begin (another program
    // holding the file) is not given up: the next job that meets the damage tries again.
    bool repairAfter(Connection &connection, const DatabaseError &error, bool committed);
    // The job met damage again after its repair: from now on damage is reported, not repaired.
    [[noreturn]] void giveUp(const DatabaseError &error);
    // Makes again what a check beside the writer found (IndexCheck), counting what it left out.
    void makeIndexesAgain(Connection &connection, const IndexFindings &found);

private:
    // "Nothing was deleted", or what was.
    [[nodiscard]] QString whatWasDeleted() const;

    bool _damageMet = false;
    bool _givenUp = false;
    qint64 _rowsLeftOut = 0;
};
