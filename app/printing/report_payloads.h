#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"

#include <QDateTime>
#include <QString>

#include <optional>

struct CloseTotals;
struct DayJournalEntry;
struct SessionJournalEntry;

// The report maps handed to PrintService::printSessionReport and printDayReport, keys in print
// order. A closing from the orders screen and a reprint from the journal word their first lines
// differently; the figures' lines are written once for all four. Items are listed only when
// given (a value that is not a list prints as an empty one), followed by the words that say their
// lines do not make their orders' totals when `linesWarned` (SoldItems).
class ReportPayloads final
{
public:
    // The member's own session as it closes: its bare number, the member, the present time; no
    // online line (the closing counts online takings as cash).
    [[nodiscard]] static Json closedSession(const CloseTotals &totals, const QDateTime &now,
                                            const std::optional<Json> &items, bool linesWarned = false);
    // The business day as the member closes it: today's date, its opening, the present time.
    [[nodiscard]] static Json closedDay(const CloseTotals &totals, const QDateTime &now,
                                        const std::optional<Json> &items, bool linesWarned = false);
    // A session of the journal: its reference, its own waiter and times, and its online takings.
    [[nodiscard]] static Json journalSession(const SessionJournalEntry &entry, const std::optional<Json> &items,
                                             bool linesWarned = false);
    // A business day of the journal: its stored date for both times of the day, nobody closing it.
    [[nodiscard]] static Json journalDay(const DayJournalEntry &entry, const std::optional<Json> &items,
                                         bool linesWarned = false);

    // "S-0012": the number padded to four digits; without a number yet, "S-" and the local id.
    [[nodiscard]] static QString sessionReference(const Session &session);
    // "14/03/2026 08:30" in local time; "—" without a time.
    [[nodiscard]] static QString journalDateTime(const std::optional<QDateTime> &time);
};
