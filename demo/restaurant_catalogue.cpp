#include "demo/restaurant_catalogue.h"

#include <QByteArray>

#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMenuId = 1;

struct RestaurantOption
{
    qint64 id;
    const char *name;
    const char *arabic;
    double priceDelta;
};

// Ticket text keeps accented Latin letters but drops the ligature "œ", so the menu writes "oeuf".
const std::vector<RestaurantOption> &options()
{
    static const std::vector<RestaurantOption> list = {
        {901, "Sans oignon", "بدون بصل", 0.0},
        {902, "Bien cuit", "مطهو جيدا", 0.0},
        {903, "À point", "متوسط الطهي", 0.0},
        {904, "Sauce piquante", "صلصة حارة", 0.0},
        {905, "Supplément fromage", "جبن إضافي", 8.0},
        {906, "Supplément oeuf", "بيضة إضافية", 5.0},
        {907, "Supplément frites", "بطاطس مقلية إضافية", 10.0},
        {908, "Pain en plus", "خبز إضافي", 3.0},
        {909, "Grande taille", "حجم كبير", 5.0},
        {910, "Sans sucre", "بدون سكر", 0.0},
        {911, "Sans glaçons", "بدون ثلج", 0.0},
        {912, "Miel en plus", "عسل إضافي", 4.0},
    };
    return list;
}

Json names(const char *french, const char *arabic)
{
    return Json{{"fr", french}, {"ar", arabic}};
}

Json idList(const std::vector<qint64> &ids)
{
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    return list;
}

Json staffSession(int id, const char *name, const char *role, const char *workMode, bool manager)
{
    const bool waiter = std::string(role) == "waiter";
    return {{"id", id},
            {"name", name},
            {"role", role},
            {"work_mode", workMode},
            {"permissions", Json::array()},
            {"can_accept_payment", !waiter},
            {"can_view_orders", true},
            {"can_view_all_orders", !waiter},
            {"can_order_without_table", !waiter},
            {"can_use_off_premise", !waiter},
            {"can_access_settings", manager},
            {"show_print_queue", manager},
            {"can_print_orders", true},
            {"can_close_session", !waiter},
            {"can_close_day", manager},
            {"can_view_session_journal", !waiter},
            {"can_print_sessions", !waiter}};
}

Json printer(int id, const char *name, const char *usage, bool preparation, quint16 port, int dots, int sortOrder,
             const std::vector<qint64> &categoryIds)
{
    Json entry = {{"id", id},
                  {"name", name},
                  {"usage", usage},
                  {"usage_label", name},
                  {"is_preparation", preparation}};
    // A station the terminal prints to itself: the back office's print agent drives none of them.
    if (preparation)
        entry["mode"] = "server";
    entry.update(Json{{"host", "127.0.0.1"},
                      {"port", port},
                      {"dots", dots},
                      {"sort_order", sortOrder},
                      {"language", "fr"},
                      {"category_ids", idList(categoryIds)},
                      {"item_ids", Json::array()}});
    return entry;
}

Json customer(int id, const char *name, const char *phone, bool consent, int ordersCount, double ordersTotal,
              Json addresses)
{
    return Json{{"id", id},
                {"phone", phone},
                {"name", name},
                {"marketing_consent", consent},
                {"orders_count", ordersCount},
                {"orders_total", ordersTotal},
                {"addresses", std::move(addresses)}};
}

Json address(int id, const char *label, const char *text, bool isDefault)
{
    return Json{{"id", id}, {"label", label}, {"address", text}, {"is_default", isDefault}};
}

} // namespace

