/*
 * Works out when a kitchen ticket should print and sends its lines to the stations that take them.
 * A timing context is built from the terminal's settings, the catalogue and recent pending orders,
 * and the lines of one order are weighed against it to give a print time or a preview in minutes.
 * printPreparation builds the ticket, stamps a copy number, times it when a schedule is given and
 * prints a copy per station, falling back to one whole ticket. preparationAlreadyQueued answers
 * from the outbox and the order's print count together.
 */
#include "printing/print_service.h"

#include "core/outside_json.h"
#include "data/local/order_lines.h"
#include "data/local/order_queries.h"
#include "data/local/printer_rules.h"
#include "data/local/settings_repository.h"
#include "data/local/till_queries.h"
#include "data/local/zanto_database.h"
#include "printing/preparation_timing.h"
#include "printing/ticket_reference.h"

#include <QHash>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

// Preparation tickets: routing to the stations and kitchen timing.

namespace {

// Whether a stored preparation ticket lists any item; an unreadable one counts as listing some, as
// it did before the lines were confirmed.
bool holdsItems(const PrintOutboxData &job)
{
    const Json payload = parseOutsideJson(job.payloadJson);
    if (payload.is_discarded() || !payload.is_object())
        return true;
    const auto items = payload.find("items");
    // Only an explicit empty array answers false: a missing "items" key or one that is not an
    // array still counts as holding items.
    return items == payload.end() || !items->is_array() || !items->empty();
}

} // namespace

QCoro::Task<_PreparationContext> PrintService::_preparationContext()
{
    const Json config = co_await _settings.terminalConfig();
    // The cutoff is counted back from serverNow(), the clock _preparationPrintAt also compares
    // with, and put in UTC for the comparison with createdAt.
    const QDateTime since = (co_await _settings.serverNow()).addSecs(-_PreparationContext::kLoadWindowSeconds).toUTC();

    co_return co_await OrderLines::run(_database, [this, config, since](Connection &c, OrderLines::Pass pass) {
        const auto categories = select(_database.categories()).get(c);
        const auto items = select(_database.items()).get(c);
        _PreparationContext context = _PreparationContext::from(config, categories, items);

        const auto &orders = _database.orders();
        const auto recent =
            select(orders).where(orders.status == u"pending"_s && orders.createdAt >= since).get(c);
        // loadFor is a member of the context, so the context has to be built from the catalogue
        // before the load can be computed and stored in it.
        context.loadMinutes = context.loadFor(OrderLines::of(pass, c, _database, recent));
        return context;
    });
}

QCoro::Task<QDateTime> PrintService::localPreparationPrintAt(QString orderUuid, QDateTime scheduledFor)
{
    const QDateTime scheduled = scheduledFor;
    std::vector<OrderItem> own = co_await OrderQueries::lines(_database, orderUuid);
    co_return co_await _preparationPrintAt(std::move(own), scheduled);
}

QCoro::Task<QDateTime> PrintService::_preparationPrintAt(std::vector<OrderItem> own, QDateTime scheduled)
{
    const _PreparationContext context = co_await _preparationContext();
    qint64 ownMinutes = 0;
    for (const OrderItem &line : own)
        ownMinutes += context.lineWeight(line.itemId, line.quantity);

    // The order's own minutes, the base and the current load are all taken off the scheduled time.
    // With 12, 5 and 3 minutes, an order due at 19:00 prints at 18:40.
    const QDateTime printAt =
        scheduled.toLocalTime().addSecs(-(ownMinutes + context.baseMinutes + context.loadMinutes) * 60);
    const QDateTime serverNow = co_await _settings.serverNow();
    // A moment already past becomes the present one: if 18:40 was computed and the server says
    // 18:50, the answer is 18:50.
    co_return printAt < serverNow ? serverNow : printAt;
}

