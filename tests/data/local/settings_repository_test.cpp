// ctest-parts: 3
#include "data/local/offline_credentials.h"
#include "data/local/settings_repository.h"

#include "core/errors.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/memory_sync_state_store.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own empty table, secure store and clock. Tests reach around the repository
// through table.rows and secrets.values, either to plant old or malformed values or to see exactly
// what was stored. The repository is declared last because it is built from the other members and
// must be destroyed before them.
class SettingsRepositoryTest : public ::testing::Test
{
protected:
    TempDataDir dataDir;
    MemorySyncStateStore table;
    MemorySecureStore secrets;
    FakeClock clock;
    SettingsRepository repo{table, secrets, clock, [this] { return dataDir.path(); }};

    // Replaces the whole terminal_config row, so a setting from an earlier call does not survive.
    // The argument becomes the "settings" member of the stored object.
    void setConfigSettings(const Json &settings)
    {
        table.rows[u"terminal_config"_s] = fromStd(Json{{"settings", settings}}.dump());
    }
};

} // namespace

TEST_F(SettingsRepositoryTest, EmptyTableGivesEveryDefault)
{
    // An absent row blocks updates, so permission has to be given by storing "0".
    EXPECT_TRUE(await(repo.updatesBlocked()));
    EXPECT_TRUE(await(repo.receiptPrintingEnabled()));
    EXPECT_FALSE(await(repo.printPreviewEnabled()));
    EXPECT_FALSE(await(repo.useServerLayout()));
    EXPECT_FALSE(await(repo.printPaused()));
    EXPECT_FALSE(await(repo.offlineMode()));
    EXPECT_EQ(await(repo.preparationPrintMode()), u"local"_s);
    EXPECT_EQ(await(repo.receiptPrintMode()), u"direct"_s);
    EXPECT_TRUE(await(repo.showProductImages()));
    EXPECT_TRUE(await(repo.showProductsWithoutImage()));
    EXPECT_TRUE(await(repo.sessionReportShowItems()));
    EXPECT_FALSE(await(repo.scaleEnabled()));
    EXPECT_FALSE(await(repo.scannerEnabled()));
    EXPECT_EQ(await(repo.scaleMode()), u"usb"_s);
    EXPECT_EQ(await(repo.scannerMode()), u"usb"_s);
    EXPECT_EQ(await(repo.scaleBrand()), u"aclas_os2x"_s);
    EXPECT_EQ(await(repo.scannerBrand()), u"hid_generic"_s);
    // Ports and bridge addresses come back as empty text when absent, whereas the base URL, proxy
    // and locale below give nullopt, so callers can tell "never set" from "set to blank".
    EXPECT_EQ(await(repo.scalePort()), QString());
    EXPECT_EQ(await(repo.scannerBridgeUrl()), QString());
    EXPECT_EQ(await(repo.ticketNumberMode()), u"server"_s);
    EXPECT_EQ(await(repo.pendingTicketNumberMode()), std::nullopt);
    EXPECT_EQ(await(repo.baseUrl()), std::nullopt);
    EXPECT_EQ(await(repo.networkProxy()), std::nullopt);
    EXPECT_EQ(await(repo.locale()), std::nullopt);
    EXPECT_EQ(await(repo.terminalConfig()), Json::object());
    EXPECT_EQ(await(repo.printerConfig()), Json::object());
    EXPECT_EQ(await(repo.staff()), std::nullopt);
    EXPECT_EQ(await(repo.token()), std::nullopt);
    EXPECT_EQ(await(repo.pairingAttempt()), std::nullopt);
    EXPECT_TRUE(table.rows.isEmpty()) << "readers write nothing";
}

TEST_F(SettingsRepositoryTest, FlagReadersOnStoredValues)
{
    struct Case
    {
        std::optional<QString> stored;
        bool defaultFalse;  // e.g. print preview
        bool defaultTrue;   // e.g. updates blocked
    };
    // A flag that is off by default turns on only for exactly "1", and one that is on by default
    // turns off only for exactly "0". Everything else gives the default: " 1" is not trimmed and
    // "01" is not read as a number, so print preview stays false and updates stay blocked.
    const Case cases[] = {
        {u"1"_s, true, true},   {u"0"_s, false, false},  {u""_s, false, true},
        {u"true"_s, false, true}, {u"false"_s, false, true}, {u" 1"_s, false, true},
        {u"01"_s, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored->toStdString());
        table.rows[u"print_preview_enabled"_s] = *c.stored;
        table.rows[u"zanto_updates_blocked"_s] = *c.stored;
        EXPECT_EQ(await(repo.printPreviewEnabled()), c.defaultFalse);
        EXPECT_EQ(await(repo.updatesBlocked()), c.defaultTrue);
    }
    await(repo.setUpdatesBlocked(false));
    await(repo.setScaleEnabled(true));
    EXPECT_EQ(table.rows[u"zanto_updates_blocked"_s], u"0"_s);
    EXPECT_EQ(table.rows[u"zanto_scale_enabled"_s], u"1"_s);
}

