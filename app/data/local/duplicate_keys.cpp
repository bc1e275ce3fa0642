/*
 * Settles rows that share one key before a table is copied, and supplies the SQL by which the copy
 * applies those decisions. settle scans the table itself for repeated keys, picks the row that
 * keeps each key and records the rest in three temporary tables; orders take a longer path through
 * settleOrder, which also moves or deletes their lines. copied then builds column expressions that
 * look into those tables by row id, and forget drops them. The tables are emptied at the start of
 * each settle call, so one table's copy has to run before the next table is settled.
 */
#include "data/local/duplicate_keys.h"

#include "data/local/connection.h"
#include "data/local/answered_row.h"
#include "data/local/row_statuses.h"
#include "data/local/schema.h"

#include "core/errors.h"
#include "core/uuid_generator.h"

#include <QLoggingCategory>

#include <map>
#include <vector>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace DuplicateKeys {

namespace {

// Gives 0 for NULL as well as for any value that is not an integer. The paid test in settleOrder
// relies on this: comparing a NULL payment_status yields NULL, which then counts as not paid.
qint64 integerAt(const ResultRow &row, int column)
{
    const auto *value = std::get_if<qint64>(&row.at(column));
    return value ? *value : 0;
}

std::optional<QString> textAt(const ResultRow &row, int column)
{
    const auto *text = std::get_if<QString>(&row.at(column));
    return text ? std::optional<QString>(*text) : std::nullopt;
}

QString named(const std::optional<QString> &localNumber)
{
    return localNumber ? u"'"_s + *localNumber + u"'"_s : u"without a local number"_s;
}

// The row id is the primary key of the temporary table, so a row may be left out only once per
// settle call; a second insert would fail.
void leaveOut(Connection &c, qint64 rowid)
{
    c.execute(u"INSERT INTO temp.zanto_left_out (r) VALUES (?)"_s, {rowid});
}

struct OrderRow
{
    qint64 rowid = 0;
    std::optional<QString> localNumber;
    qint64 totalCents = 0;
    bool paid = false;
};

struct Line
{
    qint64 id = 0;
    qint64 amount = 0;
};

// The lines of the rows, each row's lines written right after it: in row order, each row takes the
// next lines in id order until they make its total. Nothing when the amounts do not add up.
std::optional<std::vector<std::vector<qint64>>> linesByRow(const std::vector<OrderRow> &rows,
                                                           const std::vector<Line> &lines)
{
    // For example, totals 500 and 300 with line amounts 200, 300, 300 give the first row two lines
    // and the second row one. With amounts 200, 400 the first row reaches 600, overshoots its 500,
    // and nothing is returned.
    std::vector<std::vector<qint64>> blocks;
    std::size_t next = 0;
    for (const OrderRow &row : rows) {
        std::vector<qint64> block;
        qint64 sum = 0;
        // A row with a total of 0 takes no line. A line is taken only while the sum is still
        // short, so a zero-amount line standing after a completed row goes to the next row.
        while (sum < row.totalCents && next < lines.size()) {
            sum += lines[next].amount;
            block.push_back(lines[next++].id);
        }
        if (sum != row.totalCents)
            return std::nullopt;
        blocks.push_back(std::move(block));
    }
    // A line left over belongs to no row, so the whole division is given up rather than applied in
    // part.
    if (next != lines.size())
        return std::nullopt;
    return blocks;
}

// Lines written once per copy of one order: each line as often as there are copies. Keeps the
// first of each; false, deleting nothing, when the lines do not come in such sets.
bool keepLinesOnce(Connection &c, const QString &key, qint64 copies)
{
    // GROUP BY puts NULLs together, so lines whose option_ids_json is NULL still form one set. NOT
    // INDEXED makes the query read the table itself, which also finds lines an index has no entry
    // for.
    const auto groups = c.query(u"SELECT group_concat(id) FROM (SELECT id, item_id, quantity, unit_price_cents,"
                                " line_total_cents, option_ids_json FROM order_items NOT INDEXED WHERE order_uuid = ?"
                                " ORDER BY id) GROUP BY item_id, quantity, unit_price_cents, line_total_cents,"
                                " option_ids_json"_s,
                                {key});
    // All sets are checked before the first delete, so a false return leaves the lines untouched.
    // `copies` must not be 0; the caller passes at least 2.
    std::vector<QStringList> sets;
    for (const ResultRow &group : groups) {
        const QStringList ids = textAt(group, 0).value_or(QString()).split(u',');
        if (ids.size() % copies != 0)
            return false;
        sets.push_back(ids);
    }
    // With 2 copies and the ids 4, 5, 9, 10 in one set, the loop starts at index 2: 4 and 5 stay,
    // 9 and 10 are deleted. The order held that line twice, and so it does afterwards.
    for (const QStringList &ids : sets)
        for (qsizetype i = ids.size() / copies; i < ids.size(); ++i)
            c.execute(u"DELETE FROM order_items WHERE id = ?"_s, {ids[i].toLongLong()}, {u"order_items"_s});
    return true;
}

// One key of the orders held by several rows: copies of the kept order (the same local number)
// are left out with their lines; a sale of its own keeps its lines under a new key.
qint64 settleOrder(Connection &c, const QString &key, qint64 kept)
{
    // `keptRow` points into this vector, and the index of a row is also the index of its block of
    // lines, so the vector must not change once it is filled.
    std::vector<OrderRow> rows;
    const OrderRow *keptRow = nullptr;
    for (const ResultRow &row : c.query(u"SELECT rowid, local_number, total_cents, payment_status = ?"
                                        " FROM orders NOT INDEXED WHERE client_uuid = ? ORDER BY rowid"_s,
                                        {RowStatus::kPaid, key}))
        rows.push_back({integerAt(row, 0), textAt(row, 1), integerAt(row, 2), integerAt(row, 3) != 0});
    for (const OrderRow &row : rows)
        if (row.rowid == kept)
            keptRow = &row;
    // The row id answered by the key index may belong to no row that really holds this key; the
    // row with the highest row id then stands in. The caller has found the key on several rows, so
    // there is a last one.
    if (!keptRow)
        keptRow = &rows.back();
    // A payment is never undone here: of copies of one sale, a paid one is kept (the latest paid).
    if (!keptRow->paid)
        for (const OrderRow &row : rows)
            if (row.paid && row.localNumber == keptRow->localNumber)
                keptRow = &row;
    // A line without a stored total counts as unit price times quantity, and as 0 when that cannot
    // be computed either. These amounts are matched against the order totals in linesByRow.
    std::vector<Line> lines;
    for (const ResultRow &row : c.query(u"SELECT id, coalesce(line_total_cents, coalesce(unit_price_cents, 0) * quantity)"
                                        " FROM order_items NOT INDEXED WHERE order_uuid = ? ORDER BY id"_s,
                                        {key}))
        lines.push_back({integerAt(row, 0), integerAt(row, 1)});
    // The division covers every row, the kept one included, because each row's share depends on
    // where the share before it ended.
    const auto blocks = linesByRow(rows, lines);
    // Each order the copy keeps states how many lines it holds once they are settled.
    const auto countLines = [&c](qint64 rowid, qint64 count) {
        c.execute(u"INSERT INTO temp.zanto_line_counts (r, n) VALUES (?, ?)"_s, {rowid, count});
    };

    qint64 leftOut = 0;
    bool ownSales = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OrderRow &row = rows[i];
        if (&row == keptRow)
            continue;
        // Two absent local numbers compare equal, so orders without a number count as copies of
        // one another. An order with a number and one without are different sales.
        if (row.localNumber == keptRow->localNumber) {
            leaveOut(c, row.rowid);
            ++leftOut;
            if (blocks)
                for (qint64 line : (*blocks)[i])
                    c.execute(u"DELETE FROM order_items WHERE id = ?"_s, {line}, {u"order_items"_s});
            continue;
        }
        ownSales = true;
        // The order row itself is not changed here: the copy writes the new key through copied.
        // Its lines are moved at once, so they already carry the key the order will have.
        const QString fresh = SystemUuidGenerator::instance().next();
        c.execute(u"INSERT INTO temp.zanto_new_keys (r, k) VALUES (?, ?)"_s, {row.rowid, fresh});
        if (blocks)
            for (qint64 line : (*blocks)[i])
                c.execute(u"UPDATE order_items SET order_uuid = ? WHERE id = ?"_s, {fresh, line}, {u"order_items"_s});
        countLines(row.rowid, blocks ? qint64((*blocks)[i].size()) : 0);
        qCWarning(lcDatabase).noquote()
            << u"The order %1 shared the key '%2' with the order %3: a sale of its own, it is kept under the key '%4'%5."_s
                   .arg(named(row.localNumber), key, named(keptRow->localNumber), fresh,
                        blocks ? u" with its lines"_s : u""_s);
    }
    // Counts what the key still holds in the table, so it has to run after the lines of the other
    // rows were moved or deleted.
    const auto settleKept = [&] {
        const auto held = c.query(u"SELECT count(*) FROM order_items NOT INDEXED WHERE order_uuid = ?"_s, {key});
        countLines(keptRow->rowid, integerAt(held.front(), 0));
    };
    if (blocks) {
        settleKept();
        return leftOut;
    }
    // With a separate sale among the rows, the lines are no plain multiple of one order, so
    // keepLinesOnce is not tried and every line stays under the old key. Without one, the kept
    // order and its copies together make leftOut + 1 writings of the same order.
    if (ownSales) {
        qCWarning(lcDatabase).noquote()
            << u"The lines of the orders that shared the key '%1' cannot be told apart: they stay with the order %2."_s
                   .arg(key, named(keptRow->localNumber));
    } else if (leftOut > 0 && !keepLinesOnce(c, key, leftOut + 1)) {
        qCWarning(lcDatabase).noquote()
            << u"The order written %1 times under the key '%2' keeps every line its copies held: they cannot be told"
               " apart."_s.arg(leftOut + 1)
                   .arg(key);
    }
    settleKept();
    return leftOut;
}

} // namespace

