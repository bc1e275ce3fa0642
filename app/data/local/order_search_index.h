#pragma once

#include <QString>

class Connection;

// The orders' searched texts (local number and delivery contact) cut into three-character pieces,
// so that a search over a year of orders reads the few that can match instead of walking them all.
// Triggers keep it in step with `orders`. It is made, and filled from the orders already there, at
// opening when it or one of its triggers is missing, as the list's indexes are; the schema version
// does not change.
class OrderSearchIndex final
{
public:
    static const QString tableName;

    // Makes the index when any part of it is missing. Where this SQLite cannot make it, its triggers
    // and whatever is left of it are dropped: writing an order never depends on it, a stale index
    // never drives a search, and searches walk the orders.
    static void ensure(Connection &c);

    // A full-text query that every order matching LIKE "%search%" also matches: each run of at
    // least three characters between the wildcards typed, as a quoted phrase. It may match more
    // (letters of any script match in either case), so the LIKE conditions still decide. Empty when
    // no run is long enough for the index to narrow anything.
    [[nodiscard]] static QString matchFor(const QString &search);
};
