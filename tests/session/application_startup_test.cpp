/*
 * Checks what a till settles when it starts: the pairing token and origin, the display language,
 * the stored start values with the flags drawn from them, and the start-up log. Tests that need
 * storage build one Store, which joins a database in a temporary data folder to an in-memory
 * secret store and a fake clock, and they wait for each asynchronous call before going on. Where
 * provisioning and reading are both tested, provisioning runs first and hands over the token it
 * read. The damaged-index test closes its database before it inspects the file.
 */
#include "session/application_startup.h"
#include "session/startup_log.h"
#include "data/local/app_state_repository.h"
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "support/await.h"
#include "support/env_guard.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"
#include "support/orders_fixture.h"

#include "data/local/damaged_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The start values as start-up reads them: the values provisioning never writes first, then the
// origin and the token.
StartupValues readStartupValues(ZantoDatabase &database, SettingsRepository &settings, const QString &system,
                                ProvisionedToken provisioned = {})
{
    // With the default argument, the token is looked up in the settings; a caller that has just
    // provisioned passes its result to avoid that second lookup.
    StartupValues values = await(readUnprovisionedStartupValues(database, settings, system));
    return await(readProvisionedStartupValues(std::move(values), settings, std::move(provisioned)));
}

// Member order matters. The folder must exist before the connection is opened, and the settings
// hold on to the table, secrets and clock declared above them. Destruction runs the other way, so
// the folder goes last.
struct Store
{
    TempDataDir dir;
    ZantoDatabase database{_openConnection()};
    DatabaseSyncStateStore table{database};
    MemorySecureStore secrets;
    FakeClock clock;
    // The folder is passed as a function, so it is looked up when the settings ask for it and not
    // when they are built.
    SettingsRepository settings{table, secrets, clock, [] { return dataDirectory(); }};

    // Runs before any member is destroyed, so the database closes while its folder is still there.
    // The damaged-index test has already closed it by then, so closing twice must be harmless.
    ~Store() { database.close(); }

    QString writeFile(const QString &name, const QByteArray &content) const
    {
        const QString path = dir.filePath(name);
        // The name may include folders that do not exist yet.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        // The file object is destroyed on return, which writes out its buffer, so the caller finds
        // the full content on disk.
        return path;
    }
};

// A paired till that numbered 5,000 tickets as terminal 6474..., stopped on the sales screen with
// a held cart: the rows its start and its next sale look up by key.
const QString kTillUuid = u"6474c0de-2b1a-4c3d-8e9f-0a1b2c3d4e5f"_s;

void keepATillsState(const QString &path)
{
    // Comes first because the inserts below use a bare connection and need the tables to be there
    // already.
    openOnce();
    Connection c;
    c.open(path);
    // The counter's key contains the terminal's identity, so the uuid is bound twice. A start that
    // took another identity would look for another counter and miss the 5000.
    c.execute(u"INSERT INTO sync_state_entries (key, value) VALUES ('terminal_uuid', ?), (?, '5000'), ('p2p_is_hub', '1')"_s,
              {kTillUuid, u"local_sequence:"_s + kTillUuid});
    c.executeScript(u"INSERT INTO app_state_entries (key, value, updated_at) VALUES ('resume_screen', 'sales', 1773400000),"
                    " ('active_cart', '{\"lines\":[]}', 1773400000)"_s);
}

} // namespace