const std::vector<RestaurantCategory> &RestaurantCatalogue::categories()
{
    static const std::vector<RestaurantCategory> list = {
        {10, "Entrées", "مقبلات", 8, Station::Kitchen, DishLook::Soup, qRgb(0xE9, 0xC4, 0x6A)},
        {20, "Tajines", "طواجن", 20, Station::Kitchen, DishLook::Tajine, qRgb(0xE7, 0x9F, 0x6B)},
        {30, "Couscous", "كسكس", 25, Station::Kitchen, DishLook::Couscous, qRgb(0xF2, 0xD0, 0x8A)},
        {40, "Grillades", "مشويات", 15, Station::Kitchen, DishLook::Skewers, qRgb(0xD9, 0x8C, 0x6A)},
        {50, "Desserts et pâtisseries", "حلويات", 5, Station::Kitchen, DishLook::Cookies, qRgb(0xEE, 0xB4, 0xB0)},
        {60, "Boissons chaudes", "مشروبات ساخنة", 3, Station::Bar, DishLook::Tea, qRgb(0xB9, 0xD7, 0xA8)},
        {70, "Jus et boissons fraîches", "عصائر ومشروبات باردة", 3, Station::Bar, DishLook::Juice,
         qRgb(0xA8, 0xD5, 0xE2)},
    };
    return list;
}

