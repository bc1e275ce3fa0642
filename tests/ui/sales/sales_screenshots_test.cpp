// ctest-cost: 65
// ctest-clock: *ScheduledDelivery new_year kiritimati_morning los_angeles_evening midnight_skipped
#include "session/staff_controller.h"
#include "data/local/settings_repository.h"
#include "providers.h"
#include "session/terminal_config_controller.h"
#include "core/money.h"
#include "demo/restaurant_catalogue.h"
#include "i18n/app_strings.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/printer_notice.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/snack_bar_messenger.h"
#include "till/cart_controller.h"
#include "till/paid_sale_keeper.h"
#include "ui/sales/destination_dialog.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/sales/sales_screen.h"
#include "ui/sales/sales_screen_controller.h"
#include "ui/sales/sales_rules.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The screen's clock, so what it shows of a date never hangs on the day the test runs. A base of
// its own, so it outlives the services that read it.
struct ShotClock
{
    FakeClock clock;
};

struct ShotFixture : ShotClock, ShellFixture
{
    ShotFixture()
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        makeServices(std::move(overrides));
        (void)waitUntil([this] { return services->cart().isRestored(); });
    }
    ~ShotFixture()
    {
        (void)waitForBackgroundWork(*services);
        LanguageDirection::apply(Qt::LeftToRight);
    }

    // The demo restaurant's menu (long dish names, a dish sold by the kilogram at 380 MAD), its
    // configuration (euros, delivery methods, scheduling) and tables, as a restaurant fills them.
    void fill()
    {
        MenusCompanion menu;
        menu.id = 5;
        menu.name = u"La carte"_s;
        await(database.insert(database.menus(), menu));
        int order = 0;
        for (const RestaurantCategory &entry : RestaurantCatalogue::categories()) {
            CategoriesCompanion category;
            category.id = entry.id;
            category.menuId = 5;
            category.name = QString::fromUtf8(entry.name);
            category.sortOrder = ++order;
            await(database.insert(database.categories(), category));
        }
        order = 0;
        for (const RestaurantDish &dish : RestaurantCatalogue::dishes()) {
            ItemsCompanion item;
            item.id = dish.id;
            item.menuId = 5;
            item.categoryId = std::optional<qint64>(dish.categoryId);
            item.name = QString::fromUtf8(dish.name);
            item.priceCents = std::optional<qint64>(Money::toCents(dish.price));
            item.sortOrder = ++order;
            item.unit = QString::fromUtf8(dish.unit);
            item.optionIdsJson = u"[]"_s;
            await(database.insert(database.items(), item));
        }
        qint64 tableId = 0;
        for (const Json &row : RestaurantCatalogue::tables({})) {
            ZantoTablesCompanion table;
            table.id = ++tableId;
            table.code = fromStd(row["code"].get<std::string>());
            table.name = fromStd(row["name"].get<std::string>());
            table.roomName = std::optional<QString>(fromStd(row["room_name"].get<std::string>()));
            await(database.insert(database.zantoTables(), table));
        }
        SessionsCompanion session;
        session.id = 1;
        session.number = std::optional<qint64>(12);
        session.waiterId = std::optional<qint64>(7);
        session.status = u"open"_s;
        await(database.insert(database.sessions(), session));
        BusinessDaysCompanion day;
        day.id = 3;
        day.date = u"2026-03-14"_s;
        day.status = u"open"_s;
        await(database.insert(database.businessDays(), day));
        await(services->settings().saveTerminalConfig(RestaurantCatalogue::configuration({})));
        await(services->terminalConfig()._load());
        await(services->staff().set(Json{{"id", 7}, {"name", "Amal Benali"}, {"role", "manager"}}));
        services->cart().selectMenu(5);
    }

    void addDish(const char *name, qint64 quantity, QStringList options = {}, std::optional<QString> comment = {},
                 std::optional<double> weight = {})
    {
        const RestaurantDish *dish = RestaurantCatalogue::dish(*RestaurantCatalogue::dishNamed(QString::fromUtf8(name)));
        CartLineModel line;
        line.itemId = dish->id;
        line.name = QString::fromUtf8(dish->name);
        line.unitPriceCents = Money::toCents(dish->price);
        line.menuId = 5;
        line.quantity = quantity;
        line.unit = QString::fromUtf8(dish->unit);
        line.weight = weight;
        line.optionLabels = options;
        line.comment = comment;
        services->cart().addItem(line);
    }

    // A family at a table: more lines than the panel shows at once, a long name, options and a
    // comment, a dish by the kilogram.
    void fillTableCart()
    {
        addDish("Harira", 4);
        addDish("Tajine d'agneau aux pruneaux", 2, {u"Pain en plus"_s}, u"Bien cuit, sans coriandre"_s);
        addDish("Couscous aux sept légumes", 1, {u"Sans oignon"_s, u"Sauce piquante"_s});
        addDish("Méchoui d'agneau", 1, {}, {}, 1.25);
        addDish("Salade d'oranges à la cannelle", 3);
        addDish("Thé à la menthe", 4, {u"Sans sucre"_s});
        addDish("Jus d'orange pressé", 2);
        addDish("Eau minérale 50 cl", 2);
        services->cart().selectTable(3);
        services->cart().selectCustomer(std::nullopt, u"0612345678"_s, u"Salma Benali"_s, false);
    }

    // A delivery to an address, taken on New Year's Eve for the evening of New Year's Day: the
    // schedule's label is at its longest, with the year first.
    void fillDeliveryCart()
    {
        addDish("Pastilla au poulet", 1);
        addDish("Tajine de poulet aux olives", 2, {u"Pain en plus"_s});
        addDish("Brochettes de kefta", 3, {u"Supplément frites"_s, u"Sauce piquante"_s});
        addDish("Cornes de gazelle", 1, {}, {}, 0.5);
        addDish("Limonade maison", 3);
        CartController &cart = services->cart();
        cart.selectDelivery(1, u"maison"_s, u"Livreur maison"_s, u"Leïla Chraibi"_s, u"0664567890"_s,
                            u"3 impasse des Jasmins, résidence Al Yasmine, immeuble B, Anfa, Casablanca"_s);
        cart.selectCustomer(4, u"0664567890"_s, u"Leïla Chraibi"_s, false);
        clock.set(QDateTime(QDate(2026, 12, 31), QTime(20, 30)));
        cart.selectScheduledAt(QDateTime(QDate(2027, 1, 1), QTime(19, 45)));
    }

    // The last table paid 105,00 MAD by card while the database refused its order: the cashier
    // left the payment to the till, which tries again alone, and the next order is taken meanwhile.
    void leaveCardPaymentWaiting()
    {
        PaidSaleKeeper &keeper = services->paidSales();
        keeper.setIntervals({std::chrono::milliseconds(50), std::chrono::milliseconds(500)});
        executeSql(database, u"CREATE TRIGGER shots_refuse_orders BEFORE INSERT ON orders "
                             u"BEGIN SELECT RAISE(ABORT, 'disque plein'); END"_s);
        addDish("Couscous aux sept légumes", 1);
        addDish("Panaché de fruits", 1);
        const CartState paid = services->cart().state();
        ASSERT_EQ(paid.totalCents(), 10500);
        const auto kept = await(keeper.takeSale(PaidSaleKeeper::Sale{
            paid, SaleRecorder::Taker{7, false}, PaymentOutcome{PaymentMethod::card, 0, 10500, {}, {}, {}}, false, {}}));
        const auto leaveIt = [](std::exception_ptr) -> QCoro::Task<bool> { co_return false; };
        ASSERT_FALSE(await(keeper.record(kept, leaveIt)).has_value());
        ASSERT_EQ(keeper.waiting().size(), 1u);
    }

    // The database takes orders again: the keeper records the payment and ends its work.
    void recordWaitingPayment()
    {
        executeSql(database, u"DROP TRIGGER shots_refuse_orders"_s);
        EXPECT_TRUE(waitUntil([this] { return services->paidSales().waiting().empty(); }));
    }
};

