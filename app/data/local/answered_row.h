#pragma once

#include <QString>

#include <string_view>

// Which of several rows under one key of a text-keyed table the till answers. Rows under one key
// come only from writes that a key index lacking entries let through (older builds wrote them):
// the reads of the small keyed tables answer by these rules, and a repair that meets such rows
// keeps the row the reads answer.
namespace AnsweredRow {

using namespace Qt::StringLiterals;

// The settings key of the terminal's identity; of rows under it, the first written is the identity.
inline const QString terminalIdentityKey = u"terminal_uuid"_s;
// The settings keys of the ticket counters: this, then the terminal's UUID; of rows under one, the
// greatest number is the last issued.
inline const QString ticketCounterPrefix = u"local_sequence:"_s;

// The small keyed tables (settings, screen state, peers: tens of rows), read and written by key
// without their key index (SmallKeyedTables).
[[nodiscard]] constexpr bool readsWithoutIndex(std::u16string_view table)
{
    return table == u"sync_state_entries" || table == u"app_state_entries" || table == u"peers";
}
[[nodiscard]] inline bool readsWithoutIndex(const QString &table)
{
    return readsWithoutIndex(std::u16string_view(reinterpret_cast<const char16_t *>(table.utf16()), std::size_t(table.size())));
}

// ORDER BY terms that put first the row a key answers: the latest written (the highest row id),
// but the first for the terminal's identity and the greatest for the ticket counter (never lower
// than a number issued). A screen state's stamp is read by nobody: a clock set back would make the
// first-written row look the newest. The large tables (orders, outbox) answer through their key
// index; a repair keeps the row that index answered (an order's paid copy first), and the latest
// row when it cannot be read.
[[nodiscard]] QString answerFirst(const QString &table);

// Whether a read of the key walks its table whatever the key index finds: the keys whose row is not
// simply the one written last (the identity, a ticket counter), which an index holding the entry of
// a later row alone would answer wrongly.
[[nodiscard]] bool answeredByWalking(const QString &table, const QString &key);

} // namespace AnsweredRow
