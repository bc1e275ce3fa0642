/*
 * Feeds JSON lists of customers to the repository and checks what reaches the database and what
 * comes back through it. Each test starts with a fixture of its own, imports with applyCustomers,
 * then reads either the table directly or the repository's addresses, search and lookup. The
 * import tests separate elements that are skipped from values that reject the whole list. The
 * later tests pin replacement of addresses, result order and phone matching. Every asynchronous
 * call goes through await, so an import has finished, or thrown, before the next check reads.
 */
#include "core/errors.h"
#include "data/local/customer_repository.h"
#include "data/local/zanto_database.h"
#include "support/await.h"
#include "support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Members are built in the order declared and destroyed in reverse: customers is made from db, so
// it must stay below it, and dir above db outlives it.
class CustomerRepositoryTest : public ::testing::Test
{
protected:
    // Runs before the members are destroyed, so the database is closed while dir still exists.
    void TearDown() override { db.close(); }

    // Reads the table without going through the repository, so an import is not checked by the
    // code under test. Ascending ids give the tests fixed positions to index.
    std::vector<Customer> allCustomers()
    {
        return await(db.select(db.customers()).orderBy(db.customers().id.asc()).get());
    }
    // Keeps the order of the rows, so comparing the result checks the order as well as the
    // membership.
    std::vector<qint64> ids(const std::vector<Customer> &customers)
    {
        std::vector<qint64> result;
        for (const Customer &customer : customers)
            result.push_back(customer.id);
        return result;
    }

    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    CustomerRepository customers{db};
};

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

} // namespace

