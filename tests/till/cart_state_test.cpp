// ctest-label: core
#include "core/errors.h"
#include "till/cart_state.h"

#include "support/detail_fields.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a line for item 1 with no menu, unit, options or comment. Without a weight, the line is
// priced by its quantity.
CartLineModel line(qint64 priceCents, qint64 quantity = 1, std::optional<double> weight = {})
{
    CartLineModel l;
    l.itemId = 1;
    l.name = u"Tajine"_s;
    l.unitPriceCents = priceCents;
    l.quantity = quantity;
    l.weight = weight;
    return l;
}

} // namespace

TEST(CartLineModel, LineTotals)
{
    struct Case
    {
        std::optional<qint64> price;
        qint64 quantity;
        std::optional<double> weight;
        qint64 expected;
    };
    // A weighed line costs price times weight, rounded to the cent, and any other line costs price
    // times quantity. The 5 × 0.5 = 2.5 case tells the rounding modes apart: rounding to even
    // would give 2, not 3.
    const Case cases[] = {
        {1999, 1, 0.125, 250},  // 249.875 rounds up
        {5, 1, 0.5, 3},         // a half rounds away from zero
        {1999, 7, 0.125, 250},  // the quantity plays no part in a weighed line
        {250, 3, {}, 750},
        {{}, 4, {}, 0},         // no unit price counts as 0
        {{}, 1, 1.5, 0},
    };
    for (const Case &c : cases) {
        CartLineModel l = line(0, c.quantity, c.weight);
        // The helper only takes a set price, so the case's price, which may be unset, is written
        // over the placeholder 0.
        l.unitPriceCents = c.price;
        EXPECT_EQ(l.lineTotalCents(), c.expected) << c.quantity;
    }
}

TEST(CartLineModel, JsonKeepsItsMemberOrderAndWritesOptionalMembersOnlyWhenSet)
{
    CartLineModel plain;
    plain.name = u"Thé"_s;
    // Comparing the dumped text, not the parsed values, is what pins the member order. An unset
    // item id, price or menu id is written as null, whereas weight, unit and comment are left out
    // altogether.
    EXPECT_EQ(plain.toJson().dump(),
              R"({"item_id":null,"name":"Thé","unit_price_cents":null,"menu_id":null,"quantity":1,)"
              R"("option_ids":[],"option_labels":[]})");

    CartLineModel full = line(1999, 1, 0.25);
    full.menuId = 3;
    full.unit = u"kg"_s;
    // The repeated 5 shows that option ids are a list, not a set: order and duplicates both have
    // to survive the round trip below.
    full.optionIds = {5, 2, 5};
    full.optionLabels = {u"Sans sel"_s};
    full.comment = u"bien cuit"_s;
    EXPECT_EQ(full.toJson().dump(),
              R"({"item_id":1,"name":"Tajine","unit_price_cents":1999,"menu_id":3,"quantity":1,)"
              R"("weight":0.25,"unit":"kg","option_ids":[5,2,5],"option_labels":["Sans sel"],)"
              R"("comment":"bien cuit"})");
    EXPECT_EQ(CartLineModel::fromJson(full.toJson()), full);
}

TEST(CartLineModel, FromJsonDefaultsAndTypeChecks)
{
    // Missing members take their defaults, so a quantity that was never written reads as 1, not 0.
    const CartLineModel bare = CartLineModel::fromJson(Json::parse(R"({"option_ids":[4,4]})"));
    EXPECT_EQ(bare.name, QString());
    EXPECT_EQ(bare.quantity, 1);
    EXPECT_FALSE(bare.itemId.has_value());
    EXPECT_EQ(bare.optionIds, (QList<qint64>{4, 4}));
    EXPECT_TRUE(bare.optionLabels.isEmpty());

    // An integer weight is read as a decimal one.
    EXPECT_EQ(CartLineModel::fromJson(Json::parse(R"({"weight":2})")).weight, 2.0);

    // A member that is present with the wrong type is an error, never replaced by its default.
    // Integers are strict: 7.0 is refused as an item id and 2.0 as a quantity. One bad element
    // rejects a whole list, unlike CartLineBuilder::decodeOptionIds, which skips it. The last case
    // is a root that is not an object.
    const char *bad[] = {
        R"({"item_id":"7"})",      R"({"item_id":7.0})",       R"({"quantity":2.0})",
        R"({"name":12})",          R"({"weight":"0.5"})",      R"({"unit":1})",
        R"({"option_ids":[1,"2"]})", R"({"option_ids":{}})",   R"({"option_labels":[1]})",
        R"({"comment":false})",    R"([1])",
    };
    for (const char *text : bad)
        EXPECT_THROW((void)CartLineModel::fromJson(Json::parse(text)), InvalidDataError) << text;
}

