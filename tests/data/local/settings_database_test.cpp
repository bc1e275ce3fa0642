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
        await(table.write(u"zanto_terminal_token"_s, legacyToken));
        EXPECT_EQ(await(settings.token()), legacyToken);
        EXPECT_FALSE(await(table.read(u"zanto_terminal_token"_s)).has_value());
        EXPECT_EQ(await(secrets.read(u"zanto_terminal_token"_s)), legacyToken);
        db.close();
    }
    const QByteArray files = everyFileBelow(dir.path());
    ASSERT_FALSE(files.isEmpty());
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
    secrets.values[u"zanto_staff_token"_s] = u"newer-staff-token"_s;
    EXPECT_EQ(await(settings.token()), legacyTerminal);
    EXPECT_EQ(await(settings.staffToken()), u"newer-staff-token"_s);
    EXPECT_FALSE(await(table.read(u"zanto_terminal_token"_s)).has_value());
    EXPECT_FALSE(await(table.read(u"zanto_staff_token"_s)).has_value());

    const QByteArray files = everyFileBelow(dir.path());
    ASSERT_FALSE(files.isEmpty());
    for (const QString &secret : {legacyTerminal, legacyStaff})
        EXPECT_FALSE(files.contains(secret.toUtf8())) << secret.toStdString();
    db.close();
}