TEST_F(SettingsRepositoryTest, FlagsFromTheTerminalConfiguration)
{
    struct Case
    {
        Json entry;  // null: absent
        std::optional<QString> stored;
        bool expected;
    };
    // A stored row decides first, and the configuration counts only when there is no row. Even an
    // unusable row hides it: false in the configuration with "" or "no" stored gives true. Without
    // a row, only the JSON value false turns the flag off; the text "false" and the number 0 do
    // not.
    const Case cases[] = {
        {Json(), std::nullopt, true},        {false, std::nullopt, false},
        {true, std::nullopt, true},          {"false", std::nullopt, true},
        {0, std::nullopt, true},             {false, u""_s, true},
        {false, u"1"_s, true},               {true, u"0"_s, false},
        {false, u"no"_s, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry.dump() + " / " + c.stored.value_or(u"<none>"_s).toStdString());
        Json settings = Json::object();
        // A null entry means the key is left out of the settings altogether, not stored as null.
        if (!c.entry.is_null()) {
            settings["show_product_images"] = c.entry;
            settings["session_report_show_items"] = c.entry;
        }
        setConfigSettings(settings);
        // Both rows are removed in each round, since a value left from the previous case would
        // override the configuration under test.
        table.rows.remove(u"zanto_show_product_images"_s);
        table.rows.remove(u"zanto_session_report_show_items"_s);
        if (c.stored) {
            table.rows[u"zanto_show_product_images"_s] = *c.stored;
            table.rows[u"zanto_session_report_show_items"_s] = *c.stored;
        }
        EXPECT_EQ(await(repo.showProductImages()), c.expected);
        EXPECT_EQ(await(repo.sessionReportShowItems()), c.expected);
    }
    // A configuration that is not an object, or settings that are not one, count as empty.
    table.rows.remove(u"zanto_show_product_images"_s);
    // The array holds a false, yet it has no named settings, so the flag falls back to its default
    // of true.
    table.rows[u"terminal_config"_s] = u"{\"settings\":[false]}"_s;
    EXPECT_TRUE(await(repo.showProductImages()));
}

TEST_F(SettingsRepositoryTest, ChoicesReadAndWriteOnlyTheirList)
{
    // The comparison is case-sensitive, so "AGENT" matches no mode and reads as the default.
    table.rows[u"receipt_print_mode"_s] = u"AGENT"_s;
    EXPECT_EQ(await(repo.receiptPrintMode()), u"direct"_s);
    // The writer applies the list as well: an unknown mode is replaced by the default before it
    // reaches the table, not just hidden on reading.
    await(repo.setReceiptPrintMode(u"anything"_s));
    EXPECT_EQ(table.rows[u"receipt_print_mode"_s], u"direct"_s);
    await(repo.setReceiptPrintMode(u"agent"_s));
    EXPECT_EQ(await(repo.receiptPrintMode()), u"agent"_s);

    for (const QString &mode : {u"auto"_s, u"local"_s, u"direct"_s, u"agent"_s}) {
        await(repo.setPreparationPrintMode(mode));
        EXPECT_EQ(await(repo.preparationPrintMode()), mode);
    }
    // "direct" is an accepted mode but "Direct" is not, so the row gets this setting's own
    // default, "local", rather than the mode that was nearly named.
    await(repo.setPreparationPrintMode(u"Direct"_s));
    EXPECT_EQ(table.rows[u"preparation_print_mode"_s], u"local"_s);

    // Choices are not trimmed either: the trailing space is enough to make the value unknown, and
    // the reader gives "usb".
    table.rows[u"zanto_scanner_mode"_s] = u"bridge "_s;
    EXPECT_EQ(await(repo.scannerMode()), u"usb"_s);
    await(repo.setScaleMode(u"bluetooth"_s));
    EXPECT_EQ(await(repo.scaleMode()), u"bluetooth"_s);
}

