/*
 * Renders the floor, the catalogue and the menu selector to named screenshots and expects every
 * render to report no problems. Each test builds its own Shots, which starts the services and
 * signs in a manager, then inserts the rows its picture needs before it renders. renderScreenshots
 * receives a factory for the widget plus options holding a ready predicate, and the settle step
 * polls that predicate on the widget shown. A predicate therefore has to describe loaded data, not
 * just a visible widget.
 */
#include "session/staff_controller.h"
#include "data/local/zanto_database.h"
#include "demo/restaurant_catalogue.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "till/cart_controller.h"
#include "ui/sales/catalog_screen.h"
#include "ui/sales/menu_selector_dialog.h"
#include "ui/tables/tables_floor.h"
#include "ui/tables/tables_grid.h"
#include "ui/tables/tables_screen.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// On failure the message prints one problem per line.
void expectNoProblems(const QStringList &problems)
{
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

struct Shots : ShellFixture
{
    Shots()
    {
        // The services must exist before the next statement uses them. Staff id 7 is also the
        // waiter id that addOrder writes.
        makeServices();
        await(services->staff().set(Json{{"id", 7}, {"name", "Amal"}, {"role", "manager"}}));
    }
    ~Shots()
    {
        // Runs before the base fixture is destroyed, so the services can still be used. It leaves
        // the locale at French, whatever was set during the test.
        services->setLocale(u"fr"_s);
    }

    ScreenshotOptions options(std::function<bool(QWidget *)> ready) const
    {
        ScreenshotOptions o;
        o.services = services.get();
        // The predicate is captured by value because the closure outlives this call. A false
        // result from waitUntil is recorded as a non-fatal failure, and the closure still returns
        // normally.
        o.settle = [ready](QWidget *shown) { EXPECT_TRUE(waitUntil([&] { return ready(shown); })); };
        return o;
    }

    void addTable(qint64 id, const QString &name, const QString &room, const QString &status)
    {
        ZantoTablesCompanion row;
        row.id = id;
        // Id 4 gives the code "T4".
        row.code = u"T"_s + QString::number(id);
        row.name = name;
        row.roomName = std::optional<QString>(room);
        row.status = status;
        await(database.insert(database.zantoTables(), row));
    }
    void addOrder(const QString &uuid, qint64 table, qint64 cents, std::optional<qint64> serverNumber)
    {
        // Shared by every Shots in the process and incremented before use, so the first order is
        // T3F9A-41 and the six orders of fillFloor take 41 to 46.
        static int counter = 40;
        OrdersCompanion row;
        row.clientUuid = uuid;
        row.localNumber = std::optional<QString>(u"T3F9A-"_s + QString::number(++counter));
        row.serverNumber = serverNumber;
        row.tableId = std::optional<qint64>(table);
        row.waiterId = std::optional<qint64>(7);
        row.totalCents = cents;
        row.createdAt = QDateTime::currentDateTimeUtc();
        await(database.insert(database.orders(), row));
    }
    // The demo restaurant's floor: its rooms and tables, some with orders waiting to be paid.
    void fillFloor()
    {
        // These ids must stay in step with the addOrder calls below, which give orders to tables
        // 1, 4 and 10.
        const std::set<qint64> occupied{1, 4, 10};
        for (const Json &row : RestaurantCatalogue::tables(occupied)) {
            const qint64 id = row["id"].get<qint64>();
            // Table 3 is forced to reserved, whatever status the catalogue gives it.
            addTable(id, fromStd(row["name"].get<std::string>()), fromStd(row["room_name"].get<std::string>()),
                     id == 3 ? u"reserved"_s : fromStd(row["status"].get<std::string>()));
        }
        // Table 1 owes 12550 + 4800 = 17350 cents over two orders, table 4 owes 126190 over three
        // and table 10 owes 8650. Orders given nullopt have a local number but no server number.
        addOrder(u"o1"_s, 1, 12550, 42);
        addOrder(u"o2"_s, 1, 4800, std::nullopt);
        addOrder(u"o3"_s, 4, 123990, 43);
        addOrder(u"o4"_s, 4, 1500, 44);
        addOrder(u"o5"_s, 4, 700, std::nullopt);
        addOrder(u"o6"_s, 10, 8650, 45);
    }
};

bool floorShown(QWidget *shown)
{
    // A widget of another type casts to null and counts as not ready. Tables and orders are both
    // required, or the picture could be taken before the amounts are in.
    auto *screen = qobject_cast<TablesScreen *>(shown);
    return screen && screen->floor().tables() && screen->floor().ordersLoaded() && screen->showsGrid();
}

} // namespace

