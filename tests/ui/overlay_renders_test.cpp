// ctest-parts: 2
// ctest-clock: OverlayRenders.OrdersScreenWithAFilterOn
// Renders of what floats over the screens staff use most: drop-downs opened, notices, the update
// banner, and the orders list under a filter, each over the real screen as a restaurant fills it.
#include "data/local/settings_repository.h"
#include "core/money.h"
#include "data/sync/catalog_import.h"
#include "demo/restaurant_catalogue.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/background_work_settle.h"
#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/io_wait.h"
#include "support/printer_notice.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "till/cart_controller.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/orders/order_filters.h"
#include "ui/orders/order_filters_dialog.h"
#include "ui/orders/orders_background_work.h"
#include "ui/orders/orders_screen.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/sales_screen.h"
#include "ui/sales/sales_screen_controller.h"
#include "ui/settings/printer_settings_screen.h"
#include "ui/settlement/payment_screen.h"
#include "ui/tables/tables_floor.h"
#include "ui/tables/tables_screen.h"
#include "ui/update_gate.h"
#include "update/update_ui_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Puts every problem of a render into one message. The check is not fatal, so a test with several
// renders still makes the remaining ones and reports them too.
void expectNoProblems(const QStringList &problems)
{
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// Opens the named drop-down of the shown screen (or dialog) and waits for its list.
void openDropDown(QWidget *shown, const QString &name)
{
    // Searched from the window, which finds the box whether the shown widget is a dialog or a
    // screen nested in other widgets. A failed assertion leaves this function but not its caller,
    // so the render goes on with the list closed.
    auto *box = shown->window()->findChild<QComboBox *>(name);
    ASSERT_NE(box, nullptr) << name.toStdString();
    // A box further down a long page may be out of view, and its list would open outside the
    // picture. The walk up stops at the nearest scroll area, the one that holds the box directly.
    for (QWidget *w = box->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(box);
            break;
        }
    }
    // The scroll and any pending layout must be done before the list opens, because a popup takes
    // its position from where the box is at that moment.
    settleLayouts();
    box->showPopup();
    ASSERT_TRUE(waitUntil([box] { return box->view()->window()->isVisible(); })) << name.toStdString();
}

// The terminal's clock: noon of a spring day, so a filter on "today" finds the morning's orders
// whatever the hour and the zone the test runs in. A base of its own, so it outlives the services
// that read it.
struct RestaurantClock
{
    // Noon is taken in the local zone and then converted, so times a little earlier stay on the
    // same local day in every zone: the fixture's orders fall between 11:20 and 11:50 and its
    // session opens at 11:00.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0)).toUTC()};
};