TEST_F(CustomerRepositoryTest, ImportKeepsOnlyUsableElementsAndMapsEveryMember)
{
    // Of the seven elements only the first and the last have a numeric id. The text, the null and
    // the objects whose id is missing, text or null are skipped without failing the import.
    const Json list = Json::parse(R"([
        {"id": 42.7, "phone": " 06 12 34 56 78", "phone_raw": "06 12 34 56 78", "name": "Samira",
         "email": "s@example.ma", "marketing_consent": true, "preferences_note": "sans oignons",
         "orders_count": 3.9, "orders_total": 12.5,
         "first_order_at": "2024-05-01T12:00:00+02:00", "last_order_at": "2024-06-01T09:30:00Z",
         "updated_at": "not a date", "favorite_items": [{"name": "Tajine", "quantity": 2}],
         "favorite_options": null,
         "addresses": [
            {"id": 5, "label": "Maison", "address": "12 rue Atlas", "delivery_zone_id": 3.2,
             "is_default": true, "used_count": 4, "last_used_at": "2024-06-01T09:30:00Z"},
            {"label": "no id"}, "text", {"id": 6}
         ]},
        "a text",
        {"name": "no id"},
        {"id": "7", "name": "text id"},
        {"id": null},
        null,
        {"id": 8}
    ])");
    await(customers.applyCustomers(list));

    const auto rows = allCustomers();
    // The id 42.7 is cut to 42, and 8 comes first because the rows are sorted by id, not by place
    // in the list. This is an ASSERT because the rows are indexed below.
    ASSERT_EQ(ids(rows), (std::vector<qint64>{8, 42}));
    const Customer &samira = rows[1];
    // The stored phone is digits only, with the leading 0 turned into 212: " 06 12 34 56 78"
    // becomes 0612345678, then 212612345678. The raw phone keeps its spaces.
    EXPECT_EQ(samira.phone, u"212612345678"_s);
    EXPECT_EQ(samira.phoneRaw, u"06 12 34 56 78"_s);
    EXPECT_EQ(samira.name, u"Samira"_s);
    EXPECT_EQ(samira.email, u"s@example.ma"_s);
    EXPECT_TRUE(samira.marketingConsent);
    EXPECT_EQ(samira.preferencesNote, u"sans oignons"_s);
    // Fractions are cut, not rounded: 3.9 gives 3.
    EXPECT_EQ(samira.ordersCount, 3);
    // The total arrives in whole units and is stored in cents: 12.5 gives 1250.
    EXPECT_EQ(samira.ordersTotalCents, 1250);
    // QDateTime compares instants, so 12:00 at +02:00 equals 10:00 UTC.
    EXPECT_EQ(samira.firstOrderAt, utc(2024, 5, 1, 10, 0));
    EXPECT_EQ(samira.lastOrderAt, utc(2024, 6, 1, 9, 30));
    // Text that is no date leaves the field empty and the customer is still imported; a number in
    // a date field rejects the list, as a later test shows.
    EXPECT_FALSE(samira.updatedAt.has_value());
    // Both sides are parsed, so the spacing of the stored text does not matter.
    EXPECT_EQ(Json::parse(toStd(samira.favoriteItemsJson)),
              Json::parse(R"([{"name": "Tajine", "quantity": 2}])"));
    // A null list is stored as an empty one, and so is a missing one, as the bare customer shows.
    EXPECT_EQ(samira.favoriteOptionsJson, u"[]"_s);

    const Customer &bare = rows[0];
    EXPECT_EQ(bare.phone, QString());
    EXPECT_FALSE(bare.phoneRaw.has_value());
    EXPECT_FALSE(bare.marketingConsent);
    EXPECT_EQ(bare.ordersCount, 0);
    EXPECT_EQ(bare.ordersTotalCents, 0);
    EXPECT_EQ(bare.favoriteItemsJson, u"[]"_s);

    const auto addresses = await(customers.addresses(42));
    // Addresses follow the same rule as customers: the one without an id and the plain text are
    // dropped, leaving 5 and 6.
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0].id, 5);
    EXPECT_EQ(addresses[0].customerId, 42);
    EXPECT_EQ(addresses[0].label, u"Maison"_s);
    EXPECT_EQ(addresses[0].address, u"12 rue Atlas"_s);
    EXPECT_EQ(addresses[0].deliveryZoneId, 3);
    EXPECT_TRUE(addresses[0].isDefault);
    EXPECT_EQ(addresses[0].usedCount, 4);
    EXPECT_EQ(addresses[0].lastUsedAt, utc(2024, 6, 1, 9, 30));
    EXPECT_EQ(addresses[1].id, 6);
    EXPECT_EQ(addresses[1].address, QString());
    EXPECT_FALSE(addresses[1].isDefault);
    EXPECT_FALSE(addresses[1].deliveryZoneId.has_value());
}

TEST_F(CustomerRepositoryTest, ADateWithoutZoneIsLocalTime)
{
    await(customers.applyCustomers(Json::parse(R"([{"id": 1, "last_order_at": "2024-05-01T10:00:00"}])")));
    // The expected value uses the machine's own zone, so the check does not depend on where it
    // runs.
    EXPECT_EQ(allCustomers().at(0).lastOrderAt,
              QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime));
}

