/*
 * Answers with an unfiltered select on the database's printers table.
 */
#include "data/local/imported_printers.h"

#include "data/local/zanto_database.h"

QCoro::Task<std::vector<Printer>> ImportedPrinters::all(const ZantoDatabase &database)
{
    return database.select(database.printers()).get();
}