TEST_F(SettingsRepositoryTest, TextsAreTrimmedWhereTheKeySaysSo)
{
    // A blank proxy reads back as empty text and not as nullopt, so a proxy deliberately set to
    // nothing stays distinct from one never set.
    await(repo.setNetworkProxy(u"   "_s));
    EXPECT_EQ(await(repo.networkProxy()), QString());
    await(repo.setNetworkProxy(u" http://10.0.0.1:3128 "_s));
    EXPECT_EQ(await(repo.networkProxy()), u"http://10.0.0.1:3128"_s);
    // The base URL is the exception here: it comes back with its surrounding spaces, so its users
    // get exactly what was entered.
    await(repo.setBaseUrl(u" https://x.example "_s));
    EXPECT_EQ(await(repo.baseUrl()), u" https://x.example "_s);

    // A brand made of spaces is empty once trimmed and then counts as missing, which gives the
    // default brand.
    table.rows[u"zanto_scale_brand"_s] = u"   "_s;
    EXPECT_EQ(await(repo.scaleBrand()), u"aclas_os2x"_s);
    table.rows[u"zanto_scanner_brand"_s] = u" zebra "_s;
    EXPECT_EQ(await(repo.scannerBrand()), u"zebra"_s);
    table.rows[u"zanto_scale_port"_s] = u" /dev/ttyUSB0 "_s;
    EXPECT_EQ(await(repo.scalePort()), u"/dev/ttyUSB0"_s);
    // The row itself is checked, which shows that this writer trims before storing. The brand and
    // port rows above were planted untrimmed, so there the trimming happens on reading.
    await(repo.setScannerBridgeUrl(u" http://127.0.0.1:9000 "_s));
    EXPECT_EQ(table.rows[u"zanto_scanner_bridge_url"_s], u"http://127.0.0.1:9000"_s);
}

TEST_F(SettingsRepositoryTest, MapsAndServerClockSurviveMalformedValues)
{
    // "[]" and "42" are valid JSON but not objects. They are treated like broken text: both maps
    // read as empty, and the server time equals the local clock because no offset is found.
    for (const QString &stored : {u""_s, u"[]"_s, u"not json"_s, u"{\"a\":"_s, u"42"_s}) {
        table.rows[u"terminal_config"_s] = stored;
        table.rows[u"printer_config"_s] = stored;
        EXPECT_EQ(await(repo.terminalConfig()), Json::object()) << stored.toStdString();
        EXPECT_EQ(await(repo.printerConfig()), Json::object());
        EXPECT_EQ(await(repo.serverNow()), clock.nowLocal());
    }
    const Json printer = {{"ip", "127.0.0.1"}, {"port", 9100}};
    await(repo.setPrinterConfig(printer));
    EXPECT_EQ(await(repo.printerConfig()), printer);

    struct Case
    {
        Json offset;
        qint64 seconds;
    };
    // Fractions are cut towards zero, so 3600.9 gives 3600 and -0.5 gives 0 rather than -1. A
    // missing offset, a text such as "60", and numbers as large as 1e12 or 1e300 count as no
    // offset, which keeps an absurd value from moving the clock or overflowing the conversion to
    // whole seconds.
    const Case cases[] = {{3600.9, 3600}, {-30, -30}, {-0.5, 0},   {Json(), 0},
                          {"60", 0},      {1e300, 0}, {1e12, 0}};
    for (const auto &c : cases) {
        await(repo.saveTerminalConfig(Json{{"server_offset_seconds", c.offset}}));
        EXPECT_EQ(await(repo.serverNow()), clock.nowLocal().addSecs(c.seconds)) << c.offset.dump();
    }
}

TEST_F(SettingsRepositoryTest, TicketNumberModeFollowsStoredPendingAndServer)
{
    EXPECT_EQ(SettingsRepository::ticketNumberModeFromConfig(
                  Json{{"settings", {{"ticket_number_mode", "local"}}}}),
              u"local"_s);
    // Settings that are not an object, a wrongly cased mode and a value of the wrong type all end
    // in "server", without an exception.
    for (const Json &config : {Json::object(), Json{{"settings", "x"}},
                               Json{{"settings", {{"ticket_number_mode", "LOCAL"}}}},
                               Json{{"settings", {{"ticket_number_mode", true}}}}})
        EXPECT_EQ(SettingsRepository::ticketNumberModeFromConfig(config), u"server"_s);

    // The configuration says "local" throughout, so the reads below show which source wins: an
    // unknown stored mode is passed over in its favour, while a valid stored "server" beats it.
    setConfigSettings({{"ticket_number_mode", "local"}});
    table.rows[u"ticket_number_mode"_s] = u"LOCAL"_s;
    EXPECT_EQ(await(repo.ticketNumberMode()), u"local"_s) << "falls back to the configuration";
    table.rows[u"ticket_number_mode"_s] = u"server"_s;
    EXPECT_EQ(await(repo.ticketNumberMode()), u"server"_s);

    // A pending choice is never overwritten by the server.
    await(repo.setPendingTicketNumberMode(u"server"_s));
    // While a choice is pending, this call leaves both rows as they are. The same call after the
    // pending row is cleared does change the mode to "local".
    await(repo.adoptServerTicketNumberMode(u"local"_s));
    EXPECT_EQ(table.rows[u"ticket_number_mode"_s], u"server"_s);
    EXPECT_EQ(await(repo.pendingTicketNumberMode()), u"server"_s);
    await(repo.clearPendingTicketNumberMode());
    // Clearing removes the row instead of leaving an empty value behind.
    EXPECT_FALSE(table.rows.contains(u"ticket_number_mode_pending"_s));
    await(repo.adoptServerTicketNumberMode(u"local"_s));
    EXPECT_EQ(await(repo.ticketNumberMode()), u"local"_s);
    // An unknown mode from the server is normalised before storing, so the row changes from
    // "local" to "server" and never holds the unknown text.
    await(repo.adoptServerTicketNumberMode(u"whatever"_s));
    EXPECT_EQ(table.rows[u"ticket_number_mode"_s], u"server"_s);

    // A pending value with the wrong case reads as no pending choice at all; unlike the mode
    // itself, it has no default to fall back on.
    table.rows[u"ticket_number_mode_pending"_s] = u"Local"_s;
    EXPECT_EQ(await(repo.pendingTicketNumberMode()), std::nullopt);
}

