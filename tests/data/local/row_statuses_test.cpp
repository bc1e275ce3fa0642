// Cancelled and merged orders are left out of every count in one place: a copy of the rule that
// lacked one of the two statuses counted a merged order twice in a group's header.

#include "data/local/row_statuses.h"

#include "support/source_tree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Lines outside row_statuses.h that leave an order out by its status: both statuses named on one
// line, or one of them compared as unequal or kept out of a list. "path:line: text".
QStringList leftOutElsewhere(const SourceTree &tree)
{
    static const QString status = uR"re((?:"cancelled"|"merged"|'cancelled'|'merged'|\bkCancelled\b|\bkMerged\b))re"_s;
    static const QRegularExpression both(status + u".*"_s + status);
    static const QRegularExpression unequal(uR"re((?:!=|<>|\bnotIn\s*\(|\bNOT\s+IN\b)[^;]*)re"_s + status + u"|"_s + status
                                            + uR"re(\s*(?:_s)?\s*(?:!=|<>))re"_s);
    QStringList found;
    for (const auto &[path, text] : tree) {
        if (path == u"data/local/row_statuses.h"_s)
            continue;
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.startsWith(u"//"_s))
                continue;
            if (both.match(line).hasMatch() || unequal.match(line).hasMatch())
                found << path + u":"_s + QString::number(i + 1) + u": "_s + line;
        }
    }
    return found;
}

} // namespace

TEST(RowStatuses, OnlyOnePlaceLeavesCancelledAndMergedOrdersOut)
{
    EXPECT_EQ(leftOutElsewhere(applicationSources()).join(u"\n"_s).toStdString(), "");

    const SourceTree planted{
        {u"ui/orders/planted.cpp"_s,
         u"return order.status != RowStatus::kCancelled && order.status != RowStatus::kMerged;\n"
         "query.where(orders.status.notIn({kCancelled, kMerged}));\n"
         "where = where && o.status.notIn({u\"cancelled\"_s, u\"merged\"_s});\n"
         "return order.paymentStatus != u\"paid\" && order.status != u\"cancelled\";\n"
         "c.query(u\"SELECT count(*) FROM orders WHERE status <> 'merged'\"_s);\n"
         "if (u\"merged\"_s != order.status)\n"
         "if (order.status == u\"merged\"_s)\n"
         "rest.status = kCancelled;\n"
         "// leaves out cancelled and merged orders\n"_s},
    };
    const QStringList reported = leftOutElsewhere(planted);
    EXPECT_EQ(missedPlantedLines(reported, u"ui/orders/planted.cpp"_s, 6).join(u"\n"_s).toStdString(), "");

    EXPECT_TRUE(RowStatus::counts(RowStatus::kPaid));
    EXPECT_TRUE(RowStatus::counts(u"pending"_s));
    EXPECT_FALSE(RowStatus::counts(RowStatus::kCancelled));
    EXPECT_FALSE(RowStatus::counts(RowStatus::kMerged));
}