const std::vector<RestaurantDish> &RestaurantCatalogue::dishes()
{
    static const std::vector<RestaurantDish> list = {
        {101, 10, "Harira", "حريرة", 22.0, "piece", {908}, DishLook::Soup, qRgb(0xB8, 0x4A, 0x26)},
        {102, 10, "Salade marocaine", "سلطة مغربية", 28.0, "piece", {901, 904}, DishLook::Salad, qRgb(0xD6, 0x3A, 0x2F)},
        {103, 10, "Zaalouk", "زعلوك", 25.0, "piece", {904, 908}, DishLook::Dip, qRgb(0x9A, 0x45, 0x26)},
        {104, 10, "Briouates au fromage", "بريوات بالجبن", 32.0, "piece", {904}, DishLook::Pastry,
         qRgb(0xE0, 0xA8, 0x48)},
        {105, 10, "Pastilla au poulet", "بسطيلة بالدجاج", 65.0, "piece", {}, DishLook::Pie, qRgb(0xD9, 0x9A, 0x3E)},
        {201, 20, "Tajine de poulet aux olives", "طاجين الدجاج بالزيتون", 78.0, "piece", {901, 908}, DishLook::Tajine,
         qRgb(0xB5, 0x56, 0x2F)},
        {202, 20, "Tajine de kefta aux oeufs", "طاجين الكفتة بالبيض", 70.0, "piece", {901, 904, 906, 908},
         DishLook::Tajine, qRgb(0xA8, 0x4B, 0x2A)},
        {203, 20, "Tajine d'agneau aux pruneaux", "طاجين اللحم بالبرقوق", 95.0, "piece", {908}, DishLook::Tajine,
         qRgb(0x9C, 0x4F, 0x36)},
        {204, 20, "Tajine de légumes", "طاجين الخضر", 60.0, "piece", {901, 904}, DishLook::Tajine,
         qRgb(0xC0, 0x6A, 0x3A)},
        {301, 30, "Couscous royal", "كسكس ملكي", 110.0, "piece", {901, 904}, DishLook::Couscous,
         qRgb(0xE8, 0xC0, 0x6A)},
        {302, 30, "Couscous aux sept légumes", "كسكس بسبع خضار", 75.0, "piece", {901}, DishLook::Couscous,
         qRgb(0xEB, 0xC8, 0x78)},
        {303, 30, "Couscous tfaya", "كسكس بالتفاية", 90.0, "piece", {}, DishLook::Couscous, qRgb(0xE2, 0xB5, 0x5E)},
        {401, 40, "Brochettes de poulet", "قطبان الدجاج", 70.0, "piece", {902, 903, 904, 907}, DishLook::Skewers,
         qRgb(0xD8, 0x9B, 0x4E)},
        {402, 40, "Brochettes de kefta", "قطبان الكفتة", 70.0, "piece", {901, 902, 903, 904, 905, 907},
         DishLook::Skewers, qRgb(0x8E, 0x4A, 0x2E)},
        {403, 40, "Côtelettes d'agneau", "ريش الغنم", 120.0, "piece", {902, 903, 907}, DishLook::Chops,
         qRgb(0x8A, 0x45, 0x2C)},
        {404, 40, "Méchoui d'agneau", "مشوي الغنم", 380.0, "kg", {908}, DishLook::Roast, qRgb(0x9B, 0x5A, 0x2E)},
        {405, 40, "Sardines grillées", "سردين مشوي", 90.0, "kg", {904}, DishLook::Fish, qRgb(0x7F, 0x8C, 0x99)},
        {501, 50, "Salade d'oranges à la cannelle", "سلطة البرتقال بالقرفة", 25.0, "piece", {}, DishLook::Oranges,
         qRgb(0xF2, 0x8C, 0x28)},
        {502, 50, "Pastilla au lait", "بسطيلة بالحليب", 35.0, "piece", {}, DishLook::Pie, qRgb(0xEC, 0xD3, 0x9C)},
        {503, 50, "Cornes de gazelle", "كعب غزال", 220.0, "kg", {}, DishLook::Cookies, qRgb(0xE3, 0xBE, 0x7A)},
        {504, 50, "Msemen au miel", "مسمن بالعسل", 18.0, "piece", {912}, DishLook::Pancake, qRgb(0xDB, 0xA5, 0x52)},
        {505, 50, "Baghrir", "بغرير", 15.0, "piece", {912}, DishLook::Pancake, qRgb(0xE6, 0xC4, 0x84)},
        {601, 60, "Thé à la menthe", "أتاي بالنعناع", 15.0, "piece", {909, 910}, DishLook::Tea, qRgb(0xB8, 0x7A, 0x1E)},
        {602, 60, "Café noir", "قهوة سوداء", 12.0, "piece", {909, 910}, DishLook::Coffee, qRgb(0x3B, 0x24, 0x18)},
        {603, 60, "Café au lait", "قهوة بالحليب", 15.0, "piece", {909, 910}, DishLook::Coffee, qRgb(0xB0, 0x80, 0x58)},
        {604, 60, "Nous-nous", "نص نص", 14.0, "piece", {910}, DishLook::Coffee, qRgb(0x8A, 0x5E, 0x3E)},
        {605, 60, "Chocolat chaud", "شوكولاتة ساخنة", 20.0, "piece", {909}, DishLook::Chocolate,
         qRgb(0x5C, 0x33, 0x1E)},
        {701, 70, "Jus d'orange pressé", "عصير البرتقال", 20.0, "piece", {909, 911}, DishLook::Juice,
         qRgb(0xF5, 0x9A, 0x1B)},
        {702, 70, "Jus d'avocat", "عصير الأفوكادو", 28.0, "piece", {909, 910}, DishLook::Juice, qRgb(0x9C, 0xB8, 0x4A)},
        {703, 70, "Panaché de fruits", "عصير الفواكه المشكلة", 30.0, "piece", {909, 911}, DishLook::Juice,
         qRgb(0xD9, 0x4A, 0x5A)},
        {704, 70, "Limonade maison", "ليموناضة منزلية", 18.0, "piece", {911}, DishLook::Lemonade,
         qRgb(0xF2, 0xE2, 0x6E)},
        {705, 70, "Eau minérale 50 cl", "ماء معدني", 8.0, "piece", {}, DishLook::Water, qRgb(0x7C, 0xB7, 0xE0)},
        {706, 70, "Eau gazeuse 33 cl", "ماء غازي", 10.0, "piece", {911}, DishLook::Water, qRgb(0x5C, 0xA8, 0x8C)},
    };
    return list;
}

const std::vector<RestaurantStaffMember> &RestaurantCatalogue::staff()
{
    static const std::vector<RestaurantStaffMember> list = {
        {u"1111"_s, staffSession(1, "Salma", "manager", "direct", true)},
        {u"2222"_s, staffSession(2, "Youssef", "cashier", "direct", false)},
        {u"3333"_s, staffSession(3, "Amina", "waiter", "table", false)},
    };
    return list;
}