TEST_F(SettingsRepositoryTest, DatabaseFailureReachesTheCaller)
{
    // A failing table must not look like an empty one. If readers turned the error into defaults,
    // a broken database would pass for a fresh terminal with no staff and no token.
    table.failing = true;
    EXPECT_THROW(await(repo.updatesBlocked()), DatabaseError);
    EXPECT_THROW(await(repo.terminalConfig()), DatabaseError);
    EXPECT_THROW(await(repo.setReceiptPrintMode(u"agent"_s)), DatabaseError);
    EXPECT_THROW(await(repo.staff()), DatabaseError);
    // The secure store was empty, so the token read had to reach the table.
    EXPECT_THROW(await(repo.token()), DatabaseError);
}

TEST_F(SettingsRepositoryTest, LegacySecretRowsMoveToTheSecureStore)
{
    const QString keys[] = {u"zanto_terminal_token"_s, u"zanto_staff_token"_s,
                            u"zanto_pairing_attempt"_s, u"zanto_offline_credentials"_s};
    table.rows[keys[0]] = u"term-token-1"_s;
    table.rows[keys[1]] = u"staff-token-1"_s;
    table.rows[keys[2]] = u"{\"uuid\":\"u1\",\"secret\":\"claim\"}"_s;
    // The move does not depend on the content: text that cannot be parsed yields no staff member,
    // yet it still leaves the table for the secure store.
    table.rows[keys[3]] = u"not json"_s;

    EXPECT_EQ(await(repo.token()), u"term-token-1"_s);
    EXPECT_EQ(await(repo.staffToken()), u"staff-token-1"_s);
    EXPECT_EQ((*await(repo.pairingAttempt()))["secret"], "claim");
    EXPECT_EQ(await(repo.findOfflineStaff(u"1234"_s, u"pin"_s)), std::nullopt);
    // Each reader above has moved its own row as a side effect, so both sides are checked for all
    // four keys.
    for (const auto &key : keys) {
        EXPECT_FALSE(table.rows.contains(key)) << key.toStdString();
        EXPECT_TRUE(secrets.values.contains(key)) << key.toStdString();
    }
    EXPECT_EQ(await(repo.token()), u"term-token-1"_s) << "second read comes from the store";

    // A store that refuses the move keeps the row and still gives the value.
    table.rows[u"zanto_staff_token"_s] = u"staff-token-2"_s;
    // The earlier read left a token in the store, and it would answer before the new row does.
    // Removing it forces the next read to go to the table.
    secrets.values.remove(u"zanto_staff_token"_s);
    secrets.failWrites(true);
    EXPECT_EQ(await(repo.staffToken()), u"staff-token-2"_s);
    EXPECT_EQ(table.rows[u"zanto_staff_token"_s], u"staff-token-2"_s);
    secrets.failWrites(false);
    // The failed move is simply tried again on the next read, and the row is deleted only now that
    // the store has accepted the value.
    EXPECT_EQ(await(repo.staffToken()), u"staff-token-2"_s);
    EXPECT_FALSE(table.rows.contains(u"zanto_staff_token"_s));

    // An unreadable store counts as empty for that read and deletes nothing.
    secrets.failReads(true);
    EXPECT_EQ(await(repo.token()), std::nullopt);
    secrets.failReads(false);
    EXPECT_EQ(await(repo.token()), u"term-token-1"_s);
}

TEST_F(SettingsRepositoryTest, SecretWritesNeverFallBackToTheTable)
{
    // Writing a new token must also drop the old row. If it stayed, it would be picked up as the
    // current token once the store's entry was gone.
    table.rows[u"zanto_terminal_token"_s] = u"old"_s;
    await(repo.setToken(u"new-token"_s));
    EXPECT_FALSE(table.rows.contains(u"zanto_terminal_token"_s));
    EXPECT_EQ(secrets.values[u"zanto_terminal_token"_s], u"new-token"_s);

    // Unlike the readers, the writers report a failing store to the caller. Keeping the secret in
    // the table instead would put it in the database files.
    secrets.failAll(true);
    EXPECT_THROW(await(repo.setToken(u"other-token"_s)), SecureStoreError);
    EXPECT_THROW(await(repo.setStaffToken(u"other-token"_s)), SecureStoreError);
    EXPECT_THROW(await(repo.savePairingAttempt(Json{{"secret", "other-token"}})), SecureStoreError);
    // Clearing fails loudly too, so a caller does not take the token for deleted while the store
    // may still hold it.
    EXPECT_THROW(await(repo.clearToken()), SecureStoreError);
    EXPECT_THROW(await(repo.rememberOfflineCredential(u"1"_s, u"pin"_s, Json{{"id", 1}})),
                 SecureStoreError);
    for (const auto &value : table.rows)
        EXPECT_FALSE(value.contains(u"other-token"_s));
    EXPECT_TRUE(table.rows.isEmpty());
}

