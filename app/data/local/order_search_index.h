#pragma once

#include <QString>

class Connection;

// The orders' searched texts (local number and delivery contact) cut into trigrams, so that a
// search over a year of orders reads the few that can match instead of walking them all.
//
// It is only an accelerator, and no write to the orders ever depends on it: triggers on `orders`
// note which orders changed in a plain table of order row ids (pendingTableName), inside the
// writer's transaction, and the database's upkeep (the connection's idle hook) takes them into the
// index afterwards, between jobs. The same upkeep builds the index in bounded steps when it is
// missing or distrusted, and compares it with the orders after every opening. Searches use it only
// when it is whole and has been found to agree with the orders since the file was opened; until
// then, and as soon as it fails anywhere, they walk the orders. The schema version does not change.
class OrderSearchIndex final
{
public:
    static const QString tableName;
    // Orders changed since the index last took them in: a search through the index reads them too,
    // so a change is found before the upkeep has reached it.
    static const QString pendingTableName;

    // Orders taken in, or changes applied, per step of upkeep: a few milliseconds of work, more
    // when the index merges its segments.
    static constexpr qint64 stepRows = 1000;
    // Pages of the index merged per step once a build has taken every order in.
    static constexpr qint64 mergePages = 200;
    // Up to this many orders, the comparison after opening also runs the index's own integrity
    // check, which reads every order (a few microseconds each). Above it, only the row counts are
    // compared; damage that keeps the rows is then found when a search or the upkeep meets it.
    static constexpr qint64 integrityCheckLimit = 25000;

    enum class State {
        Unusable,  // this SQLite cannot make it (or something else holds its name): never used
        Stale,     // distrusted: to be made anew
        Building,  // being filled from the orders, in row id order
        Unchecked, // whole, not yet compared with the orders since the opening
        Trusted,   // whole and found to agree: searches may use it
    };

    // At opening, whatever the number of orders, in a few statements: makes what is missing (an
    // empty index that the upkeep then fills), turns a trusted index into one to compare again, and
    // replaces the triggers of earlier builds, which wrote the index inside every write to the
    // orders. Where the index cannot be made, its triggers are dropped: writes never touch it.
    static void ensure(Connection &c);

    // One bounded step of upkeep; true when work is left. Never throws: a failure distrusts the
    // index, so that searches walk the orders and the next steps make it anew; a second failure in
    // a row leaves that to the next write or opening, so a file that keeps failing costs one try
    // per write instead of a loop. `failuresInARow` is the caller's count of them.
    static bool step(Connection &c, int &failuresInARow);

    [[nodiscard]] static State state(Connection &c);
    [[nodiscard]] static bool trusted(Connection &c) { return state(c) == State::Trusted; }
    // The index failed a search: searches walk the orders until the upkeep has made it anew.
    static void distrust(Connection &c);

    // A full-text query that every order matching LIKE "%search%" also matches: each run of at
    // least three characters between the wildcards typed, as a quoted phrase. It may match more
    // (letters of any script match in either case), so the LIKE conditions still decide. Empty when
    // no run is long enough for the index to narrow anything.
    [[nodiscard]] static QString matchFor(const QString &search);
};
