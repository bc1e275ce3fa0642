#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppStateEntriesTable;
class Clock;
class Connection;
class ZantoDatabase;

// Named user-interface state in `app_state_entries`: the persisted cart ("active_cart"), the last
// chosen menu, category and table, and the screen to resume ("resume_screen").
class AppStateRepository final
{
public:
    static constexpr char16_t activeCartKey[] = u"active_cart";
    static constexpr char16_t activeMenuKey[] = u"active_menu";
    static constexpr char16_t activeCategoryKey[] = u"active_category";
    static constexpr char16_t activeTableKey[] = u"active_table";
    static constexpr char16_t resumeScreenKey[] = u"resume_screen";

    explicit AppStateRepository(ZantoDatabase &database);
    AppStateRepository(ZantoDatabase &database, const Clock &clock);

    // Stores the value's text form (an invalid QVariant, i.e. none, as the empty text) under the key,
    // stamped with the current UTC time. The write is queued before this returns, so writes of one
    // key land in the order they were issued even when nobody waits for them.
    QCoro::Task<void> put(QString key, QVariant value);
    // The same for a value made by `text` on the database thread: a large value (the cart) costs
    // the user-interface thread nothing but the hand-over. Queued before this returns, like put().
    QCoro::Task<void> putMade(QString key, std::function<QString()> text);

    // The persisted cart's text, or none when it was never written (or the server reset removed it).
    QCoro::Task<std::optional<QString>> get();

    // The text form `put` stores for a value.
    [[nodiscard]] static QString textOf(const QVariant &value);
    // Stores value under key, stamped now, replacing what the key held: within the caller's
    // transaction, so an order and the cart it empties are stored together. Written and read
    // without the table's key index (SmallKeyedTables).
    static void write(Connection &c, const AppStateEntriesTable &t, const QString &key, QString value,
                      const QDateTime &now);
    // The value under key, inside a job of the database worker; none when the key has no row.
    [[nodiscard]] static std::optional<QString> read(Connection &c, const AppStateEntriesTable &t, const QString &key);

private:
    ZantoDatabase &_database;
    const Clock &_clock;
};
