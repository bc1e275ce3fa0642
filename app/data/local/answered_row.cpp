/*
 * Builds the SQL ordering that ranks rows sharing a key, and tells which keys depart from
 * newest-first.
 */
#include "data/local/answered_row.h"

#include "data/local/schema.h"

using namespace Qt::StringLiterals;

namespace AnsweredRow {

QString answerFirst(const QString &table)
{
    // The cast round trip admits only plain integers: "12" ranks as 12, while "012" gives NULL,
    // which SQLite sorts last under DESC.
    if (table == u"sync_state_entries"_s)
        return u"CASE WHEN \"key\" = "_s + sqlLiteral(terminalIdentityKey) + u" THEN rowid END,"
               " CASE WHEN \"key\" GLOB "_s + sqlLiteral(ticketCounterPrefix + u'*')
               + u" AND CAST(CAST(\"value\" AS INTEGER) AS TEXT) = \"value\""
                 " THEN CAST(\"value\" AS INTEGER) END DESC, rowid DESC"_s;
    return u"rowid DESC"_s;
}

} // namespace AnsweredRow

bool AnsweredRow::answeredByWalking(const QString &table, const QString &key)
{
    return table == u"sync_state_entries"_s && (key == terminalIdentityKey || key.startsWith(ticketCounterPrefix));
}
