#pragma once

#include <QString>

class Connection;
class ZantoDatabase;

// Brings a database file to the current schema version when it is opened: creation of a new file,
// the upgrade steps of an older one, then the open steps. Creation or upgrade runs in one transaction
// together with the new user_version, so a failed upgrade leaves the old file as it was and the next
// opening tries again. A file whose tables lack columns of the current schema is refused with a
// clear error before anything is written.
class SchemaMigration final
{
public:
    explicit SchemaMigration(const ZantoDatabase &database) : _database(database) {}

    // Everything that runs when the file is opened, in order.
    void open(Connection &connection) const;

    void create(Connection &connection) const;
    void upgrade(Connection &connection, int from) const;
    // Fails with DatabaseError naming the first missing table, column or index.
    void verify(Connection &connection) const;
    static int storedVersion(Connection &connection);

private:
    const ZantoDatabase &_database;
};