TEST(TablesScreenshots, TablesScreen)
{
    Shots s;
    s.fillFloor();
    expectNoProblems(renderScreenshots(
        u"tables_screen"_s, [&]() -> QWidget * { return new TablesScreen(*s.services); }, s.options(floorShown)));
    expectNoProblems(renderScreenshots(
        u"tables_screen_room"_s,
        [&]() -> QWidget * {
            auto *screen = new TablesScreen(*s.services);
            // A room can only be picked once the rooms have arrived, so the choice waits for a
            // change. The selectedRoom check stops a later change from selecting again. With the
            // screen as context, the connection ends when the screen is destroyed.
            QObject::connect(&screen->floor(), &TablesFloor::changed, screen, [screen] {
                if (!screen->floor().rooms().isEmpty() && !screen->floor().selectedRoom())
                    screen->selectRoom(u"Salle principale"_s);
            });
            return screen;
        },
        s.options([](QWidget *shown) {
            // floorShown runs first, so the cast on its right cannot be null.
            return floorShown(shown) && qobject_cast<TablesScreen *>(shown)->floor().selectedRoom().has_value();
        })));
}

TEST(TablesScreenshots, EmptyFloor)
{
    Shots s;
    // No rows are inserted here. has_value tells a floor that loaded empty from one that has not
    // loaded yet.
    expectNoProblems(renderScreenshots(
        u"tables_screen_empty"_s, [&]() -> QWidget * { return new TablesScreen(*s.services); },
        s.options([](QWidget *shown) { return qobject_cast<TablesScreen *>(shown)->floor().tables().has_value(); })));
}

TEST(TablesScreenshots, CatalogScreen)
{
    Shots s;
    MenusCompanion menu;
    menu.id = 2;
    menu.name = u"Carte du midi"_s;
    // The insert is awaited before the same companion is refilled for the second menu.
    await(s.database.insert(s.database.menus(), menu));
    menu.id = 3;
    menu.name = u"Carte du soir"_s;
    await(s.database.insert(s.database.menus(), menu));
    (void)waitUntil([&] { return s.services->cart().isRestored(); });
    // The wait above gives the cart time to finish restoring before a menu is chosen. Its result
    // is discarded, so running out of time does not fail the test at that point.
    s.services->cart().selectMenu(2);
    // Opened from the settings, it stands over them with its way back.
    ScreenshotOptions pushed = s.options([](QWidget *shown) { return qobject_cast<CatalogScreen *>(shown)->isLoaded(); });
    pushed.pushed = true;
    expectNoProblems(renderScreenshots(
        u"catalog_screen"_s, [&]() -> QWidget * { return new CatalogScreen(*s.services); }, pushed));
    expectNoProblems(renderScreenshots(
        u"catalog_menu_selector"_s,
        [&](MainWindow &window) -> QWidget * {
            // Menu 2 is the one selected in the cart above, and the two rows awaited below are the
            // two menus inserted.
            return new MenuSelectorDialog(&window, s.database, s.services->strings(), 2);
        },
        s.options([](QWidget *shown) {
            auto *dialog = qobject_cast<MenuSelectorDialog *>(shown);
            return dialog && dialog->rows().size() == 2;
        })));
}
