/*
 * Keeps user-interface state as text, one row per key. The storing coroutines take the time from
 * the clock before handing their job to the database, and both end in the static write; get goes
 * through the static read. Those two static helpers take an open connection, so other code can
 * call them from inside its own database job.
 */
#include "data/local/app_state_repository.h"

#include "core/clock.h"
#include "data/local/small_keyed_tables.h"
#include "data/local/zanto_database.h"

AppStateRepository::AppStateRepository(ZantoDatabase &database)
    : AppStateRepository(database, SystemClock::instance())
{
}

AppStateRepository::AppStateRepository(ZantoDatabase &database, const Clock &clock)
    : _database(database), _clock(clock)
{
}

QString AppStateRepository::textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    return value.toString();
}

void AppStateRepository::write(Connection &c, const AppStateEntriesTable &t, const QString &key, QString value,
                               const QDateTime &now)
{
    AppStateEntriesCompanion row;
    row.key = key;
    row.value = std::move(value);
    row.updatedAt = now;
    SmallKeyedTables::write(c, t, row);
}

std::optional<QString> AppStateRepository::read(Connection &c, const AppStateEntriesTable &t, const QString &key)
{
    const std::optional<AppStateEntry> row = SmallKeyedTables::read(c, t, key);
    // A missing row stays distinct from a row whose text is empty.
    if (!row)
        return std::nullopt;
    return row->value;
}

QCoro::Task<void> AppStateRepository::put(QString key, QVariant value)
{
    const QDateTime now = _clock.nowUtc();
    const AppStateEntriesTable &table = _database.appStateEntries();
    // The value is already turned into text here, so the job carries no QVariant.
    co_await _database.run([&table, key = std::move(key), text = textOf(value), now](Connection &c) {
        write(c, table, key, text, now);
    });
}

QCoro::Task<void> AppStateRepository::putMade(QString key, std::function<QString()> text)
{
    const QDateTime now = _clock.nowUtc();
    const AppStateEntriesTable &table = _database.appStateEntries();
    // text() runs inside the job, so whatever it reaches must still exist then; the stamp is the
    // time of the call.
    co_await _database.run([&table, key = std::move(key), text = std::move(text), now](Connection &c) {
        write(c, table, key, text(), now);
    });
}

QCoro::Task<std::optional<QString>> AppStateRepository::get()
{
    const AppStateEntriesTable &table = _database.appStateEntries();
    return _database.run([&table](Connection &c) { return read(c, table, QString::fromUtf16(activeCartKey)); });
}
