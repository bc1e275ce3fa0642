#pragma once

#include <QString>

// Which of several rows under one key of a text-keyed table the till answers. Rows under one key
// come only from writes that a key index lacking entries let through (older builds wrote them):
// the reads of the small keyed tables answer by these rules, and a repair that meets such rows
// keeps the row the reads answer.
namespace KeyRules {

// The small keyed tables (settings, screen state, peers: tens of rows), read and written by key
// without their key index (KeyedRows).
[[nodiscard]] bool readsWithoutIndex(const QString &table);

// ORDER BY terms that put first the row a key answers: the latest written (the highest row id),
// but the first for the terminal's identity, the greatest for the ticket counter (never lower than
// a number issued) and the latest stamp for the screen state. The large tables (orders, outbox)
// answer through their key index; a repair keeps the row that index answered, and the latest row
// when it cannot be read.
[[nodiscard]] QString answerFirst(const QString &table);

} // namespace KeyRules
