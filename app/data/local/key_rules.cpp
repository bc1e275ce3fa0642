/*
 * Keys two decisions by exact table name: whether reads skip the key index, and the ORDER BY that
 * puts the answering row first.
 */
#include "data/local/key_rules.h"

using namespace Qt::StringLiterals;

namespace KeyRules {

bool readsWithoutIndex(const QString &table)
{
    return table == u"sync_state_entries"_s || table == u"app_state_entries"_s || table == u"peers"_s;
}

QString answerFirst(const QString &table)
{
    // NULL sorts last under DESC: of ticket counters "9", "12" and "x", "12" wins as a number,
    // while "x" fails the round trip.
    if (table == u"sync_state_entries"_s)
        return u"CASE WHEN \"key\" = 'terminal_uuid' THEN rowid END,"
               " CASE WHEN \"key\" GLOB 'local_sequence:*' AND CAST(CAST(\"value\" AS INTEGER) AS TEXT) = \"value\""
               " THEN CAST(\"value\" AS INTEGER) END DESC, rowid DESC"_s;
    if (table == u"app_state_entries"_s)
        return u"\"updated_at\" DESC, rowid DESC"_s;
    return u"rowid DESC"_s;
}

} // namespace KeyRules