TEST_F(SettingsRepositoryTest, TokensCountOnlyAsVisibleAscii)
{
    struct Case
    {
        QString stored;
        bool usable;
    };
    // Usable tokens consist of visible ASCII characters. Empty text, a space, a tab, a line break
    // or an accented letter makes the whole token unusable; it is not shortened or repaired.
    const Case cases[] = {{u"abc.DEF-123_~!"_s, true}, {u""_s, false},     {u"abc def"_s, false},
                          {u"abc\r\nX-Evil: 1"_s, false}, {u"tökén"_s, false}, {u"abc\t"_s, false}};
    for (const auto &c : cases) {
        await(repo.setToken(c.stored));
        await(repo.setStaffToken(c.stored));
        // The check sits in the readers: setToken stores "abc def" as given, and token() then
        // reports no token.
        EXPECT_EQ(secrets.values[u"zanto_terminal_token"_s], c.stored) << "stored unchanged";
        EXPECT_EQ(await(repo.token()).has_value(), c.usable) << c.stored.toStdString();
        EXPECT_EQ(await(repo.staffToken()).has_value(), c.usable) << c.stored.toStdString();
    }
}

TEST_F(SettingsRepositoryTest, ClearTokenDeletesTokenFilesItCan)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    // The candidates depend on HOME, so it points to a temporary directory while files are created
    // and deleted here.
    qputenv("HOME", home.path().toUtf8());
    const auto paths = repo._tokenFileCandidates();
    // The count is asserted before indexing, because paths[2] exists only when HOME is set.
    ASSERT_EQ(paths.size(), 3);
    EXPECT_EQ(paths[0], dataDir.path() + u"/token.txt"_s);
    EXPECT_EQ(paths[2], home.path() + u"/tillo-zanto/token.txt"_s);

    QFile(paths[0]).open(QIODevice::WriteOnly);
    // A directory under the name of the token file cannot be removed as a file.
    QDir(home.path()).mkpath(u"tillo-zanto/token.txt"_s);
    // One candidate is now a deletable file and another a directory that cannot be removed as a
    // file. clearToken must delete the first, put up with the second, and still remove the token
    // from the secure store.
    await(repo.setToken(u"tok"_s));
    EXPECT_NO_THROW(await(repo.clearToken()));
    EXPECT_FALSE(QFile::exists(paths[0]));
    EXPECT_EQ(await(repo.token()), std::nullopt);
    EXPECT_FALSE(secrets.values.contains(u"zanto_terminal_token"_s));

    // Without HOME the candidates based on it drop out, leaving two instead of three.
    qunsetenv("HOME");
    EXPECT_EQ(repo._tokenFileCandidates().size(), 2);
    qputenv("HOME", oldHome);
}

TEST_F(SettingsRepositoryTest, StaffRecordAndPairingAttemptReaders)
{
    // The same texts go to both places, as the staff record lives in the table and the pairing
    // attempt in the secure store. The quoted "x" is valid JSON but not an object, so it counts as
    // absent like the rest.
    for (const QString &stored : {u""_s, u"[]"_s, u"not json"_s, u"\"x\""_s}) {
        table.rows[u"staff_session"_s] = stored;
        secrets.values[u"zanto_pairing_attempt"_s] = stored;
        EXPECT_EQ(await(repo.staff()), std::nullopt) << stored.toStdString();
        EXPECT_EQ(await(repo.pairingAttempt()), std::nullopt) << stored.toStdString();
    }
    const Json staff = {{"id", 7}, {"work_mode", "table"}, {"permissions", {"a", "b"}}};
    await(repo.setStaff(staff));
    EXPECT_EQ(await(repo.staff()), staff);
    const Json attempt = {{"uuid", "u"}, {"code", "C"}, {"pair_url", ""}, {"secret", "s"},
                          {"device_uuid", "d"}};
    await(repo.savePairingAttempt(attempt));
    EXPECT_EQ(await(repo.pairingAttempt()), attempt);
    await(repo.clearPairingAttempt());
    EXPECT_EQ(await(repo.pairingAttempt()), std::nullopt);
}

