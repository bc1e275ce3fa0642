/*
 * Runs a SettingsRepository on a ZantoDatabase in a temporary directory, while its secrets go to
 * an in-memory secure store. Values go in through the repository or straight into the settings
 * table, and are then read back from the repository, the table, the secure store and the raw bytes
 * on disk. Searching those bytes shows whether a secret was ever left in a database file, both
 * after closing and while the database is still open. The last test makes one write of a group
 * fail and checks that the earlier ones are undone.
 */
#include "data/local/data_directory.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Subfolders are not searched, but hidden files are. A file that cannot be opened is skipped
// without an error, so callers first assert that the result is not empty; otherwise a check that a
// secret is absent would pass on nothing.
QByteArray everyFileBelow(const QString &folder)
{
    QByteArray all;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            all += file.readAll();
    }
    return all;
}

} // namespace

TEST(SettingsOnTheDatabase, ValuesRoundTripAndSecretsNeverReachTheDatabaseFiles)
{
    TempDataDir dir;
    const QString terminalToken = u"term-SECRET-7f3a9c"_s;
    const QString staffToken = u"staff-SECRET-51bd0e"_s;
    const QString legacyToken = u"legacy-SECRET-c0ffee"_s;
    {
        // The inner scope ends the database and its users before the files are read, while the
        // directory declared outside still exists.
        ZantoDatabase db(_openConnection());
        DatabaseSyncStateStore table(db);
        MemorySecureStore secrets;
        FakeClock clock;
        SettingsRepository settings(table, secrets, clock, [] { return dataDirectory(); });

        await(settings.setBaseUrl(u"https://till.example"_s));
        EXPECT_EQ(await(settings.baseUrl()), u"https://till.example"_s);
        await(settings.setToken(terminalToken));
        await(settings.setStaffToken(staffToken));
        EXPECT_EQ(await(settings.token()), terminalToken);
        EXPECT_EQ(await(settings.staffToken()), staffToken);

        // A token an older version left in the settings table moves to protected storage.
        await(settings.clearToken());
        // Writing through the table goes around the repository and so imitates an old row. The
        // token was cleared just before because a value in the secure store would win over the
        // row.
        await(table.write(u"zanto_terminal_token"_s, legacyToken));
        // The read itself performs the move: it returns the old value, stores it in the secure
        // store and deletes the row.
        EXPECT_EQ(await(settings.token()), legacyToken);
        EXPECT_FALSE(await(table.read(u"zanto_terminal_token"_s)).has_value());
        EXPECT_EQ(await(secrets.read(u"zanto_terminal_token"_s)), legacyToken);
        db.close();
    }
    const QByteArray files = everyFileBelow(dir.path());
    ASSERT_FALSE(files.isEmpty());
    // An ordinary setting must be found in the bytes, which proves that the search below looks at
    // the files where settings really end up.
    EXPECT_TRUE(files.contains("till.example"));
    for (const QString &secret : {terminalToken, staffToken, legacyToken})
        EXPECT_FALSE(files.contains(secret.toUtf8())) << secret.toStdString();
}

// The copies a secret leaves behind while the database stays open: the freed page in the main
// file and the page images in the write-ahead log.
TEST(SettingsOnTheDatabase, AMovedSecretLeavesNoCopyInTheOpenDatabaseFiles)
{
    TempDataDir dir;
    const QString legacyTerminal = u"legacy-term-SECRET-0a1b2c"_s;
    const QString legacyStaff = u"legacy-staff-SECRET-3d4e5f"_s;
    ZantoDatabase db(_openConnection());
    DatabaseSyncStateStore table(db);
    MemorySecureStore secrets;
    FakeClock clock;
    SettingsRepository settings(table, secrets, clock, [] { return dataDirectory(); });
    await(settings.setBaseUrl(u"https://till.example"_s));

    // One row that moves, and one whose value protected storage already holds.
    await(table.write(u"zanto_terminal_token"_s, legacyTerminal));
    await(table.write(u"zanto_staff_token"_s, legacyStaff));
    // Row and store now disagree on the staff token. The store's value wins, and the outdated row
    // is still deleted by the read.
    secrets.values[u"zanto_staff_token"_s] = u"newer-staff-token"_s;
    EXPECT_EQ(await(settings.token()), legacyTerminal);
    EXPECT_EQ(await(settings.staffToken()), u"newer-staff-token"_s);
    EXPECT_FALSE(await(table.read(u"zanto_terminal_token"_s)).has_value());
    EXPECT_FALSE(await(table.read(u"zanto_staff_token"_s)).has_value());

    // The files are read before close(), since closing the last connection can fold the
    // write-ahead log into the main file and remove it.
    const QByteArray files = everyFileBelow(dir.path());
    ASSERT_FALSE(files.isEmpty());
    for (const QString &secret : {legacyTerminal, legacyStaff})
        EXPECT_FALSE(files.contains(secret.toUtf8())) << secret.toStdString();
    db.close();
}

TEST(SettingsOnTheDatabase, PrinterSettingsAreWrittenTogetherOrNotAtAll)
{
    TempDataDir dir;
    ZantoDatabase db(_openConnection());
    DatabaseSyncStateStore table(db);
    MemorySecureStore secrets;
    FakeClock clock;
    SettingsRepository settings(table, secrets, clock, [] { return dataDirectory(); });

    PrinterSettingsValues values;
    values.printerConfig = {{"connection", "network"}, {"host", "10.0.0.5"}, {"port", 9100}};
    values.receiptPrintMode = u"agent"_s;
    values.receiptPrintingEnabled = false;
    values.printPreviewEnabled = true;
    values.useServerLayout = true;
    values.preparationPrintMode = u"kitchen"_s;
    await(settings.savePrinterSettings(values));
    EXPECT_EQ(await(settings.printerConfig()), values.printerConfig);
    EXPECT_EQ(await(table.read(u"printer_config"_s)), u"{\"connection\":\"network\",\"host\":\"10.0.0.5\",\"port\":9100}"_s);
    EXPECT_EQ(await(table.read(u"receipt_print_mode"_s)), u"agent"_s);
    EXPECT_EQ(await(table.read(u"receipt_printing_enabled"_s)), u"0"_s);
    EXPECT_EQ(await(table.read(u"print_preview_enabled"_s)), u"1"_s);
    EXPECT_EQ(await(table.read(u"zanto_use_server_layout"_s)), u"1"_s);
    EXPECT_EQ(await(table.read(u"preparation_print_mode"_s)), u"local"_s) << "an unknown mode is stored as local";

    // The last write refused: none of the six is changed.
    await(db.run([](Connection &c) {
        // ABORT undoes just the refused statement, so the earlier writes disappear only if
        // savePrinterSettings rolls back its whole transaction.
        c.query(u"CREATE TEMP TRIGGER refuse_mode BEFORE INSERT ON sync_state_entries "
                u"WHEN NEW.key = 'preparation_print_mode' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    }));
    PrinterSettingsValues changed = values;
    // Both changed fields differ from the first save, so a partial write would show up in the two
    // reads after the failure.
    changed.printerConfig = {{"connection", "usb"}};
    changed.receiptPrintMode = u"direct"_s;
    EXPECT_ANY_THROW(await(settings.savePrinterSettings(changed)));
    EXPECT_EQ(await(settings.printerConfig()), values.printerConfig);
    EXPECT_EQ(await(table.read(u"receipt_print_mode"_s)), u"agent"_s);
    db.close();
}
