#include "data/local/rows_by_key.h"

#include "support/source_tree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <concepts>

using namespace Qt::StringLiterals;

namespace {

// A column the query builder lets a filter compare with a value.
template<typename C>
concept Comparable = requires(const C &column, const QString &value, const QStringList &values) {
    column == value;
    column.in(values);
};

// The keys SQLite answers from their index alone take no comparison: a select or an update of an
// order, a line by its order or an operation by key does not compile past RowsByKey.
static_assert(!Comparable<decltype(OrdersTable(nullptr).clientUuid)>);
static_assert(!Comparable<decltype(OrderItemsTable(nullptr).orderUuid)>);
static_assert(!Comparable<decltype(OutboxTable(nullptr).operationUuid)>);
// The other text columns of the same tables do, and so do the keys of the small tables.
static_assert(Comparable<decltype(OrdersTable(nullptr).localNumber)>);
static_assert(Comparable<decltype(OrderItemsTable(nullptr).name)>);
static_assert(Comparable<decltype(SyncStateEntriesTable(nullptr).key)>);

// The files allowed to compare these keys in SQL of their own: the one way itself, and the repair,
// which reads rows under one key without any index.
const QStringList kAllowed = {u"data/local/rows_by_key.cpp"_s, u"data/local/duplicate_keys.cpp"_s};

// SQL text in the sources that compares the key of an order, the order of a line or the key of an
// operation, outside the allowed files: "path:line: text". A column named with another table
// (business_days.client_uuid) is another key.
QStringList keyComparisons(const SourceTree &tree)
{
    static const QRegularExpression comparison(
        uR"re((?:\b(\w+)\\?"?\.)?\\?"?\b(client_uuid|order_uuid|operation_uuid)\b\\?"?\s*(=|==|<>|!=|\bIN\b|\bNOT\s+IN\b|\bIS\b|\bLIKE\b))re"_s,
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const auto &[path, text] : tree) {
        if (kAllowed.contains(path))
            continue;
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            auto matches = comparison.globalMatch(lines[i]);
            while (matches.hasNext()) {
                const QRegularExpressionMatch match = matches.next();
                const QString table = match.captured(1);
                if (!table.isEmpty() && table != u"orders"_s && table != u"order_items"_s && table != u"outbox"_s)
                    continue;
                found << path + u":"_s + QString::number(i + 1) + u": "_s + lines[i].trimmed();
            }
        }
    }
    return found;
}

} // namespace

TEST(RowsByKey, NoStatementOutsideTheOneWayComparesTheKeysAnIndexAnswersAlone)
{
    EXPECT_EQ(keyComparisons(applicationSources()).join(u"\n"_s).toStdString(), "");

    SourceTree planted{
        {u"data/sync/planted.cpp"_s,
         u"c.query(u\"SELECT total_cents FROM orders WHERE client_uuid = ?\"_s, {uuid});\n"
         "c.execute(u\"UPDATE outbox SET status = 'applied' WHERE \\\"operation_uuid\\\" IN (?)\"_s);\n"
         "c.query(u\"SELECT * FROM order_items WHERE order_items.order_uuid=?\"_s);\n"
         "c.execute(u\"DELETE FROM business_days WHERE business_days.client_uuid NOT IN (?)\"_s);\n"
         "payload[\"client_uuid\"] = toStd(uuid);\n"_s},
    };
    const QStringList reported = keyComparisons(planted);
    ASSERT_EQ(reported.size(), 3) << reported.join(u"\n"_s).toStdString();
    EXPECT_TRUE(reported[0].startsWith(u"data/sync/planted.cpp:1:"_s));
    EXPECT_TRUE(reported[1].startsWith(u"data/sync/planted.cpp:2:"_s));
    EXPECT_TRUE(reported[2].startsWith(u"data/sync/planted.cpp:3:"_s));
}
