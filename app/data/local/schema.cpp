/*
 * Turns descriptors of tables, columns and indexes into SQLite DDL text; nothing here runs a
 * statement. makeTableInfo comes first, since it sets the key flags that constraint(), required()
 * and createStatement() read. The text of a column comes from definition() both in CREATE TABLE
 * and in ADD COLUMN, so a new file and an upgraded one declare it alike.
 */
#include "data/local/schema.h"

#include "core/errors.h"

using namespace Qt::StringLiterals;

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    // A quote inside the name is doubled so that it cannot end the identifier: a"b becomes "a""b".
    quoted.replace(u"\""_s, u"\"\""_s);
    return u"\""_s + quoted + u"\""_s;
}

QString sqlLiteral(const SqlValue &value)
{
    if (std::holds_alternative<QString>(value)) {
        QString text = std::get<QString>(value);
        // Same rule for text literals: it's becomes 'it''s'.
        text.replace(u"'"_s, u"''"_s);
        return u"'"_s + text + u"'"_s;
    }
    return sqlValueToText(value);
}

QString ColumnInfo::sqlType() const
{
    return type == ColumnType::Text ? u"TEXT"_s : u"INTEGER"_s;
}

QString ColumnInfo::constraint() const
{
    // Tested before autoIncrement, so a Boolean column gets only the check.
    if (type == ColumnType::Boolean)
        return u"CHECK ("_s + quoteIdentifier(name) + u" IN (0, 1))"_s;
    if (autoIncrement)
        return u"PRIMARY KEY AUTOINCREMENT"_s;
    return {};
}

bool ColumnInfo::required() const
{
    const bool integerKey = isKey && type == ColumnType::Integer;
    return !nullable && !defaultValue && !integerKey;
}

QString ColumnInfo::definition() const
{
    QString text = quoteIdentifier(name) + u" "_s + sqlType();
    text += nullable ? u" NULL"_s : u" NOT NULL"_s;
    if (defaultValue)
        text += u" DEFAULT "_s + sqlLiteral(*defaultValue);
    const QString extra = constraint();
    if (!extra.isEmpty())
        text += u" "_s + extra;
    return text;
}

const ColumnInfo &TableInfo::column(const QString &sqlName) const
{
    // The match is exact, case included; an unknown name throws, so the returned reference is
    // always to an element of columns.
    for (const ColumnInfo &info : columns)
        if (info.name == sqlName)
            return info;
    throw InvalidDataError(u"Table "_s + name + u" has no column "_s + sqlName + u"."_s);
}

QString TableInfo::createStatement() const
{
    QStringList definitions;
    bool autoKey = false;
    for (const ColumnInfo &info : columns) {
        definitions << info.definition();
        autoKey = autoKey || info.autoIncrement;
    }
    QString text = u"CREATE TABLE IF NOT EXISTS "_s + quoteIdentifier(name) + u" ("_s
                   + definitions.join(u", "_s);
    // An auto-increment column already declares the primary key inline, and SQLite rejects a
    // second PRIMARY KEY in one table.
    if (!autoKey)
        text += u", PRIMARY KEY ("_s + quoteIdentifier(key) + u")"_s;
    return text + u");"_s;
}

QString TableInfo::addColumnStatement(const QString &sqlName) const
{
    return u"ALTER TABLE "_s + quoteIdentifier(name) + u" ADD COLUMN "_s
           + column(sqlName).definition() + u";"_s;
}

QString IndexInfo::createStatement(bool ifNotExists) const
{
    return u"CREATE INDEX "_s + (ifNotExists ? u"IF NOT EXISTS "_s : QString()) + name + u" ON "_s
           + table + u" ("_s + columns.join(u", "_s) + u")"_s;
}

TableInfo makeTableInfo(QString name, QString tableClass, QString rowClass, QString companionClass,
                        QString key, bool autoIncrementKey, bool hasRowid,
                        std::vector<ColumnInfo> columns)
{
    // Runs before the return below, which moves name and key away.
    for (ColumnInfo &info : columns) {
        info.tableName = name;
        info.isKey = info.name == key;
        info.autoIncrement = info.isKey && autoIncrementKey;
    }
    return TableInfo{std::move(name),   std::move(tableClass), std::move(rowClass),
                     std::move(companionClass), std::move(columns), std::move(key), hasRowid};
}