TEST(CartState, DerivedValues)
{
    CartState state;
    EXPECT_TRUE(state.isEmpty());
    EXPECT_EQ(state.totalCents(), 0);
    state.lines = {line(1000, 2), line(1999, 3, 0.125)};
    EXPECT_FALSE(state.isEmpty());
    // 1000 × 2 = 2000, plus 1999 × 0.125 = 249.875 rounded to 250, gives 2250. The weighed line's
    // quantity of 3 leaves the total alone but still counts in the 2 + 3 = 5 items.
    EXPECT_EQ(state.totalCents(), 2250);
    EXPECT_EQ(state.itemCount(), 5);

    state.customer.customerName = u"Nadia"_s;
    // A name alone does not make a customer. Neither does a phone that is set but holds an empty
    // string, so testing the optional with has_value() would not be enough.
    EXPECT_FALSE(state.hasCustomer());
    state.customer.customerPhone = QString();
    EXPECT_FALSE(state.hasCustomer());
    state.customer.customerPhone = u"0612345678"_s;
    EXPECT_TRUE(state.hasCustomer());
    state.customer.customerPhone.reset();
    state.customer.customerId = 9;
    // With the phone reset, the id is enough by itself.
    EXPECT_TRUE(state.hasCustomer());
}

TEST(CartState, CopyWithKeepsReplacesOrClears)
{
    CartState state;
    state.lines = {line(100)};
    state.tableId = 4;
    state.menuId = 2;
    state.customer.customerName = u"Nadia"_s;
    state.customer.marketingConsent = true;

    // A member left out of the argument keeps its present value, so an empty argument gives an
    // equal copy.
    const CartState kept = state.copyWith({});
    EXPECT_EQ(kept, state);

    // Naming a member with std::nullopt clears it, which has to stay distinct from leaving it out.
    // The customer is replaced as a whole: a default CustomerFields drops both the name and the
    // consent.
    const CartState changed =
        state.copyWith({.tableId = std::nullopt, .menuId = 7, .customer = CustomerFields()});
    EXPECT_EQ(changed.lines, state.lines);
    EXPECT_FALSE(changed.tableId.has_value());
    EXPECT_EQ(changed.menuId, 7);
    EXPECT_FALSE(changed.customer.customerName.has_value());
    EXPECT_FALSE(changed.customer.marketingConsent);
    // The original is untouched.
    EXPECT_EQ(state.tableId, 4);
}

TEST(CartState, DocumentHasEveryMemberInItsOrder)
{
    CartState empty;
    // Unlike the optional members of a line, unset members of the cart are written as null, and
    // the delivery and customer objects are present even when nothing in them is set.
    EXPECT_EQ(empty.toDocument().dump(),
              R"({"lines":[],"table_id":null,"category_id":null,"menu_id":null,"scheduled_at":null,)"
              R"("delivery":{"method_id":null,"method_key":null,"method_name":null,)"
              R"("customer_name":null,"phone":null,"address":null},)"
              R"("customer":{"id":null,"phone":null,"name":null,"marketing_consent":false}})");

    CartState state;
    state.lines = {line(500)};
    state.menuId = 2;
    state.delivery.deliveryMethodId = 3;
    state.delivery.deliveryMethodKey = u"bike"_s;
    state.customer.customerPhone = u"212612345678"_s;
    state.scheduledAt = QDateTime(QDate(2026, 3, 14), QTime(19, 30), Qt::UTC);
    const Json document = state.toDocument();
    // The time is written in UTC with three millisecond digits, even when they are zero.
    EXPECT_EQ(document["scheduled_at"], "2026-03-14T19:30:00.000Z");
    EXPECT_EQ(document["menu_id"], 2);
    EXPECT_EQ(document["delivery"]["method_key"], "bike");
    EXPECT_EQ(document["customer"]["phone"], "212612345678");
    EXPECT_EQ(document["lines"][0]["unit_price_cents"], 500);
}

// Every delivery and customer field the cart holds survives the stored cart.
TEST(CartState, TheStoredCartKeepsEveryDeliveryAndCustomerField)
{
    CartState cart;
    cart.delivery = everyDeliveryField();
    cart.customer = everyCustomerField();
    // The cart goes through the stored text and back, so a field missing from either the writer or
    // the reader shows up as a difference.
    const CartState read = CartState::fromStoredText(cart.toStoredText());
    EXPECT_TRUE(sameFields(read.delivery, everyDeliveryField()));
    EXPECT_TRUE(sameFields(read.customer, everyCustomerField()));
}

