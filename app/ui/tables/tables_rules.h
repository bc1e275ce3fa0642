#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class AppStrings;

// How a table's status shows: taken from the status column alone; anything unknown is free.
enum class TableStatus { Free, Reserved, Occupied };

// The rules of the tables screen that need no widget: rooms, the room filter, the waiter's
// restriction to own orders, statuses and the amounts written on the cards.
class TablesRules final
{
public:
    // Every room named by a row (null and blank names left out, names kept untrimmed), without
    // duplicates, sorted by character codes (so case-sensitive).
    [[nodiscard]] static QStringList rooms(const std::vector<ZantoTable> &rows);
    // The selected room while it is still one of rooms; otherwise none (all tables).
    [[nodiscard]] static std::optional<QString> keptRoom(const std::optional<QString> &selected,
                                                         const QStringList &rooms);
    // The rows of that room (exact match), in their order; every row when no room is chosen.
    [[nodiscard]] static std::vector<ZantoTable> inRoom(const std::vector<ZantoTable> &rows,
                                                        const std::optional<QString> &room);

    // The member's id when the member sees own orders only: an id (MemberId) and none of the three
    // grants (`can_view_all_orders` true, role "cashier", "view_all_orders" among the
    // permissions). No map or no id: no restriction.
    [[nodiscard]] static std::optional<qint64> restrictedWaiter(const std::optional<Json> &staff);
    // The orders button shows unless `can_view_orders` is exactly false.
    [[nodiscard]] static bool showsOrdersButton(const std::optional<Json> &staff);
    // The order details offer sending to preparation to cashiers and managers.
    [[nodiscard]] static bool offersSendToPreparation(const std::optional<Json> &staff);
    // The configuration's `currency` when it is a text, else "MAD".
    [[nodiscard]] static QString currency(const Json &config);

    [[nodiscard]] static TableStatus status(const QString &status);
    [[nodiscard]] static QColor color(TableStatus status);
    [[nodiscard]] static QString legendText(TableStatus status, const AppStrings &strings);

    // Cents as units with exactly two decimals and no currency: 1250 -> "12.50", -5 -> "-0.05".
    [[nodiscard]] static QString amount(qint64 cents);
    // One order line of a card: its reference pair, two blanks and its total.
    [[nodiscard]] static QString orderLine(const Order &order);
    [[nodiscard]] static qint64 totalCents(const std::vector<Order> &orders);

    // Columns of the grid on a screen of this size: 8 in landscape (wider than tall), 3 otherwise,
    // whatever the width; a card's lines are cut to fit, never the column count.
    [[nodiscard]] static int columns(int width, int height);
};