TEST_F(CustomerRepositoryTest, AMemberOfTheWrongTypeRollsBackTheWholeList)
{
    // The state every case below must leave untouched: one customer with one address.
    await(customers.applyCustomers(Json::parse(
        R"([{"id": 1, "name": "before", "addresses": [{"id": 10, "address": "old"}]}])")));

    // Each value is valid JSON of the wrong type or too large to store. An id of text is merely
    // skipped, but 1e300 is a number and so fails the import.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"orders_count as text", R"({"id": 3, "orders_count": "4"})"},
        {"orders_total as text", R"({"id": 3, "orders_total": "12.5"})"},
        {"consent as number", R"({"id": 3, "marketing_consent": 1})"},
        {"name as number", R"({"id": 3, "name": 5})"},
        {"phone as number", R"({"id": 3, "phone": 612345678})"},
        {"date as number", R"({"id": 3, "last_order_at": 1700000000})"},
        {"addresses as object", R"({"id": 3, "addresses": {"id": 11}})"},
        {"address default as text", R"({"id": 3, "addresses": [{"id": 11, "is_default": "yes"}]})"},
        {"address text as list", R"({"id": 3, "addresses": [{"id": 11, "address": ["a"]}]})"},
        {"id out of range", R"({"id": 1e300})"},
        {"total out of range", R"({"id": 3, "orders_total": 1e300})"},
    };
    for (const auto &[label, bad] : cases) {
        SCOPED_TRACE(label);
        // The first element is good and replaces customer 1: it must not survive the failure.
        Json list = Json::array();
        list.push_back(Json::parse(R"({"id": 1, "name": "after", "addresses": []})"));
        // Customer 2 is new, so a partial import would show as an extra id.
        list.push_back(Json::parse(R"({"id": 2})"));
        list.push_back(Json::parse(bad));
        EXPECT_THROW(await(customers.applyCustomers(list)), InvalidDataError);
        const auto rows = allCustomers();
        ASSERT_EQ(ids(rows), std::vector<qint64>{1});
        EXPECT_EQ(rows[0].name, u"before"_s);
        // The good element carries an empty address list, so address 10 still being there proves
        // that its removal was undone too.
        EXPECT_EQ(await(customers.addresses(1)).size(), 1u);
    }
}

TEST_F(CustomerRepositoryTest, OnlyAListOrNothingIsAccepted)
{
    // A default Json is null, which counts as nothing to import; a lone object is refused even
    // though it would be a usable element.
    await(customers.applyCustomers(Json()));
    await(customers.applyCustomers(Json::array()));
    EXPECT_THROW(await(customers.applyCustomers(Json::parse(R"({"id": 1})"))), InvalidDataError);
    EXPECT_THROW(await(customers.applyCustomers(Json("customers"))), InvalidDataError);
    EXPECT_TRUE(allCustomers().empty());
}

TEST_F(CustomerRepositoryTest, AddressesAreReplacedAsASet)
{
    await(customers.applyCustomers(Json::parse(
        R"([{"id": 1, "addresses": [{"id": 10, "address": "a"}, {"id": 11, "address": "b"}, {"id": 12}]}])")));
    ASSERT_EQ(await(customers.addresses(1)).size(), 3u);

    // Leaving out the addresses member means the same as an empty list: the three stored addresses
    // go.
    await(customers.applyCustomers(Json::parse(R"([{"id": 1}])")));
    EXPECT_TRUE(await(customers.addresses(1)).empty());

    await(customers.applyCustomers(Json::parse(
        R"([{"id": 1, "addresses": [{"id": 20, "address": "c"}, {"id": 11, "address": "b2"}]}])")));
    const auto addresses = await(customers.addresses(1));
    std::vector<qint64> addressIds;
    for (const auto &address : addresses)
        addressIds.push_back(address.id);
    // Neither address is a default or has been used, so the test sorts the ids instead of relying
    // on their order.
    std::sort(addressIds.begin(), addressIds.end());
    EXPECT_EQ(addressIds, (std::vector<qint64>{11, 20}));
}

TEST_F(CustomerRepositoryTest, AddressesComeDefaultFirstThenMostRecentlyUsed)
{
    await(customers.applyCustomers(Json::parse(R"([{"id": 1, "addresses": [
        {"id": 1, "address": "never used"},
        {"id": 2, "address": "recent", "last_used_at": "2024-06-10T10:00:00Z"},
        {"id": 3, "address": "default", "is_default": true, "last_used_at": "2023-01-01T10:00:00Z"},
        {"id": 4, "address": "older", "last_used_at": "2024-02-10T10:00:00Z"}
    ]}, {"id": 2, "addresses": [{"id": 9, "address": "other customer"}]}])")));
    std::vector<qint64> order;
    for (const auto &address : await(customers.addresses(1)))
        order.push_back(address.id);
    // Address 3 leads although its last use is the oldest; then come June (2), February (4) and
    // the never used 1. Address 9 belongs to customer 2 and stays out.
    EXPECT_EQ(order, (std::vector<qint64>{3, 2, 4, 1}));
}