// The demo restaurant on a terminal: its menu, rooms and tables, staff and configuration from the
// back office, a manager signed in on her open shift, and orders waiting to be paid.
struct Restaurant : RestaurantClock, ShellFixture
{
    // The order of the steps matters. The services need the clock first, the catalogue has to be
    // imported before the terminal configuration is loaded, and the session row comes before the
    // orders that point to it. The wait for the restored cart comes last, so that a test filling
    // the cart does not race with the restore.
    Restaurant()
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        makeServices(std::move(overrides));
        CatalogImport import(services->api(), database, services->settings(), services->customers(),
                             services->clock(), [](const QString &) {});
        await(import.applyBootstrap(RestaurantCatalogue::bootstrap({}, {1, 4}, {})));
        await(services->terminalConfig()._load());
        await(services->staff().set(Json{{"id", 7}, {"name", "Amal Benali"}, {"role", "manager"}}));
        SessionsCompanion session;
        // The orders below refer to this id, 1, through staffSessionId; the number 12 is a
        // separate value.
        session.id = 1;
        session.number = std::optional<qint64>(12);
        session.waiterId = std::optional<qint64>(7);
        session.openedAt = std::optional<QDateTime>(clock.nowUtc().addSecs(-3600));
        session.status = u"open"_s;
        await(database.insert(database.sessions(), session));
        const qint64 totals[] = {12550, 4800, 23990, 8650};
        // Orders 0 to 3 are created 10, 20, 30 and 40 minutes before noon and numbered T3F9A-41 to
        // T3F9A-44. Orders 0 and 2 sit at tables 1 and 3, the other two have no table. Just order
        // 3 is paid, which leaves the three unpaid ones that the filtered render waits for.
        for (int i = 0; i < 4; ++i) {
            OrdersCompanion row;
            row.clientUuid = u"order-%1"_s.arg(i);
            row.localNumber = std::optional<QString>(u"T3F9A-%1"_s.arg(41 + i));
            row.totalCents = totals[i];
            row.waiterId = std::optional<qint64>(7);
            row.staffSessionId = std::optional<qint64>(1);
            row.tableId = i % 2 == 0 ? std::optional<qint64>(i + 1) : std::nullopt;
            row.status = u"pending"_s;
            row.paymentStatus = i == 3 ? u"paid"_s : u"unpaid"_s;
            row.createdAt = clock.nowUtc().addSecs(-600 * (i + 1));
            await(database.insert(database.orders(), row));
        }
        (void)waitUntil([this] { return services->cart().isRestored(); });
    }
    // A destructor's body runs before the base classes are destroyed, so the services, the
    // database and the clock still exist while the background work finishes.
    ~Restaurant() { (void)waitForBackgroundWork(*services); }

    // Builds the options shared by the renders of this fixture, with an optional last step for one
    // picture. The settle callback captures this, so the options must not be used after the
    // Restaurant is gone.
    ScreenshotOptions options(const std::function<void(QWidget *)> &then = {})
    {
        ScreenshotOptions o;
        o.services = services.get();
        o.settle = [this, then](QWidget *shown) {
            // Orders and sales screens get their own wait for content here. Any other screen, such
            // as the tables or the printer settings, falls through and has to wait for its data in
            // the extra step.
            if (auto *orders = qobject_cast<OrdersScreen *>(shown)) {
                // Both conditions are needed: the scope may be loaded before any card is built. On
                // a timeout the assertion returns from the callback, so the extra step does not
                // run on a half-filled screen.
                ASSERT_TRUE(waitUntil([orders] {
                    return orders->backgroundWork().scope().loaded && !orders->cards().isEmpty();
                }));
            } else if (auto *sales = qobject_cast<SalesScreen *>(shown)) {
                ASSERT_TRUE(waitUntil([sales] { return sales->itemGrid()->itemCount() > 0; }));
            }
            (void)waitForBackgroundWork(*services);
            // Layouts settle before the extra step, which may look up or scroll to widgets, and
            // once more afterwards for whatever that step changed.
            settleLayouts();
            if (then)
                then(shown);
            settleLayouts();
        };
        return o;
    }

    OrdersScreen *orders() const
    {
        auto *screen = new OrdersScreen(*services);
        // Ten minutes, far longer than a render takes, so that periodic work does not change the
        // list between settling and the picture.
        screen->backgroundWork().setInterval(std::chrono::milliseconds(600000));
        return screen;
    }

    SalesScreen *sales() const
    {
        // The menu is selected before the screen is built, so the grid has a menu to show from the
        // start; the settle step waits until it holds at least one item.
        services->cart().selectMenu(RestaurantCatalogue::menus().front()["id"].get<qint64>());
        auto *screen = new SalesScreen(*services);
        screen->controller().setSyncInterval(std::chrono::milliseconds(600000));
        return screen;
    }
};

// The notice a screen leaves as staff move on, in the rendered language, for as long as the
// picture takes.
void showNotice(QWidget *shown, const QString &message)
{
    SnackBarMessenger *messenger = SnackBarMessenger::of(shown);
    ASSERT_NE(messenger, nullptr);
    messenger->showSnackBar(message, std::chrono::hours(1));
}

} // namespace

