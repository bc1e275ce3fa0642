#pragma once

#include <QString>
#include <QStringList>

class Connection;
class ZantoDatabase;

// Brings a database file to the current schema version when it is opened: creation of a new file,
// the upgrade steps of an older one, then the open steps. Creation or upgrade runs in one transaction
// together with the new user_version, so a failed upgrade leaves the old file as it was and the next
// opening tries again. The two room columns of the dining tables and the count of lines each order
// keeps are added when missing; a file whose tables lack other columns of the current schema, or
// cannot take those, is refused with a clear error before anything is written. An index of the
// schema found missing is made again: it holds nothing its table does not. A rebuild of the file
// that a repair still owes is made.
class SchemaMigration final
{
public:
    explicit SchemaMigration(const ZantoDatabase &database) : _database(database) {}

    // Everything that runs when the file is opened, in order.
    void open(Connection &connection) const;

    // What every connection to the file is set to, one statement each, as the opening runs them
    // (after the write-ahead log). A second connection doing the same work takes the same.
    [[nodiscard]] static QStringList connectionSettings();

    void create(Connection &connection) const;
    void upgrade(Connection &connection, int from) const;
    // Fails with DatabaseError naming the first missing table or column.
    void verify(Connection &connection) const;
    static int storedVersion(Connection &connection);

private:
    // Makes every missing index of the schema again (each logged) and adds the opening indexes
    // when missing; one that cannot be made (its table unreadable) is logged and left out.
    void restoreIndexes(Connection &connection) const;

    const ZantoDatabase &_database;
};