TEST_F(CustomerRepositoryTest, SearchMatchesPhoneNameAndRawPhoneLatestFirst)
{
    await(customers.applyCustomers(Json::parse(R"([
        {"id": 1, "name": "Ali Benali", "phone": "0612345678", "phone_raw": "06-12-34-56-78",
         "last_order_at": "2024-01-01T10:00:00Z"},
        {"id": 2, "name": "Alia", "phone": "+33 6 11 22 33 44", "last_order_at": "2024-03-01T10:00:00Z"},
        {"id": 3, "name": "Karim", "phone": "0698765432", "last_order_at": "2024-02-01T10:00:00Z"},
        {"id": 4, "name": "Nadia 50%", "phone": "0655555555"},
        {"id": 5, "name": "Omar_7", "phone": "0711111111", "last_order_at": "2024-04-01T10:00:00Z"},
        {"id": 6, "name": "Youssef", "phone": "0722222222", "last_order_at": "2024-05-01T10:00:00Z"},
        {"id": 7, "name": "Zineb", "phone": "0733333333", "last_order_at": "2023-12-01T10:00:00Z"}
    ])")));

    // Expected ids run from the latest order to the oldest, with customer 4, who has none, last.
    // At most five come back: "0" also fits customer 4, who would be sixth. Blank text lists the
    // latest customers.
    const std::vector<std::pair<QString, std::vector<qint64>>> cases = {
        {u""_s, {6, 5, 2, 3, 1}},
        {u"   "_s, {6, 5, 2, 3, 1}},
        {u"ali"_s, {2, 1}},               // letters: names only, any case
        {u"  KARIM "_s, {3}},
        {u"0"_s, {6, 5, 3, 1, 7}},        // "0" is "212", in every Moroccan number
        {u"3344"_s, {2}},                 // digits inside the stored phone
        {u"06-12-34"_s, {1}},             // the raw phone as typed
        {u"50%"_s, {4}},                  // the digits "50" match no phone; the name does
        {u"Omar_"_s, {5}},
        {u"a_i"_s, {2, 3, 1, 4}},         // "_" typed by the user is a wildcard: Ali, Karim, Nadia
        {u"x' OR 'a'='a"_s, {}},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(ids(await(customers.search(text))), expected);
    }
}

TEST_F(CustomerRepositoryTest, LookupByTypedPhone)
{
    await(customers.applyCustomers(Json::parse(R"([
        {"id": 1, "phone": "0612345678"},
        {"id": 2, "phone": "+212 6 99 99 99 99"},
        {"id": 3, "phone": "0699999999"}
    ])")));
    const auto found = await(customers.lookup(u"06 12 34 56 78"_s));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, 1);
    // The 00 prefix is dropped, so this reaches the same stored number as 06 12 34 56 78.
    EXPECT_EQ(await(customers.lookup(u"00212612345678"_s))->id, 1);
    // Text without digits finds nobody; it does not fail.
    EXPECT_FALSE(await(customers.lookup(u"no digits"_s)).has_value());
    EXPECT_FALSE(await(customers.lookup(u"0611111111"_s)).has_value());
    // Two records share a number: the look-up names neither, however recently one was updated.
    EXPECT_THROW(await(customers.lookup(u"0699999999"_s)), InvalidDataError);
    // Customers 2 and 3 already share 212699999999; importing them again only gives them different
    // update times, so the next look-up could tell them apart by date.
    await(customers.applyCustomers(Json::parse(R"([
        {"id": 2, "phone": "0699999999", "updated_at": "2024-05-02T10:00:00Z"},
        {"id": 3, "phone": "0699999999", "updated_at": "2024-05-01T10:00:00Z"}
    ])")));
    EXPECT_THROW(await(customers.lookup(u"06 99 99 99 99"_s)), InvalidDataError);
}