const RestaurantCategory *RestaurantCatalogue::category(qint64 id)
{
    for (const RestaurantCategory &entry : categories())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

const RestaurantDish *RestaurantCatalogue::dish(qint64 id)
{
    for (const RestaurantDish &entry : dishes())
        if (entry.id == id)
            return &entry;
    return nullptr;
}

std::optional<qint64> RestaurantCatalogue::dishNamed(const QString &name)
{
    for (const RestaurantDish &entry : dishes())
        if (QString::fromUtf8(entry.name) == name)
            return entry.id;
    return std::nullopt;
}

Json RestaurantCatalogue::menus()
{
    Json categoryList = Json::array();
    int sortOrder = 0;
    for (const RestaurantCategory &entry : categories())
        categoryList.push_back({{"id", entry.id},
                                {"name", entry.name},
                                {"names", names(entry.name, entry.arabic)},
                                // Pictures come from the demo itself, so nothing leaves the machine.
                                {"image_url", "/storage/categories/" + std::to_string(entry.id) + ".png"},
                                {"sort_order", ++sortOrder},
                                {"prep_minutes", entry.prepMinutes}});
    Json itemList = Json::array();
    int itemOrder = 0;
    for (const RestaurantDish &entry : dishes())
        itemList.push_back({{"id", entry.id},
                            {"menu_category_id", entry.categoryId},
                            {"name", entry.name},
                            {"names", names(entry.name, entry.arabic)},
                            {"image_url", "/storage/items/" + std::to_string(entry.id) + ".png"},
                            {"price", entry.price},
                            {"unit", entry.unit},
                            {"sort_order", ++itemOrder},
                            {"is_active", true},
                            {"option_ids", idList(entry.optionIds)}});
    Json optionList = Json::array();
    for (const RestaurantOption &entry : options())
        optionList.push_back({{"id", entry.id},
                              {"name", entry.name},
                              {"names", names(entry.name, entry.arabic)},
                              {"price_delta", entry.priceDelta}});
    return Json::array({{{"id", kMenuId},
                         {"name", "La carte"},
                         {"names", names("La carte", "القائمة")},
                         {"categories", std::move(categoryList)},
                         {"items", std::move(itemList)},
                         {"options", std::move(optionList)}}});
}

Json RestaurantCatalogue::tables(const std::set<qint64> &occupied)
{
    struct Room
    {
        qint64 id;
        const char *name;
        const char *tableName;
        const char *code;
        std::vector<int> seats;
    };
    const Room rooms[] = {{1, "Salle principale", "Table ", "S", {2, 2, 4, 4, 4, 6, 6, 8}},
                          {2, "Terrasse", "Terrasse ", "T", {2, 2, 4, 4}}};
    Json list = Json::array();
    qint64 id = 0;
    for (const Room &room : rooms) {
        for (std::size_t n = 0; n < room.seats.size(); ++n) {
            ++id;
            const std::string number = std::to_string(n + 1);
            list.push_back({{"id", id},
                            {"code", room.code + number},
                            {"name", room.tableName + number},
                            {"menu_id", kMenuId},
                            {"capacity", room.seats[n]},
                            {"room_id", room.id},
                            {"room_name", room.name},
                            {"status", occupied.contains(id) ? "occupied" : "free"}});
        }
    }
    return list;
}

Json RestaurantCatalogue::staffList()
{
    Json list = Json::array();
    for (const RestaurantStaffMember &member : staff())
        list.push_back({{"id", member.session["id"]},
                        {"name", member.session["name"]},
                        {"role", member.session["role"]},
                        {"can_accept_payment", member.session["can_accept_payment"]}});
    return list;
}

Json RestaurantCatalogue::printers(const RestaurantPrinterPorts &ports)
{
    std::vector<qint64> kitchen;
    std::vector<qint64> bar;
    for (const RestaurantCategory &entry : categories())
        (entry.station == Station::Kitchen ? kitchen : bar).push_back(entry.id);
    return Json::array({printer(1, "Caisse", "receipt", false, ports.receipt, receiptDots, 1, {}),
                        printer(2, "Cuisine", "kitchen", true, ports.kitchen, receiptDots, 2, kitchen),
                        printer(3, "Bar", "bar", true, ports.bar, barDots, 3, bar)});
}

Json RestaurantCatalogue::customers()
{
    return Json::array(
        {customer(1, "Karim Benali", "0661234567", true, 12, 1480.0,
                  Json::array({address(11, "Maison", "14 rue Ibn Battouta, Maârif, Casablanca", true),
                               address(12, "Bureau", "40 boulevard d'Anfa, Casablanca", false)})),
         customer(2, "Nadia El Idrissi", "0662345678", false, 5, 612.5,
                  Json::array({address(21, "Maison", "7 rue des Orangers, Gauthier, Casablanca", true)})),
         customer(3, "Omar Tazi", "0663456789", true, 3, 285.0,
                  Json::array({address(31, "Maison", "22 avenue Mers Sultan, Casablanca", true)})),
         customer(4, "Leïla Chraibi", "0664567890", false, 8, 940.0,
                  Json::array({address(41, "Maison", "3 impasse des Jasmins, Anfa, Casablanca", true)})),
         customer(5, "Hamza Alaoui", "0665678901", false, 1, 70.0, Json::array())});
}

Json RestaurantCatalogue::deliveryMethods()
{
    return Json::array({{{"id", 1},
                         {"key", "maison"},
                         {"name", "Livreur maison"},
                         {"names", names("Livreur maison", "موصل المطعم")},
                         {"is_delivery", true}},
                        {{"id", 2},
                         {"key", "coursier"},
                         {"name", "Coursier"},
                         {"names", names("Coursier", "ساعي")},
                         {"is_delivery", true}},
                        {{"id", 3},
                         {"key", "pickup"},
                         {"name", "Retrait sur place"},
                         {"names", names("Retrait sur place", "استلام من المطعم")},
                         {"is_delivery", false}}});
}

Json RestaurantCatalogue::configuration(const QByteArray &logoRaster)
{
    Json images = Json::object();
    images["logo"] = logoRaster.isEmpty() ? Json() : Json(logoRaster.toBase64().toStdString());
    images["modes"] = Json::object();
    return Json{{"currency", "MAD"},
                {"currencies", Json::array({{{"code", "MAD"}, {"rate", 1.0}, {"decimals", 2}},
                                            {{"code", "EUR"}, {"rate", 10.85}, {"decimals", 2}}})},
                {"payment_currencies", Json::array({"MAD", "EUR"})},
                {"client",
                 {{"name", restaurantName},
                  {"description", "Cuisine marocaine et café"},
                  {"address", "12 avenue Hassan II, Casablanca"},
                  {"phone", "05 22 48 31 70"}}},
                {"images", std::move(images)},
                {"settings",
                 {{"ticket_number_mode", "server"},
                  {"show_hold_order", true},
                  {"show_send_to_kitchen", true},
                  {"show_product_images", true},
                  {"receipt_header", "Ouvert tous les jours de 8 h à 23 h"},
                  {"receipt_footer", "Merci de votre visite, à bientôt !"},
                  {"scheduled_orders",
                   {{"enabled", true},
                    {"slot_minutes", 15},
                    {"max_advance_days", 2},
                    {"base_minutes", 12},
                    {"minutes_per_item", 2},
                    {"parallel_stations", 2}}}}},
                {"delivery_methods", deliveryMethods()},
                {"data_owner", "cloud"},
                {"target_url", ""}};
}

Json RestaurantCatalogue::bootstrap(const RestaurantPrinterPorts &ports, const std::set<qint64> &occupied,
                                    const QByteArray &logoRaster)
{
    Json answer = configuration(logoRaster);
    answer["menus"] = menus();
    answer["tables"] = tables(occupied);
    answer["staff"] = staffList();
    answer["printers"] = printers(ports);
    answer["customers"] = customers();
    return answer;
}
