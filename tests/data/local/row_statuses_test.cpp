// Cancelled and merged orders are left out of every count in one place: a copy of the rule that
// lacked one of the two statuses counted a merged order twice in a group's header.

#include "data/local/order_queries.h"
#include "data/local/row_statuses.h"

#include "support/orders_fixture.h"
#include "support/source_tree.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One status compared for equality or inequality, in C++ (the text or its constant) or in SQL.
QRegularExpression rowStatusComparison(const QString &name, const QString &constant)
{
    const QString status = uR"re((?:"%1"|'%1'|\b%2\b))re"_s.arg(name, constant);
    return QRegularExpression(uR"re((?:==|!=|<>)\s*[\w:]*)re"_s + status + u"|"_s + status
                              + uR"re(\s*(?:_s)?\s*(?:==|!=|<>))re"_s + uR"re(|=\s*'%1'|'%1'\s*=)re"_s.arg(name));
}

// Lines outside row_statuses.h that leave an order out by its status: both statuses named on one
// line, one of them compared as unequal or kept out of a list, or one compared on a line and the
// other within the next four (a condition the formatter wrapped, or one test after the other).
// "path:line: text".
QStringList leftOutElsewhere(const SourceTree &tree)
{
    static const QString status = uR"re((?:"cancelled"|"merged"|'cancelled'|'merged'|\bkCancelled\b|\bkMerged\b))re"_s;
    static const QRegularExpression both(status + u".*"_s + status);
    static const QRegularExpression unequal(uR"re((?:!=|<>|\bnotIn\s*\(|\bNOT\s+IN\b)[^;]*)re"_s + status + u"|"_s + status
                                            + uR"re(\s*(?:_s)?\s*(?:!=|<>))re"_s);
    static const QRegularExpression cancelled = rowStatusComparison(u"cancelled"_s, u"kCancelled"_s);
    static const QRegularExpression merged = rowStatusComparison(u"merged"_s, u"kMerged"_s);
    constexpr qsizetype kReach = 4;
    QStringList found;
    for (const auto &[path, text] : tree) {
        if (path == u"data/local/row_statuses.h"_s)
            continue;
        QStringList lines = text.split(u'\n');
        for (QString &line : lines) {
            line = line.trimmed();
            if (line.startsWith(u"//"_s))
                line.clear();
        }
        const auto compares = [&lines](qsizetype from, qsizetype to, const QRegularExpression &one) {
            for (qsizetype j = from; j <= to && j < lines.size(); ++j)
                if (one.match(lines[j]).hasMatch())
                    return true;
            return false;
        };
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines[i];
            const bool wrapped = (cancelled.match(line).hasMatch() && compares(i + 1, i + kReach, merged))
                                 || (merged.match(line).hasMatch() && compares(i + 1, i + kReach, cancelled));
            if (both.match(line).hasMatch() || unequal.match(line).hasMatch() || wrapped)
                found << path + u":"_s + QString::number(i + 1) + u": "_s + line;
        }
    }
    return found;
}

// Lines that compare a payment status with a text of their own rather than a named status, in C++
// or in SQL: a misspelled text there would compile and match nothing. "path:line: text".
QStringList paymentStatusTexts(const SourceTree &tree)
{
    static const QRegularExpression bare(
        uR"re(\bpaymentStatus\s*(?:==|!=)\s*u?"|"\w*"(?:_s)?\s*(?:==|!=)\s*[\w.>-]*\bpaymentStatus\b)re"_s
        + uR"re(|\bpayment_status\s*(?:==|=|<>|!=|\bIS\b|\bIN\b|\bLIKE\b)\s*\(?\s*')re"_s
        + uR"re(|'\w*'\s*(?:==|=|<>|!=)\s*(?:\w+\.)?payment_status\b)re"_s,
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const auto &[path, text] : tree) {
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (!line.startsWith(u"//"_s) && bare.match(line).hasMatch())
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

    // The same rule as the formatter wraps it, and as one test after the other; the first line of
    // each copy is reported. A status named, assigned or tested alone is none.
    const SourceTree wrapped{
        {u"ui/orders/wrapped.cpp"_s,
         u"if (order.status == RowStatus::kCancelled ||\n"
         "    order.status == RowStatus::kMerged)\n"
         "    return false;\n"
         "\n\n\n\n"
         "for (const Order &order : orders) {\n"
         "    if (order.status == RowStatus::kCancelled)\n"
         "        continue;\n"
         "    if (order.status == RowStatus::kMerged)\n"
         "        continue;\n"
         "}\n"
         "\n\n\n\n"
         "c.query(u\"SELECT count(*) FROM orders WHERE NOT (status = 'merged'\"\n"
         "        \" OR status = 'cancelled')\"_s);\n"
         "\n\n\n\n"
         "using RowStatus::kMerged;\n"
         "using RowStatus::kCancelled;\n"
         "if (order.status == u\"merged\"_s)\n"
         "    return strings.merge();\n"
         "rest.status = kCancelled;\n"
         "// a cancelled order != a merged one\n"_s},
    };
    QList<int> wrappedLines;
    for (const QString &line : leftOutElsewhere(wrapped))
        wrappedLines << line.section(u':', 1, 1).toInt();
    EXPECT_EQ(wrappedLines, (QList<int>{1, 9, 18}));

    EXPECT_TRUE(RowStatus::counts(RowStatus::kPaid));
    EXPECT_TRUE(RowStatus::counts(u"pending"_s));
    EXPECT_FALSE(RowStatus::counts(RowStatus::kCancelled));
    EXPECT_FALSE(RowStatus::counts(RowStatus::kMerged));
}

