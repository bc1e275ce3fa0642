/*
 * Pins down the pure rules behind the tables screen: rooms and filtering, whose orders a member
 * may see, which buttons show, and how amounts and order lines read. Each test calls TablesRules
 * directly with literal values, so no window, database or event loop is involved. The staff map is
 * free-form JSON, and many cases therefore feed it missing keys and values of the wrong type to
 * fix what the fallback is.
 */
#include "i18n/app_strings.h"
#include "ui/tables/tables_rules.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds a row with only the fields these rules need. The braces zero the rest, and code and name
// share one text.
ZantoTable table(qint64 id, const QString &name, std::optional<QString> room)
{
    ZantoTable row{};
    row.id = id;
    row.code = name;
    row.name = name;
    row.roomName = std::move(room);
    row.status = u"free"_s;
    return row;
}

} // namespace

TEST(TablesRules, RoomsAreTheNamedOnesWithoutDuplicatesInCodeOrder)
{
    // Tables 3, 4 and 5 have a null, an empty and a blank room and add no entry. Salle appears
    // twice and is listed once, while Terrasse and terrasse differ in case and both stay.
    const std::vector<ZantoTable> rows{
        table(1, u"A"_s, u"terrasse"_s), table(2, u"B"_s, u"Salle"_s),  table(3, u"C"_s, std::nullopt),
        table(4, u"D"_s, u""_s),         table(5, u"E"_s, u"   "_s),    table(6, u"F"_s, u"Terrasse"_s),
        table(7, u"G"_s, u"Salle"_s),    table(8, u"H"_s, u" Bar "_s),  table(9, u"I"_s, u"Étage"_s),
    };
    // Case-sensitive character codes: upper case before lower case, accented letters last; the
    // names stay as they are (" Bar " keeps its blanks).
    EXPECT_EQ(TablesRules::rooms(rows),
              (QStringList{u" Bar "_s, u"Salle"_s, u"Terrasse"_s, u"terrasse"_s, u"Étage"_s}));
    EXPECT_TRUE(TablesRules::rooms({}).isEmpty());

    const auto salle = TablesRules::inRoom(rows, u"Salle"_s);
    ASSERT_EQ(salle.size(), 2u);
    EXPECT_EQ(salle[0].id, 2);
    EXPECT_EQ(salle[1].id, 7);
    // Tables without a room only show under "all".
    EXPECT_EQ(TablesRules::inRoom(rows, std::nullopt).size(), rows.size());
    // The match is exact: the room is stored as " Bar " with its blanks, so "Bar" finds nothing.
    EXPECT_TRUE(TablesRules::inRoom(rows, u"Bar"_s).empty());
}

TEST(TablesRules, TheSelectedRoomIsKeptOnlyWhileItStillExists)
{
    const QStringList rooms{u"Salle"_s, u"Terrasse"_s};
    EXPECT_EQ(TablesRules::keptRoom(u"Salle"_s, rooms), std::optional<QString>(u"Salle"_s));
    // Differing in case is enough to lose the selection, in line with rooms() treating such names
    // as two rooms.
    EXPECT_EQ(TablesRules::keptRoom(u"salle"_s, rooms), std::nullopt);
    EXPECT_EQ(TablesRules::keptRoom(u"Jardin"_s, rooms), std::nullopt);
    EXPECT_EQ(TablesRules::keptRoom(std::nullopt, rooms), std::nullopt);
    // With no rooms left the selection goes back to none, which inRoom() reads as all tables.
    EXPECT_EQ(TablesRules::keptRoom(u"Salle"_s, {}), std::nullopt);
}

TEST(TablesRules, RestrictionToOwnOrders)
{
    struct Case
    {
        const char *what;
        std::optional<Json> staff;
        // The waiter id that orders are limited to, or nullopt when the member sees all orders.
        std::optional<qint64> restricted;
    };
    // A restriction needs a usable numeric id and no grant. The grants tried here are the cashier
    // role, can_view_all_orders being exactly true, and view_all_orders in a permissions array. A
    // manager has none by role, so id 3 comes back as 3, while a cashier stays unrestricted even
    // with the flag false. A flag of 1 or a permissions string grants nothing.
    const Case cases[] = {
        {"nobody signed in", std::nullopt, std::nullopt},
        {"no id", Json{{"role", "waiter"}}, std::nullopt},
        {"id as text", Json{{"id", "7"}, {"role", "waiter"}}, std::nullopt},
        {"waiter", Json{{"id", 7}, {"role", "waiter"}}, 7},
        {"id as a decimal", Json{{"id", 7.0}, {"role", "waiter"}}, 7},
        {"id with a fraction, truncated", Json{{"id", 7.5}, {"role", "waiter"}}, 7},
        // No integer holds it: no id, rather than the undefined value a conversion would give.
        {"id past the integers", Json{{"id", 1e300}, {"role", "waiter"}}, std::nullopt},
        {"manager without grant", Json{{"id", 3}, {"role", "manager"}}, 3},
        {"cashier", Json{{"id", 5}, {"role", "cashier"}}, std::nullopt},
        {"cashier with the flag false", Json{{"id", 5}, {"role", "cashier"}, {"can_view_all_orders", false}},
         std::nullopt},
        {"waiter with the flag", Json{{"id", 7}, {"role", "waiter"}, {"can_view_all_orders", true}}, std::nullopt},
        {"flag not a boolean", Json{{"id", 7}, {"role", "waiter"}, {"can_view_all_orders", 1}}, 7},
        {"permission", Json{{"id", 7}, {"permissions", Json::array({"x", "view_all_orders"})}}, std::nullopt},
        {"permissions without it", Json{{"id", 7}, {"permissions", Json::array({"view_orders"})}}, 7},
        {"permissions not a list", Json{{"id", 7}, {"permissions", "view_all_orders"}}, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TablesRules::restrictedWaiter(c.staff), c.restricted);
    }
}

