#include "data/local/order_search_index.h"

#include "data/local/connection.h"

#include "core/errors.h"

#include <QHash>
#include <QLoggingCategory>
#include <QStringList>

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrderSearch, "zanto.orders.search")

const QString OrderSearchIndex::tableName = u"orders_search"_s;
const QString OrderSearchIndex::pendingTableName = u"orders_search_pending"_s;

namespace {

using State = OrderSearchIndex::State;

const QString kColumns = u"local_number, delivery_customer_name, delivery_phone, delivery_address"_s;
const QString kStateTable = u"orders_search_state"_s;
constexpr qint64 kFirstRowid = std::numeric_limits<qint64>::min();

const QStringList &triggerNames()
{
    static const QStringList names{u"orders_search_pending_insert"_s, u"orders_search_pending_update"_s,
                                   u"orders_search_pending_delete"_s};
    return names;
}

// Earlier builds wrote the index from these, inside every write to the orders.
const QStringList &inlineTriggerNames()
{
    static const QStringList names{u"orders_search_insert"_s, u"orders_search_update"_s,
                                   u"orders_search_delete"_s};
    return names;
}

const std::pair<State, QString> kStateTexts[] = {
    {State::Unusable, u"unusable"_s},   {State::Stale, u"stale"_s},     {State::Building, u"building"_s},
    {State::Unchecked, u"unchecked"_s}, {State::Trusted, u"trusted"_s},
};

QString textOf(State state)
{
    for (const auto &[value, text] : kStateTexts)
        if (value == state)
            return text;
    return u"stale"_s;
}

State stateOf(const QString &text)
{
    for (const auto &[value, known] : kStateTexts)
        if (known == text)
            return value;
    return State::Stale;
}

struct Stored
{
    State state = State::Stale;
    qint64 nextRowid = kFirstRowid;
};

std::optional<Stored> readState(Connection &c)
{
    const auto rows = c.query(u"SELECT state, next_rowid FROM orders_search_state WHERE id = 1"_s);
    if (rows.empty())
        return std::nullopt;
    Stored stored;
    if (const auto *text = std::get_if<QString>(&rows.front().at(0)))
        stored.state = stateOf(*text);
    if (const auto *next = std::get_if<qint64>(&rows.front().at(1)))
        stored.nextRowid = *next;
    return stored;
}

void writeState(Connection &c, State state, qint64 nextRowid = kFirstRowid)
{
    c.execute(u"INSERT INTO orders_search_state (id, state, next_rowid) VALUES (1, ?, ?)"
              " ON CONFLICT (id) DO UPDATE SET state = excluded.state, next_rowid = excluded.next_rowid"_s,
              {textOf(state), nextRowid});
}

void createBookkeeping(Connection &c)
{
    c.executeScript(u"CREATE TABLE IF NOT EXISTS orders_search_pending (order_rowid INTEGER PRIMARY KEY);"
                    " CREATE TABLE IF NOT EXISTS orders_search_state (id INTEGER PRIMARY KEY CHECK (id = 1),"
                    " state TEXT NOT NULL, next_rowid INTEGER NOT NULL)"_s);
}

void createIndexTable(Connection &c)
{
    c.executeScript(u"CREATE VIRTUAL TABLE orders_search USING fts5("_s + kColumns + u", tokenize = 'trigram')"_s);
}

QString noteChange(const QString &row)
{
    return u"INSERT INTO orders_search_pending (order_rowid) VALUES ("_s + row
           + u".rowid) ON CONFLICT DO NOTHING;"_s;
}

// Each only notes the order's row id in a plain table: nothing the index holds can fail the write.
void createTriggers(Connection &c)
{
    c.executeScript(u"CREATE TRIGGER IF NOT EXISTS orders_search_pending_insert AFTER INSERT ON orders BEGIN "_s
                    + noteChange(u"new"_s) + u" END"_s);
    // Most writes to an order (status, payment, printing, sync) leave its searched texts alone.
    c.executeScript(u"CREATE TRIGGER IF NOT EXISTS orders_search_pending_update AFTER UPDATE OF "_s + kColumns
                    + u" ON orders WHEN old.local_number IS NOT new.local_number"
                      " OR old.delivery_customer_name IS NOT new.delivery_customer_name"
                      " OR old.delivery_phone IS NOT new.delivery_phone"
                      " OR old.delivery_address IS NOT new.delivery_address BEGIN "_s
                    + noteChange(u"old"_s) + u" "_s + noteChange(u"new"_s) + u" END"_s);
    c.executeScript(u"CREATE TRIGGER IF NOT EXISTS orders_search_pending_delete AFTER DELETE ON orders BEGIN "_s
                    + noteChange(u"old"_s) + u" END"_s);
}

// Our objects in the schema, by name, with their SQL.
QHash<QString, QString> schemaObjects(Connection &c)
{
    QHash<QString, QString> objects;
    for (const ResultRow &row : c.query(u"SELECT name, sql FROM sqlite_master WHERE name LIKE 'orders\\_search%' ESCAPE '\\'"_s)) {
        const auto *sql = std::get_if<QString>(&row.at(1));
        objects.insert(std::get<QString>(row.at(0)), sql ? *sql : QString());
    }
    return objects;
}

bool isIndexTable(const QString &sql)
{
    return sql.startsWith(u"CREATE VIRTUAL TABLE"_s, Qt::CaseInsensitive) && sql.contains(u"fts5"_s, Qt::CaseInsensitive);
}

bool readable(Connection &c)
{
    try {
        c.query(u"SELECT rowid FROM orders_search WHERE rowid = 0"_s);
        return true;
    } catch (const DatabaseError &) {
        return false;
    }
}

// Whether this SQLite can make the index at all, tried on a table of the connection's own that
// leaves nothing in the file.
bool moduleAvailable(Connection &c)
{
    try {
        c.executeScript(u"CREATE VIRTUAL TABLE temp.orders_search_probe USING fts5(text, tokenize = 'trigram');"
                        " DROP TABLE temp.orders_search_probe"_s);
        return true;
    } catch (const DatabaseError &) {
        return false;
    }
}

qint64 countOf(Connection &c, const QString &sql, const SqlValues &values = {})
{
    const auto rows = c.query(sql, values);
    if (rows.empty())
        return 0;
    const auto *count = std::get_if<qint64>(&rows.front().at(0));
    return count ? *count : 0;
}

// Where the index cannot be made, nothing may keep noting changes for it, and an index left from a
// build whose SQLite had the module must not drive a search either. Without the module it cannot be
// dropped, but then it cannot be read.
void giveUp(Connection &c)
{
    bool triggersGone = true;
    for (const QStringList *names : {&triggerNames(), &inlineTriggerNames()})
        for (const QString &name : *names) {
            try {
                c.executeScript(u"DROP TRIGGER IF EXISTS "_s + name);
            } catch (const DatabaseError &) {
                triggersGone = false;
            }
        }
    // What a trigger left in place still writes to must stay; the noted changes' table always does.
    try {
        if (triggersGone && isIndexTable(schemaObjects(c).value(OrderSearchIndex::tableName)))
            c.executeScript(u"DROP TABLE orders_search"_s);
    } catch (const DatabaseError &) {
    }
    try {
        createBookkeeping(c);
        writeState(c, State::Unusable);
    } catch (const DatabaseError &) {
    }
}

// The pending changes with the lowest row ids, at most a step's worth: each order's entry is
// replaced by what the order holds now, or removed with the order. Answers how many were applied.
qint64 applyPending(Connection &c)
{
    const auto last = c.query(u"SELECT max(order_rowid) FROM (SELECT order_rowid FROM orders_search_pending"
                              " ORDER BY order_rowid LIMIT ?)"_s,
                              {OrderSearchIndex::stepRows});
    const auto *upTo = last.empty() ? nullptr : std::get_if<qint64>(&last.front().at(0));
    if (!upTo)
        return 0;
    const SqlValues bound{*upTo};
    c.execute(u"DELETE FROM orders_search WHERE rowid IN"
              " (SELECT order_rowid FROM orders_search_pending WHERE order_rowid <= ?)"_s,
              bound);
    c.execute(u"INSERT INTO orders_search (rowid, "_s + kColumns + u") SELECT rowid, "_s + kColumns
                  + u" FROM orders WHERE rowid IN (SELECT order_rowid FROM orders_search_pending"
                    " WHERE order_rowid <= ?)"_s,
              bound);
    return c.execute(u"DELETE FROM orders_search_pending WHERE order_rowid <= ?"_s, bound);
}

// A bulk change (the server's reset deletes every order) is cheaper to build anew than to apply.
bool backlogOutweighsIndex(Connection &c)
{
    const qint64 pending = countOf(c, u"SELECT count(*) FROM orders_search_pending"_s);
    return pending > OrderSearchIndex::stepRows && pending * 2 > countOf(c, u"SELECT count(*) FROM orders"_s);
}

// Index content is a copy of the orders, no secret: dropping it need not overwrite its pages,
// which would cost as long as writing them.
class PlainDeletes
{
public:
    explicit PlainDeletes(Connection &c) : _connection(c)
    {
        _before = countOf(c, u"PRAGMA secure_delete"_s);
        c.query(u"PRAGMA secure_delete = 0"_s);
    }
    ~PlainDeletes()
    {
        try {
            _connection.query(u"PRAGMA secure_delete = "_s + QString::number(_before));
        } catch (const DatabaseError &) {
        }
    }
    PlainDeletes(const PlainDeletes &) = delete;
    PlainDeletes &operator=(const PlainDeletes &) = delete;

private:
    Connection &_connection;
    qint64 _before = 1;
};

// An index whose own records are gone cannot even be opened, so SQLite cannot drop it either: its
// entry is taken out of the schema by hand, and what it kept becomes plain tables that can be.
void dropIndexTable(Connection &c)
{
    try {
        c.executeScript(u"DROP TABLE IF EXISTS orders_search"_s);
        return;
    } catch (const DatabaseError &) {
        if (!isIndexTable(schemaObjects(c).value(OrderSearchIndex::tableName)))
            throw;
    }
    c.executeScript(u"PRAGMA writable_schema = ON;"
                    " DELETE FROM sqlite_master WHERE type = 'table' AND name = 'orders_search';"
                    " PRAGMA writable_schema = RESET"_s);
    for (const char16_t *part : {u"data", u"idx", u"content", u"docsize", u"config"})
        c.executeScript(u"DROP TABLE IF EXISTS orders_search_"_s + QString::fromUtf16(part));
}

void remake(Connection &c)
{
    PlainDeletes plain(c);
    c.transaction([](Connection &t) {
        dropIndexTable(t);
        createIndexTable(t);
        t.execute(u"DELETE FROM orders_search_pending"_s);
        writeState(t, State::Building, kFirstRowid);
    });
}

// Built in many small steps, the index is as many small segments, which every search reads: once
// every order is in, they are merged into one, a bounded amount of merging per step (FTS5 keeps a
// merge under way across commits). Answers whether there was any to do.
bool mergeStep(Connection &c)
{
    const QString changes = u"SELECT total_changes()"_s;
    const qint64 before = countOf(c, changes);
    c.execute(u"INSERT INTO orders_search (orders_search, rank) VALUES ('merge', ?)"_s,
              {-OrderSearchIndex::mergePages});
    // The command counts as one change by itself.
    return countOf(c, changes) - before > 1;
}

// Orders from `next` on are not in the index yet: their changes need no applying, the build reads
// them as they are. Otherwise one step: changes to orders already taken in, or the next orders.
void buildStep(Connection &c, qint64 next)
{
    c.transaction([next](Connection &t) {
        t.execute(u"DELETE FROM orders_search_pending WHERE order_rowid >= ?"_s, {next});
        if (applyPending(t) > 0)
            return;
        const auto last = t.query(u"SELECT max(rowid) FROM (SELECT rowid FROM orders WHERE rowid >= ?"
                                  " ORDER BY rowid LIMIT ?)"_s,
                                  {next, OrderSearchIndex::stepRows});
        const auto *upTo = last.empty() ? nullptr : std::get_if<qint64>(&last.front().at(0));
        if (!upTo) {
            if (!mergeStep(t))
                writeState(t, State::Unchecked);
            return;
        }
        t.execute(u"INSERT INTO orders_search (rowid, "_s + kColumns + u") SELECT rowid, "_s + kColumns
                      + u" FROM orders WHERE rowid BETWEEN ? AND ?"_s,
                  {next, *upTo});
        if (*upTo == std::numeric_limits<qint64>::max())
            writeState(t, State::Unchecked);
        else
            writeState(t, State::Building, *upTo + 1);
    });
}

// Once every change is applied: the index holds one entry per order, and, where it is cheap, its
// own check finds its segments true to the texts it holds.
void compareWithOrders(Connection &c)
{
    c.transaction([](Connection &t) {
        const qint64 orders = countOf(t, u"SELECT count(*) FROM orders"_s);
        bool agrees = countOf(t, u"SELECT count(*) FROM orders_search_docsize"_s) == orders
                      && countOf(t, u"SELECT count(*) FROM orders_search_content"_s) == orders;
        if (agrees && orders <= OrderSearchIndex::integrityCheckLimit) {
            try {
                t.execute(u"INSERT INTO orders_search (orders_search) VALUES ('integrity-check')"_s);
            } catch (const DatabaseError &) {
                agrees = false;
            }
        }
        if (!agrees)
            qCWarning(lcOrderSearch) << "The search index disagrees with the orders; it is made anew";
        writeState(t, agrees ? State::Trusted : State::Stale);
    });
}

} // namespace

