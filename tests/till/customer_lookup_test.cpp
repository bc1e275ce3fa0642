/*
 * Checks how a typed number or name becomes either one customer profile or a list of suggestions,
 * and how the dialogs turn that result into a selection. When a single stored customer has the
 * exact number, the local database alone answers; otherwise the back office's records are gathered
 * as well. The look-up tests fill the database with store(), prepare the server's reply, then
 * await lookup() and read profile() and suggestions(). The tests after them call static rule
 * functions on hand-written records, so they need neither services nor an event loop.
 */
#include "core/phone.h"
#include "data/local/customer_repository.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/shell_fixture.h"
#include "till/customer_lookup.h"
#include "till/customer_profile.h"
#include "till/customer_selection.h"
#include "till/delivery_selection.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The extra keys are written last, so one that repeats id, phone or name replaces the fixed value.
Json customer(qint64 id, const char *phone, const char *name, Json extra = Json::object())
{
    Json record = {{"id", id}, {"phone", phone}, {"name", name}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record[it.key()] = it.value();
    return record;
}

// The route's handler holds a pointer to this fixture and reads serverAnswer at each request, so a
// test may set the answer after construction, as long as it does so before the look-up starts.
struct LookupFixture : ShellFixture
{
    ServiceContainer &services = makeServices();
    int searches = 0;
    Json serverAnswer = Json::array();

    LookupFixture()
    {
        backOffice.setRoute("GET", u"/customers/search"_s, [this](const RecordedRequest &, const auto &) {
            ++searches;
            return FakeReply::json({{"customers", serverAnswer}});
        });
    }

    // Waits for the write to finish, so a look-up started on the next line already sees the rows.
    void store(Json customers) { await(services.customers().applyCustomers(std::move(customers))); }

    // The predicate decides which text is worth a look-up: with the default minimum, "060" passes
    // and "06" does not. It captures minimum by value because the look-up keeps using it after
    // this call has returned.
    std::unique_ptr<CustomerLookup> lookup(int minimum = 3)
    {
        return std::make_unique<CustomerLookup>(services.customers(), services.api(), 20,
                                                [minimum](const QString &t) { return t.size() >= minimum; });
    }
};

// Normalising lets "0600000002" and "212600000002" compare as the same number. The order is kept
// and no record is skipped, so an index into the result is also an index into the records.
std::vector<QString> phonesOf(const std::vector<Json> &records)
{
    std::vector<QString> phones;
    for (const Json &r : records)
        phones.push_back(normalizePhone(fromStd(r.value("phone", std::string()))));
    return phones;
}

} // namespace

TEST(CustomerLookup, LocalExactMatchGivesTheProfileWithAddressesAndAsksNoServer)
{
    LookupFixture f;
    // The number is stored with the 212 prefix but looked up with a leading 0, so the match
    // depends on both being normalised. The default address is deliberately second in the list, to
    // show that it is moved to the front.
    f.store(Json::array({customer(5, "212612345678", "Samira",
                                  {{"orders_total", 12.5},
                                   {"addresses", Json::array({{{"id", 1}, {"address", "Rue A"}, {"is_default", false}},
                                                              {{"id", 2}, {"address", "Rue B"}, {"is_default", true}}})}})}));
    auto lookup = f.lookup();
    await(lookup->lookup(u"0612345678"_s));
    ASSERT_TRUE(lookup->profile());
    const Json &profile = *lookup->profile();
    EXPECT_EQ(profile["id"], 5);
    EXPECT_EQ(profile["name"], "Samira");
    EXPECT_EQ(CustomerProfile::money(profile["orders_total"]), u"12.50"_s);
    ASSERT_EQ(profile["addresses"].size(), 2u);
    EXPECT_EQ(profile["addresses"][0]["address"], "Rue B") << "the default address comes first";
    // Counting requests proves that the back office was not asked; a correct profile alone would
    // not.
    EXPECT_EQ(f.searches, 0);
    EXPECT_FALSE(lookup->searching());
    EXPECT_TRUE(lookup->suggestions().empty());
}