namespace {
namespace rowStatusesTest {

struct OrderState
{
    const char *name;
    QString status;
    QString paymentStatus;
    bool open;
    bool paid;
};

OrderInput heldForStatus()
{
    OrderInput input;
    input.items.push_back(cartLine(1, u"Thé"_s, 1, 600));
    input.paymentStatus = RowStatus::kUnpaid;
    input.preparationPrintMode = u"local"_s;
    return input;
}

} // namespace rowStatusesTest
} // namespace

// Open and paid are one question each, asked alike of a row and in a query. A payment status the
// back office sends outside "unpaid" and "paid" is neither: no list shows it under either, no
// screen offers to settle it, and no payment is recorded for it (a total counts it as unpaid).
TEST(RowStatuses, AnOrderIsOpenOrPaidByOneRuleInRowsQueriesAndPayments)
{
    using rowStatusesTest::OrderState;
    const std::vector<OrderState> states = {
        {"held", u"pending"_s, u"unpaid"_s, true, false},
        {"held, a status of the back office", u"ready"_s, u"unpaid"_s, true, false},
        {"paid", u"pending"_s, u"paid"_s, false, true},
        {"merged", u"merged"_s, u"unpaid"_s, false, false},
        {"cancelled", u"cancelled"_s, u"unpaid"_s, false, false},
        {"paid, then cancelled", u"cancelled"_s, u"paid"_s, false, true},
        {"partly paid, outside the vocabulary", u"pending"_s, u"partial"_s, false, false},
        {"paid in capitals", u"pending"_s, u"PAID"_s, false, false},
        {"unpaid in capitals", u"pending"_s, u"Unpaid"_s, false, false},
        {"no payment status", u"pending"_s, u""_s, false, false},
    };
    OrdersFixture f;
    QStringList open;
    QStringList paid;
    QStringList keys;
    for (const OrderState &state : states) {
        const QString key = await(f.orders.createOrder(rowStatusesTest::heldForStatus()));
        f.execute(u"UPDATE orders SET status = '%1', payment_status = '%2' WHERE client_uuid = '%3'"_s.arg(
            state.status, state.paymentStatus, key));
        const Order row = f.order(key);
        ASSERT_EQ(row.paymentStatus, state.paymentStatus) << state.name;
        EXPECT_EQ(RowStatus::isOpen(row), state.open) << state.name;
        EXPECT_EQ(RowStatus::isPaid(row), state.paid) << state.name;
        keys << key;
        if (state.open)
            open << key;
        if (state.paid)
            paid << key;
    }
    const auto selected = [&f](const Expr &where) {
        return uuidsOf(await(f.db.select(f.db.orders()).where(where).orderBy(ascending(rowidOf(u"orders"_s))).get()));
    };
    EXPECT_EQ(selected(RowStatus::openOrders(f.db.orders())), open);
    EXPECT_EQ(selected(RowStatus::paidOrders(f.db.orders())), paid);
    EXPECT_EQ(await(OrderQueries::openOrderCount(f.db)), open.size());

    OrderPayment payment;
    payment.paymentMethod = u"cash"_s;
    payment.cashCents = 600;
    payment.receiptPrintMode = u"local"_s;
    payment.preparationPrintMode = u"local"_s;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Order before = f.order(keys[i]);
        const auto operations = f.operations().size();
        const PayOrderResult result = await(f.orders.payOrder(keys[i], payment));
        if (states[i].open) {
            EXPECT_EQ(result, PayOrderResult::paid) << states[i].name;
            EXPECT_EQ(f.operations().size(), operations + 1) << states[i].name;
        } else {
            EXPECT_EQ(result, PayOrderResult::notOpen) << states[i].name;
            EXPECT_EQ(f.order(keys[i]), before) << states[i].name;
            EXPECT_EQ(f.operations().size(), operations) << states[i].name;
        }
    }
}

TEST(RowStatuses, APaymentStatusIsComparedOnlyThroughItsNamedValue)
{
    EXPECT_EQ(paymentStatusTexts(applicationSources()).join(u"\n"_s).toStdString(), "");

    const SourceTree planted{
        {u"ui/orders/planted.cpp"_s,
         u"if (order.paymentStatus != u\"paid\") {\n"
         "card.paid = order.paymentStatus == u\"piad\"_s;\n"
         "return u\"unpaid\"_s == _order.paymentStatus;\n"
         "where = where && (o.paymentStatus == u\"unpaid\"_s);\n"
         "c.query(u\"SELECT rowid, payment_status = 'paid' FROM orders\"_s);\n"
         "c.query(u\"SELECT count(*) FROM orders WHERE payment_status <> 'paid'\"_s);\n"
         "c.query(u\"SELECT count(*) FROM orders o WHERE 'unpaid' = o.payment_status\"_s);\n"
         "c.query(u\"SELECT count(*) FROM orders WHERE payment_status IN ('paid')\"_s);\n"
         "input.paymentStatus = u\"unpaid\"_s;\n"
         "row.paymentStatus = text(order, \"payment_status\").value_or(u\"unpaid\"_s);\n"
         "payload[\"payment_status\"] = toStd(input.paymentStatus);\n"
         "order[\"paid\"] = RowStatus::isPaid(o);\n"
         "where = where && (o.paymentStatus == RowStatus::kPaid);\n"
         "c.query(u\"SELECT rowid FROM orders WHERE payment_status = ?\"_s, {RowStatus::kPaid});\n"
         "// compared with paymentStatus == u\"paid\" once\n"_s},
    };
    const QStringList reported = paymentStatusTexts(planted);
    EXPECT_EQ(missedPlantedLines(reported, u"ui/orders/planted.cpp"_s, 8).join(u"\n"_s).toStdString(), "");
}
