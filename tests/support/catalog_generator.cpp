/*
 * Builds the sections of a back-office answer as JSON from the sizes in a shape, and joins them
 * into one bootstrap answer. Sections with random content each create their own generator from the
 * seed plus a fixed offset, so a section comes out the same whether it is asked for alone or
 * through the bootstrap, and a change in one does not disturb the others. Ids are counted rather
 * than drawn, which lets sections refer to each other by known numbers.
 */
#include "support/catalog_generator.h"

#include <QList>
#include <QRandomGenerator>

#include <cstdio>

#include <string>

namespace {

const char *const kDishes[] = {"Tajine poulet", "Couscous royal", "Pastilla", "Harira", "Brochettes",
                               "Salade marocaine", "Msemen", "Thé à la menthe", "Jus d'orange", "Briouates",
                               "Kefta", "Rfissa", "Baghrir", "Zaalouk", "Seffa"};
// Runs parallel to kDishes: one drawn index picks the name in both languages, so an entry added,
// removed or moved in one array needs the same change in the other.
const char *const kArabic[] = {"طاجين دجاج", "كسكس ملكي", "بسطيلة", "حريرة", "قطبان",
                               "سلطة مغربية", "مسمن", "أتاي بالنعناع", "عصير البرتقال", "بريوات",
                               "كفتة", "رفيسة", "بغرير", "زعلوك", "سفة"};
// The repeated entry sets the weight: three of six draws give "piece".
const char *const kUnits[] = {"piece", "piece", "piece", "kg", "g", "l"};
const char *const kRoles[] = {"manager", "cashier", "waiter", "waiter", "cook", "preparer", "driver"};

std::string numbered(const char *base, int n)
{
    return std::string(base) + " " + std::to_string(n);
}

// Prices in units with cents, like a real menu: 12.5, 35.0, 8.75.
double price(QRandomGenerator &random)
{
    // Draws whole cents and divides, so a price never has more than two decimals. The upper bound
    // is excluded: 200 gives 2.00 and the highest draw, 19999, gives 199.99.
    return double(random.bounded(200, 20000)) / 100.0;
}

} // namespace

