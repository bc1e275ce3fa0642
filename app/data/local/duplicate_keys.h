#pragma once

#include <QString>

#include <optional>

class Connection;

// What a repair keeps of rows under one key, before it copies a table whose key index it makes
// again. Such rows come only from writes a key index lacking entries let through. The row the till
// answers keeps the key (AnsweredRow; for orders and the outbox, the row the key index answered when
// it can be read, else the latest; of copies of one order, a paid one, since a payment is never
// undone here); the others are left out, except an order with a local number other than the kept
// one's: a sale of its own, kept under a new key with its lines when their amounts tell them apart.
// An order written twice keeps its lines once when they come in equal sets; lines that cannot be
// told apart all stay. Logs keys and local numbers, never a value.
namespace DuplicateKeys {

// Writes its choice into temporary tables that the copy reads (copied), temp.zanto_left_out (r:
// row id), temp.zanto_new_keys (r: row id, k: new key) and temp.zanto_line_counts (r: row id of an
// order whose lines it moved or deleted, n: the count of lines it keeps), moves or deletes order
// lines by id, inside the caller's transaction. `keyIndex` is the table's key index when it can be walked; an empty
// `keyColumn` (a key of several columns) settles nothing. Returns how many rows are left out.
qint64 settle(Connection &connection, const QString &table, const QString &keyColumn,
              const std::optional<QString> &keyIndex);
// What the copy writes into `column` of a row of `table` read as `from`: the new key or the count
// of lines settle chose for it, else the column as it is.
QString copied(const QString &table, const QString &column, bool isKey, const QString &from);
// Drops the temporary tables.
void forget(Connection &connection);

} // namespace DuplicateKeys
