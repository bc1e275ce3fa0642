#pragma once

#include "data/local/field_type.h"
#include "data/local/sql_value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One column of a table: everything the creation statements, the integrity check and the mapping
// need to know.
struct ColumnInfo
{
    QString name;       // SQL name, lower_snake_case
    QString fieldName;  // row field and JSON key, lowerCamelCase
    QString tableName;
    ColumnType type = ColumnType::Text;
    bool nullable = false;
    std::optional<SqlValue> defaultValue;
    bool autoIncrement = false;
    bool isKey = false;

    [[nodiscard]] QString sqlType() const;
    // The boolean check or "PRIMARY KEY AUTOINCREMENT"; empty when there is none.
    [[nodiscard]] QString constraint() const;
    // NOT NULL, no default, and not an integer key (SQLite gives those itself).
    [[nodiscard]] bool required() const;
    // "name" TYPE NULL|NOT NULL [DEFAULT literal] [constraint]
    [[nodiscard]] QString definition() const;
};

struct TableInfo
{
    QString name;
    QString tableClass;
    QString rowClass;
    QString companionClass;
    std::vector<ColumnInfo> columns;
    QString key;
    bool hasRowid = false;  // companion carries `rowid` (tables with a text key)

    [[nodiscard]] const ColumnInfo &column(const QString &sqlName) const;
    [[nodiscard]] QString createStatement() const;
    [[nodiscard]] QString addColumnStatement(const QString &column) const;
};

struct IndexInfo
{
    QString name;
    QString table;
    QStringList columns;

    // "CREATE INDEX [IF NOT EXISTS ]name ON table (a, b)"
    [[nodiscard]] QString createStatement(bool ifNotExists = false) const;
};

// One entry of the schema: a table or an index, in the order of creation.
struct SchemaEntity
{
    const TableInfo *table = nullptr;
    const IndexInfo *index = nullptr;
    [[nodiscard]] QString name() const { return table ? table->name : index->name; }
    [[nodiscard]] QString createStatement() const
    {
        return table ? table->createStatement() : index->createStatement();
    }
};

[[nodiscard]] QString quoteIdentifier(const QString &name);
[[nodiscard]] QString sqlLiteral(const SqlValue &value);

// Builds the column list of a table descriptor.
TableInfo makeTableInfo(QString name, QString tableClass, QString rowClass, QString companionClass,
                        QString key, bool autoIncrementKey, bool hasRowid,
                        std::vector<ColumnInfo> columns);