// Read through a key index that lost its entries, the terminal's identity seemed absent: a start
// wrote a new one and a new counter beside the old rows, and the index could then never be made
// again over the two rows of one key. The start values are read without the index; two rows under
// one key (left by such a start) read as the till wrote them: the first identity, the latest screen
// to resume. The first writes of the start (a sale, the screen it opens) make the index again.
TEST(StartupValues, AKeyIndexThatLostItsEntriesHidesNoStartValue)
{
    struct Case
    {
        const char *table;
        bool secondRowsWritten;  // as a start through the damaged index left them
    };
    // Damages one table per run, first with the emptied index alone and then with a second row
    // under a key that already has one.
    for (const Case &c : {Case{"sync_state_entries", false}, Case{"sync_state_entries", true},
                          Case{"app_state_entries", false}, Case{"app_state_entries", true}}) {
        const QString table = QString::fromLatin1(c.table);
        SCOPED_TRACE(table.toStdString() + (c.secondRowsWritten ? " with second rows" : ""));
        Store s;
        const QString path = databasePath(s.dir);
        keepATillsState(path);
        // SQLite gives this name to the first index it creates by itself for a table's key. The
        // condition "false" matches no row, so the index keeps no entries while the rows stay in
        // the table.
        keepIndexEntries(path, u"sqlite_autoindex_"_s + table + u"_1"_s, u"false"_s);
        const QString strayUuid = u"9fe1aa00-0000-4000-8000-000000000001"_s;
        if (c.secondRowsWritten) {
            // Must follow the emptying of the index: the uniqueness check looks in the index,
            // finds nothing, and lets a second row in under the same key. With a whole index these
            // inserts would be refused.
            Connection raw;
            raw.open(path);
            if (table == u"sync_state_entries"_s)
                raw.execute(u"INSERT INTO sync_state_entries (key, value) VALUES ('terminal_uuid', ?), (?, '1')"_s,
                            {strayUuid, u"local_sequence:"_s + strayUuid});
            else
                raw.executeScript(u"INSERT INTO app_state_entries (key, value, updated_at) VALUES ('resume_screen',"
                                  " 'orders', 1773500000)"_s);
            // Confirms that the damage is really in place, so the checks below cannot pass on a
            // healthy file.
            ASSERT_NE(integrityOf(path), QStringList{u"ok"_s});
        }
        // Created before the first read, so that messages logged while reading the start values
        // are counted.
        DatabaseLog log;

        const StartupValues values = readStartupValues(s.database, s.settings, u"C"_s);
        EXPECT_EQ(values.terminalUuid, kTillUuid);
        EXPECT_TRUE(values.isHub);
        const bool laterScreen = c.secondRowsWritten && table == u"app_state_entries"_s;
        // The second row has the later time, 1773500000 against 1773400000, so its screen wins.
        // For the identity it is the first row that wins.
        EXPECT_EQ(values.resumeScreen, laterScreen ? u"orders"_s : u"sales"_s);
        SequenceUuidGenerator uuids;
        OutboxRepository outbox{s.database, uuids, s.clock};
        OrdersRepository orders{s.database, outbox, values.terminalUuid, uuids, s.clock};
        // Selling exercises the counter as well as the identity: 5000 was the last number used, so
        // this ticket must be 5001, and its prefix takes the first four characters of the till's
        // uuid.
        const QString sold = await(orders.createOrder(cashSale(3, u"Pastilla"_s, 9500)));
        EXPECT_EQ(orderHeld(s.database, sold)
                      .localNumber,
                  u"T6474-5001"_s);
        // Writes the value back under its own key in the other table, so that both tables have
        // been written to before the file is inspected.
        await(AppStateRepository(s.database, s.clock).put(u"resume_screen"_s, *values.resumeScreen));
        await(s.settings.setLocale(u"ar"_s));
        EXPECT_EQ(await(s.settings.locale()), u"ar"_s);
        if (c.secondRowsWritten) {
            // The two counts are added because the doubled key depends on which table was damaged
            // in this run.
            EXPECT_GE(log.count(u"'terminal_uuid'"_s) + log.count(u"'resume_screen'"_s), 1) << "the key left out is named";
            EXPECT_EQ(log.count(strayUuid), 0) << "a value is never logged";
        }
        // The checks below open the file by its path, so the store lets go of it first.
        s.database.close();

        EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
        for (const QString &keyed : {u"sync_state_entries"_s, u"app_state_entries"_s}) {
            QStringList keys;
            for (const auto &[rowid, key] : rowsOf(path, keyed, u"key"_s))
                keys << key;
            // A set drops repeats, so two rows under one key would make the list longer than the
            // set.
            EXPECT_EQ(keys.size(), QSet<QString>(keys.begin(), keys.end()).size()) << "one row per key in " << keyed.toStdString();
        }
    }
}