qint64 settle(Connection &c, const QString &table, const QString &keyColumn, const std::optional<QString> &keyIndex)
{
    // The tables are made before the early return below, so an expression from copied finds them
    // even when nothing was settled.
    c.executeScript(u"CREATE TEMP TABLE IF NOT EXISTS zanto_left_out (r INTEGER PRIMARY KEY);"
                    " CREATE TEMP TABLE IF NOT EXISTS zanto_new_keys (r INTEGER PRIMARY KEY, k TEXT NOT NULL);"
                    " CREATE TEMP TABLE IF NOT EXISTS zanto_line_counts (r INTEGER PRIMARY KEY, n INTEGER NOT NULL);"
                    " DELETE FROM temp.zanto_left_out; DELETE FROM temp.zanto_new_keys;"
                    " DELETE FROM temp.zanto_line_counts"_s);
    if (keyColumn.isEmpty())
        return 0;
    const QString from = quoteIdentifier(table);
    const QString key = quoteIdentifier(keyColumn);
    QStringList keys;
    // NOT INDEXED groups the rows as the table holds them, since an index lacking entries would
    // hide the very duplicates sought. A NULL key, which SQL allows on many rows, is no text and
    // is skipped.
    for (const ResultRow &row : c.query(u"SELECT "_s + key + u" FROM "_s + from + u" NOT INDEXED GROUP BY "_s + key
                                        + u" HAVING count(*) > 1 ORDER BY min(rowid)"_s))
        if (const auto text = textAt(row, 0))
            keys << *text;
    qint64 leftOut = 0;
    QStringList leftOutKeys;
    for (const QString &duplicated : keys) {
        const auto rows = c.query(u"SELECT rowid FROM "_s + from + u" NOT INDEXED WHERE "_s + key + u" = ? ORDER BY "_s
                                      + AnsweredRow::answerFirst(table),
                                  {duplicated});
        qint64 kept = integerAt(rows.front(), 0);
        // INDEXED BY forces the lookup through the key index, so it gives the row that index
        // answers; if it has no entry for the key, the first row of the query above stays the
        // choice.
        if (keyIndex && !AnsweredRow::readsWithoutIndex(table)) {
            // The row the till read and wrote through its key index.
            const auto answered = c.query(u"SELECT rowid FROM "_s + from + u" INDEXED BY "_s + quoteIdentifier(*keyIndex)
                                              + u" WHERE "_s + key + u" = ?"_s,
                                          {duplicated});
            if (!answered.empty())
                kept = integerAt(answered.front(), 0);
        }
        // Orders are listed as left out only when a copy was dropped: if every other row was a
        // sale of its own, nothing was lost.
        if (table == u"orders"_s) {
            const qint64 left = settleOrder(c, duplicated, kept);
            if (left > 0)
                leftOutKeys << u"'"_s + duplicated + u"'"_s;
            leftOut += left;
            continue;
        }
        for (const ResultRow &row : rows) {
            if (integerAt(row, 0) == kept)
                continue;
            leaveOut(c, integerAt(row, 0));
            ++leftOut;
        }
        leftOutKeys << u"'"_s + duplicated + u"'"_s;
    }
    if (leftOut > 0) {
        // Keeps the log line bounded: 23 keys are shown as 20 names and "and 3 more".
        constexpr qsizetype kNamed = 20;
        QStringList shown = leftOutKeys.mid(0, kNamed);
        if (leftOutKeys.size() > kNamed)
            shown << u"and %1 more"_s.arg(leftOutKeys.size() - kNamed);
        qCWarning(lcDatabase).noquote()
            << u"The table %1 held %2 rows under keys another row holds; for each key the row the till answers is"
               " kept, the others are left out: %3."_s.arg(table)
                   .arg(leftOut)
                   .arg(shown.join(u", "_s));
    }
    return leftOut;
}

// A row without an entry makes the subquery NULL, and coalesce falls back to the column's own
// value. `from` is put into the SQL as it stands, so it must already be a valid table name or
// alias there.
QString copied(const QString &table, const QString &column, bool isKey, const QString &from)
{
    const QString value = quoteIdentifier(column);
    if (isKey)
        return u"coalesce((SELECT k FROM temp.zanto_new_keys WHERE r = "_s + from + u".rowid), "_s + value + u")"_s;
    if (table == u"orders"_s && column == u"line_count"_s)
        return u"coalesce((SELECT n FROM temp.zanto_line_counts WHERE r = "_s + from + u".rowid), "_s + value + u")"_s;
    return value;
}

// Can be called when settle never ran, but only after the copy is done, since the expressions from
// copied read these tables.
void forget(Connection &c)
{
    c.executeScript(u"DROP TABLE IF EXISTS temp.zanto_left_out; DROP TABLE IF EXISTS temp.zanto_new_keys;"
                    " DROP TABLE IF EXISTS temp.zanto_line_counts"_s);
}

} // namespace DuplicateKeys
