// The small keyed tables (settings, screen state, peers) are read and written by key without
// trusting their key index: a key whose entry the index lost is still found, and never gets a
// second row. Rows an older build left under one key read as the till wrote them, and a repair
// keeps the same row the reads answer.

#include "data/local/app_state_repository.h"
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/p2p/p2p_discovery.h"
#include "data/p2p/p2p_sync_service.h"

#include "damaged_file.h"
#include "support/memory_secure_store.h"
#include "support/orders_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kSettingsKey = u"sqlite_autoindex_sync_state_entries_1"_s;
const QString kStateKey = u"sqlite_autoindex_app_state_entries_1"_s;
const QString kPeersKey = u"sqlite_autoindex_peers_1"_s;

// A till over one data folder that can be stopped and started again.
struct Till
{
    TempDataDir dir;
    FakeClock clock;
    SequenceUuidGenerator uuids;
    MemorySecureStore secrets;
    std::unique_ptr<ZantoDatabase> db;
    std::unique_ptr<OutboxRepository> outbox;
    std::unique_ptr<OrdersRepository> orders;
    std::unique_ptr<DatabaseSyncStateStore> store;
    std::unique_ptr<SettingsRepository> settings;

    Till() { start(); }
    ~Till() { stop(); }

    [[nodiscard]] QString path() const { return databasePath(dir); }
    void start()
    {
        db = std::make_unique<ZantoDatabase>(_openConnection());
        outbox = std::make_unique<OutboxRepository>(*db, uuids, clock);
        orders = std::make_unique<OrdersRepository>(*db, *outbox, OrdersFixture::terminalUuid(), uuids, clock);
        store = std::make_unique<DatabaseSyncStateStore>(*db);
        settings = std::make_unique<SettingsRepository>(*store, secrets, clock, [] { return dataDirectory(); });
        (void)await(db->run([](Connection &) {}));
    }
    void stop()
    {
        if (!db)
            return;
        db->close();
        settings.reset();
        store.reset();
        orders.reset();
        outbox.reset();
        db.reset();
    }
    void restart()
    {
        stop();
        start();
    }
    // The daily check, run now: it compares every index with its table and makes again what disagrees.
    void checkIndexes() { (void)runTheDailyCheck(*db); }
    QString sell(std::optional<QString> cartAfter = std::nullopt)
    {
        OrderInput sale = cashSale(3, u"Pastilla"_s, 9500);
        sale.storedCartAfter = std::move(cartAfter);
        const QString uuid = await(orders->createOrder(sale));
        return *orderHeld(*db, uuid).localNumber;
    }
    QString cart() { return await(AppStateRepository(*db, clock).get()).value_or(u"(none)"_s); }
    // Every key of a keyed table, as the file holds them read without an index.
    QStringList keysOf(const QString &table, const QString &column)
    {
        return await(db->run([table, column](Connection &c) {
            QStringList keys;
            for (const ResultRow &row : c.query(u"SELECT \""_s + column + u"\" FROM \""_s + table
                                                + u"\" NOT INDEXED ORDER BY rowid"_s))
                keys << std::get<QString>(row.at(0));
            return keys;
        }));
    }
};

QStringList duplicatesIn(const QStringList &keys)
{
    QStringList seen;
    QStringList twice;
    for (const QString &key : keys)
        (seen.contains(key) ? twice : seen) << key;
    return twice;
}

} // namespace

