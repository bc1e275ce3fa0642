/*
 * Checks the list model that turns a set of inputs (orders, lookups, texts, ticks, folded groups)
 * into rows: a group header followed by its cards. Each update() takes the complete inputs, and
 * the model works out which rows were inserted, removed, moved or changed. The tests edit one
 * input between two updates and compare the signals, the row keys and the number of cards worded
 * again. As a cross-check, the rows after an update must equal those that rowsFor() builds from
 * the same inputs.
 */
#include "core/money.h"
#include "support/model_change_log.h"
#include "ui/orders/order_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kListBase(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC);

// The minute sets both the creation time and the local number, so minute 30 gives "T3F9A-30", the
// number seen in a card's title. An order without a table is a take-away.
Order listOrder(const QString &uuid, int minute, std::optional<qint64> table = std::nullopt, qint64 total = 1000)
{
    Order row;
    row.clientUuid = uuid;
    row.localNumber = u"T3F9A-"_s + QString::number(minute);
    row.createdAt = kListBase.addSecs(minute * 60);
    row.totalCents = total;
    row.tableId = table;
    row.status = u"pending"_s;
    row.paymentStatus = u"unpaid"_s;
    return row;
}

// Newest first: table 4 (c, a), then take-away (b).
OrderListInputs inputs()
{
    OrderListInputs in;
    // The orders are given newest first, as the grouping expects them. The sort direction stays at
    // its default, which the "oldest first" case below turns round.
    in.orders = {listOrder(u"c"_s, 30, 4), listOrder(u"b"_s, 20), listOrder(u"a"_s, 10, 4)};
    in.lookups.tableNames.insert(4, u"Terrasse 4"_s);
    in.strings = AppStrings::of(u"fr"_s);
    in.currency = u"MAD"_s;
    in.canPrintOrders = true;
    return in;
}

} // namespace

TEST(OrderListModel, RowsAreGroupHeadersFollowedByTheirCards)
{
    OrderListModel model;
    // Attached before the first update so that the initial fill is checked too; in Fatal mode a
    // breach of the model rules aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.update(inputs());
    EXPECT_EQ(rowKeys(model), (QStringList{u"group:table:4"_s, u"order:c"_s, u"order:a"_s, u"group:takeaway"_s,
                                        u"order:b"_s}));
    EXPECT_EQ(model.cardCount(), 3);
    const auto &header = *model.row(0).header();
    EXPECT_EQ(header.label, u"Terrasse 4"_s);
    // Orders c and a at 1000 each.
    EXPECT_EQ(header.summary, u"2 Talons · "_s + Money::format(2000, u"MAD"_s));
    const auto &card = *model.row(1).card();
    EXPECT_EQ(card.title, u"Terrasse 4 · T3F9A-30"_s);
    EXPECT_TRUE(card.open);
    EXPECT_EQ(model.index(1).data(OrderListModel::KindRole).toInt(), OrderListModel::CardKind);
}

// Five cards are listed but the header speaks of three: 122300 paid, 6500 for c and 9000 for a
// make 137800. The merged 9000 and the cancelled order are left out, in both languages.
TEST(OrderListModel, AGroupHeaderCountsAMergedOrderOnceInItsTarget)
{
    OrderListInputs in = inputs();
    Order paid = listOrder(u"paid"_s, 40, 4, 122300);
    paid.paymentStatus = u"paid"_s;
    Order merged = listOrder(u"merged"_s, 35, 4, 9000);
    merged.status = u"merged"_s;
    Order emptied = listOrder(u"emptied"_s, 32, 4, 0);
    emptied.status = u"cancelled"_s;
    // Table 4: c and a hold 155.00 together, the merged order's 90.00 among it.
    in.orders = {paid, merged, emptied, listOrder(u"c"_s, 30, 4, 6500), listOrder(u"a"_s, 10, 4, 9000)};
    for (const QString &language : {u"fr"_s, u"ar"_s}) {
        in.strings = AppStrings::of(language);
        OrderListModel model;
        model.update(in);
        ASSERT_EQ(model.cardCount(), 5) << "merged and cancelled orders are still listed";
        EXPECT_EQ(model.row(0).header()->summary,
                  u"3 "_s + in.strings.talons() + u" · "_s + Money::format(137800, u"MAD"_s))
            << language.toStdString();
    }
}