TEST_F(SettingsRepositoryTest, OfflineCredentialsThroughTheRepository)
{
    // An unreadable map in the oldest place must not stop new credentials from being remembered;
    // the first successful save clears it away.
    secrets.values[u"zanto_offline_credentials"_s] = u"not json"_s;
    await(repo.rememberOfflineCredential(u" 1234 "_s, u"pin"_s, Json{{"id", 1}}));
    // This is the same credential as the one above: the login is trimmed and "PIN" equals "pin".
    // Member 2 therefore takes it over from member 1, and looking up 1234 gives id 2.
    await(repo.rememberOfflineCredential(u"1234"_s, u"PIN"_s, Json{{"id", 2}}));
    await(repo.rememberOfflineCredential(u"Amina@Example.ma"_s, u"password"_s, Json{{"id", 3}},
                                         u"Pw0rd!"_s));
    await(repo.setStaffToken(u"staff-tok"_s));
    await(repo.setStaff(Json{{"id", 2}}));

    EXPECT_EQ((*await(repo.findOfflineStaff(u"1234"_s, u"pin"_s)))["id"], 2);
    EXPECT_EQ((*await(repo.findOfflineStaff(u"amina@example.MA "_s, u"password"_s, u"Pw0rd!"_s)))
                  ["id"],
              3);
    // The e-mail address is compared without regard to case, but the password is not: "Pw0rd!"
    // signs in and "pw0rd!" does not.
    EXPECT_EQ(await(repo.findOfflineStaff(u"amina@example.ma"_s, u"password"_s, u"pw0rd!"_s)),
              std::nullopt);

    // Signing out removes the staff record from the table and the staff token from the secure
    // store in one call.
    await(repo.clearStaff());
    EXPECT_EQ(await(repo.staff()), std::nullopt);
    EXPECT_EQ(await(repo.staffToken()), std::nullopt);
    EXPECT_EQ((*await(repo.findOfflineStaff(u"1234"_s, u"pin"_s)))["id"], 2)
        << "signing out keeps the offline records";

    // One entry per member; the PIN now signs in member 2 only, so member 1 has none left.
    EXPECT_FALSE(secrets.values.contains(u"zanto_offline_credentials"_s)) << "the unreadable old map is gone";
    EXPECT_FALSE(secrets.values.contains(u"zanto_offline_credential_1"_s));
    for (const QString &key : {u"zanto_offline_credential_2"_s, u"zanto_offline_credential_3"_s}) {
        const QString stored = secrets.values.value(key);
        // Each entry holds one record, in which neither the password nor the e-mail login can be
        // read in any casing of the name.
        EXPECT_EQ(Json::parse(toStd(stored)).size(), 1u) << key.toStdString();
        EXPECT_FALSE(stored.contains(u"Pw0rd!"_s));
        EXPECT_FALSE(stored.contains(u"amina"_s, Qt::CaseInsensitive));
    }
    // The index names the entries by text, not by number. Member 1 is missing from it because its
    // only credential went to member 2.
    EXPECT_EQ(Json::parse(toStd(secrets.values.value(u"zanto_offline_index"_s)))["entries"],
              (Json{"2", "3"}));
    EXPECT_TRUE(table.rows.isEmpty());
}

