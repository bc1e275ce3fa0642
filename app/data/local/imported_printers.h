#pragma once

#include "data/local/table_rows.h"

#include <QCoro/QCoroTask>

#include <vector>

class ZantoDatabase;

// The printers the back office's catalogue brought, as the printer settings list them.
class ImportedPrinters final
{
public:
    // Every imported printer, in the table's order.
    [[nodiscard]] static QCoro::Task<std::vector<Printer>> all(const ZantoDatabase &database);
};