// The key's entry is lost while the till runs, then the key is written again: the later value is
// what every read gives, now, after a restart and after the daily check.
TEST(SmallKeyedTables, AValueWrittenAfterItsKeyEntryWasLostIsTheOneReadEverAfter)
{
    struct Case
    {
        const char *label;
        QString index;
        QString table;
        QString keyColumn;
        std::function<void(Till &)> first;
        std::function<void(Till &)> later;
        std::function<QString(Till &)> read;
        QString expected;
    };
    const auto hear = [](Till &t, const char *host) {
        P2PDiscovery discovery(*t.db, u"me"_s, u"Caisse"_s, u"client"_s, 8765);
        EXPECT_TRUE(await(discovery._handleBeacon(R"({"app":"tillozanto","uuid":"hub","role":"hub","port":8765})",
                                                  QHostAddress(QString::fromLatin1(host)))));
    };
    const std::vector<Case> cases = {
        {"the server origin", kSettingsKey, u"sync_state_entries"_s, u"key"_s,
         [](Till &t) { await(t.settings->setBaseUrl(u"https://old.example"_s)); },
         [](Till &t) { await(t.settings->setBaseUrl(u"https://new.example"_s)); },
         [](Till &t) { return await(t.settings->baseUrl()).value_or(u"(none)"_s); }, u"https://new.example"_s},
        {"the cart, then sold", kStateKey, u"app_state_entries"_s, u"key"_s,
         [](Till &t) { await(AppStateRepository(*t.db, t.clock).put(u"active_cart"_s, u"{\"lines\":[1]}"_s)); },
         [](Till &t) {
             t.clock.advanceSeconds(60);
             await(AppStateRepository(*t.db, t.clock).put(u"active_cart"_s, u"{\"lines\":[1,2]}"_s));
             t.clock.advanceSeconds(60);
             (void)t.sell(u"{\"lines\":[]}"_s);
         },
         [](Till &t) { return t.cart(); }, u"{\"lines\":[]}"_s},
        {"a peer's address", kPeersKey, u"peers"_s, u"uuid"_s, [&hear](Till &t) { hear(t, "127.0.0.2"); },
         [&hear](Till &t) { hear(t, "127.0.0.3"); },
         [](Till &t) {
             const auto rows = await(t.db->select(t.db->peers()).get());
             QStringList hosts;
             for (const Peer &row : rows)
                 hosts << row.host;
             return hosts.join(u", "_s);
         },
         u"127.0.0.3"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Till t;
        c.first(t);
        keepIndexEntries(t.path(), c.index, u"false"_s);  // while the till runs
        c.later(t);
        EXPECT_EQ(c.read(t), c.expected) << "while the till runs";
        t.restart();
        EXPECT_EQ(c.read(t), c.expected) << "after a restart";
        t.checkIndexes();
        EXPECT_EQ(c.read(t), c.expected) << "after the daily check";
        EXPECT_TRUE(duplicatesIn(t.keysOf(c.table, c.keyColumn)).isEmpty());
        t.stop();
        EXPECT_EQ(integrityOf(t.path()), QStringList{u"ok"_s});
    }
}

// The counter's entry lost after T3F9A-2: each later sale takes the next number, through a restart
// and the daily check, and no number is ever issued twice.
TEST(SmallKeyedTables, TheTicketCounterNeverIssuesANumberTwice)
{
    Till t;
    QStringList issued{t.sell(), t.sell()};
    ASSERT_EQ(issued, (QStringList{u"T3F9A-1"_s, u"T3F9A-2"_s}));
    keepIndexEntries(t.path(), kSettingsKey, u"false"_s);
    issued << t.sell() << t.sell();
    t.restart();
    issued << t.sell();
    t.checkIndexes();
    issued << t.sell();
    EXPECT_EQ(issued, (QStringList{u"T3F9A-1"_s, u"T3F9A-2"_s, u"T3F9A-3"_s, u"T3F9A-4"_s, u"T3F9A-5"_s,
                                   u"T3F9A-6"_s}));
}

// Rows an older build wrote beside one another under one key: each read answers the value written
// last (the greatest for the ticket counter; for the screen state whatever its stamp, which a clock
// set back makes lie), the first for the terminal's identity; the repair keeps that same row, and
// logs no value.
TEST(SmallKeyedTables, RowsAnOlderBuildLeftUnderOneKeyReadAsTheTillWroteThem)
{
    struct Case
    {
        const char *label;
        QString index;
        QStringList rows;  // as an older build wrote them, in this order
        std::function<QString(Till &)> read;
        QString expected;
        QString afterRepair;  // when the read itself moves on
    };
    const QString counter = u"local_sequence:"_s + OrdersFixture::terminalUuid();
    const auto setting = [](const QString &key, const QString &value) -> QString {
        return u"INSERT INTO sync_state_entries (key, value) VALUES ('"_s + key + u"', '"_s + value + u"')"_s;
    };
    const auto cart = [](const QString &value, qint64 stamp) -> QString {
        return u"INSERT INTO app_state_entries (key, value, updated_at) VALUES ('active_cart', '"_s + value + u"', "_s
               + QString::number(stamp) + u")"_s;
    };
    const qint64 heard = FakeClock().nowUtc().toSecsSinceEpoch();
    const auto peer = [heard](const QString &host) -> QString {
        return u"INSERT INTO peers (uuid, name, host, port, is_hub, last_seen_at) VALUES ('hub', 'Caisse', '"_s + host
               + u"', 8765, 1, "_s + QString::number(heard) + u")"_s;
    };
    const auto identity = [](Till &t) { return await(readSyncState(*t.db, u"terminal_uuid"_s)).value_or(QString()); };
    const auto origin = [](Till &t) { return await(t.settings->baseUrl()).value_or(QString()); };
    const auto sale = [](Till &t) { return t.sell(); };
    const auto storedCart = [](Till &t) { return t.cart(); };
    const auto hubHost = [](Till &t) {
        P2PSyncOptions options;
        options.clock = &t.clock;
        P2PSyncService service(*t.db, *t.outbox, t.secrets, u"me"_s, u"Caisse"_s, u"client"_s, options);
        QStringList hosts;
        for (const Peer &hub : await(service._freshHubs()))
            hosts << hub.host;
        return hosts.join(u", "_s);
    };
    const std::vector<Case> cases = {
        {"the terminal's identity", kSettingsKey,
         {setting(u"terminal_uuid"_s, u"3f9a-first"_s), setting(u"terminal_uuid"_s, u"9fe1-second"_s)}, identity,
         u"3f9a-first"_s, {}},
        {"a setting", kSettingsKey,
         {setting(u"api_base_url"_s, u"https://old.example"_s), setting(u"api_base_url"_s, u"https://new.example"_s)},
         origin, u"https://new.example"_s, {}},
        {"the ticket counter, raised later", kSettingsKey, {setting(counter, u"7"_s), setting(counter, u"41"_s)}, sale,
         u"T3F9A-42"_s, u"T3F9A-43"_s},
        {"the ticket counter, lowered later", kSettingsKey, {setting(counter, u"41"_s), setting(counter, u"7"_s)},
         sale, u"T3F9A-42"_s, u"T3F9A-43"_s},
        {"the cart", kStateKey, {cart(u"cart-first"_s, 1773400000), cart(u"cart-last"_s, 1773400600)}, storedCart,
         u"cart-last"_s, {}},
        {"the cart, written last after the clock was set back", kStateKey,
         {cart(u"cart-first"_s, 1773400600), cart(u"cart-last"_s, 1773400000)}, storedCart, u"cart-last"_s, {}},
        {"a peer", kPeersKey, {peer(u"127.0.0.2"_s), peer(u"127.0.0.3"_s)}, hubHost, u"127.0.0.3"_s, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Till t;
        t.stop();
        for (const QString &row : c.rows) {
            {
                Connection raw;
                raw.open(t.path());
                raw.executeScript(row);
            }
            // The index then lets the next row in beside this one.
            keepIndexEntries(t.path(), c.index, u"false"_s);
        }
        DatabaseLog log;
        t.start();
        EXPECT_EQ(c.read(t), c.expected) << "beside the older build's rows";
        t.checkIndexes();
        EXPECT_EQ(c.read(t), c.afterRepair.isEmpty() ? c.expected : c.afterRepair) << "after the repair";
        t.stop();
        EXPECT_EQ(integrityOf(t.path()), QStringList{u"ok"_s});
        for (const QString &value : {u"3f9a-first"_s, u"9fe1-second"_s, u".example"_s, u"cart-"_s, u"127.0.0."_s})
            EXPECT_EQ(log.count(value), 0) << "a value is never logged: " << value.toStdString();
    }
}

// A settings table with one damaged page holding other keys: every read walked the whole table, so
// the start stopped at the terminal's identity ("sync_state_entries cannot be read whole") and the
// repairs were given up. A read asks the key index first: nothing stops, and a key whose row lies
// on the damaged page still fails clearly.
TEST(SmallKeyedTables, ADamagedPageOfOtherKeysStopsNoRead)
{
    Till t;
    writeSetting(*t.db, u"terminal_uuid"_s, OrdersFixture::terminalUuid());
    writeSetting(*t.db, u"api_base_url"_s, u"https://atlas.example"_s);
    await(t.db->transaction([](Connection &c) {
        // Long enough values that the table spans pages.
        for (int i = 0; i < kStateEntries; ++i)
            c.execute(u"INSERT INTO sync_state_entries (key, value) VALUES (?, ?)"_s,
                      {u"setting-"_s + QString::number(i), QString(200, u'x')});
    }));
    t.stop();
    const QList<qint64> leaves = pagesOf(t.path(), u"sync_state_entries"_s, true);
    ASSERT_GE(leaves.size(), 3);
    const QString onDamagedPage = textsOf(t.path(), u"SELECT key FROM sync_state_entries WHERE rowid = (SELECT max(rowid)"
                                                    " FROM sync_state_entries) - 1"_s)
                                      .front();
    ASSERT_EQ(overwrite(t.path(), {leaves.back()}), 1);
    DatabaseLog log;

    t.start();
    EXPECT_EQ(await(readSyncState(*t.db, u"terminal_uuid"_s)), OrdersFixture::terminalUuid());
    EXPECT_EQ(await(t.settings->baseUrl()), u"https://atlas.example"_s);
    EXPECT_EQ(await(readSyncState(*t.db, u"setting-3"_s)), QString(200, u'x'));
    EXPECT_EQ(await(readSyncState(*t.db, u"no-such-setting"_s)), std::nullopt) << "the index finds no entry";
    EXPECT_THROW((void)await(readSyncState(*t.db, onDamagedPage)), DatabaseError);
    EXPECT_EQ(await(readSyncState(*t.db, u"terminal_uuid"_s)), OrdersFixture::terminalUuid())
        << "the key on the damaged page gave no reason to stop the others";
}

// One damaged page in the middle of the settings table, or of the screen-state table, holding
// other keys: every write walked the whole table to delete its key's rows, so every sale and every
// setting written failed ("sync_state_entries cannot be read whole") and the repairs were given up
// for the opening. A write's walk that meets the damage lets the key index find the key's rows: the
// sales and the writes go on, and a key whose row lies on the damaged page still fails clearly.
TEST(SmallKeyedTables, ADamagedPageOfOtherKeysStopsNoWrite)
{
    struct Case
    {
        const char *label;
        QString table;
        std::function<void(Till &, const QString &, const QString &)> write;
        std::function<std::optional<QString>(Till &, const QString &)> read;
    };
    const std::vector<Case> cases = {
        {"the settings", u"sync_state_entries"_s,
         [](Till &t, const QString &key, const QString &value) { writeSetting(*t.db, key, value); },
         [](Till &t, const QString &key) { return await(readSyncState(*t.db, key)); }},
        {"the screen state", u"app_state_entries"_s,
         [](Till &t, const QString &key, const QString &value) {
             await(AppStateRepository(*t.db, t.clock).put(key, value));
         },
         [](Till &t, const QString &key) {
             return await(t.db->run([&t, key](Connection &connection) {
                 return AppStateRepository::read(connection, t.db->appStateEntries(), key);
             }));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Till t;
        ASSERT_EQ(t.sell(), u"T3F9A-1"_s);
        c.write(t, u"first-key"_s, u"before"_s);
        for (int i = 0; i < kStateEntries; ++i)
            c.write(t, u"entry-"_s + QString::number(i), QString(200, u'x'));
        c.write(t, u"last-key"_s, u"before"_s);
        t.stop();
        const QList<qint64> leaves = pagesOf(t.path(), c.table, true);
        ASSERT_GE(leaves.size(), 5);
        ASSERT_EQ(overwrite(t.path(), {leaves[leaves.size() / 2]}), 1);
        // The keys whose row lies on the damaged page: their entries lead to it.
        QStringList onDamagedPage;
        {
            Connection raw;
            raw.open(t.path());
            for (int i = 0; i < kStateEntries; ++i) {
                const QString key = u"entry-"_s + QString::number(i);
                try {
                    (void)raw.query(u"SELECT value FROM \""_s + c.table + u"\" WHERE key = ?"_s, {key});
                } catch (const DatabaseError &) {
                    onDamagedPage << key;
                }
            }
        }
        ASSERT_FALSE(onDamagedPage.isEmpty());
        DatabaseLog log;

        t.start();
        c.write(t, u"first-key"_s, u"after"_s);
        c.write(t, u"last-key"_s, u"after"_s);
        c.write(t, u"new-key"_s, u"after"_s);
        EXPECT_EQ(t.sell(), u"T3F9A-2"_s) << "a sale reads and writes the ticket counter";
        EXPECT_EQ(t.sell(), u"T3F9A-3"_s);
        for (const QString &key : {u"first-key"_s, u"last-key"_s, u"new-key"_s})
            EXPECT_EQ(c.read(t, key), u"after"_s) << key.toStdString();
        EXPECT_THROW(c.write(t, onDamagedPage.front(), u"after"_s), DatabaseError)
            << "the key's own row lies on the damaged page";
        c.write(t, u"first-key"_s, u"again"_s);
        EXPECT_EQ(c.read(t, u"first-key"_s), u"again"_s) << "the failed write gave no reason to stop the others";
        EXPECT_EQ(t.sell(), u"T3F9A-4"_s);
        EXPECT_GE(log.count(u"cannot be walked"_s), 1) << "the damage met is logged";
    }
}

// A setting whose row lies on a damaged page: the page that held it reads as an older copy without
// it, and another page of the table is garbage. Its read said the table is damaged and cannot be
// repaired, while its write, finding no row to delete through the key index, failed with SQLite's
// own "UNIQUE constraint failed: ..." and the statement's text, at each write (the pull writes its
// cursor by itself, at every pull). The write now fails as the read does, naming the table, at each
// write and whichever comes first.
TEST(SmallKeyedTables, AWriteOfAKeyWhoseRowLiesOnADamagedPageFailsAsItsReadDoes)
{
    for (const bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "read first" : "written first");
        Till t;
        await(t.db->transaction([](Connection &connection) {
            for (int i = 0; i < kStateEntries; ++i)
                connection.execute(u"INSERT INTO sync_state_entries (key, value) VALUES (?, ?)"_s,
                                   {u"entry-"_s + QString::number(i), QString(200, u'x')});
        }));
        t.stop();
        // The last row, on the last page, which an older copy of that page lacks.
        const QString lost = u"entry-"_s + QString::number(kStateEntries - 1);
        {
            Connection c;
            c.open(t.path());
            const QString create = std::get<QString>(
                c.query(u"SELECT sql FROM sqlite_master WHERE name = 'sync_state_entries'"_s).front().at(0));
            c.executeScript(u"CREATE TABLE zanto_kept "_s + create.mid(create.indexOf(u'(')));
            c.execute(u"INSERT INTO zanto_kept (rowid, key, value) SELECT rowid, key, value FROM sync_state_entries"
                      " WHERE key <> ?"_s,
                      {lost});
            takePagesOfCopy(c, u"sync_state_entries"_s, u"zanto_kept"_s);
        }
        const QList<qint64> leaves = pagesOf(t.path(), u"sync_state_entries"_s, true);
        ASSERT_GE(leaves.size(), 5);
        ASSERT_EQ(overwrite(t.path(), {leaves.front()}), 1);
        t.start();

        const auto failure = [](const std::function<void()> &act) {
            try {
                act();
            } catch (const DatabaseError &error) {
                return error.message();
            }
            return u"(no failure)"_s;
        };
        const auto read = [&] { (void)await(readSyncState(*t.db, lost)); };
        // The pull's cursor is written by the same call, whatever its key.
        const auto write = [&] { await(writeSyncState(*t.db, lost, u"2026-03-14T12:00:00Z"_s)); };
        QStringList messages;
        if (readFirst)
            messages << failure(read);
        messages << failure(write) << failure(write);
        if (!readFirst)
            messages << failure(read);
        for (const QString &message : messages) {
            EXPECT_TRUE(message.startsWith(u"The database is damaged"_s)) << message.toStdString();
            EXPECT_TRUE(message.contains(u"sync_state_entries"_s)) << message.toStdString();
            EXPECT_TRUE(message.contains(u"cannot repair it"_s) || message.contains(u"did not repair it"_s))
                << message.toStdString();
            EXPECT_FALSE(message.contains(u"UNIQUE"_s) || message.contains(u"INSERT"_s)) << message.toStdString();
        }
        writeSetting(*t.db, u"other-key"_s, u"after"_s);
        EXPECT_EQ(await(readSyncState(*t.db, u"other-key"_s)), u"after"_s) << "the failures stop no other key";
    }
}