void expectNoProblems(const QStringList &problems)
{
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The rows of a dialog's list that its scroll area shows only in part. A tall portrait screen has
// the room for every row: none may be cut there.
QStringList cutRows(QWidget *shown, const QString &listName)
{
    QStringList cut;
    auto *list = shown->window()->findChild<QScrollArea *>(listName);
    if (!list || !list->widget())
        return {u"no list "_s + listName};
    const QRect viewport = list->viewport()->rect();
    for (QWidget *row : list->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!row->isVisible())
            continue;
        const QRect box(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
        if (!viewport.contains(box))
            cut << row->objectName() + u" at "_s + QString::number(box.top()) + u".."_s
                       + QString::number(box.bottom()) + u" of "_s + QString::number(viewport.height());
    }
    return cut;
}

} // namespace

ScreenshotOptions salesScreenOptions(ShotFixture &f)
{
    ScreenshotOptions options;
    options.services = f.services.get();
    options.pushed = true;  // always opened over the orders or the tables, with its way back
    // Until the grid is filled and the start-up (with the watched queries it follows) has ended.
    options.settle = [&f](QWidget *shown) {
        if (auto *screen = qobject_cast<SalesScreen *>(shown)) {
            (void)waitUntil([screen] {
                return screen->itemGrid()->itemCount() > 0 && screen->controller().backgroundWork().isTimerActive();
            });
        }
        (void)waitForBackgroundWork(*f.services);
        settle(f.database);
        settleLayouts();
    };
    return options;
}

