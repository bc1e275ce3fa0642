/*
 * Checks how units of an order's lines are picked for a new order. Each line has a count between 0
 * and its quantity, moved by ticking or by plus and minus, and the request is built from the lines
 * whose count is above 0. Title checks cover the option count shown next to a line's name.
 */
#include "ui/orders/split_selection.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The item id is 100 above the line id, so a request that mixed the two up would carry 1 where 101
// is expected.
OrderItem line(qint64 id, const QString &name, qint64 quantity, std::optional<qint64> unitPrice,
               const QString &options = u"[]"_s, std::optional<QString> comment = std::nullopt)
{
    OrderItem item;
    item.id = id;
    item.orderUuid = u"source"_s;
    item.itemId = 100 + id;
    item.name = name;
    item.quantity = quantity;
    item.unitPriceCents = unitPrice;
    item.optionIdsJson = options;
    item.comment = comment;
    return item;
}

} // namespace

TEST(SplitSelection, PlusAndMinusStayBetweenNothingAndTheWholeLine)
{
    SplitSelection selection(std::optional<qint64>(4));
    selection.setItems({line(1, u"Thé"_s, 3, 600), line(2, u"Café"_s, 1, 300)});

    EXPECT_EQ(selection.count(1), 0);
    EXPECT_FALSE(selection.canDecrease(1));
    EXPECT_TRUE(selection.canIncrease(1));

    // Ticking takes the whole quantity: plus is then disabled.
    selection.setTicked(1, true);
    EXPECT_EQ(selection.count(1), 3);
    EXPECT_FALSE(selection.canIncrease(1));
    // Called although canIncrease is false: the limit of 3 has to hold in the method itself and
    // not just in a disabled button.
    selection.increase(1);
    EXPECT_EQ(selection.count(1), 3);

    selection.decrease(1);
    selection.decrease(1);
    EXPECT_EQ(selection.count(1), 1);
    // Minus at 1 unticks the line.
    selection.decrease(1);
    EXPECT_EQ(selection.count(1), 0);
    EXPECT_FALSE(selection.canDecrease(1));
    selection.decrease(1);
    EXPECT_EQ(selection.count(1), 0);

    // This line has a quantity of 1, so a single plus already reaches its upper limit.
    selection.increase(2);
    EXPECT_EQ(selection.count(2), 1);
    EXPECT_FALSE(selection.canIncrease(2));
    selection.setTicked(2, false);
    EXPECT_EQ(selection.count(2), 0);
    EXPECT_FALSE(selection.canIncrease(99)) << "an unknown line moves nothing";
}

TEST(SplitSelection, TitlesCountTheLinesOptions)
{
    struct Case
    {
        QString options;
        QString title;
    };
    // The suffix counts entries, not distinct ids, so [5,5,5] gives +3. One entry that is no
    // number spoils the whole list: [5,"x"] shows no suffix instead of +1.
    const Case cases[] = {
        {u"[]"_s, u"Tajine"_s},
        {u"[5,7]"_s, u"Tajine (+2)"_s},
        {u"[5,5,5]"_s, u"Tajine (+3)"_s},
        {u"not json"_s, u"Tajine"_s},
        {u"{\"a\":1}"_s, u"Tajine"_s},
        {u"[5,\"x\"]"_s, u"Tajine"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitSelection::title(line(1, u"Tajine"_s, 1, 100, c.options)), c.title) << c.options.toStdString();
}

TEST(SplitSelection, TheRequestCarriesTheChosenUnitsWithoutComments)
{
    SplitSelection selection(std::optional<qint64>(4));
    selection.setItems({line(1, u"Thé"_s, 3, 600, u"[2,3]"_s, u"sans sucre"_s), line(2, u"Café"_s, 2, std::nullopt),
                        line(3, u"Jus"_s, 1, 400)});
    EXPECT_FALSE(selection.request().has_value()) << "nothing chosen gives no request";

    selection.increase(3);
    selection.increase(1);
    selection.increase(1);
    const std::optional<SplitRequest> request = selection.request();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->tableId, 4) << "the new order starts at the source's table";
    // Fatal on purpose, as the checks below index into the list.
    ASSERT_EQ(request->lines.size(), 2u);
    // Load order, not the order of the choices.
    const CartLine &tea = request->lines[0];
    EXPECT_EQ(tea.menuItemId, 101);
    EXPECT_EQ(tea.name, u"Thé"_s);
    EXPECT_EQ(tea.quantity, 2);
    EXPECT_EQ(tea.unitPriceCents, 600);
    EXPECT_EQ(tea.options, (QList<qint64>{2, 3}));
    EXPECT_FALSE(tea.comment.has_value());
    EXPECT_FALSE(tea.menuId.has_value());
    EXPECT_FALSE(tea.unit.has_value());
    EXPECT_EQ(request->lines[1].name, u"Jus"_s);

    // Each call builds the request from the current state: the new table shows at once, and the
    // chosen units are still there, since an empty choice would give no request to read the table
    // from.
    selection.setTableId(std::nullopt);
    EXPECT_FALSE(selection.request()->tableId.has_value()) << "take-away";
}
