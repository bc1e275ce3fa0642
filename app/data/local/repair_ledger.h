#pragma once

#include "core/errors.h"

#include <QString>
#include <QtGlobal>

#include <utility>

// What one opening of the file has met of its damage and its repairs, kept beside the connection:
// whether the job running now met damage, whether repairing was given up (then a job's damage is
// reported and no repair tried again until the file is opened anew), and how many rows the repairs
// left out (a second row under a key another row holds), so that no failure says nothing was
// deleted when something was. Bookkeeping only: IndexRepair decides and repairs.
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

    void giveUp() { _givenUp = true; }
    [[nodiscard]] bool givenUp() const { return _givenUp; }

    void rowsLeftOut(qint64 rows) { _rowsLeftOut += rows; }
    // "Nothing was deleted", or what was.
    [[nodiscard]] QString whatWasDeleted() const;

private:
    bool _damageMet = false;
    bool _givenUp = false;
    qint64 _rowsLeftOut = 0;
};
