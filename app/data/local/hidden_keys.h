#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "hidden_keys.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class ZantoDatabase;

// What the lines' index may hide: an index that lost the entry of a line answers as if the line
// were not there, and a merge would leave it behind. This look reads the lines without the index, on
// a read-only connection of its own beside the writer, so that a sale never waits for it. RowsByKey
// asks it; nothing else needs to.
class HiddenKeys final
{
public:
    HiddenKeys() = delete;

    // The ids of the lines each of the orders holds, read without the lines' index; every order
    // asked for has an entry, empty when it holds none. Throws DatabaseError when the lines cannot be
    // read.
    [[nodiscard]] static QCoro::Task<QHash<QString, QList<qint64>>> linesBeside(ZantoDatabase &database,
                                                                               QStringList orderKeys);
};