void OrderSearchIndex::ensure(Connection &c)
{
    try {
        c.transaction([](Connection &t) {
            const QHash<QString, QString> objects = schemaObjects(t);
            if (objects.contains(tableName) && !isIndexTable(objects.value(tableName)))
                throw DatabaseError(u"Something else is named "_s + tableName + u"."_s);
            bool inlineForm = false;
            for (const QString &name : inlineTriggerNames()) {
                if (objects.contains(name)) {
                    t.executeScript(u"DROP TRIGGER "_s + name);
                    inlineForm = true;
                }
            }
            createBookkeeping(t);
            const std::optional<Stored> stored = readState(t);
            bool triggersWhole = true;
            for (const QString &name : triggerNames())
                triggersWhole = triggersWhole && objects.contains(name);

            Stored next = stored.value_or(Stored{});
            if (!objects.contains(tableName)) {
                createIndexTable(t);
                t.execute(u"DELETE FROM orders_search_pending"_s);
                next = {State::Building, kFirstRowid};
            } else if (!readable(t)) {
                // Made by a build whose SQLite had the module, opened by one without it; or damaged.
                if (!moduleAvailable(t))
                    throw DatabaseError(u"This SQLite has no FTS5 trigram tokenizer."_s);
                next.state = State::Stale;
            } else if (inlineForm) {
                next.state = State::Unchecked;  // its writers kept it whole
            } else if (!stored || !triggersWhole || stored->state == State::Unusable) {
                next.state = State::Stale;  // changes may have gone unnoted
            } else if (stored->state == State::Trusted) {
                next.state = State::Unchecked;
            }
            createTriggers(t);
            if (!stored || stored->state != next.state || stored->nextRowid != next.nextRowid)
                writeState(t, next.state, next.nextRowid);
        });
    } catch (const DatabaseError &error) {
        qCWarning(lcOrderSearch).noquote() << "Searches will read every order: the search index cannot be made:"
                                           << error.message();
        giveUp(c);
    }
}