TEST(TokenFromFile, FirstNonEmptyTokenInOrderSkippingWhatCannotBeUsed)
{
    struct Case
    {
        const char *name;
        std::vector<std::optional<QByteArray>> files; // none: the file does not exist
        std::optional<QString> expected;
    };
    // The byte-order mark is followed directly by the token. A hex escape takes in any hex digits
    // after it, so text placed there must not begin with 0-9 or a-f. In the undecodable case the
    // whole file is passed over; its readable start is not used as a token.
    const std::vector<Case> cases = {
        {"no file", {std::nullopt, std::nullopt}, std::nullopt},
        {"first file wins", {QByteArray("  tok-1\n"), QByteArray("tok-2")}, u"tok-1"_s},
        {"blank first file is skipped", {QByteArray(" \r\n\t"), QByteArray("tok-2")}, u"tok-2"_s},
        {"missing first file is skipped", {std::nullopt, QByteArray("tok-2")}, u"tok-2"_s},
        {"byte-order mark dropped", {QByteArray("\xEF\xBB\xBFtok-bom\n")}, u"tok-bom"_s},
        {"undecodable file skipped", {QByteArray("tok-\xFF\xFE"), QByteArray("tok-2")}, u"tok-2"_s},
        {"only blank files", {QByteArray(""), QByteArray("\n")}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDataDir dir;
        QStringList candidates;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            // The files share one name, so each candidate gets a folder of its own. The path is
            // listed even when no file is written, which is how a missing candidate is tested.
            const QString path = dir.filePath(u"candidate%1/token.txt"_s.arg(i));
            candidates << path;
            if (c.files[i]) {
                QDir().mkpath(QFileInfo(path).path());
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(*c.files[i]);
            }
        }
        EXPECT_EQ(_tokenFromFile(candidates), c.expected);
    }
}

TEST(TokenFromFile, CandidatesAreTheDataFolderTheProgramFolderAndHomeWhenSet)
{
    Store s;
    {
        // The braces end this guard before the next block sets HOME differently.
        EnvGuard home("HOME", "/home/till");
        const QStringList paths = s.settings._tokenFileCandidates();
        ASSERT_EQ(paths.size(), 3);
        EXPECT_EQ(paths[0], dataDirectory() + u"/token.txt"_s);
        // Only the ending is compared, because the folder depends on where the test program was
        // built.
        EXPECT_TRUE(paths[1].endsWith(u"/token.txt"_s));
        EXPECT_EQ(paths[2], u"/home/till/tillo-zanto/token.txt"_s);
    }
    {
        EnvGuard home("HOME", nullptr);
        // Without HOME the third candidate is left out altogether and not built from an empty
        // folder name.
        EXPECT_EQ(s.settings._tokenFileCandidates().size(), 2);
    }
}

