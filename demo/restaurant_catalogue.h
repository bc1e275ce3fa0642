#pragma once

#include "core/json.h"

#include <QRgb>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <set>
#include <vector>

// What a picture of the menu shows; the demo draws every tile from it (restaurant_pictures.h).
enum class DishLook {
    Soup,
    Salad,
    Dip,
    Pastry,
    Pie,
    Tajine,
    Couscous,
    Skewers,
    Chops,
    Roast,
    Fish,
    Oranges,
    Cookies,
    Pancake,
    Tea,
    Coffee,
    Chocolate,
    Juice,
    Lemonade,
    Water,
};

// Which preparation station makes a category's dishes.
enum class Station { Kitchen, Bar };

struct RestaurantCategory
{
    qint64 id = 0;
    const char *name = "";
    const char *arabic = "";
    int prepMinutes = 0;
    Station station = Station::Kitchen;
    DishLook look = DishLook::Soup;
    QRgb colour = 0;
};

struct RestaurantDish
{
    qint64 id = 0;
    qint64 categoryId = 0;
    const char *name = "";
    const char *arabic = "";
    double price = 0;
    const char *unit = "piece";
    std::vector<qint64> optionIds;
    DishLook look = DishLook::Soup;
    QRgb colour = 0; // the food's or the drink's own colour
};

// One member of the staff with the PIN that signs them in.
struct RestaurantStaffMember
{
    QString pin;
    Json session; // id, name, role, work_mode and right flags, as the sign-in answers them
};

// The ports of the restaurant's three printers on 127.0.0.1.
struct RestaurantPrinterPorts
{
    quint16 receipt = 9100;
    quint16 kitchen = 9100;
    quint16 bar = 9100;
};

// The demo restaurant as its back office describes it to a terminal: a French menu of Moroccan
// dishes, café drinks and juices with their prices in dirhams (some sold by the kilogram), the
// options people ask for, two rooms of tables, the staff, a receipt printer and two preparation
// stations (the kitchen makes the dishes, the bar the drinks), customers, delivery methods and
// euros beside dirhams. Every name appears once. The demo program serves it, and tests pick their
// dishes and drinks from it.
class RestaurantCatalogue final
{
public:
    static constexpr const char *restaurantName = "Restaurant Atlas";
    static constexpr int receiptDots = 576;
    static constexpr int barDots = 384;

    [[nodiscard]] static const std::vector<RestaurantCategory> &categories();
    [[nodiscard]] static const std::vector<RestaurantDish> &dishes();
    [[nodiscard]] static const std::vector<RestaurantStaffMember> &staff();
    [[nodiscard]] static const RestaurantCategory *category(qint64 id);
    [[nodiscard]] static const RestaurantDish *dish(qint64 id);
    // The id of the dish or drink of that French name; none when the menu has no such name.
    [[nodiscard]] static std::optional<qint64> dishNamed(const QString &name);

    // The bootstrap answer without its revision and server time: menus, tables (the ids in
    // `occupied` marked "occupied", every other one "free"), staff, printers, customers and the
    // configuration, whose receipt logo is `logoRaster` (ESC/POS bytes; none when empty).
    [[nodiscard]] static Json bootstrap(const RestaurantPrinterPorts &ports, const std::set<qint64> &occupied,
                                        const QByteArray &logoRaster);

    [[nodiscard]] static Json menus();
    [[nodiscard]] static Json tables(const std::set<qint64> &occupied);
    [[nodiscard]] static Json staffList();
    [[nodiscard]] static Json printers(const RestaurantPrinterPorts &ports);
    [[nodiscard]] static Json customers();
    [[nodiscard]] static Json deliveryMethods();
    [[nodiscard]] static Json configuration(const QByteArray &logoRaster);
};
