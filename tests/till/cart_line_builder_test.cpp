/*
 * Checks how a tapped menu item becomes a cart line: whether a scale weight applies, how stored
 * option ids are decoded, and how ticked options change the price, labels and ids. Two helpers
 * build the item and option rows, and each test passes them straight to the CartLineBuilder
 * functions, so nothing carries over from one test to the next. The default item price of 800
 * cents is the base of the price arithmetic checked below.
 */
#include "till/cart_line_builder.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Item builderItem(qint64 id, const QString &unit = u"piece"_s, std::optional<qint64> price = 800,
          const QString &options = u"[]"_s)
{
    Item row{};
    row.id = id;
    row.menuId = 3;
    row.name = u"Item "_s + QString::number(id);
    row.priceCents = price;
    row.isActive = true;
    row.optionIdsJson = options;
    row.unit = unit;
    return row;
}

ItemOption option(qint64 id, const QString &name, qint64 delta, bool active = true)
{
    ItemOption row{};
    row.id = id;
    row.menuId = 3;
    row.name = name;
    row.priceDeltaCents = delta;
    row.isActive = active;
    return row;
}

} // namespace

TEST(CartLineBuilder, WeighedOnlyWithScaleOnExactUnitAndAPositiveWeight)
{
    EXPECT_EQ(CartLineBuilder::weightAtTap(builderItem(1, u"kg"_s), true, 1.25), std::optional<double>(1.25));
    EXPECT_EQ(CartLineBuilder::weightAtTap(builderItem(1, u"kg"_s), true, 0.0), std::nullopt);
    EXPECT_EQ(CartLineBuilder::weightAtTap(builderItem(1, u"kg"_s), false, 1.25), std::nullopt);
    EXPECT_EQ(CartLineBuilder::weightAtTap(builderItem(1, u"KG"_s), true, 1.25), std::nullopt) << "units compare exactly";
    EXPECT_EQ(CartLineBuilder::weightAtTap(builderItem(1, u"piece"_s), true, 1.25), std::nullopt);
    for (const QString &unit : {u"g"_s, u"lb"_s, u"oz"_s})
        EXPECT_TRUE(CartLineBuilder::isWeighted(builderItem(1, unit)));

    // An item without a price still gives a line, at 0 cents rather than with no price. The
    // quantity stays 1 because the weight carries the amount.
    const CartLineModel line = CartLineBuilder::plainLine(builderItem(5, u"kg"_s, std::nullopt), 1.25);
    EXPECT_EQ(line.itemId, std::optional<qint64>(5));
    EXPECT_EQ(line.unitPriceCents, std::optional<qint64>(0));
    EXPECT_EQ(line.quantity, 1);
    EXPECT_EQ(line.weight, std::optional<double>(1.25));
    EXPECT_EQ(line.unit, std::optional<QString>(u"kg"_s));
    EXPECT_EQ(line.menuId, std::optional<qint64>(3));
}

TEST(CartLineBuilder, DecodesOptionIdsLeniently)
{
    EXPECT_EQ(CartLineBuilder::decodeOptionIds(u"[3, 1, 2]"_s), (QList<qint64>{3, 1, 2}));
    EXPECT_TRUE(CartLineBuilder::decodeOptionIds(u"not json"_s).isEmpty());
    EXPECT_TRUE(CartLineBuilder::decodeOptionIds(u"{\"a\":1}"_s).isEmpty());
    // Each element is judged on its own: 4.0 counts as the whole number 4, the string and 2.5 are
    // dropped, and the 7 after them is still read.
    EXPECT_EQ(CartLineBuilder::decodeOptionIds(u"[4.0, \"x\", 2.5, 7]"_s), (QList<qint64>{4, 7}));
}

TEST(CartLineBuilder, OptionDeltasAndLabelsInTheOfferedOrder)
{
    const std::vector<ItemOption> offered{option(10, u"Fromage"_s, 150), option(11, u"Sans sauce"_s, -50),
                                          option(12, u"Frites"_s, 200)};
    const CartLineModel line =
        CartLineBuilder::pickedLine(builderItem(1), offered, {11, 10}, u"  bien cuit  "_s, std::nullopt);
    // 800 + 150 - 50 = 900; the unticked Frites adds nothing. Labels follow the offered list even
    // though 11 was ticked before 10.
    EXPECT_EQ(line.unitPriceCents, std::optional<qint64>(900));
    EXPECT_EQ(line.optionLabels, (QStringList{u"Fromage"_s, u"Sans sauce"_s}));
    EXPECT_EQ(line.optionIds, (QList<qint64>{11, 10})) << "ids in the order ticked";
    EXPECT_EQ(line.comment, std::optional<QString>(u"bien cuit"_s));

    const CartLineModel bare = CartLineBuilder::pickedLine(builderItem(1), offered, {}, u"   "_s, std::nullopt);
    // A comment of spaces only must end up the same as no comment at all, or the two lines would
    // differ.
    EXPECT_EQ(bare, CartLineBuilder::plainLine(builderItem(1), std::nullopt)) << "nothing ticked, blank comment";

    const auto active = CartLineBuilder::activeOptions({option(1, u"a"_s, 0, false), option(2, u"b"_s, 0)});
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].id, 2);
}
