/*
 * Picks printers out of the imported list and reads their settings. The two selectors return
 * copies and leave the list as it was; the line check looks at one station at a time, and the port
 * and dots readers put a default in place of a missing or out-of-range number.
 */
#include "data/local/printer_rules.h"

#include "data/local/catalogue_rules.h"

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

std::optional<Printer> receiptPrinter(const std::vector<Printer> &printers)
{
    std::optional<Printer> best;
    for (const Printer &printer : printers) {
        if (printer.usage != u"receipt"_s || printer.isPreparation)
            continue;
        // Sort order decides first and id breaks ties: of (2, 7), (1, 9) and (1, 4), the last
        // wins.
        if (!best || std::tie(printer.sortOrder, printer.id) < std::tie(best->sortOrder, best->id))
            best = printer;
    }
    return best;
}

std::vector<Printer> terminalStations(const std::vector<Printer> &printers)
{
    std::vector<Printer> stations;
    for (const Printer &printer : printers) {
        const bool byTerminal = !printer.mode || *printer.mode == u"server"_s;
        const bool hasHost = printer.host && !printer.host->trimmed().isEmpty();
        if (printer.isPreparation && byTerminal && hasHost)
            stations.push_back(printer);
    }
    return stations;
}

bool stationTakesLine(const Printer &station, std::optional<qint64> itemId, std::optional<qint64> categoryId)
{
    const auto items = parseIdList(station.itemIdsJson);
    const auto categories = parseIdList(station.categoryIdsJson);
    // A station without any ids takes every line. Once either list has an id, a line must match
    // one of them, and an absent id matches nothing.
    if (items.empty() && categories.empty())
        return true;
    const auto has = [](const std::vector<qint64> &ids, std::optional<qint64> id) {
        return id && std::find(ids.begin(), ids.end(), *id) != ids.end();
    };
    return has(items, itemId) || has(categories, categoryId);
}

qint64 printerPort(const Printer &printer)
{
    return printer.port && *printer.port >= 1 && *printer.port <= 65535 ? *printer.port : kDefaultPrinterPort;
}

qint64 printerDots(const Printer &printer)
{
    return printer.dots && *printer.dots >= 1 && *printer.dots <= 4096 ? *printer.dots : kDefaultPrinterDots;
}