QCoro::Task<int> PrintService::previewPreparationMinutes(Json lines)
{
    const Json given = lines;
    const _PreparationContext context = co_await _preparationContext();
    qint64 sum = 0;
    // Anything but an array adds no minutes, which leaves the base and the load. An entry that is
    // not an object still counts as a line, with no item and a quantity of 1.
    if (given.is_array()) {
        for (const Json &line : given) {
            std::optional<qint64> itemId;
            qint64 quantity = 1;
            if (line.is_object()) {
                if (const auto it = line.find("item_id"); it != line.end() && it->is_number())
                    itemId = qint64(it->get<double>());
                // The clamp comes before the cast because converting a double outside the range of
                // qint64 is undefined. A quantity of 5e9 counts as 1000000, and 2.7 is cut to 2.
                if (const auto it = line.find("quantity"); it != line.end() && it->is_number())
                    quantity = qint64(std::clamp(it->get<double>(), -1e6, 1e6));
            }
            sum += context.lineWeight(itemId, quantity);
        }
    }
    // The cap keeps a large total within a 32-bit int: 3000000000 minutes come back as 1000000000.
    co_return int(std::min<qint64>(context.baseMinutes + sum + context.loadMinutes, 1'000'000'000));
}

QCoro::Task<bool> PrintService::printPreparation(QString orderUuid, bool force,
                                                 std::optional<QDateTime> scheduledFor)
{
    const QString uuid = orderUuid;
    const std::optional<QDateTime> scheduled = scheduledFor;
    // Without force, a mode other than "local" answers true although nothing was printed or
    // counted here, so true does not prove that a ticket came out.
    if (!force) {
        if (co_await _settings.preparationPrintMode() != u"local"_s)
            co_return true;
    }
    auto ticket = co_await _builder.buildPreparationTicket(uuid);
    if (!ticket)
        co_return false;
    // The lines were read whole: an order that holds none has nothing for the kitchen. No copy is
    // counted and nothing is queued, so neither this answer nor "already queued" says it was sent.
    if (!ticket->payload.contains("items") || !ticket->payload["items"].is_array() || ticket->payload["items"].empty())
        co_return false;
    // The number is taken once and written before the payload is copied per station, so the copies
    // of one call share it.
    ticket->payload["order"]["copy_number"] = co_await _nextPreparationCopy(uuid);
    const Json &payload = ticket->payload;
    // The ticket's own lines, item i from line i, time it and route it.
    const std::vector<OrderItem> &lines = ticket->lines;

    std::optional<QDateTime> printAt;
    // Without a schedule printAt stays empty and is handed to _print that way.
    if (scheduled) {
        printAt = co_await _preparationPrintAt(lines, *scheduled);
    }

    const auto [stations, categories] = co_await _database.run([this](Connection &c) {
        const auto printers = select(_database.printers()).orderBy(_database.printers().id.asc()).get(c);
        std::vector<Printer> stations = terminalStations(printers);
        QHash<qint64, std::optional<qint64>> categories;
        // Categories serve only to route lines to stations. With no station the loop below does
        // not run and the whole ticket goes out at the end.
        if (!stations.empty()) {
            for (const Item &item : select(_database.items()).get(c))
                categories.insert(item.id, item.categoryId);
        }
        return std::make_pair(std::move(stations), std::move(categories));
    });

    const Json &items = payload["items"];
    int printedCopies = 0;
    int copies = 0;
    for (const Printer &station : stations) {
        Json picked = Json::array();
        // Item i belongs to line i, so the index stops at the shorter of the two lists.
        for (std::size_t i = 0; i < lines.size() && items.is_array() && i < items.size(); ++i) {
            const OrderItem &line = lines[i];
            // A line without an item, or whose item is not in the catalogue, has no category;
            // stationTakesLine still decides on it.
            const std::optional<qint64> category =
                line.itemId ? categories.value(*line.itemId, std::nullopt) : std::nullopt;
            if (stationTakesLine(station, line.itemId, category))
                picked.push_back(items[i]);
        }
        // A station that takes none of the lines gets no paper and does not count as a copy, so it
        // cannot turn the result into a failure.
        if (picked.empty())
            continue;
        // The station gets the full payload with only the items and the printer replaced. Items
        // were copied, not moved, so a line taken by two stations prints at both.
        Json stationCopy = payload;
        stationCopy["items"] = std::move(picked);
        Json printer = Json::object();
        printer["name"] = toStd(station.name);
        printer["connection"] = "network";
        printer["host"] = toStd(station.host.value_or(QString()));
        printer["port"] = printerPort(station);
        printer["dots"] = printerDots(station);
        stationCopy["printer"] = std::move(printer);
        const bool printed = co_await _print(u"preparation"_s, std::move(stationCopy), printAt);
        ++copies;
        if (printed)
            ++printedCopies;
    }
    // Once one copy is out the whole ticket is not sent, as it would repeat lines already printed.
    // With 2 of 3 copies printed the answer is false.
    if (printedCopies > 0)
        co_return printedCopies == copies;

    // Reached when no station took a line or when every station copy failed: the complete ticket
    // goes out without a station's printer set on it.
    co_return co_await _print(u"preparation"_s, payload, printAt);
}

QCoro::Task<bool> PrintService::preparationAlreadyQueued(QString orderUuid)
{
    const QString uuid = orderUuid;
    const std::optional<Order> order = co_await TillQueries(_database).order(uuid);
    if (!order)
        co_return false;
    const QString mode = co_await _settings.ticketNumberMode();
    const QString reference = ticketReference(mode, order->serverNumber, order->localNumber);
    // Without a reference there is nothing to search the outbox for, so the print count alone
    // answers.
    if (reference.isEmpty())
        co_return order->prepPrintCount > 0;
    // The reference as the stored JSON text spells it; instr() keeps '%' and '_' literal.
    const QString needle = u"\"reference\":"_s + _encode(Json(toStd(reference)));
    const auto &outbox = _database.printOutbox();
    // The search runs on the stored text. The quotes belong to the needle, so a search for
    // reference A1 does not match a ticket whose reference is A12.
    const std::vector<PrintOutboxData> queued =
        co_await _database.select(outbox)
            .where(outbox.type == u"preparation"_s
                   && rawSql(u"instr("_s + outbox.payloadJson.ref().sql + u", ?) > 0"_s, {SqlValue(needle)}))
            .get();
    // A ticket without an item (built while the lines' index hid the order's lines, or queued by an
    // earlier build for an order holding none) sent the kitchen nothing: only one that holds items
    // counts as sent.
    const bool sent = std::any_of(queued.begin(), queued.end(), holdsItems);
    // Tickets found without a single item outweigh the print count: with a count of 1 and one
    // queued ticket whose items are empty, the answer is false. The count decides only when no
    // ticket was found.
    if (!queued.empty() && !sent)
        co_return false;
    co_return order->prepPrintCount > 0 || sent;
}