// What a till stores is what it reads back, every field and every kind of line, and what an older
// till stored with an order under way reads the same after the upgrade and is written the same.
TEST(CartState, TheStoredCartReadsBackAsItWasWritten)
{
    CartState full;
    CartLineModel picked = line(1850);
    picked.menuId = 3;
    picked.quantity = 2;
    picked.optionIds = {7, 2, 7};
    picked.optionLabels = {u"Sans oignon"_s, u"Épicé « fort »"_s};
    // Outer spaces and the line break must come back unchanged: the trimming seen in
    // CartLineBuilder::pickedLine is not repeated by storage.
    picked.comment = u"  bien cuit\n"_s;
    CartLineModel weighed = line(1999, 1, 0.125);
    // This is 2^53 + 1, the first whole number a double cannot hold. An id passing through a
    // double would come back as 9007199254740992.
    weighed.itemId = 9007199254740993LL;
    weighed.unit = u"kg"_s;
    // A line with no item id and no price, whose nulls must be read back as unset rather than as
    // 0.
    CartLineModel bare;
    bare.name = u"طاجين"_s;
    full.lines = {picked, weighed, bare};
    full.tableId = 12;
    full.categoryId = 4;
    full.menuId = 2;
    full.delivery.deliveryMethodId = 3;
    full.delivery.deliveryMethodKey = u"bike"_s;
    full.delivery.deliveryMethodName = u"Livraison"_s;
    full.delivery.deliveryCustomerName = u"Nadia"_s;
    full.delivery.deliveryPhone = u"+212612345678"_s;
    full.delivery.deliveryAddress = u"12 rue de Fès\nappartement 3"_s;
    full.customer.customerId = 9;
    full.customer.customerPhone = u"0612345678"_s;
    full.customer.customerName = u"Nadia B."_s;
    full.customer.marketingConsent = true;
    // The 250 ms are there so that a format cut to whole seconds would fail the comparison.
    full.scheduledAt = QDateTime(QDate(2026, 3, 14), QTime(19, 30, 15, 250), Qt::UTC);

    // The default cart runs through the same checks, covering the case where every optional member
    // is null and there are no lines.
    for (const CartState &cart : {full, CartState()}) {
        const QString stored = cart.toStoredText();
        const CartState read = CartState::fromStoredText(stored);
        EXPECT_TRUE(sameFields(read.delivery, cart.delivery));
        EXPECT_TRUE(sameFields(read.customer, cart.customer));
        EXPECT_EQ(read, cart);
        // As text, so a failure shows the key that went missing.
        EXPECT_EQ(read.toStoredText().toStdString(), stored.toStdString());
    }

    // A fixed text rather than one made by toStoredText(), so a change made to writer and reader
    // together still fails here. It holds one line sold by quantity and one by weight, with nulls
    // for the category and the delivery.
    const QString older =
        uR"({"lines":[{"item_id":5,"name":"Tajine","unit_price_cents":8000,"menu_id":1,"quantity":2,)"
        uR"("option_ids":[3],"option_labels":["Sans sel"],"comment":"vite"},)"
        uR"({"item_id":8,"name":"Olives","unit_price_cents":4000,"menu_id":1,"quantity":1,"weight":0.75,)"
        uR"("unit":"kg","option_ids":[],"option_labels":[]}],"table_id":6,"category_id":null,"menu_id":1,)"
        uR"("scheduled_at":"2026-03-14T19:30:00.000Z","delivery":{"method_id":null,"method_key":null,)"
        uR"("method_name":null,"customer_name":null,"phone":null,"address":null},)"
        uR"("customer":{"id":9,"phone":"0612345678","name":"Nadia","marketing_consent":true}})"_s;
    const CartState upgraded = CartState::fromStoredText(older);
    // Stops the test on a wrong count, since the next checks index into the list.
    ASSERT_EQ(upgraded.lines.size(), 2);
    EXPECT_EQ(upgraded.lines[0].optionLabels, QStringList{u"Sans sel"_s});
    EXPECT_EQ(upgraded.lines[1].weight, 0.75);
    EXPECT_EQ(upgraded.tableId, 6);
    EXPECT_EQ(upgraded.customer.customerId, 9);
    EXPECT_EQ(upgraded.scheduledAt, QDateTime(QDate(2026, 3, 14), QTime(19, 30), Qt::UTC));
    // The rewritten text must match character for character, so renaming or reordering a key, or
    // writing 0.75 or the time differently, breaks this check.
    EXPECT_EQ(upgraded.toStoredText(), older);
}