SalesScreen *salesScreen(ShotFixture &f)
{
    auto *screen = new SalesScreen(*f.services);
    screen->controller().setSyncInterval(std::chrono::milliseconds(600000));
    return screen;
}

TEST(Screenshots, SalesScreen)
{
    ShotFixture f;
    f.fill();
    f.fillTableCart();
    expectNoProblems(renderScreenshots(
        u"sales_screen"_s, [&f]() -> QWidget * { return salesScreen(f); }, salesScreenOptions(f)));
}

// The printer notice of the last sale stays while the next order is taken, over the whole
// catalogue or a category whose dishes fit on the grid: the cart gives a line at most, and every
// control keeps its size and its tap, in every language and at every size.
TEST(Screenshots, SalesScreenUnderThePrinterNotice)
{
    ShotFixture f;
    f.fill();
    f.fillTableCart();
    for (const std::optional<qint64> category : {std::optional<qint64>(), std::optional<qint64>(10)}) {
        SCOPED_TRACE(category ? "Entrées" : "the whole menu");
        const auto make = [&f, category]() -> QWidget * {
            f.services->cart().selectCategory(category);
            return salesScreen(f);
        };
        ScreenshotOptions options = salesScreenOptions(f);
        options.shots = screenshotShotsInEveryLanguage();
        const auto loaded = options.settle;
        options.settle = [loaded, category](QWidget *shown) {
            loaded(shown);
            auto *screen = qobject_cast<SalesScreen *>(shown);
            (void)waitUntil([screen, category] { return !category || screen->itemGrid()->itemCount() == 5; });
            settleLayouts();
        };
        options.notice = showPrinterNoticeOver;
        expectNoProblems(renderScreenshots(category ? u"sales_screen_printer_notice_entrees"_s
                                                    : u"sales_screen_printer_notice"_s,
                                           make, options));
    }
}

TEST(Screenshots, SalesScreenScheduledDelivery)
{
    ShotFixture f;
    f.fill();
    f.fillDeliveryCart();
    expectNoProblems(renderScreenshots(
        u"sales_screen_delivery"_s, [&f]() -> QWidget * { return salesScreen(f); }, salesScreenOptions(f)));
}

// The last table's card payment waits for its record while the next table orders: the banner
// naming its amount stands over the filled cart, whole, in both languages and at every size, and
// hides nothing the screen shows without it.
TEST(Screenshots, SalesScreenWithAPaymentWaiting)
{
    ShotFixture f;
    f.fill();
    f.leaveCardPaymentWaiting();
    f.fillTableCart();
    ASSERT_GE(f.services->cart().state().lines.size(), 8u);
    ScreenshotOptions options = salesScreenOptions(f);
    QStringList unnamed;
    const auto loaded = options.settle;
    options.settle = [loaded, &unnamed](QWidget *shown) {
        loaded(shown);
        auto *screen = qobject_cast<SalesScreen *>(shown);
        auto *banner = shown->findChild<QLabel *>(u"sales_kept_payment"_s);
        const QString expected = AppStrings::of(screenshotLanguage()).paymentWaiting() + u' '
                                 + screen->rules().money(10500);
        if (!banner || !banner->isVisible() || banner->text() != expected)
            unnamed << u"%1 %2x%3: %4"_s.arg(screenshotLanguage()).arg(shown->window()->width())
                           .arg(shown->window()->height())
                           .arg(banner && banner->isVisible() ? banner->text() : u"no banner"_s);
    };
    expectNoProblems(renderScreenshots(
        u"sales_screen_payment_waiting"_s, [&f]() -> QWidget * { return salesScreen(f); }, options));
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
    f.recordWaitingPayment();
}