// The payment screen and the filter dialog receive their data as arguments and are rendered first,
// without a restaurant. The tables and printer screens read from the services and need the
// fixture.
TEST(OverlayRenders, DropDownsOpen)
{
    ScreenshotOptions pushed;
    pushed.pushed = true;
    pushed.settle = [](QWidget *shown) { openDropDown(shown, u"payment_currency"_s); };
    expectNoProblems(renderScreenshots(u"open_payment_currency"_s, [] {
        const Json currencies = Json::array({{{"code", "MAD"}, {"rate", 1}, {"decimals", 2}},
                                             {{"code", "EUR"}, {"rate", 10.83}, {"decimals", 2}}});
        auto *screen = new PaymentScreen(24550, u"MAD"_s, currencies, {u"MAD"_s, u"EUR"_s},
                                         AppStrings::of(screenshotLanguage()));
        // Mixed payment is chosen while the screen is being built, because the settle step goes
        // straight to the currency box.
        screen->findChild<QPushButton *>(u"payment_method_mixed"_s)->click();
        return screen;
    }, pushed));

    ScreenshotOptions period;
    period.settle = [](QWidget *shown) { openDropDown(shown, u"filters_period"_s); };
    // The dialog needs a parent, so this callback takes the window, where most others here take no
    // argument.
    expectNoProblems(renderScreenshots(u"open_orders_period"_s, [](MainWindow &window) -> QWidget * {
        return new OrderFiltersDialog(&window, AppStrings::of(screenshotLanguage()), {},
                                      RestaurantCatalogue::deliveryMethods(), OrderFilters{});
    }, period));

    Restaurant r;
    expectNoProblems(renderScreenshots(
        u"open_tables_room_filter"_s, [&]() -> QWidget * { return new TablesScreen(*r.services); },
        r.options([](QWidget *shown) {
            auto *screen = qobject_cast<TablesScreen *>(shown);
            // The shared settle step has no wait for this screen. The tables must have arrived and
            // the grid must be showing before the room filter is opened.
            ASSERT_TRUE(waitUntil([screen] { return screen->floor().tables() && screen->showsGrid(); }));
            settleLayouts();
            openDropDown(shown, u"tables_room_filter"_s);
        })));

    FakePrompter prompter;
    const auto printerSettings = [&]() -> QWidget * {
        // The three printer searches answer at once with empty lists, so the picture does not
        // depend on the printers, network or Bluetooth of the machine running the test.
        PrinterSettingsDeps deps;
        deps.prompter = &prompter;
        deps.listSpoolerPrinters = []() -> QCoro::Task<QStringList> { co_return QStringList{}; };
        deps.discover = []() -> QCoro::Task<QList<DiscoveredPrinter>> { co_return QList<DiscoveredPrinter>{}; };
        deps.bluetoothPrinters = []() -> QCoro::Task<QList<DiscoveredPrinter>> { co_return QList<DiscoveredPrinter>{}; };
        return new PrinterSettingsScreen(*r.services, deps);
    };
    // Each name serves twice, as the object name of the box and as the end of the picture's name:
    // printer_language gives open_printer_language.
    for (const QString &name : {u"printer_preparation_mode"_s, u"printer_language"_s}) {
        expectNoProblems(renderScreenshots(u"open_"_s + name, printerSettings, r.options([name](QWidget *shown) {
            auto *page = qobject_cast<PrinterSettingsScreen *>(shown);
            ASSERT_TRUE(waitUntil([page] { return page->controller().isLoaded(); }));
            settleLayouts();
            openDropDown(shown, name);
        })));
    }
}

TEST(OverlayRenders, NoticesOverTheOrdersAndSalesScreens)
{
    Restaurant r;
    ScreenshotOptions orders = r.options();
    orders.notice = [](QWidget *shown) {
        // The strings are fetched inside the callback and not before the render, so that the
        // notice follows the language of the picture being taken.
        const AppStrings strings = AppStrings::of(screenshotLanguage());
        showNotice(shown, strings.saleRecorded() + u" · "_s + strings.salePending());
    };
    expectNoProblems(renderScreenshots(u"notice_over_orders"_s, [&] { return static_cast<QWidget *>(r.orders()); },
                                       orders));
    ScreenshotOptions sales = r.options();
    sales.notice = [](QWidget *shown) { showNotice(shown, AppStrings::of(screenshotLanguage()).sentToKitchen()); };
    expectNoProblems(renderScreenshots(u"notice_over_sales"_s, [&] { return static_cast<QWidget *>(r.sales()); },
                                       sales));
}