TEST(ProvisionPairing, EnvironmentStoredTokenAndFiles)
{
    struct Case
    {
        const char *name;
        // A null pointer leaves the variable unset, which is a different case from the blank
        // string in the second row.
        const char *envToken;
        std::optional<QString> storedToken;
        QByteArray fileContent;
        std::optional<QString> expected;
        bool known; // the token read was left as it was, so it need not be read again
    };
    // The first two rows end with a token newly written to storage, so it is not reported as
    // known. In the last two storage stays as it was, and "known" also covers knowing that there
    // is no token: the empty file in the last row supplies none.
    const std::vector<Case> cases = {
        {"environment replaces the stored token", " env-tok ", u"old-tok"_s, "file-tok", u"env-tok"_s, false},
        {"blank environment counts as unset", "   ", std::nullopt, "file-tok", u"file-tok"_s, false},
        {"a stored token stops the file search", nullptr, u"old-tok"_s, "file-tok", u"old-tok"_s, true},
        {"nothing anywhere", nullptr, std::nullopt, "", std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Store s;
        EnvGuard token("TILLO_ZANTO_TOKEN", c.envToken);
        // Cleared so that an origin set on the machine running the tests cannot reach the check
        // that none was stored.
        EnvGuard origin("TILLO_ZANTO_BASE_URL", nullptr);
        if (c.storedToken)
            await(s.settings.setToken(*c.storedToken));
        const QString file = s.writeFile(u"token.txt"_s, c.fileContent);
        const ProvisionedToken provisioned = await(_provisionPairing(s.settings, {file}));
        EXPECT_EQ(await(s.settings.token()), c.expected);
        EXPECT_FALSE(await(s.settings.baseUrl()).has_value());
        EXPECT_EQ(provisioned.known, c.known);
        // The returned token is compared only when it is marked as known; otherwise the caller has
        // to read storage.
        if (provisioned.known)
            EXPECT_EQ(provisioned.token, c.expected);
    }
}

TEST(StartupValues, TheTokenProvisioningReadIsNotAskedOfTheProtectedStorageAgain)
{
    Store s;
    EnvGuard token("TILLO_ZANTO_TOKEN", nullptr);
    EnvGuard origin("TILLO_ZANTO_BASE_URL", nullptr);
    await(s.settings.setToken(u"tok"_s));
    const ProvisionedToken provisioned = await(_provisionPairing(s.settings, {}));
    ASSERT_TRUE(provisioned.known);

    // From here the protected storage answers nothing: a token read again would be missing.
    s.secrets.failReads(true);
    const StartupValues values = readStartupValues(s.database, s.settings, u"C"_s, provisioned);
    EXPECT_EQ(values.token, u"tok"_s);
    EXPECT_TRUE(values.flags().hasToken);
    // Shows that the failure set above is really in force. If reads still worked, the token found
    // by the first call would prove nothing.
    EXPECT_FALSE(readStartupValues(s.database, s.settings, u"C"_s).token.has_value())
        << "without it, the token is read";
}

TEST(ProvisionPairing, OriginFromTheEnvironmentIsStoredEvenWithoutAToken)
{
    Store s;
    EnvGuard token("TILLO_ZANTO_TOKEN", nullptr);
    EnvGuard origin("TILLO_ZANTO_BASE_URL", "  https://till.example  ");
    // Stored before provisioning, so the test shows the environment replacing an origin and not
    // merely filling a gap.
    await(s.settings.setBaseUrl(u"https://old.example"_s));
    await(_provisionPairing(s.settings, {}));
    EXPECT_EQ(await(s.settings.baseUrl()), u"https://till.example"_s);
    EXPECT_FALSE(await(s.settings.token()).has_value());
}

TEST(ResolveLocale, StoredChoiceElseSystemLanguageElseFrench)
{
    struct Case
    {
        std::optional<QString> stored;
        QString system;
        QString expected;
    };
    // A stored choice must match exactly: "FR" is not accepted and the system language decides.
    // The system name is cut at the underscore and compared without regard to case, so "AR_MA"
    // gives "ar", while "en-US" with a hyphen is not recognised and ends in French. An empty
    // stored choice counts as none.
    const std::vector<Case> cases = {
        {u"ar"_s, u"en_US"_s, u"ar"_s}, {u"FR"_s, u"es_ES"_s, u"es"_s},
        {std::nullopt, u"en_GB"_s, u"en"_s}, {std::nullopt, u"es"_s, u"es"_s},
        {std::nullopt, u"en-US"_s, u"fr"_s}, {u"de"_s, u"de_DE"_s, u"fr"_s},
        {u""_s, u"AR_MA"_s, u"ar"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.system.toStdString());
        Store s;
        if (c.stored)
            await(s.settings.setLocale(*c.stored));
        EXPECT_EQ(await(_resolveLocale(s.settings, c.system)), c.expected);
    }
}

TEST(StartupValues, FirstStartOnAnEmptyDatabase)
{
    Store s;
    const StartupValues first = readStartupValues(s.database, s.settings, u"C"_s);
    // A UUID in text form has 32 hex digits and 4 hyphens.
    EXPECT_EQ(first.terminalUuid.size(), 36);
    EXPECT_FALSE(first.isHub);
    // The system name "C" is not a supported language, so French is used.
    EXPECT_EQ(first.locale, u"fr"_s);
    // The default origin passed in applies only while none is stored; the second read below is
    // given the same default and must ignore it.
    EXPECT_EQ(first.config(u"https://default.example"_s).baseUrl, u"https://default.example"_s);
    const StartupFlags flags = first.flags();
    EXPECT_FALSE(flags.hasToken);
    EXPECT_FALSE(flags.hasStaff);
    EXPECT_FALSE(flags.tableMode);
    EXPECT_FALSE(flags.resumeScreen.has_value());
    // Updates start out blocked on an empty database and are released only by a stored false.
    EXPECT_TRUE(flags.updatesBlocked);

    // The UUID is kept; the other values follow what is stored.
    await(s.table.write(u"p2p_is_hub"_s, u"1"_s));
    await(s.settings.setBaseUrl(u"  https://till.example "_s));
    await(s.settings.setStaff(Json{{"id", 3}, {"work_mode", "table"}}));
    await(s.settings.setToken(u"tok"_s));
    await(s.settings.setUpdatesBlocked(false));
    AppStateEntriesCompanion resume;
    resume.key = u"resume_screen"_s;
    resume.value = u"sales"_s;
    resume.updatedAt = QDateTime::currentDateTimeUtc();
    // The row is written straight into the table, so this test does not depend on the repository
    // that normally keeps the screen.
    await(s.database.insertOrReplace(s.database.appStateEntries(), resume));

    const StartupValues next = readStartupValues(s.database, s.settings, u"C"_s);
    EXPECT_EQ(next.terminalUuid, first.terminalUuid);
    EXPECT_TRUE(next.isHub);
    EXPECT_EQ(next.config(u"https://default.example"_s).baseUrl, u"https://till.example"_s);
    const StartupFlags stored = next.flags();
    EXPECT_TRUE(stored.hasToken);
    EXPECT_TRUE(stored.hasStaff);
    EXPECT_TRUE(stored.tableMode);
    EXPECT_EQ(stored.resumeScreen, u"sales"_s);
    EXPECT_FALSE(stored.updatesBlocked);
}

TEST(StartupValues, TableModeOnlyForTheTextTable)
{
    // The match is exact and case-sensitive, and a missing mode means no table mode. Staff count
    // as present in every row, even without an id.
    const std::vector<std::pair<Json, bool>> cases = {
        {Json{{"id", 1}}, false},
        {Json{{"work_mode", "counter"}}, false},
        {Json{{"work_mode", "table"}}, true},
        {Json{{"work_mode", "TABLE"}}, false},
    };
    for (const auto &[staff, tableMode] : cases) {
        StartupValues values;
        values.staff = staff;
        values.token = u"t"_s;
        EXPECT_EQ(values.flags().tableMode, tableMode) << staff.dump();
        EXPECT_TRUE(values.flags().hasStaff);
    }
}

TEST(StartupLog, TimeHasMillisecondsAndMicrosecondsOnlyWhenNotZero)
{
    // The date holds 42 milliseconds and the second argument adds microseconds, padded to three
    // digits: 42 and 7 give .042007.
    const QDateTime at(QDate(2024, 5, 1), QTime(9, 5, 7, 42));
    EXPECT_EQ(startupLogTime(at, 0), u"2024-05-01T09:05:07.042"_s);
    EXPECT_EQ(startupLogTime(at, 7), u"2024-05-01T09:05:07.042007"_s);
}

TEST(StartupLog, AppendsOneLinePerEntryToTheDataFolder)
{
    // Must exist before the first entry, because the log function is given no path and writes to
    // the current data folder.
    TempDataDir dir;
    _logDiagnostic(u"first"_s);
    _logDiagnostic(u"second\nline"_s);
    QFile file(dir.filePath(u"startup.log"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split(u'\n');
    // Two entries give three lines, since the break inside the second is kept, and the final line
    // break adds an empty fourth part.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].endsWith(u" first"_s));
    EXPECT_TRUE(lines[1].endsWith(u" second"_s));
    EXPECT_EQ(lines[2], u"line"_s);
    EXPECT_TRUE(lines[3].isEmpty());
    // A date such as 2024-05-01 takes ten characters, so a T at index 10 shows that the line
    // starts with its time.
    EXPECT_EQ(lines[0].indexOf(u'T'), 10);
}