TEST(CustomerLookup, ServerRecordMatchingTheNumberWinsOverLocalSuggestionsAndEveryRecordIsStored)
{
    LookupFixture f;
    f.store(Json::array({customer(1, "212611111111", "Local Ali")}));
    // The matching record is not the first one, so position cannot explain the result. The 42 is
    // not an object and must be passed over without losing the two records beside it.
    f.serverAnswer = Json::array({customer(2, "212699999999", "Other"), customer(3, "212600000061", "Match"), 42});
    auto lookup = f.lookup();
    await(lookup->lookup(u"0600000061"_s));
    ASSERT_TRUE(lookup->profile());
    EXPECT_EQ((*lookup->profile())["id"], 3);
    EXPECT_TRUE(lookup->suggestions().empty());
    // Both server records are now stored, matching or not.
    EXPECT_TRUE(await(f.services.customers().lookup(u"212699999999"_s)).has_value());
    EXPECT_TRUE(await(f.services.customers().lookup(u"212600000061"_s)).has_value());
    // The server is asked with the text as typed, percent-encoded on the way.
    await(lookup->lookup(u"+212 7"_s));
    // The first look-up already sent a request, so last() picks the one for "+212 7". Left raw in
    // a query, the plus sign could be read back as a space.
    const auto last = f.backOffice.requestsTo("GET", u"/customers/search"_s).last();
    EXPECT_EQ(last.queryValue(u"q"_s), u"+212 7"_s);
}

TEST(CustomerLookup, SuggestionsMergeByNormalisedPhoneAtTheLocalPlaceCutToFive)
{
    LookupFixture f;
    f.store(Json::array({customer(1, "212600000001", "Anas"), customer(2, "212600000002", "Badr")}));
    // Id 2 has the number of a stored row in another form and merges with it, and id 10 is left
    // out for want of a phone. That makes two local places plus ids 11 to 14, six in all, so the
    // cut to five drops id 14.
    f.serverAnswer = Json::array({customer(2, "0600000002", "Badr (server)"), customer(10, "", "No phone"),
                                  customer(11, "212600000011", "S1"), customer(12, "212600000012", "S2"),
                                  customer(13, "212600000013", "S3"), customer(14, "212600000014", "S4")});
    auto lookup = f.lookup();
    // This is only the beginning of the stored numbers and equals none of them, so there is no
    // profile.
    await(lookup->lookup(u"2126000000"_s));
    EXPECT_FALSE(lookup->profile());
    const auto &suggestions = lookup->suggestions();
    ASSERT_EQ(suggestions.size(), 5u);
    // The two local rows come first; the server's record for Badr takes the local Badr's place.
    const auto phones = phonesOf(suggestions);
    // Only the first two places are searched, as the order of the local rows between themselves is
    // not part of the rule. The end of that range, begin() + 2, therefore means "not found".
    const auto badr = std::find(phones.begin(), phones.begin() + 2, u"212600000002"_s);
    ASSERT_NE(badr, phones.begin() + 2);
    EXPECT_EQ(suggestions[static_cast<std::size_t>(badr - phones.begin())]["name"], "Badr (server)");
    EXPECT_EQ(phones[2], u"212600000011"_s);
    EXPECT_EQ(phones[4], u"212600000013"_s);
}

TEST(CustomerLookup, UnreachableBackOfficeLeavesTheLocalSuggestions)
{
    LookupFixture f;
    f.store(Json::array({customer(1, "212600000001", "Anas")}));
    f.backOffice.overrideRoute("GET", u"/customers/search"_s, FakeReply::withStatus(503));
    auto lookup = f.lookup();
    // Three letters just reach the minimum, and they can only match by name, not by number.
    await(lookup->lookup(u"Ana"_s));
    EXPECT_FALSE(lookup->profile());
    ASSERT_EQ(lookup->suggestions().size(), 1u);
    EXPECT_EQ(lookup->suggestions()[0]["name"], "Anas");
    EXPECT_FALSE(lookup->searching());
}