// The printer notice of the last sale stays until closed while the next order is taken, or the
// orders screen comes back with it: the cart full, its buttons, the item grid and the list of
// orders within reach, in every language and at every size. The drawer's notice, which goes by
// itself, moves none of them.
TEST(OverlayRenders, ThePrinterNoticeOverTheSalesScreenWithAFullCart)
{
    Restaurant r;
    // One line per dish until the cart has 12. The assertion after the loop catches a catalogue
    // with too few dishes, or dishes merged into one line, either of which would leave the cart
    // less than full.
    for (const RestaurantDish &dish : RestaurantCatalogue::dishes()) {
        if (r.services->cart().state().lines.size() >= 12)
            break;
        CartLineModel line;
        line.itemId = dish.id;
        line.name = QString::fromUtf8(dish.name);
        line.unitPriceCents = Money::toCents(dish.price);
        // The same menu that sales() selects, so the lines in the cart and the grid beside them
        // belong together.
        line.menuId = RestaurantCatalogue::menus().front()["id"].get<qint64>();
        line.quantity = 2;
        r.services->cart().addItem(line);
    }
    ASSERT_EQ(r.services->cart().state().lines.size(), 12);
    ScreenshotOptions options = r.options();
    // The three renders below share these options and replace just the notice, so each runs in
    // every language.
    options.shots = screenshotShotsInEveryLanguage();
    options.notice = showPrinterNoticeOver;
    expectNoProblems(renderScreenshots(u"notice_over_sales_full_cart"_s,
                                       [&] { return static_cast<QWidget *>(r.sales()); }, options));
    // The drawer's outcome goes by itself: it moves nothing of the full cart either.
    options.notice = [](QWidget *shown) {
        SnackBarMessenger *messenger = SnackBarMessenger::of(shown);
        ASSERT_NE(messenger, nullptr);
        // This notice would normally pass by itself; an hour keeps it on screen until the picture
        // is taken.
        messenger->showSnackBar(AppStrings::of(screenshotLanguage()).drawerOpened(), std::chrono::hours(1));
    };
    expectNoProblems(renderScreenshots(u"plain_notice_over_sales_full_cart"_s,
                                       [&] { return static_cast<QWidget *>(r.sales()); }, options));
    options.notice = carryPrinterNoticeOnto;
    expectNoProblems(renderScreenshots(u"notice_carried_over_orders"_s,
                                       [&] { return static_cast<QWidget *>(r.orders()); }, options));
}

TEST(OverlayRenders, UpdateBannerOverTheOrdersAndSalesScreens)
{
    Restaurant r;
    UpdateUiFixture rig;
    rig.publish(u"2.4.0"_s, 118, false, 45);
    for (const bool sales : {false, true}) {
        SCOPED_TRACE(sales ? "sales" : "orders");
        ScreenshotOptions options = r.options([](QWidget *shown) {
            // The gate is wrapped around the navigator and therefore sits above the shown screen.
            // A search from the screen itself would not find it, so it starts at the window.
            auto *gate = shown->window()->findChild<UpdateGate *>();
            ASSERT_NE(gate, nullptr);
            UpdateGateController &controller = gate->controller();
            // A visible banner is not enough, as a check or a download still running could change
            // it between two pictures.
            ASSERT_TRUE(waitUntil([&] {
                return controller.showsBanner() && !controller.isChecking() && !controller.isDownloading();
            }));
        });
        expectNoProblems(renderScreenshots(
            sales ? u"update_banner_over_sales"_s : u"update_banner_over_orders"_s,
            [&](MainWindow &window) -> QWidget * {
                // Drops what an earlier gate left in the rig's timers before the next gate is
                // created with the rig's options.
                rig.timers.clear();
                // As the application wraps its navigator.
                auto *gate = new UpdateGate(window.navigator(), rig.server.origin(), false, nullptr, rig.gateOptions());
                window.setCentralWidget(gate);
                gate->setLanguage(screenshotLanguage());
                // The two screens are different pointer types with no conversion between them, so
                // the conditional needs both as QWidget pointers.
                return sales ? static_cast<QWidget *>(r.sales()) : static_cast<QWidget *>(r.orders());
            },
            options));
    }
}

TEST(OverlayRenders, OrdersScreenWithAFilterOn)
{
    Restaurant r;
    expectNoProblems(renderScreenshots(u"orders_filtered"_s, [&] { return static_cast<QWidget *>(r.orders()); },
                                       r.options([](QWidget *shown) {
                                           auto *screen = qobject_cast<OrdersScreen *>(shown);
                                           OrderFilters filters;
                                           filters.status = u"unpaid"_s;
                                           filters.period = u"today"_s;
                                           screen->applyFilters(filters);
                                           // Waits for exactly 3 of the fixture's 4 orders: order
                                           // 3 is paid and falls out, and the others were all
                                           // created on the clock's today. An order count above
                                           // zero would already hold before the filter takes
                                           // effect.
                                           ASSERT_TRUE(waitUntil([screen] {
                                               QCoreApplication::processEvents();
                                               return screen->listedOrders() == 3;
                                           }));
                                       })));
}