// Draws come from one sequence, so their order is part of the result: a draw added, removed or
// moved changes the values after it for the same seed.
Json CatalogGenerator::menus() const
{
    QRandomGenerator random(_shape.seed);
    Json menus = Json::array();
    // At least one menu is made, even for a shape asking for none, because the counts below are
    // divided by this number.
    const int menuCount = std::max(1, _shape.menus);
    // These counters run on across the menus, so an id is never reused: with six categories per
    // menu, the first menu holds 100 to 105 and the second starts at 106.
    int itemId = 1000;
    int optionId = 5000;
    int categoryId = 100;
    for (int m = 0; m < menuCount; ++m) {
        const int menuId = m + 1;
        Json menu = {{"id", menuId},
                     {"name", numbered("Carte", menuId)},
                     {"names", {{"fr", numbered("Carte", menuId)}, {"ar", numbered("قائمة", menuId)}}}};
        Json categories = Json::array();
        QList<int> categoryIds;
        for (int c = 0; c < _shape.categoriesPerMenu; ++c) {
            const int id = categoryId++;
            categoryIds << id;
            Json category = {{"id", id},
                             {"name", numbered("Rayon", id)},
                             {"names", {{"fr", numbered("Rayon", id)}}},
                             {"sort_order", c},
                             {"prep_minutes", random.bounded(0, 25)}};
            if (_shape.images)
                category["image_url"] = "/storage/categories/" + std::to_string(id) + ".jpg";
            categories.push_back(category);
        }
        // Shares the total out evenly and gives the remainder to the first menus, one each: 16
        // options over 3 menus make 6, 5 and 5. Items are split the same way below.
        const int optionsHere = _shape.options / menuCount + (m < _shape.options % menuCount ? 1 : 0);
        Json options = Json::array();
        QList<int> optionIds;
        for (int o = 0; o < optionsHere; ++o) {
            const int id = optionId++;
            optionIds << id;
            Json option = {{"id", id}, {"name", numbered("Supplément", id)}, {"names", {{"fr", numbered("Supplément", id)}}},
                           {"price_delta", double(random.bounded(0, 1500)) / 100.0}};
            // About one option in ten is inactive; the others leave the key out instead of sending
            // true.
            if (random.bounded(10) == 0)
                option["is_active"] = false;
            options.push_back(option);
        }
        const int itemsHere = _shape.items / menuCount + (m < _shape.items % menuCount ? 1 : 0);
        Json items = Json::array();
        for (int i = 0; i < itemsHere; ++i) {
            const int id = itemId++;
            const int dish = int(random.bounded(int(std::size(kDishes))));
            Json item = {{"id", id},
                         {"name", numbered(kDishes[dish], id)},
                         {"names", {{"fr", numbered(kDishes[dish], id)}, {"ar", kArabic[dish]}}},
                         {"price", price(random)},
                         {"sort_order", i},
                         {"unit", kUnits[random.bounded(int(std::size(kUnits)))]}};
            // Items refer only to categories and options of their own menu. Without categories the
            // key is left out, as bounded() needs a range above zero.
            if (!categoryIds.isEmpty())
                item["menu_category_id"] = categoryIds[int(random.bounded(categoryIds.size()))];
            Json chosen = Json::array();
            // Makes three draws with repeats allowed, so an item may list the same option twice; a
            // menu without options leaves the list empty.
            for (int k = 0; k < 3 && !optionIds.isEmpty(); ++k)
                chosen.push_back(optionIds[int(random.bounded(optionIds.size()))]);
            item["option_ids"] = chosen;
            if (random.bounded(20) == 0)
                item["is_active"] = false;
            // The draw between relative and absolute addresses happens only with images on, so
            // switching them off also changes the later items of the same seed.
            if (_shape.images)
                item["image_url"] = random.bounded(2) == 0
                    ? "/storage/items/" + std::to_string(id) + ".png"
                    : "https://cdn.example.test/items/" + std::to_string(id) + ".webp";
            items.push_back(item);
        }
        menu["categories"] = categories;
        menu["items"] = items;
        menu["options"] = options;
        menus.push_back(menu);
    }
    return menus;
}

Json CatalogGenerator::tables() const
{
    QRandomGenerator random(_shape.seed + 1);
    Json tables = Json::array();
    // Keeps the modulo below from dividing by zero when the shape has no rooms.
    const int rooms = std::max(1, _shape.rooms);
    for (int t = 0; t < _shape.tables; ++t) {
        // Deals the tables out in turn: with two rooms, tables 1, 3 and 5 go to room 1 and tables
        // 2, 4 and 6 to room 2.
        const int room = t % rooms + 1;
        Json table = {{"id", t + 1},
                      {"code", "T" + std::to_string(t + 1)},
                      {"name", numbered("Table", t + 1)},
                      {"menu_id", 1},
                      {"capacity", 2 + random.bounded(7)},
                      {"room_id", room},
                      {"room_name", room == 1 ? "Salle" : numbered("Terrasse", room)},
                      {"status", "free"}};
        // About one table in eight carries a reservation, while its status stays "free".
        if (random.bounded(8) == 0)
            table["reservation"] = {{"name", "Réservation"}, {"at", "2026-03-14T20:00:00Z"}};
        tables.push_back(table);
    }
    return tables;
}

Json CatalogGenerator::staff() const
{
    Json staff = Json::array();
    for (int s = 0; s < _shape.staff; ++s) {
        // Roles follow the fixed order of kRoles and start over after seven, so a staff of five
        // always has a manager, a cashier, two waiters and a cook, and the eighth member is a
        // manager again.
        const char *role = kRoles[s % int(std::size(kRoles))];
        staff.push_back({{"id", s + 1},
                         {"name", numbered("Employé", s + 1)},
                         {"role", role},
                         {"can_accept_payment", std::string(role) != "waiter"}});
    }
    return staff;
}

