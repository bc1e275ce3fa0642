#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "hidden_keys.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class ZantoDatabase;
struct TableInfo;

// What an index may hide: an index that lost the entry of a row answers as if the row were not
// there, so a write by that key would change nothing, an insert would put a second row beside the
// hidden one, and a merge would leave a line behind. These looks read the table without the index,
// on a read-only connection of their own beside the writer, so that a sale never waits for them.
// RowsByKey asks them; nothing else needs to.
class HiddenKeys final
{
public:
    HiddenKeys() = delete;

    // Of `keys`, those that no row of `table` (orders, outbox) holds under its key. The keys the
    // key index does not find are looked for again without it. When that read finds one, the index
    // lacks entries: a job on the writer that looks the keys up again fails as damaged, and the index
    // is made again (Connection::runRepairing) before this answers. Throws DatabaseError when the
    // table cannot be read.
    [[nodiscard]] static QCoro::Task<QSet<QString>> absent(ZantoDatabase &database, const TableInfo &table,
                                                           QStringList keys);

    // The ids of the lines each of the orders holds, read without the lines' index; every order
    // asked for has an entry, empty when it holds none. Throws DatabaseError when the lines cannot be
    // read.
    [[nodiscard]] static QCoro::Task<QHash<QString, QList<qint64>>> linesBeside(ZantoDatabase &database,
                                                                               QStringList orderKeys);
};
