#pragma once

#include "core/json.h"
#include "data/local/session_figures.h"
#include "data/local/table_rows.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class OrdersRepository;
class SettingsRepository;
class ZantoDatabase;
// The engine's select, named with both its arguments here (the second's default is the engine's).
template<typename T, typename J>
class Select;

// The figures shown when a member closes a session or the business day, and printed on its report.
// Counted with FigureRules::closing(): online takings are cash here, so onlineCents stays 0.
struct CloseTotals : SessionTotals
{
    std::optional<QString> openedAt;
    std::optional<QString> sessionNumber;
    std::optional<QString> waiterName;

    bool operator==(const CloseTotals &) const = default;
};

// Reads the closing figures of the member's current session and of the open business day, for the
// orders screen's closing flows.
class ClosingFigures final
{
public:
    ClosingFigures(ZantoDatabase &database, OrdersRepository &orders, SettingsRepository &settings);

    // Orders of the session that are neither cancelled nor merged; no session gives no rows.
    [[nodiscard]] static Select<OrdersTable, void> currentSessionOrdersQuery(ZantoDatabase &database,
                                                                            std::optional<qint64> sessionId);

    [[nodiscard]] QCoro::Task<CloseTotals> currentSessionTotals(std::optional<qint64> sessionId);
    // Sold items of the session's paid orders; none without a session.
    [[nodiscard]] QCoro::Task<SoldItems> currentSessionItems(std::optional<qint64> sessionId);
    [[nodiscard]] QCoro::Task<CloseTotals> currentDayTotals();
    [[nodiscard]] QCoro::Task<SoldItems> currentDayItems();

    // Splits orders as a closing counts them: online and every method but card count as cash.
    [[nodiscard]] static CloseTotals countOrders(const std::vector<Order> &orders);
    // "2025-03-14 09:05:07.250": local date and time with milliseconds.
    [[nodiscard]] static QString dateTimeText(const QDateTime &time);
    // The day's opening time from its stored date text ("2025-03-14" or an ISO date-time).
    [[nodiscard]] static std::optional<QDateTime> parseDayDate(const QString &text);

    // The counted cash typed by the member: a finite, non-negative decimal ("," or "." as the
    // separator, blanks around allowed); anything else gives none.
    [[nodiscard]] static std::optional<double> parseCountedCash(const QString &text);

private:
    struct DayOrders
    {
        std::optional<QString> dayUuid;
        std::vector<Order> orders;
    };
    QCoro::Task<DayOrders> _dayOrders();
    // The open business day, or a pending one; none when neither is known.
    QCoro::Task<std::optional<QString>> _dayUuid();
    QCoro::Task<std::optional<QString>> _waiterName();

    ZantoDatabase &_database;
    OrdersRepository &_orders;
    SettingsRepository &_settings;
};
