#include "data/local/rows_by_key.h"

#include "data/local/index_repair.h"
#include "data/local/read_beside.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <atomic>
#include <optional>
#include <variant>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

namespace {

std::atomic<int> keyReads{0};

// The column of a line that names its order, as the lines' table declares it.
const QString &lineOrder()
{
    static const OrderItemsTable items(nullptr);
    return items.orderUuid.name();
}

// The index over an expression of the table's key (RowsByKey::keyCheckIndexes), if it has one.
const QString &keyCheckIndexOf(const TableInfo &table)
{
    static const QString none;
    for (const IndexInfo *index : RowsByKey::keyCheckIndexes())
        if (index->table == table.name)
            return index->name;
    return none;
}

} // namespace

const std::vector<const IndexInfo *> &RowsByKey::keyCheckIndexes()
{
    static const IndexInfo orders{u"orders_key_check"_s, u"orders"_s, {u"client_uuid || ''"_s}};
    static const IndexInfo outbox{u"outbox_key_check"_s, u"outbox"_s, {u"operation_uuid || ''"_s}};
    static const std::vector<const IndexInfo *> indexes{&orders, &outbox};
    return indexes;
}

int RowsByKey::keyReadsBeside()
{
    return keyReads;
}

bool RowsByKey::takesKey(const QString &key)
{
    return std::none_of(key.cbegin(), key.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

const QString &RowsByKey::lineOrderColumn()
{
    return lineOrder();
}

QString RowsByKey::selectByKey(const TableInfo &table)
{
    return selectThroughKeyIndex(table, u"= ?"_s);
}

QString RowsByKey::updateByKeyStatement(const TableInfo &table, const std::vector<ColumnValue> &values)
{
    SqlValues ignored;
    const QString name = quoteIdentifier(table.name);
    const QString key = quoteIdentifier(table.key);
    const QString update = updateStatement(table, values, {}, ignored);
    const QString target = u"UPDATE "_s + name;
    // Scalar look-ups rather than IN: an IN list costs a temporary table at every run. The count
    // keeps a key the index holds twice (damage) from passing for a key found once.
    const QString entries = u"FROM "_s + name + u" AS k WHERE k."_s + key + u" = ?"_s;
    return target + u" NOT INDEXED"_s + update.mid(target.size()) + u" WHERE rowid = (SELECT k.rowid "_s + entries
           + u") AND "_s + key + u" = ? AND (SELECT count(*) "_s + entries + u") = 1"_s;
}

QString RowsByKey::updateKeyedRowStatement(const TableInfo &table, const std::vector<ColumnValue> &values,
                                           const QString &compared)
{
    SqlValues ignored;
    const QString update = updateStatement(table, values, {}, ignored);
    const QString target = u"UPDATE "_s + quoteIdentifier(table.name);
    return target + u" NOT INDEXED"_s + update.mid(target.size()) + u" WHERE rowid = ? AND "_s
           + quoteIdentifier(compared) + u" = ?"_s;
}

void RowsByKey::pointsElsewhere(const TableInfo &table)
{
    _connection.failAsDamaged(u"an entry of an index of the table "_s + table.name
                              + u" points at a row that does not hold its key."_s);
}

void RowsByKey::requireNoneMissed(const TableInfo &table, const QStringList &keys, const QSet<QString> &found)
{
    const QString &check = keyCheckIndexOf(table);
    if (check.isEmpty())
        return;
    const QString key = quoteIdentifier(table.key);
    // The check index is made at every opening; a file that could not take it is read as before.
    static const QString inSchema = u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"_s;
    bool probed = false;
    for (const QString &asked : keys) {
        if (asked.isEmpty() || found.contains(asked))
            continue;
        if (!probed) {
            Statement present = _connection.statement(inSchema);
            present.bind(1, check);
            if (!present.step())
                return;
            probed = true;
        }
        // A key stored as text only: one of another type is no key the key index could have found.
        Statement statement =
            _connection.statement(u"SELECT r."_s + key + u" FROM "_s + quoteIdentifier(table.name) + u" AS r INDEXED BY "_s
                                  + quoteIdentifier(check) + u" WHERE r."_s + key + u" || '' = ? AND typeof(r."_s + key
                                  + u") = 'text'"_s);
        statement.bind(1, asked);
        if (statement.step())
            _connection.failAsDamaged(u"the key index of the table "_s + table.name + u" lacks the row of the key "_s
                                      + asked + u", which its second index finds."_s);
    }
}

void RowsByKey::requireFoundOrAbsent(const TableInfo &table, const QStringList &keys, const QSet<QString> &found) const
{
    const QSet<QString> absent = _confirmed.absent.value(table.name);
    QStringList unconfirmed;
    for (const QString &key : keys)
        if (!key.isEmpty() && !found.contains(key) && !absent.contains(key) && !unconfirmed.contains(key))
            unconfirmed << key;
    if (!unconfirmed.isEmpty())
        throw Unconfirmed{&table, unconfirmed};
}

void RowsByKey::requireOneChanged(const TableInfo &table, qint64 changed)
{
    if (changed != 1)
        _connection.failAsDamaged(u"a change of one row of the table "_s + table.name + u" found by its key changed "_s
                                  + QString::number(changed) + u" rows."_s);
}

QCoro::Task<void> RowsByKey::lookBeside(ZantoDatabase &database, Unconfirmed missing, Confirmed &confirmed)
{
    const QString table = missing.table->name;
    QSet<QString> &looked = confirmed.looked[table];
    const QSet<QString> &absentAlready = confirmed.absent[table];
    QStringList fresh;
    for (const QString &key : missing.keys)
        if (!looked.contains(key))
            fresh << key;
    if (fresh.isEmpty())
        throw DatabaseError(u"The key index of the table "_s + table + u" still misses a row after its repair."_s);
    for (const QString &key : confirmed.expected.value(table))
        if (!looked.contains(key) && !absentAlready.contains(key))
            fresh << key;
    const QSet<QString> absentNow = co_await absent(database, *missing.table, fresh);
    for (const QString &key : fresh)
        looked.insert(key);
    confirmed.absent[table].unite(absentNow);
}

namespace {

// The keys the table's key index does not find: one look-up each, never a read of the table.
QStringList unfound(Connection &c, const QString &table, const QString &column, const QStringList &keys)
{
    const QString index = IndexRepair::keyIndexOf(c, table, column);
    // Without a key index (or a table) the statement fails with what is missing.
    const QString through = index.isEmpty() ? QString() : u" INDEXED BY "_s + quoteIdentifier(index);
    Statement statement =
        c.statement(u"SELECT 1 FROM "_s + quoteIdentifier(table) + through + u" WHERE "_s + quoteIdentifier(column)
                    + u" = ?"_s);
    QStringList missing;
    for (const QString &key : keys) {
        statement.reset();
        statement.bind(1, key);
        if (!statement.step())
            missing << key;
    }
    return missing;
}

qint64 dataVersion(Connection &c)
{
    return std::get<qint64>(c.query(u"PRAGMA data_version"_s).front().at(0));
}

// What a read beside the writer found of the keys its key index misses.
struct Beside
{
    // Those some row of the table holds, and some rows the index lacks entries of.
    QStringList held;
    // The key index held as many entries as the table rows, in the snapshot the read saw: none of
    // the keys it misses is held then, and the table was not walked for them.
    bool indexWhole = false;
};

// A table's rows and its key index's entries, counted in the snapshot the caller holds: one walk
// of each.
struct Counted
{
    qint64 rows = 0;
    qint64 entries = 0;
};

// None when the index cannot be read (a damaged page), which the walk for the keys then settles.
std::optional<Counted> countEntries(Connection &c, const QString &table, const QString &column, const QString &index)
{
    if (index.isEmpty())
        return std::nullopt;
    try {
        const QString name = quoteIdentifier(table);
        const ResultRow counts =
            c.query(u"SELECT (SELECT count(*) FROM "_s + name + u" NOT INDEXED), (SELECT count("_s
                    + quoteIdentifier(column) + u") FROM "_s + name + u" INDEXED BY "_s + quoteIdentifier(index)
                    + u")"_s)
                .front();
        return Counted{std::get<qint64>(counts.at(0)), std::get<qint64>(counts.at(1))};
    } catch (const DatabaseError &) {
        // The walk for the keys reads the table without the index and settles them, and the index
        // is not taken as whole.
        return std::nullopt;
    }
}

// Some keys of rows the key index has no entry for, each row probing the index once.
QStringList keysWithoutEntry(Connection &c, const QString &table, const QString &column, const QString &index)
{
    const QString name = quoteIdentifier(table);
    const QString key = quoteIdentifier(column);
    QStringList keys;
    for (const ResultRow &row :
         c.query(u"SELECT t."_s + key + u" FROM "_s + name + u" AS t NOT INDEXED WHERE NOT EXISTS (SELECT 1 FROM "_s
                 + name + u" AS k INDEXED BY "_s + quoteIdentifier(index) + u" WHERE k."_s + key + u" = t."_s + key
                 + u") LIMIT 16"_s))
        if (const auto *text = std::get_if<QString>(&row.at(0)))
            keys << *text;
    return keys;
}

// Of `keys`, those some row of the table holds, read beside the writer (readBeside): none when the
// key index is found whole; else read without any index, keys in groups of a bounded size, each
// group one walk, and when the index has fewer entries than the table rows, some keys of the rows it
// lacks, so that the writer makes it again. The counts and the walks see one snapshot.
Beside heldWithoutIndex(Connection &c, const QString &table, const QString &column, const QString &index,
                        const QStringList &keys)
{
    constexpr qsizetype group = 500;
    Beside found;
    const std::optional<Counted> counted = countEntries(c, table, column, index);
    found.indexWhole = counted && counted->rows == counted->entries;
    for (qsizetype first = 0; !found.indexWhole && first < keys.size(); first += group) {
        const QStringList some = keys.mid(first, group);
        SqlValues values;
        for (const QString &key : some)
            values.push_back(key);
        const QString marks = QStringList(some.size(), u"?"_s).join(u","_s);
        for (const ResultRow &row :
             c.query(u"SELECT DISTINCT "_s + quoteIdentifier(column) + u" FROM "_s + quoteIdentifier(table)
                         + u" NOT INDEXED WHERE "_s + quoteIdentifier(column) + u" IN ("_s + marks + u")"_s,
                     values))
            if (const auto *text = std::get_if<QString>(&row.at(0)))
                found.held << *text;
    }
    if (counted && counted->entries < counted->rows)
        found.held << keysWithoutEntry(c, table, column, index);
    found.held.removeDuplicates();
    return found;
}

// The keys the key index misses, the index's name and the writer's data version, read in one job.
struct Missed
{
    QStringList keys;
    QString index;
    qint64 dataVersion = 0;
    bool indexWhole = false;
};

QCoro::Task<Missed> missedByIndex(ZantoDatabase &database, QString name, QString column, QStringList keys)
{
    co_return co_await database.run([name, column, keys](Connection &c) {
        Missed missed;
        missed.keys = unfound(c, name, column, keys);
        missed.index = IndexRepair::keyIndexOf(c, name, column);
        missed.dataVersion = dataVersion(c);
        missed.indexWhole = c.repairLedger().keyIndexWhole(name, missed.dataVersion);
        return missed;
    });
}

// Marks a count of the table beside the writer as under way for as long as it lives.
class CountUnderWay final
{
public:
    CountUnderWay(ZantoDatabase &database, QString table) : _database(database), _table(std::move(table))
    {
        _database.keyIndexCountStarted(_table);
    }
    ~CountUnderWay() { _database.keyIndexCountEnded(_table); }
    CountUnderWay(const CountUnderWay &) = delete;
    CountUnderWay &operator=(const CountUnderWay &) = delete;

private:
    ZantoDatabase &_database;
    QString _table;
};

// Of the keys the index missed, those some row holds, read beside the writer. An index found lacking
// entries is made again (the writer's job meets the rows it misses as damage); one found whole is
// kept so in the writer's ledger, unless another connection wrote since the writer's look.
QCoro::Task<Beside> heldBesideWriter(ZantoDatabase &database, QString name, QString column, Missed missed)
{
    const QString path = database.connection().openPath();
    const CountUnderWay counting(database, name);
    ++keyReads;
    const Beside beside = co_await readBeside(
        path,
        [name, column, index = missed.index, unknown = missed.keys](Connection &c) {
            return heldWithoutIndex(c, name, column, index, unknown);
        },
        u"The keys of the table "_s + name + u" cannot be checked"_s);
    const QStringList &held = beside.held;
    if (!held.isEmpty()) {
        co_await database.run([name, column, held](Connection &c) {
            if (!unfound(c, name, column, held).isEmpty())
                c.failAsDamaged(u"the key index of the table "_s + name + u" lacks rows the table holds."_s);
        });
    }
    if (beside.indexWhole) {
        co_await database.run([name, version = missed.dataVersion](Connection &c) {
            if (dataVersion(c) == version)
                c.repairLedger().keyIndexFoundWhole(name, version);
        });
    }
    co_return beside;
}

} // namespace

QCoro::Task<QSet<QString>> RowsByKey::absent(ZantoDatabase &database, const TableInfo &table, QStringList keys)
{
    keys.removeAll(QString());
    keys.removeDuplicates();
    if (keys.isEmpty())
        co_return {};
    const QString name = table.name;
    const QString column = table.key;
    Missed missed = co_await missedByIndex(database, name, column, keys);
    if (!missed.keys.isEmpty() && !missed.indexWhole && database.keyIndexBeingCounted(name)) {
        // A count under way (the opening's, or another read's) settles these keys as well.
        while (database.keyIndexBeingCounted(name))
            co_await qCoro(&database, &ZantoDatabase::keyIndexCounted);
        missed = co_await missedByIndex(database, name, column, missed.keys);
    }
    const QStringList &unknown = missed.keys;
    if (unknown.isEmpty())
        co_return {};
    // An index found whole since: the keys it misses name no row, and the table is not read.
    if (missed.indexWhole)
        co_return QSet<QString>(unknown.begin(), unknown.end());
    const Beside beside = co_await heldBesideWriter(database, name, column, missed);
    QSet<QString> absent(unknown.begin(), unknown.end());
    for (const QString &key : beside.held)
        absent.remove(key);
    co_return absent;
}

QCoro::Task<void> RowsByKey::confirmKeyIndex(ZantoDatabase &database, const TableInfo &table)
{
    const Missed missed = co_await missedByIndex(database, table.name, table.key, {});
    if (missed.indexWhole || database.keyIndexBeingCounted(table.name))
        co_return;
    QElapsedTimer timer;
    timer.start();
    const Beside beside = co_await heldBesideWriter(database, table.name, table.key, missed);
    if (beside.indexWhole)
        qCInfo(lcDatabase).noquote() << u"The key index of the table %1 holds an entry for each of its rows (counted"
                                        " beside the writer in %2 ms)."_s.arg(table.name)
                                            .arg(timer.elapsed());
    else if (beside.held.isEmpty())
        qCWarning(lcDatabase).noquote() << u"The key index of the table %1 was not found to hold one entry per"
                                           " row: each key it misses is looked for beside the writer."_s.arg(table.name);
}

QCoro::Task<RowsByKey::Confirmed> RowsByKey::confirmKeys(ZantoDatabase &database, const TableInfo &table,
                                                         QStringList keys)
{
    Confirmed confirmed;
    keys.removeAll(QString());
    keys.removeDuplicates();
    if (!keys.isEmpty())
        co_await lookBeside(database, Unconfirmed{&table, keys}, confirmed);
    co_return confirmed;
}

void RowsByKey::update(const OrderItem &line, const OrderItemsCompanion &values)
{
    updateRow(_database.orderItems(), values, line.id, lineOrder(), line.orderUuid);
}

void RowsByKey::remove(const OrderItem &line)
{
    const TableInfo &info = OrderItemsTable::info();
    static const QString sql = u"DELETE FROM "_s + quoteIdentifier(info.name) + u" NOT INDEXED WHERE rowid = ? AND "_s
                               + quoteIdentifier(lineOrder()) + u" = ?"_s;
    requireOneChanged(info, _connection.execute(sql, {line.id, line.orderUuid}, {info.name}));
}

void RowsByKey::removeOrdersCreatedUpTo(Connection &connection, const QDateTime &createdUpTo)
{
    const TableInfo &orders = OrdersTable::info();
    const TableInfo &items = OrderItemsTable::info();
    const SqlValue cutoff = qint64(createdUpTo.toSecsSinceEpoch());
    connection.execute(u"DELETE FROM "_s + quoteIdentifier(items.name) + u" NOT INDEXED WHERE "_s
                           + quoteIdentifier(lineOrder()) + u" IN (SELECT "_s + quoteIdentifier(orders.key) + u" FROM "_s
                           + quoteIdentifier(orders.name) + u" NOT INDEXED WHERE created_at <= ?)"_s,
                       {cutoff}, {items.name});
    connection.execute(u"DELETE FROM "_s + quoteIdentifier(orders.name) + u" NOT INDEXED WHERE created_at <= ?"_s,
                       {cutoff}, {orders.name});
}
