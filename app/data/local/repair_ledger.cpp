/*
 * Words the count of left-out rows for messages, so a failure never hides a loss.
 */
#include "data/local/repair_ledger.h"

using namespace Qt::StringLiterals;

QString RepairLedger::whatWasDeleted() const
{
    if (_rowsLeftOut == 0)
        return u"Nothing was deleted"_s;
    return u"Only %1 later rows under keys another row holds were left out (their keys are logged)"_s.arg(_rowsLeftOut);
}
