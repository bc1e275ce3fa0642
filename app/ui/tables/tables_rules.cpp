/*
 * Works out what the tables screen shows from table rows, orders and the staff and configuration
 * JSON, keeping no state between calls. The room functions build on each other: rooms() gives the
 * list, keptRoom() checks a selection against it and inRoom() filters by the result. The staff
 * functions read loosely typed JSON, testing a value's type before using it. Money stays in whole
 * cents until amount() writes it as text.
 */
#include "ui/tables/tables_rules.h"

#include "core/staff_rights.h"
#include "i18n/app_strings.h"
#include "printing/ticket_reference.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QStringList TablesRules::rooms(const std::vector<ZantoTable> &rows)
{
    QStringList names;
    for (const ZantoTable &row : rows) {
        // Trimming serves only the blank test. The name is kept as stored because inRoom()
        // compares it exactly, so " Bar" and "Bar" are two rooms.
        if (row.roomName && !row.roomName->trimmed().isEmpty() && !names.contains(*row.roomName))
            names << *row.roomName;
    }
    // QString's operator< compares UTF-16 code units, never the locale.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<QString> TablesRules::keptRoom(const std::optional<QString> &selected, const QStringList &rooms)
{
    if (selected && rooms.contains(*selected))
        return selected;
    return std::nullopt;
}

std::vector<ZantoTable> TablesRules::inRoom(const std::vector<ZantoTable> &rows, const std::optional<QString> &room)
{
    if (!room)
        return rows;
    std::vector<ZantoTable> kept;
    for (const ZantoTable &row : rows) {
        if (row.roomName && *row.roomName == *room)
            kept.push_back(row);
    }
    return kept;
}

std::optional<qint64> TablesRules::restrictedWaiter(const std::optional<Json> &staff)
{
    // The dereferences of staff below rely on an id being found only when staff holds a value.
    const std::optional<qint64> id = staffIdOf(staff);
    if (!id)
        return std::nullopt;
    const Json &all = jsonMember(*staff, "can_view_all_orders");
    // Only a real boolean true lifts the restriction; a number 1 or the text "true" does not.
    if (all.is_boolean() && all.get<bool>())
        return std::nullopt;
    if (staffRoleOf(staff) == "cashier")
        return std::nullopt;
    const Json &permissions = jsonMember(*staff, "permissions");
    if (permissions.is_array()) {
        for (const Json &right : permissions) {
            // Entries that are not strings are passed over, so one odd entry does not hide a grant
            // further on.
            if (right.is_string() && right.get<std::string>() == "view_all_orders")
                return std::nullopt;
        }
    }
    return id;
}

bool TablesRules::showsOrdersButton(const std::optional<Json> &staff)
{
    if (!staff)
        return true;
    const Json &flag = jsonMember(*staff, "can_view_orders");
    // A missing flag, or one of another type, leaves the button shown.
    return !(flag.is_boolean() && !flag.get<bool>());
}

bool TablesRules::offersSendToPreparation(const std::optional<Json> &staff)
{
    const std::string role = staffRoleOf(staff);
    return role == "cashier" || role == "manager";
}

QString TablesRules::currency(const Json &config)
{
    const Json &code = jsonMember(config, "currency");
    return code.is_string() ? fromStd(code.get<std::string>()) : u"MAD"_s;
}

// The match is exact and case-sensitive, so "Occupied" with a capital counts as free.
TableStatus TablesRules::status(const QString &status)
{
    if (status == u"occupied")
        return TableStatus::Occupied;
    if (status == u"reserved")
        return TableStatus::Reserved;
    return TableStatus::Free;
}

QColor TablesRules::color(TableStatus status)
{
    // There is no default label, so a compiler can warn when a status is added without a colour.
    // Free leaves the switch for the return below.
    switch (status) {
    case TableStatus::Occupied: return QColor(0xC6, 0x28, 0x28);
    case TableStatus::Reserved: return QColor(0xEF, 0x6C, 0x00);
    case TableStatus::Free: break;
    }
    return QColor(0x2E, 0x7D, 0x32);
}

QString TablesRules::legendText(TableStatus status, const AppStrings &strings)
{
    switch (status) {
    case TableStatus::Occupied: return strings.tableOccupied();
    case TableStatus::Reserved: return strings.tableReserved();
    case TableStatus::Free: break;
    }
    return strings.tableFree();
}

QString TablesRules::amount(qint64 cents)
{
    // Whole cents only: no floating point between the database and the card.
    const bool negative = cents < 0;
    // The sign is removed in unsigned arithmetic, because the lowest qint64 has no positive
    // counterpart and negating it would overflow. For -1205 the magnitude is 1205, the remainder 5
    // is padded to "05", and the result is "-12.05".
    const quint64 magnitude = negative ? 0ULL - static_cast<quint64>(cents) : static_cast<quint64>(cents);
    const QString fraction = QString::number(magnitude % 100).rightJustified(2, u'0');
    return (negative ? u"-"_s : QString()) + QString::number(magnitude / 100) + u'.' + fraction;
}

QString TablesRules::orderLine(const Order &order)
{
    return ticketReferencePair(order.localNumber, order.serverNumber) + u"  "_s + amount(order.totalCents);
}

qint64 TablesRules::totalCents(const std::vector<Order> &orders)
{
    // With no orders the sum stays 0, which a card shows as "0.00".
    qint64 sum = 0;
    for (const Order &order : orders)
        sum += order.totalCents;
    return sum;
}

int TablesRules::columns(int width, int height)
{
    // A square screen is not wider than tall, so it gets 3 columns.
    return width > height ? 8 : 3;
}