TEST_F(SettingsRepositoryTest, EveryMemberOfALargeTeamSignsInOfflineByPinAndEmail)
{
    const int team = 40;
    // With 300 characters of rights in each of 80 records, the records alone carry 24,000
    // characters, which is why the size of each stored value is checked further down.
    const std::string rights(300, 'r'); // a realistic staff map with its rights
    const auto member = [&](int id) {
        return Json{{"id", id}, {"name", "Membre"}, {"permissions", rights}};
    };
    const auto email = [](int id) -> QString { return u"membre"_s + QString::number(id) + u"@example.ma"_s; };
    // Each member signs in by PIN, then by e-mail: the e-mail sign-in must not replace the PIN.
    for (int id = 1; id <= team; ++id) {
        // PINs run from 1001 to 1040, so member 8 has 1008 and member 9 has 1009; the takeover
        // below relies on this.
        await(repo.rememberOfflineCredential(QString::number(1000 + id), u"pin"_s, member(id)));
        await(repo.rememberOfflineCredential(email(id), u"password"_s, member(id), u"Pw-"_s + QString::number(id)));
    }
    for (int id = 1; id <= team; ++id) {
        const auto byPin = await(repo.findOfflineStaff(QString::number(1000 + id), u"pin"_s));
        const auto byEmail = await(repo.findOfflineStaff(email(id), u"password"_s, u"Pw-"_s + QString::number(id)));
        // Both results are dereferenced next, so a missing one has to stop the test here.
        ASSERT_TRUE(byPin && byEmail) << id;
        EXPECT_EQ((*byPin)["id"], id);
        EXPECT_EQ((*byEmail)["id"], id);
    }
    // The limit applies to each stored value, the index included, and is measured in UTF-8 bytes
    // rather than characters.
    for (auto it = secrets.values.cbegin(); it != secrets.values.cend(); ++it)
        EXPECT_LE(it.value().toUtf8().size(), OfflineCredentials::kMaxStoredBytes) << it.key().toStdString();

    // A new PIN is a credential of its own: the older one keeps working until it signs in again.
    await(repo.rememberOfflineCredential(u"9999"_s, u"pin"_s, member(7)));
    // Member 7 now has three credentials: two PINs and an e-mail login.
    EXPECT_EQ((*await(repo.findOfflineStaff(u"1007"_s, u"pin"_s)))["id"], 7);
    EXPECT_EQ((*await(repo.findOfflineStaff(u"9999"_s, u"pin"_s)))["id"], 7);
    // A credential that signs in someone else is replaced, wherever its record was.
    await(repo.rememberOfflineCredential(u"1008"_s, u"pin"_s, member(9)));
    EXPECT_EQ((*await(repo.findOfflineStaff(u"1008"_s, u"pin"_s)))["id"], 9);
    // Member 8 lost the PIN 1008 to member 9 but keeps the e-mail login, because a takeover
    // removes just the one record.
    EXPECT_EQ((*await(repo.findOfflineStaff(email(8), u"password"_s, u"Pw-8"_s)))["id"], 8);
    // A newer sign-in by the same credential replaces its record in place.
    await(repo.rememberOfflineCredential(u"1009"_s, u"pin"_s, Json{{"id", 9}, {"name", "Renamed"}}));
    EXPECT_EQ((*await(repo.findOfflineStaff(u"1009"_s, u"pin"_s)))["name"], "Renamed");
    // Forty members with two credentials make 80 entries, and the PIN 9999 adds one. Moving 1008
    // removes an entry and adds another, and renewing 1009 reuses its own, so the count stays at
    // 81.
    EXPECT_EQ(Json::parse(toStd(secrets.values.value(u"zanto_offline_index"_s)))["entries"].size(),
              static_cast<size_t>(2 * team + 1));
}

TEST_F(SettingsRepositoryTest, TheIndexStaysWithinTheStoreLimitByForgettingTheOldestCredentials)
{
    // Member ids of 19 digits: about 115 entries fill the index.
    const int members = 125;
    // Adding 1 to 125 to this base keeps every id at 19 digits and within the range of a 64-bit
    // integer.
    const qint64 base = 1000000000000000000LL;
    for (int id = 1; id <= members; ++id)
        await(repo.rememberOfflineCredential(QString::number(100000 + id), u"pin"_s, Json{{"id", base + id}}));
    const QString index = secrets.values.value(u"zanto_offline_index"_s);
    EXPECT_LE(index.toUtf8().size(), OfflineCredentials::kMaxStoredBytes);
    const qsizetype kept = Json::parse(toStd(index))["entries"].size();
    EXPECT_LT(kept, members);
    // Every member has one credential here, so the store must hold one value per kept entry plus
    // the index. With 115 kept, that is 116; a higher count would mean that a dropped entry left
    // its record behind.
    EXPECT_EQ(secrets.values.size(), kept + 1) << "a forgotten entry leaves the store";
    // The first credential remembered is gone and the last one, 100125, still signs in, which
    // shows from which end the index is cut.
    EXPECT_EQ(await(repo.findOfflineStaff(u"100001"_s, u"pin"_s)), std::nullopt);
    EXPECT_EQ((*await(repo.findOfflineStaff(QString::number(100000 + members), u"pin"_s)))["id"], base + members);
}