bool OrderSearchIndex::step(Connection &c, int &failuresInARow)
{
    std::optional<Stored> stored;
    try {
        stored = readState(c);
    } catch (const DatabaseError &) {
        return false;
    }
    if (!stored)
        return false;
    try {
        switch (stored->state) {
        case State::Unusable:
            return false;
        case State::Stale:
            try {
                remake(c);
            } catch (const DatabaseError &error) {
                qCWarning(lcOrderSearch).noquote() << "Searches will read every order: the search index cannot be made anew:"
                                                   << error.message();
                // Tried again at the next opening.
                ++failuresInARow;
                writeState(c, State::Unusable);
                return false;
            }
            return true;
        case State::Building:
            buildStep(c, stored->nextRowid);
            return true;
        case State::Unchecked:
        case State::Trusted:
            break;
        }
        if (!c.query(u"SELECT 1 FROM orders_search_pending LIMIT 1"_s).empty()) {
            c.transaction([](Connection &t) {
                if (backlogOutweighsIndex(t))
                    writeState(t, State::Stale);
                else
                    applyPending(t);
            });
            return true;
        }
        if (stored->state == State::Unchecked) {
            compareWithOrders(c);
            return true;
        }
        failuresInARow = 0;
        return false;
    } catch (const DatabaseError &error) {
        qCWarning(lcOrderSearch).noquote() << "The search index failed; searches read every order until it is made anew:"
                                           << error.message();
        distrust(c);
        // Made anew at once; should that fail as well, at the next write or opening.
        return ++failuresInARow < 2;
    }
}

OrderSearchIndex::State OrderSearchIndex::state(Connection &c)
{
    try {
        const std::optional<Stored> stored = readState(c);
        return stored ? stored->state : State::Unusable;
    } catch (const DatabaseError &) {
        return State::Unusable;
    }
}

void OrderSearchIndex::distrust(Connection &c)
{
    try {
        c.execute(u"UPDATE orders_search_state SET state = 'stale' WHERE id = 1 AND state <> 'unusable'"_s);
    } catch (const DatabaseError &) {
    }
}

QString OrderSearchIndex::matchFor(const QString &search)
{
    QStringList phrases;
    QString run;
    const auto endRun = [&] {
        // Characters, not UTF-16 units: the index cuts on characters.
        if (run.toUcs4().size() >= 3) {
            QString quoted = run;
            quoted.replace(u"\""_s, u"\"\""_s);
            phrases << u"\""_s + quoted + u"\""_s;
        }
        run.clear();
    };
    for (const QChar ch : search) {
        if (ch == u'%' || ch == u'_')
            endRun();
        else
            run += ch;
    }
    endRun();
    return phrases.join(u" AND "_s);
}