Json CatalogGenerator::printers() const
{
    Json printers = Json::array();
    for (int p = 0; p < _shape.printers; ++p) {
        // The first printer is the receipt printer and the rest are kitchen ones. Kitchen printer
        // p takes category 100 + p, matching the ids menus() counts from 100: the second printer
        // gets category 101, and category 100 is routed to none.
        const bool kitchen = p > 0;
        printers.push_back({{"id", p + 1},
                            {"name", kitchen ? numbered("Cuisine", p) : std::string("Caisse")},
                            {"usage", kitchen ? "kitchen" : "receipt"},
                            {"usage_label", kitchen ? "Cuisine" : "Caisse"},
                            {"is_preparation", kitchen},
                            {"mode", "network"},
                            {"host", "127.0.0." + std::to_string(10 + p)},
                            {"port", 9100},
                            {"dots", 576},
                            {"sort_order", p},
                            {"language", "fr"},
                            {"category_ids", kitchen ? Json::array({100 + p}) : Json::array()},
                            {"item_ids", Json::array()},
                            {"updated_at", "2026-03-01T09:30:00+01:00"}});
    }
    return printers;
}

Json CatalogGenerator::customers() const
{
    QRandomGenerator random(_shape.seed + 2);
    Json customers = Json::array();
    for (int c = 0; c < _shape.customers; ++c) {
        const int id = c + 1;
        char phone[16];
        // Eight padded digits after "06" make ten characters, which fit the buffer with the
        // terminator; the first customer gets 0610000000 and each next one a number higher by one.
        std::snprintf(phone, sizeof phone, "06%08d", 10000000 + c);
        Json addresses = Json::array();
        // Gives zero, one or two addresses. As there are never ten, id * 10 + a stays unique
        // across customers: customer 3 can hold 30 and 31. The first address is the default one.
        const int count = int(random.bounded(3));
        for (int a = 0; a < count; ++a)
            addresses.push_back({{"id", id * 10 + a},
                                 {"label", a == 0 ? "Maison" : "Bureau"},
                                 {"address", numbered("Rue des Orangers", int(random.bounded(1, 300)))},
                                 {"is_default", a == 0}});
        customers.push_back({{"id", id},
                             {"phone", phone},
                             {"name", numbered("Client", id)},
                             {"marketing_consent", random.bounded(2) == 0},
                             {"orders_count", random.bounded(40)},
                             {"addresses", addresses}});
    }
    return customers;
}

Json CatalogGenerator::configuration() const
{
    return {{"currency", "MAD"},
            {"currencies", Json::array({{{"code", "MAD"}, {"rate", 1.0}, {"decimals", 2}},
                                        {{"code", "EUR"}, {"rate", 10.85}, {"decimals", 2}}})},
            {"payment_currencies", Json::array({"MAD", "EUR"})},
            {"client", {{"name", "Restaurant Atlas"}, {"address", "12 avenue Hassan II"}, {"phone", "0522000000"}}},
            {"images", {{"logo", "G0AB"}, {"modes", Json::object()}}},
            {"settings", {{"ticket_number_mode", "server"}, {"show_hold_order", true}, {"show_send_to_kitchen", true}}},
            {"delivery_methods", Json::array({{{"id", 1}, {"key", "coursier"}, {"name", "Coursier"}, {"is_delivery", true}}})},
            {"data_owner", "cloud"},
            {"target_url", ""}};
}

Json CatalogGenerator::bootstrap() const
{
    // The configuration's keys sit at the top level of the answer, with the generated sections
    // added beside them.
    Json answer = configuration();
    answer["menus"] = menus();
    answer["tables"] = tables();
    answer["staff"] = staff();
    answer["printers"] = printers();
    answer["customers"] = customers();
    // Follows the seed alone: shapes of different sizes with seed 1 all answer "rev-1".
    answer["revision"] = "rev-" + std::to_string(_shape.seed);
    answer["server_time"] = "2026-03-14T12:00:30Z";
    return answer;
}