TEST_F(SettingsRepositoryTest, RecordsOfTheEarlierLayoutsStillSignInUntilTheirCredentialSignsInAgain)
{
    // The single map of the oldest layout.
    OfflineCredentials legacy;
    // The old map is built with OfflineCredentials itself, so its text has the form the repository
    // parses. remember() reports whether it accepted the record, and the test is pointless without
    // both.
    ASSERT_TRUE(legacy.remember(u"pin"_s, u"5555"_s, std::nullopt, Json{{"id", 5}}, QDateTime::currentDateTimeUtc()));
    ASSERT_TRUE(legacy.remember(u"pin"_s, u"6666"_s, std::nullopt, Json{{"id", 6}}, QDateTime::currentDateTimeUtc()));
    secrets.values[u"zanto_offline_credentials"_s] = legacy.toText();
    // An entry per member with its index, as the previous layout wrote them.
    await(repo.rememberOfflineCredential(u"7777"_s, u"pin"_s, Json{{"id", 7}}));
    Json index = Json::parse(toStd(secrets.values.value(u"zanto_offline_index"_s)));
    // The previous layout differs here in the name of the list, so renaming "entries" to "members"
    // turns the fresh index into an old one while the record of member 7 stays as written.
    index["members"] = index["entries"];
    index.erase("entries");
    secrets.values[u"zanto_offline_index"_s] = fromStd(index.dump());

    EXPECT_EQ((*await(repo.findOfflineStaff(u"5555"_s, u"pin"_s)))["id"], 5);
    EXPECT_EQ((*await(repo.findOfflineStaff(u"7777"_s, u"pin"_s)))["id"], 7);
    // Another credential of the same members leaves their earlier records alone.
    await(repo.rememberOfflineCredential(u"5550"_s, u"pin"_s, Json{{"id", 5}}));
    await(repo.rememberOfflineCredential(u"seven@example.ma"_s, u"password"_s, Json{{"id", 7}}, u"pw"_s));
    // Records from the old map, the renamed index and the new entries must answer side by side;
    // 6666 has not signed in again and can come only from the old map.
    for (const auto &[pin, id] : {std::pair{u"5555"_s, 5}, {u"5550"_s, 5}, {u"6666"_s, 6}, {u"7777"_s, 7}})
        EXPECT_EQ((*await(repo.findOfflineStaff(pin, u"pin"_s)))["id"], id) << pin.toStdString();
    EXPECT_EQ((*await(repo.findOfflineStaff(u"seven@example.ma"_s, u"password"_s, u"pw"_s)))["id"], 7);
    // Both old records are still in the map: 5550 belongs to member 5 too, but it is a different
    // credential from 5555.
    EXPECT_EQ(OfflineCredentials::fromText(secrets.values.value(u"zanto_offline_credentials"_s)).size(), 2);

    // The same credential again: its old record goes and the new one answers.
    await(repo.rememberOfflineCredential(u"5555"_s, u"pin"_s, Json{{"id", 5}, {"name", "new"}}));
    EXPECT_EQ((*await(repo.findOfflineStaff(u"5555"_s, u"pin"_s)))["name"], "new");
    // The map shrinks from two records to one: 5555 now has an entry of its own, and 6666 stays
    // until it signs in again.
    EXPECT_EQ(OfflineCredentials::fromText(secrets.values.value(u"zanto_offline_credentials"_s)).size(), 1);
}

namespace {
// This is a global because Qt takes a plain function as message handler, which cannot capture a
// local list. The test clears it before use.
QStringList g_logged;
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logged << message;
}
} // namespace

TEST_F(SettingsRepositoryTest, NoSecretReachesTheLogOrAnErrorText)
{
    g_logged.clear();
    const auto previous = qInstallMessageHandler(collect);
    // Each text here is passed to the repository below, as a token, a pairing secret, a password
    // or a PIN, so none may show up in a log line or an error.
    const QStringList secretTexts = {u"legacy-term-tok"_s, u"new-term-tok"_s, u"staff-tok-9"_s,
                                     u"claim-secret-5"_s, u"Pw0rd-secret"_s, u"98765"_s};
    QStringList errors;
    // Takes tasks of differing result types, drops the result and keeps the message of a
    // ZantoError. Calls that are expected to fail therefore do not end the test, while an
    // exception of another type still does.
    const auto attempt = [&](auto task) {
        try {
            await(std::move(task));
        } catch (const ZantoError &error) {
            errors << error.message();
        }
    };

    table.rows[u"zanto_terminal_token"_s] = u"legacy-term-tok"_s;
    // First every call meets a failing store, which exercises the warnings and error texts; after
    // failAll(false) most of them run again to cover the successful paths.
    secrets.failAll(true);
    attempt(repo.token());
    attempt(repo.setToken(u"new-term-tok"_s));
    attempt(repo.setStaffToken(u"staff-tok-9"_s));
    attempt(repo.savePairingAttempt(Json{{"secret", "claim-secret-5"}}));
    attempt(repo.rememberOfflineCredential(u"a@b.ma"_s, u"password"_s, Json{{"id", 1}},
                                           u"Pw0rd-secret"_s));
    attempt(repo.findOfflineStaff(u"98765"_s, u"pin"_s));
    attempt(repo.clearToken());
    secrets.failAll(false);
    attempt(repo.token());
    attempt(repo.setToken(u"new-term-tok"_s));
    attempt(repo.rememberOfflineCredential(u"98765"_s, u"pin"_s, Json{{"id", 2}}));
    attempt(repo.findOfflineStaff(u"98765"_s, u"pin"_s));
    attempt(repo.clearToken());
    // The previous handler returns before the checks, so the list no longer grows while it is
    // being searched.
    qInstallMessageHandler(previous);

    // Both lists must hold something, or the search for secrets below would pass without having
    // looked at a single line.
    EXPECT_FALSE(g_logged.isEmpty()) << "the failures above are logged";
    EXPECT_FALSE(errors.isEmpty());
    for (const QString &secret : secretTexts) {
        for (const QString &line : g_logged + errors)
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    }
    EXPECT_TRUE(table.rows.isEmpty()) << "the legacy row moved and nothing else was written";
}