TEST(TablesRules, ButtonsAndOffersFollowTheStaffMap)
{
    EXPECT_TRUE(TablesRules::showsOrdersButton(std::nullopt));
    EXPECT_TRUE(TablesRules::showsOrdersButton(Json::object()));
    EXPECT_TRUE(TablesRules::showsOrdersButton(Json{{"can_view_orders", true}}));
    // Only a literal false hides the button; 0 and null are not false in JSON and leave it shown.
    EXPECT_TRUE(TablesRules::showsOrdersButton(Json{{"can_view_orders", 0}}));
    EXPECT_TRUE(TablesRules::showsOrdersButton(Json{{"can_view_orders", nullptr}}));
    EXPECT_FALSE(TablesRules::showsOrdersButton(Json{{"can_view_orders", false}}));

    EXPECT_TRUE(TablesRules::offersSendToPreparation(Json{{"role", "cashier"}}));
    EXPECT_TRUE(TablesRules::offersSendToPreparation(Json{{"role", "manager"}}));
    EXPECT_FALSE(TablesRules::offersSendToPreparation(Json{{"role", "waiter"}}));
    // Nobody signed in means no offer, the opposite default to the orders button above.
    EXPECT_FALSE(TablesRules::offersSendToPreparation(std::nullopt));

    EXPECT_EQ(TablesRules::currency(Json{{"currency", "EUR"}}), u"EUR"_s);
    // A currency that is not text is treated like a missing one and falls back to MAD.
    EXPECT_EQ(TablesRules::currency(Json{{"currency", 3}}), u"MAD"_s);
    EXPECT_EQ(TablesRules::currency(Json::object()), u"MAD"_s);
}

TEST(TablesRules, StatusesAndAmounts)
{
    EXPECT_EQ(TablesRules::status(u"occupied"_s), TableStatus::Occupied);
    EXPECT_EQ(TablesRules::status(u"reserved"_s), TableStatus::Reserved);
    EXPECT_EQ(TablesRules::status(u"free"_s), TableStatus::Free);
    // Status words match in exact lower case, and whatever is not recognised, the empty string
    // included, reads as free.
    EXPECT_EQ(TablesRules::status(u"Occupied"_s), TableStatus::Free);
    EXPECT_EQ(TablesRules::status(QString()), TableStatus::Free);
    const AppStrings fr = AppStrings::of(u"fr"_s);
    EXPECT_EQ(TablesRules::legendText(TableStatus::Occupied, fr), fr.tableOccupied());
    EXPECT_EQ(TablesRules::legendText(TableStatus::Free, fr), fr.tableFree());

    // Amounts are in cents with two decimals and no grouping, so 5 gives 0.05 and -5 keeps its
    // sign although the whole part is 0. The smallest qint64 has no positive counterpart in that
    // type, so negating it before formatting would overflow.
    const std::pair<qint64, const char16_t *> amounts[] = {
        {0, u"0.00"}, {5, u"0.05"}, {1250, u"12.50"}, {100, u"1.00"}, {123456789, u"1234567.89"},
        {-5, u"-0.05"}, {-1250, u"-12.50"},
        {std::numeric_limits<qint64>::min(), u"-92233720368547758.08"},
    };
    for (const auto &[cents, text] : amounts)
        EXPECT_EQ(TablesRules::amount(cents), QString::fromUtf16(text)) << cents;

    Order order{};
    order.localNumber = u"T3F9A-17"_s;
    order.serverNumber = 42;
    order.totalCents = 2550;
    // The server number is padded to four digits, so 42 reads CMD-0042, and two spaces come before
    // the amount, 2550 cents as 25.50.
    EXPECT_EQ(TablesRules::orderLine(order), u"T3F9A-17 · CMD-0042  25.50"_s);
    Order other{};
    other.totalCents = 1;
    // 2550 + 1 cents; the sum stays in whole cents, so no rounding comes in.
    EXPECT_EQ(TablesRules::totalCents({order, other}), 2551);
    EXPECT_EQ(TablesRules::totalCents({}), 0);
}

// Landscape (wider than tall) gives 8 columns whatever the width, portrait and square 3: a narrow
// landscape screen cuts the cards' lines, it keeps its columns.
TEST(TablesRules, ColumnsFollowTheOrientationAlone)
{
    const struct
    {
        int width;
        int height;
        int columns;
    } cases[] = {
        {1366, 768, 8}, {1280, 800, 8}, {1920, 1080, 8}, {1024, 768, 8}, {700, 500, 8},
        {400, 300, 8},  {768, 1366, 3}, {800, 1280, 3},  {1500, 1500, 3},
    };
    // The square case, 1500x1500, fixes the tie: equal sides count as portrait and give 3.
    for (const auto &c : cases)
        EXPECT_EQ(TablesRules::columns(c.width, c.height), c.columns) << c.width << "x" << c.height;
}
