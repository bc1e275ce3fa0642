/*
 * Checks how values are stored as text rows keyed by name, and how the cart is read back. Values
 * go in through put(); the tests then look at the table directly with row(), or call get(), which
 * yields the active_cart text alone. The clock is a fake that moves only when told to, so stamps
 * can be compared exactly.
 */
#include "data/local/app_state_repository.h"
#include "data/local/zanto_database.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class AppStateRepositoryTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so the database is closed while dir still exists.
    void TearDown() override { db.close(); }

    // Queries the table without going through the repository, so a fault in its reading cannot
    // hide one in its writing. No row gives an empty optional.
    std::optional<AppStateEntry> row(const QString &key)
    {
        return await(db.select(db.appStateEntries()).where(db.appStateEntries().key == key).getSingleOrNull());
    }

    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    FakeClock clock;
    AppStateRepository state{db, clock};
};

} // namespace

TEST_F(AppStateRepositoryTest, PutStoresTheTextFormStampedWithTheClock)
{
    // A null QVariant must leave a row with empty text, not a missing row. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold: a conversion through one would end in 992.
    const std::vector<std::tuple<QString, QVariant, QString>> cases = {
        {u"active_menu"_s, QVariant(), u""_s},
        {u"active_category"_s, QVariant(12), u"12"_s},
        {u"active_table"_s, QVariant(qint64(9007199254740993)), u"9007199254740993"_s},
        {u"resume_screen"_s, QVariant(u"sales"_s), u"sales"_s},
        {u"RESUME_SCREEN"_s, QVariant(u"orders"_s), u"orders"_s},
    };
    for (const auto &[key, value, text] : cases) {
        SCOPED_TRACE(key.toStdString());
        await(state.put(key, value));
        const auto stored = row(key);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->value, text);
        EXPECT_EQ(stored->updatedAt, clock.nowUtc());
    }
    // Keys differ by letter case: both rows stay.
    EXPECT_EQ(row(u"resume_screen"_s)->value, u"sales"_s);

    // Writing an existing key replaces its value and its stamp. The count stays at 5, one for each
    // key in the table above, so no second row was added.
    clock.advanceSeconds(60);
    await(state.put(u"resume_screen"_s, u"orders"_s));
    EXPECT_EQ(row(u"resume_screen"_s)->value, u"orders"_s);
    EXPECT_EQ(row(u"resume_screen"_s)->updatedAt, clock.nowUtc());
    EXPECT_EQ(await(db.select(db.appStateEntries()).count()), 5);
}

TEST_F(AppStateRepositoryTest, WritesNobodyWaitsForLandInTheOrderIssued)
{
    auto first = state.put(u"active_cart"_s, u"{\"lines\":[1]}"_s);
    auto second = state.put(u"active_cart"_s, u"{\"lines\":[2]}"_s);
    // Awaited in reverse on purpose: the later put must win by the order of the calls, not by the
    // order in which they are waited for.
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(await(state.get()), u"{\"lines\":[2]}"_s);
}

TEST_F(AppStateRepositoryTest, TheCartRoundTripsAndIsTheOnlyKeyRead)
{
    EXPECT_FALSE(await(state.get()).has_value());
    // A row under another key must not be taken for a cart.
    await(state.put(u"resume_screen"_s, u"sales"_s));
    EXPECT_FALSE(await(state.get()).has_value());

    // Holds what a careless round trip would damage: Arabic text, escaped quotes, a newline, a
    // repeated option id and explicit nulls.
    Json cart = Json::parse(R"({
        "lines": [{"item_id": 4, "name": "طاجين \"maison\"", "quantity": 2, "unit_price_cents": 4500,
                   "option_ids": [3, 3], "weight": null, "comment": "sans sel\nmerci"}],
        "table_id": null, "category_id": 7, "menu_id": 1, "scheduled_at": null,
        "delivery": {"method_id": null, "method_key": null, "method_name": null,
                     "customer_name": null, "phone": null, "address": null},
        "customer": {"id": 42, "phone": "212612345678", "name": "Samira", "marketing_consent": true}
    })");
    await(state.put(u"active_cart"_s, fromStd(cart.dump())));
    const auto stored = await(state.get());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(Json::parse(toStd(*stored)), cart);
    // Stricter than comparing parsed values: the text itself must come back unchanged, spacing and
    // key order included.
    EXPECT_EQ(*stored, fromStd(cart.dump()));

    // The server reset removes the five keys; the cart then reads as none.
    await(db.deleteWhere(db.appStateEntries(),
                         db.appStateEntries().key.in({u"active_cart"_s, u"active_menu"_s,
                                                      u"active_category"_s, u"active_table"_s,
                                                      u"resume_screen"_s})));
    EXPECT_FALSE(await(state.get()).has_value());
}
