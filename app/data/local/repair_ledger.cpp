#include "data/local/repair_ledger.h"

#include "data/local/connection.h"
#include "data/local/index_repair.h"

#include "core/errors.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

QString RepairLedger::whatWasDeleted() const
{
    if (_rowsLeftOut == 0)
        return u"Nothing was deleted"_s;
    return u"Only %1 later rows under keys another row holds were left out (their keys are logged)"_s.arg(_rowsLeftOut);
}

bool RepairLedger::repairAfter(Connection &c, const DatabaseError &error, bool committed)
{
    if (c.transactionDepth() != 0)
        return false;
    if (_givenUp)
        giveUp(error);
    qCWarning(lcDatabase).noquote() << "The database file is damaged; its indexes are made again:" << error.message();
    const IndexFindings found = IndexRepair::examine(c);
    IndexRepair::log(found);
    try {
        makeIndexesAgain(c, found);
    } catch (const RepairNotBegunError &failure) {
        throw DatabaseError(failure.message() + u" ("_s + error.message() + u")"_s);
    } catch (const DatabaseError &failure) {
        _givenUp = true;
        throw DatabaseError(failure.message() + u" ("_s + error.message() + u")"_s);
    }
    _damageMet = false;
    if (!found.unreadableTables.isEmpty()) {
        _givenUp = true;
        throw DatabaseError(u"The database is damaged: the table "_s + found.unreadableTables.join(u", "_s)
                            + u" cannot be read whole, and the till cannot repair it. "_s + whatWasDeleted()
                            + u"; what can still be read is kept. ("_s + error.message() + u")"_s);
    }
    if (found.indexes.empty())
        giveUp(error);
    qCWarning(lcDatabase) << "The indexes were made again";
    // What it committed would be written twice.
    return !committed;
}

void RepairLedger::giveUp(const DatabaseError &error)
{
    _givenUp = true;
    throw DatabaseError(u"The database is damaged, and making its indexes again did not repair it. "_s + whatWasDeleted()
                        + u"; what can still be read is kept. ("_s + error.message() + u")"_s);
}

void RepairLedger::makeIndexesAgain(Connection &c, const IndexFindings &found)
{
    _rowsLeftOut += IndexRepair::makeIndexesAgainAndRebuild(c, found);
}