namespace {

// The option picker of the demo's tajine, its first option ticked; with the comment and its keys
// open or not.
OptionPickerDialog *optionPicker(ShotFixture &f, MainWindow &window, bool comment)
{
    std::vector<ItemOption> offered;
    const std::pair<QString, qint64> rows[] = {
        {u"Supplément fromage"_s, 150}, {u"Sans sauce"_s, -50}, {u"Grande portion"_s, 1000},
        {u"Sans oignons"_s, 0}, {u"Double viande"_s, 1500}, {u"Piment à part"_s, 0}};
    for (int i = 0; i < 6; ++i) {
        ItemOption option{};
        option.id = i + 1;
        option.name = rows[i].first;
        option.priceDeltaCents = rows[i].second;
        option.isActive = true;
        offered.push_back(option);
    }
    const AppStrings strings = f.services->strings();
    const SalesRules rules(std::nullopt, Json::object(), strings);
    auto *dialog = new OptionPickerDialog(&window, u"Tajine de poulet"_s, offered, strings,
                                          [rules](qint64 cents) { return rules.signedMoney(cents); });
    dialog->toggle(1, true);
    dialog->setCommentShown(comment);
    dialog->setBuiltInKeyboardShown(comment);
    return dialog;
}

} // namespace

TEST(Screenshots, SalesDialogs)
{
    ShotFixture f;
    f.fill();
    ScreenshotOptions options;
    options.services = f.services.get();
    QStringList cut;
    const auto settleWholeRows = [&cut, &f](const QString &list) {
        return [&cut, &f, list](QWidget *shown) {
            settle(f.database);
            settleLayouts();
            const QSize screen = shown->window()->size();
            if (screen.height() > screen.width())
                cut += cutRows(shown, list);
        };
    };
    options.settle = settleWholeRows(u"option_picker_scroll"_s);
    expectNoProblems(renderScreenshots(u"sales_option_picker"_s, [&f](MainWindow &window) -> QWidget * {
        return optionPicker(f, window, true);
    }, options));
    // The destinations scroll in a box of one size on every screen, the demo's tables more than it
    // holds.
    QStringList boxes;
    options.settle = [&boxes, &f](QWidget *shown) {
        settle(f.database);
        settleLayouts();
        auto *list = shown->window()->findChild<QScrollArea *>(u"destination_list"_s);
        const QSize box = list ? list->size() : QSize();
        if (box != QSize(380, 360) || list->verticalScrollBar()->maximum() == 0)
            boxes << u"%1 %2x%3: %4x%5"_s.arg(screenshotLanguage()).arg(shown->window()->width())
                         .arg(shown->window()->height()).arg(box.width()).arg(box.height());
    };
    expectNoProblems(renderScreenshots(u"sales_destination"_s, [&f](MainWindow &window) -> QWidget * {
        return new DestinationDialog(&window, f.services->database(), f.services->strings(), true);
    }, options));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
}

// The printer notice of the last sale stays until closed while the next dishes are picked: the
// option picker and the destinations keep every row, price and button whole and within a tap, in
// every language and at every size, whether the notice came over the dialog or the dialog opened
// on the sales screen that made room for it.
TEST(Screenshots, SalesDialogsUnderThePrinterNotice)
{
    ShotFixture f;
    f.fill();
    ScreenshotOptions options;
    options.services = f.services.get();
    options.shots = screenshotShotsInEveryLanguage();
    options.settle = [&f](QWidget *) {
        settle(f.database);
        settleLayouts();
    };
    for (const bool carried : {false, true}) {
        options.notice = carried ? carryPrinterNoticeOnto : showPrinterNoticeOver;
        const QString under = carried ? u"_notice_carried"_s : u"_under_notice"_s;
        for (const bool comment : {false, true}) {
            expectNoProblems(renderScreenshots(u"sales_option_picker"_s + (comment ? u"_comment"_s : QString()) + under,
                                               [&f, comment](MainWindow &window) -> QWidget * {
                                                   return optionPicker(f, window, comment);
                                               },
                                               options));
        }
        expectNoProblems(renderScreenshots(u"sales_destination"_s + under, [&f](MainWindow &window) -> QWidget * {
            return new DestinationDialog(&window, f.services->database(), f.services->strings(), true);
        }, options));
    }
}