// Each change reports the rows it concerns and nothing else.
TEST(OrderListModel, AnUpdateReportsOnlyWhatChanged)
{
    struct Case
    {
        const char *name;
        std::function<void(OrderListInputs &)> change;
        // Row numbers hold at the moment of each signal, not for the final list. A sale in a new
        // group therefore inserts its header at 0 and then its card at 1, below that header.
        QStringList reported;
        QStringList keys;
    };
    // Numbered from 0, this puts c at row 1, a at 2 and b at 4. Removing b reports 3-4, because
    // the take-away header at 3 goes with its last order.
    const QStringList start{u"group:table:4"_s, u"order:c"_s, u"order:a"_s, u"group:takeaway"_s, u"order:b"_s};
    const std::vector<Case> cases{
        {"nothing", [](OrderListInputs &) {}, {}, start},
        {"a sale at the table",
         [](OrderListInputs &in) { in.orders.insert(in.orders.begin(), listOrder(u"d"_s, 40, 4)); },
         {u"change 0-0"_s, u"insert 1-1"_s},
         {u"group:table:4"_s, u"order:d"_s, u"order:c"_s, u"order:a"_s, u"group:takeaway"_s, u"order:b"_s}},
        {"a sale in a new group",
         [](OrderListInputs &in) { in.orders.insert(in.orders.begin(), listOrder(u"d"_s, 40, 7)); },
         {u"insert 0-0"_s, u"insert 1-1"_s},
         {u"group:table:7"_s, u"order:d"_s, u"group:table:4"_s, u"order:c"_s, u"order:a"_s, u"group:takeaway"_s,
          u"order:b"_s}},
        {"one order paid",
         [](OrderListInputs &in) {
             // Index 1 among the orders is b, shown at row 4. Its header is not reported, since a
             // payment alters neither the count nor the total there.
             in.orders[1].paymentStatus = u"paid"_s;
             in.orders[1].paymentMethod = u"cash"_s;
         },
         {u"change 4-4"_s},
         start},
        {"one order's items", [](OrderListInputs &in) { in.lookups.itemCounts.insert(u"a"_s, 3); },
         {u"change 2-2"_s}, start},
        {"one box ticked", [](OrderListInputs &in) { in.selectedOrders.insert(u"b"_s); }, {u"change 4-4"_s}, start},
        {"a group folded", [](OrderListInputs &in) { in.collapsedGroups.insert(u"table:4"_s); },
         {u"remove 1-2"_s, u"change 0-0"_s},
         {u"group:table:4"_s, u"group:takeaway"_s, u"order:b"_s}},
        {"an order gone",
         [](OrderListInputs &in) { in.orders.erase(in.orders.begin() + 1); },
         {u"remove 3-4"_s},
         {u"group:table:4"_s, u"order:c"_s, u"order:a"_s}},
        {"oldest first",
         [](OrderListInputs &in) {
             // The flag and the order of the rows are turned together, as the rows must arrive in
             // the direction the flag names. The moves then bring the take-away header from 3 to
             // 0, b from 4 to 1, and a from 4 to 3, ahead of c.
             in.newestFirst = false;
             std::reverse(in.orders.begin(), in.orders.end());
         },
         {u"move 3>0"_s, u"move 4>1"_s, u"move 4>3"_s},
         {u"group:takeaway"_s, u"order:b"_s, u"group:table:4"_s, u"order:a"_s, u"order:c"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OrderListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        OrderListInputs in = inputs();
        model.update(in);
        // Attached after the first update, so the log holds only what the change causes.
        ModelChangeLog recorder(model);
        c.change(in);
        model.update(in);
        EXPECT_EQ(recorder.log, c.reported);
        EXPECT_EQ(rowKeys(model), c.keys);
        // Whatever the path, the rows end as a fresh model words them.
        EXPECT_EQ(model.rows(), OrderListModel::rowsFor(in));
    }
}

// Orders b and c are both ticked in the inputs, but b is merged, so only c's card comes out as
// selected. The busy state reaches cards whether or not their order is open.
TEST(OrderListModel, ABusyListDisablesEveryCardAndOnlyOpenOrdersCanBeTicked)
{
    OrderListModel model;
    OrderListInputs in = inputs();
    in.orders[1].status = u"merged"_s;
    in.selectedOrders = {u"b"_s, u"c"_s};
    in.busy = true;
    model.update(in);
    for (const OrderListRow &row : model.rows()) {
        if (const auto *card = row.card()) {
            EXPECT_TRUE(card->busy);
            EXPECT_EQ(card->selected, card->order.clientUuid == u"c"_s) << card->order.clientUuid.toStdString();
        }
    }
}

// A sale words its own card, not every card of the list again; what every card reads (the texts'
// language, a name, the busy state) words them all again, and the rows always end as a fresh model
// words them. A card left as it was is shared by the rows that show it, never copied.
TEST(OrderListModel, AnUpdateWordsOnlyTheCardsWhoseOrderOrContextChanged)
{
    OrderListModel model;
    OrderListInputs in = inputs();
    // Adds 300 orders from minute -1 back to -300, older than the first three, so newest first
    // still holds. Every third is a take-away and the others sit at table 4.
    for (int i = 0; i < 300; ++i)
        in.orders.push_back(listOrder(u"old-"_s + QString::number(i), -i - 1, i % 3 ? std::optional<qint64>(4) : std::nullopt));
    model.update(in);
    EXPECT_EQ(model.wordedCards(), 303);

    // The cases run on the same model and inputs, each starting where the one before ended, so
    // their order matters. The sale makes 304 cards and puts the new order in front, which is why
    // orders[3] is then a.
    const struct
    {
        const char *name;
        std::function<void(OrderListInputs &)> change;
        // Counts the last update alone, not a running sum: 303 after the first fill, then 1 for
        // the sale.
        int worded;
        int renewed; // cards that are new objects: worded again, or ticked
    } cases[] = {
        {"a sale", [](OrderListInputs &i) { i.orders.insert(i.orders.begin(), listOrder(u"new"_s, 50, 4)); }, 1, 1},
        {"its items counted", [](OrderListInputs &i) { i.lookups.itemCounts.insert(u"new"_s, 2); }, 1, 1},
        {"one order paid", [](OrderListInputs &i) { i.orders[3].paymentStatus = u"paid"_s; }, 1, 1},
        {"one box ticked", [](OrderListInputs &i) { i.selectedOrders.insert(u"b"_s); }, 0, 1},
        {"nothing", [](OrderListInputs &) {}, 0, 0},
        {"a table renamed", [](OrderListInputs &i) { i.lookups.tableNames.insert(4, u"Patio"_s); }, 304, 304},
        {"busy", [](OrderListInputs &i) { i.busy = true; }, 304, 304},
        {"another language", [](OrderListInputs &i) { i.strings = AppStrings::of(u"ar"_s); }, 304, 304},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Remembers the address of each card before the change, by row key, so that identity and
        // not mere equality can be compared afterwards.
        QHash<QString, const OrderCardData *> before;
        for (const OrderListRow &row : model.rows()) {
            if (const OrderCardData *card = row.card())
                before.insert(row.key, card);
        }
        c.change(in);
        model.update(in);
        EXPECT_EQ(model.wordedCards(), c.worded);
        EXPECT_EQ(model.rows(), OrderListModel::rowsFor(in));
        // A card not worded again is the very card the row held: shared, never copied.
        int kept = 0;
        // Headers have no card and are skipped. A card new to the list has no earlier entry, so
        // the lookup gives null and it is not counted as kept.
        for (const OrderListRow &row : model.rows())
            kept += row.card() != nullptr && before.value(row.key) == row.card() ? 1 : 0;
        // After the sale 304 - 1 = 303 cards are the same objects as before; after the table is
        // renamed, 304 - 304 leaves none.
        EXPECT_EQ(kept, model.cardCount() - c.renewed);
    }
}