// A record without a readable id becomes -1 instead of being skipped, so it makes a comparison
// with the expected ids fail rather than pass unnoticed.
static std::vector<qint64> idsOf(const std::vector<Json> &records)
{
    std::vector<qint64> ids;
    for (const Json &r : records)
        ids.push_back(CustomerProfile::idOf(r).value_or(-1));
    return ids;
}

// Merging by phone must not fold two different customers into one, and neither may be chosen for
// the cashier. The same outcome is expected whichever side knows them, and an id passed to
// lookup() is what settles it.
TEST(CustomerLookup, ANumberTwoCustomersShareFillsInNeitherUntilStaffPickOne)
{
    struct Case
    {
        const char *name;
        Json local;
        // An empty array is different from none: the server did answer, but knows nobody, and the
        // stored customers must still be offered.
        std::optional<Json> server; // none: the back office is unreachable
    };
    // The two records differ in updated_at, so a rule that preferred the newest would pick id 2
    // and fail here. Only id 2 has an address, which later shows that the picked record brings its
    // own.
    const Json ancien = customer(1, "0612345678", "Ancien", {{"updated_at", "2024-01-01T10:00:00Z"}});
    const Json recent = customer(2, "0612345678", "Récent",
                                 {{"updated_at", "2024-06-01T10:00:00Z"},
                                  {"addresses", Json::array({{{"id", 8}, {"address", "Rue B"}, {"is_default", true}}})}});
    const std::vector<Case> cases = {
        {"offline, both stored", Json::array({ancien, recent}), std::nullopt},
        {"online, the server sends both", Json::array({ancien, recent}), Json::array({ancien, recent})},
        {"online, the server sends neither", Json::array({ancien, recent}), Json::array()},
        {"only the server knows them", Json::array(), Json::array({ancien, recent})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LookupFixture f;
        f.store(c.local);
        if (c.server)
            f.serverAnswer = *c.server;
        else
            f.backOffice.overrideAll(FakeReply::drop());
        auto lookup = f.lookup();
        await(lookup->lookup(u"06 12 34 56 78"_s));
        EXPECT_FALSE(lookup->profile()) << "no guess between two customers";
        // Sorted because the rule is that both are offered, not in which order.
        auto offered = idsOf(lookup->suggestions());
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(offered, (std::vector<qint64>{1, 2}));

        // Staff pick the second one: it is the profile, with its own addresses.
        await(lookup->lookup(u"0612345678"_s, 2));
        ASSERT_TRUE(lookup->profile());
        EXPECT_EQ((*lookup->profile())["id"], 2);
        EXPECT_EQ(CustomerProfile::defaultAddress(*lookup->profile()), std::optional<QString>(u"Rue B"_s));
        EXPECT_TRUE(lookup->suggestions().empty());
    }
}

TEST(CustomerLookup, AFailedExactMatchStillGathersTheLocalSuggestions)
{
    LookupFixture f;
    f.store(Json::array({customer(1, "0612345678", "Samira")}));
    // The profile's addresses cannot be read: the exact match fails, the search does not.
    executeSql(f.database, u"DROP TABLE customer_addresses"_s);
    // With the server failing too, the suggestion below can only come from the local row.
    f.backOffice.overrideRoute("GET", u"/customers/search"_s, FakeReply::withStatus(503));
    auto lookup = f.lookup();
    await(lookup->lookup(u"0612345678"_s));
    EXPECT_FALSE(lookup->profile());
    ASSERT_EQ(lookup->suggestions().size(), 1u);
    EXPECT_EQ(lookup->suggestions()[0]["name"], "Samira");
}

TEST(CustomerLookup, AnOvertakenLookupNeverShowsItsResult)
{
    LookupFixture f;
    f.store(Json::array({customer(1, "212600000001", "First")}));
    // The delay keeps the reply on its way while the reset below runs. Without it the look-up
    // might finish first and nothing would be overtaken.
    f.backOffice.overrideRoute("GET", u"/customers/search"_s,
                               FakeReply::json({{"customers", Json::array({customer(7, "212677777777", "Late")})}})
                                   .delayedBy(200));
    auto lookup = f.lookup();
    QSignalSpy applied(lookup.get(), &CustomerLookup::applied);
    // Started but not awaited yet; the task is kept so that the test can wait for its end before
    // checking that it changed nothing.
    auto slow = lookup->lookup(u"0677777777"_s);
    lookup->runNow(u"06"_s); // below three characters: a reset overtakes the look-up
    await(std::move(slow));
    EXPECT_FALSE(lookup->profile());
    EXPECT_TRUE(lookup->suggestions().empty());
    // The spy was there from the start, so this covers the reset as well as the late reply:
    // neither has signalled.
    EXPECT_EQ(applied.count(), 0);
}

TEST(CustomerLookup, TypingWaitsForThePauseAndShortTextResets)
{
    LookupFixture f;
    f.serverAnswer = Json::array({customer(3, "212600000061", "Match")});
    auto lookup = f.lookup();
    QSignalSpy applied(lookup.get(), &CustomerLookup::applied);
    lookup->phoneEdited(u"06"_s);
    lookup->phoneEdited(u"060"_s);
    // "060" on the line above is long enough to be searched, yet the next edit replaces it before
    // the pause ends, so only this last text reaches the server.
    lookup->phoneEdited(u"0600000061"_s);
    EXPECT_TRUE(lookup->debouncePending());
    // wait() runs the event loop, which lets the pause elapse, and returns at the first signal;
    // the 5000 ms is only an upper limit.
    ASSERT_TRUE(applied.wait(5000));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(f.searches, 1) << "one look-up per pause";
    ASSERT_TRUE(lookup->profile());
    lookup->phoneEdited(u"06"_s);
    // Clearing goes through the same pause as a search, so the profile is checked only once
    // nothing is pending.
    ASSERT_TRUE(waitUntil([&] { return !lookup->debouncePending(); }));
    EXPECT_FALSE(lookup->profile()) << "two characters clear the profile";
}

TEST(CustomerProfile, ReadersOfServerRecords)
{
    EXPECT_EQ(CustomerProfile::money(Json(12.5)), u"12.50"_s);
    EXPECT_EQ(CustomerProfile::money(Json()), u"0.00"_s);
    // Text counts as an amount only if all of it is a number with a decimal point. This one gives
    // zero, not a partial 7.
    EXPECT_EQ(CustomerProfile::money(Json("7,5x")), u"0.00"_s);
    EXPECT_EQ(CustomerProfile::money(Json("7.25")), u"7.25"_s);
    EXPECT_EQ(CustomerProfile::shortDate(Json("nonsense")), u"—"_s);
    EXPECT_EQ(CustomerProfile::shortDate(Json()), u"—"_s);
    // Built in local time and sent as UTC, so the expected text holds in whatever time zone the
    // test runs.
    const QDateTime local(QDate(2026, 3, 4), QTime(5, 6));
    EXPECT_EQ(CustomerProfile::shortDate(Json(toStd(local.toUTC().toString(Qt::ISODate)))), u"04/03/2026 05:06"_s);
    EXPECT_EQ(CustomerProfile::quantity(Json(2)), u"2"_s);
    EXPECT_EQ(CustomerProfile::quantity(Json(2.5)), u"2.5"_s);
    EXPECT_EQ(CustomerProfile::quantity(Json(2.0)), u"2"_s);
    EXPECT_EQ(CustomerProfile::quantity(Json()), u"0"_s);
    EXPECT_EQ(CustomerProfile::decodeList(u"{\"a\":1}"_s), Json::array());
    EXPECT_EQ(CustomerProfile::decodeList(u"[1]"_s), Json::array({1}));

    // Six entries, of which the bare 5 is no address. Of the five left, four are suggested when
    // nothing is typed, so "B" falls off the end. A typed filter is trimmed and ignores case, so "
    // ATLAS " finds the first and third addresses, in their original order.
    const Json profile = {{"addresses", Json::array({{{"address", "12 Rue Atlas"}}, 5, {{"address", "Bd Zerktouni"}},
                                                     {{"address", "3 rue atlas"}}, {{"address", "A"}},
                                                     {{"address", "B"}}})}};
    EXPECT_EQ(CustomerProfile::addressSuggestions(profile, QString()).size(), 4u);
    const auto atlas = CustomerProfile::addressSuggestions(profile, u"  ATLAS "_s);
    ASSERT_EQ(atlas.size(), 2u);
    EXPECT_EQ(atlas[1]["address"], "3 rue atlas");
    EXPECT_TRUE(CustomerProfile::addressSuggestions(std::nullopt, QString()).empty());
}

TEST(CustomerDialogRules, SubmitNormalisesAndKeepsTheIdOnlyForTheProfilesOwnNumber)
{
    const Json profile = {{"id", 5}, {"phone", "212612345678"}};
    // The typed number normalises to the profile's 212612345678, so id 5 is kept. The address is
    // only a space and becomes no address at all, rather than an empty one.
    auto result = CustomerDialogRules::submit(u" 06 12 34 56 78 "_s, u"  Samira "_s, u" "_s, true, profile);
    ASSERT_TRUE(std::holds_alternative<CustomerSelection>(result));
    auto selection = std::get<CustomerSelection>(result);
    EXPECT_EQ(selection.phone, u"212612345678"_s);
    EXPECT_EQ(selection.id, 5);
    EXPECT_EQ(selection.name, u"Samira"_s);
    EXPECT_FALSE(selection.address);
    EXPECT_TRUE(selection.marketingConsent);

    // The number was changed after the look-up: the previous customer must not follow.
    selection = std::get<CustomerSelection>(CustomerDialogRules::submit(u"0699999999"_s, {}, {}, false, profile));
    EXPECT_FALSE(selection.id);
    // Any digit will do; no digit is refused with the fixed message.
    EXPECT_TRUE(std::holds_alternative<CustomerSelection>(CustomerDialogRules::submit(u"x1"_s, {}, {}, false, {})));
    // submit() returns either a selection or a message to show; std::get throws when the other one
    // is held, which fails the test.
    EXPECT_EQ(std::get<QString>(CustomerDialogRules::submit(u"abc"_s, {}, {}, false, {})),
              u"Saisissez un numéro de téléphone."_s);
    EXPECT_TRUE(CustomerSelection::removal().clear);
    EXPECT_FALSE(CustomerSelection::removal().marketingConsent);
}

TEST(CustomerDialogRules, RecentNumberTexts)
{
    // There is no call_count here, and the details still say one call.
    const Json named = {{"number", "212600000001"}, {"number_raw", "0600000001"}, {"customer", {{"name", " Ali "}}},
                        {"addresses", Json::array({1, 2})}, {"orders", Json::array({1})}};
    EXPECT_EQ(CustomerDialogRules::recentTitle(named), u"Ali"_s);
    EXPECT_EQ(CustomerDialogRules::recentDetails(named), u"0600000001 · 1 appel(s) · 2 adresse(s) · 1 commande(s)"_s);
    // Without a customer name the title falls back to the number. The details then leave the
    // number out, along with the parts for the lists that are absent.
    const Json bare = {{"number", "212600000001"}, {"number_raw", ""}, {"call_count", 3}};
    EXPECT_EQ(CustomerDialogRules::recentTitle(bare), u"212600000001"_s);
    EXPECT_EQ(CustomerDialogRules::recentDetails(bare), u"3 appel(s)"_s);
}

TEST(DeliveryDialogRules, MethodsLabelsAndSubmit)
{
    // Only objects with an id are kept, so four entries give two methods. A missing name does not
    // exclude one: the label is the translation, then the name, then the key, and a blank
    // translation counts as missing.
    const std::vector<Json> methods = DeliveryDialogRules::methodsFrom(Json::array(
        {{{"id", 1}, {"key", "pickup"}, {"name", "Retrait"}, {"names", {{"ar", "استلام"}, {"en", "  "}}}},
         {{"id", 2}, {"key", "home"}},
         "junk",
         {{"key", "no-id"}}}));
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(DeliveryDialogRules::methodName(methods[0], u"ar"_s), u"استلام"_s);
    EXPECT_EQ(DeliveryDialogRules::methodName(methods[0], u"en"_s), u"Retrait"_s);
    EXPECT_EQ(DeliveryDialogRules::methodName(methods[1], u"fr"_s), u"home"_s);
    EXPECT_EQ(DeliveryDialogRules::initialMethod(methods, 2), 2);
    EXPECT_EQ(DeliveryDialogRules::initialMethod(methods, 99), 1) << "a method gone from the configuration";
    // With no methods at all there is no first one to fall back on, so nothing is selected.
    EXPECT_FALSE(DeliveryDialogRules::initialMethod({}, 2));

    const QString missing = u"missing"_s;
    // Pickup is accepted with a blank address, while the home method below is refused with the
    // caller's own message.
    auto pickup = DeliveryDialogRules::submit(methods, 1, u"fr"_s, u" Ali "_s, u" 06 12 "_s, u"  "_s, {}, missing);
    ASSERT_TRUE(std::holds_alternative<DeliverySelection>(pickup));
    EXPECT_EQ(std::get<DeliverySelection>(pickup).address, QString());
    EXPECT_EQ(std::get<DeliverySelection>(pickup).phone, u"06 12"_s) << "the phone stays as typed";
    EXPECT_FALSE(std::get<DeliverySelection>(pickup).marketingConsent);
    EXPECT_EQ(std::get<QString>(DeliveryDialogRules::submit(methods, 2, u"fr"_s, {}, {}, u" "_s, {}, missing)), missing);
    // An address does not make up for a missing method.
    EXPECT_EQ(std::get<QString>(DeliveryDialogRules::submit(methods, std::nullopt, u"fr"_s, {}, {}, u"x"_s, {}, missing)),
              missing);

    const Json profile = {{"id", 8}, {"phone", "212612345678"}, {"marketing_consent", true}};
    auto found = std::get<DeliverySelection>(
        DeliveryDialogRules::submit(methods, 2, u"fr"_s, {}, u"0612345678"_s, u"Rue"_s, profile, missing));
    EXPECT_EQ(found.customerId, 8);
    EXPECT_TRUE(found.marketingConsent);
    // Same profile but another number: 0699999999 does not normalise to the profile's phone, so
    // neither its id nor its consent may pass to the delivery.
    auto other = std::get<DeliverySelection>(
        DeliveryDialogRules::submit(methods, 2, u"fr"_s, {}, u"0699999999"_s, u"Rue"_s, profile, missing));
    EXPECT_FALSE(other.customerId);
    EXPECT_FALSE(other.marketingConsent);
    EXPECT_EQ(*CustomerProfile::defaultAddress({{"addresses", Json::array({{{"address", "A"}},
                                                                           {{"address", "B"}, {"is_default", true}}})}}),
              u"B"_s);
    // With no address marked as default the first usable one is taken; the 7 is passed over.
    EXPECT_EQ(*CustomerProfile::defaultAddress({{"addresses", Json::array({7, {{"address", "A"}}})}}), u"A"_s);
}
