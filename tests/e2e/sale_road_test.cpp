// The road of a sale through the real screens, as staff at the till would walk it: PIN on the login
// screen, a new order from the orders screen, a weighed item and an item with options from the
// catalogue grid, cash on the payment screen. The receipt and the kitchen ticket must reach the
// printer as the print service renders them, the order must reach the back office once, and the
// order must then carry the back office's number.

#include "core/windows_touch_keyboard.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "printing/ticket_reference.h"
#include "support/await.h"
#include "support/catalog_generator.h"
#include "support/database_helpers.h"
#include "support/escpos_decoder.h"
#include "support/fake_printer.h"
#include "support/recording_host_channel.h"
#include "support/shell_fixture.h"
#include "ui/main_window.h"
#include "ui/navigator.h"
#include "ui/orders/orders_screen.h"
#include "ui/sales/cart_controller.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/sales/payment_screen.h"
#include "ui/sales/sales_checkout.h"
#include "ui/sales_screen.h"
#include "ui/sign_in/login_screen.h"
#include "ui/theme.h"
#include "ui/tables_screen.h"
#include "ui/tillo_zanto_app.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kOlives = 1;  // sold by the kilogram
constexpr qint64 kBurger = 2;  // offers options
constexpr qint64 kCheese = 10; // option of the burger, +1.50

// One menu, one category, two items; the restaurant's configuration as the generator writes it.
Json restaurantCatalogue()
{
    Json answer = CatalogGenerator(CatalogShape{}).configuration();
    Json menu = {{"id", 5}, {"name", "Carte"}};
    menu["categories"] = Json::array({{{"id", 1}, {"name", "Plats"}, {"sort_order", 1}}});
    menu["options"] = Json::array({{{"id", kCheese}, {"name", "Fromage"}, {"price_delta", 1.5}},
                                   {{"id", 11}, {"name", "Sans sauce"}, {"price_delta", 0}}});
    menu["items"] = Json::array({{{"id", kOlives},
                                  {"name", "Olives"},
                                  {"price", 40.0},
                                  {"unit", "kg"},
                                  {"menu_category_id", 1},
                                  {"option_ids", Json::array()},
                                  {"sort_order", 1}},
                                 {{"id", kBurger},
                                  {"name", "Burger"},
                                  {"price", 8.0},
                                  {"unit", "piece"},
                                  {"menu_category_id", 1},
                                  {"option_ids", Json::array({kCheese, 11})},
                                  {"sort_order", 2}}});
    answer["menus"] = Json::array({menu});
    answer["tables"] = Json::array({{{"id", 1},
                                     {"code", "T1"},
                                     {"name", "Table 1"},
                                     {"menu_id", 5},
                                     {"capacity", 4},
                                     {"room_id", 1},
                                     {"room_name", "Salle"},
                                     {"status", "free"}}});
    answer["customers"] = Json::array();
    answer["revision"] = "rev-e2e";
    answer["server_time"] = toStd(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    return answer;
}

// The whole application over a fresh data folder, a fake back office and a capture printer; the
// terminal is already paired.
struct Till : ShellFixture
{
    RecordingHostChannel channel;
    WindowsTouchKeyboard keyboard{channel};
    FakePrinter printer;
    std::unique_ptr<MainWindow> window;
    TilloZantoApp *app = nullptr;

    Till()
    {
        Theme::apply(*qApp);
        const Json catalogue = restaurantCatalogue();
        backOffice.bootstrapAnswer = catalogue;
        // The same revision and no printers of the back office: the catalogue stays as it is and
        // tickets go to the terminal's own printer.
        backOffice.catalogChangesAnswer = catalogue;
        backOffice.signInAnswer = Json{
            {"staff", {{"id", 7}, {"name", "Amina"}, {"role", "cashier"}, {"can_accept_payment", true}}},
            {"staff_token", "staff-token-7"}};
        // The scale bridge answers on loopback, like the bridge program next to the till.
        backOffice.overrideRoute("GET", u"/outside/weight"_s,
                                 FakeReply::json(Json{{"weight", 1.25}, {"unit", "kg"}, {"status", "stable"}}));

        ServiceContainer &services = makeServices();
        await(services.settings().setToken(u"terminal-token"_s));
        EXPECT_TRUE(printer.start());
        Json printerConfig = Json::object();
        printerConfig["connection"] = "network";
        printerConfig["host"] = "127.0.0.1";
        printerConfig["port"] = printer.serverPort();
        await(services.settings().setPrinterConfig(printerConfig));
        await(services.settings().setPreparationPrintMode(u"local"_s));
        writeSetting(database, u"zanto_scale_enabled"_s, u"1"_s);
        writeSetting(database, u"zanto_scale_mode"_s, u"bridge"_s);
        writeSetting(database, u"zanto_scale_bridge_url"_s, backOffice.origin());
        (void)QTest::qWaitFor([&] { return services.cart().isRestored(); }, 5000);

        window = std::make_unique<MainWindow>();
        StartupFlags flags;
        flags.hasToken = true;
        flags.hasStaff = false;
        app = new TilloZantoApp(services, flags, *window, keyboard, std::chrono::milliseconds(5));
        window->resize(1366, 768);
        window->show();
    }

    ~Till()
    {
        QTest::qWaitFor([] { return SalesCheckout::backgroundInFlight() == 0; }, 30000);
        if (Navigator *navigator = window->navigator())
            while (navigator->canPop())
                navigator->pop();
        QTest::qWaitFor([] { return SalesScreenController::startsInFlight() == 0; }, 30000);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A sync cycle still under way uses the container's services to its end.
        QTest::qWaitFor([this] { return !services->syncWorker().isRunning(); }, 30000);
    }

    Navigator *navigator() const { return window->navigator(); }

    template<typename T>
    T *waitForPage()
    {
        T *found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = qobject_cast<T *>(navigator()->currentPage())) != nullptr; },
                              10000);
        return found;
    }
    template<typename T>
    T *waitForChild(const QString &name = {})
    {
        T *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (T *child : window->findChildren<T *>())
                if ((name.isEmpty() || child->objectName() == name) && child->isVisible())
                    found = child;
            return found != nullptr;
        }, 10000);
        return found;
    }

    // Clicks the visible, enabled button that carries this accessible name, once nothing covers its
    // middle (a page still sliding in, an overlay), as a finger would.
    bool tap(QWidget *root, const QString &accessibleName)
    {
        QAbstractButton *button = nullptr;
        QTest::qWaitFor([&] {
            button = nullptr;
            for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>())
                if (candidate->accessibleName() == accessibleName && candidate->isVisible()
                    && candidate->isEnabled() && onTop(candidate))
                    button = candidate;
            return button != nullptr;
        }, 10000);
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // Taps a named control (icon buttons, table cards) once it is visible, enabled and on top.
    bool tapObject(QWidget *root, const QString &objectName)
    {
        QAbstractButton *button = nullptr;
        QTest::qWaitFor([&] {
            button = nullptr;
            for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>(objectName))
                if (candidate->isVisible() && candidate->isEnabled() && onTop(candidate))
                    button = candidate;
            return button != nullptr;
        }, 10000);
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // The PIN typed on the login screen's keypad; the orders screen it leads to.
    OrdersScreen *signIn()
    {
        auto *login = waitForPage<LoginScreen>();
        if (!login)
            return nullptr;
        for (const QString &key : {u"key_1"_s, u"key_2"_s, u"key_3"_s, u"key_4"_s, u"login_sign_in"_s})
            if (!tapObject(login, key))
                return nullptr;
        return waitForPage<OrdersScreen>();
    }

    // The sales screen that just opened, its scale polled often and its catalogue shown.
    SalesScreen *salesReady()
    {
        auto *sales = waitForPage<SalesScreen>();
        if (!sales)
            return nullptr;
        sales->controller().setScaleTimings(std::chrono::milliseconds(30), std::chrono::milliseconds(2000),
                                            std::chrono::milliseconds(200));
        // No timer cycle of its own during the test: the sale's push comes from the checkout.
        sales->controller().setSyncInterval(std::chrono::milliseconds(600000));
        if (!QTest::qWaitFor([&] { return sales->itemGrid()->itemCount() == 2; }, 10000)
            || !QTest::qWaitFor([&] { return sales->controller().weight() == 1.25; }, 10000))
            return nullptr;
        return sales;
    }

    // Each kept ticket printed again from what the print service stored must give bytes the
    // printer already received.
    void expectPrintedAsRendered(const QString &type, const QStringList &mustContain)
    {
        const QList<QByteArray> captured = printer.jobs();
        int checked = 0;
        for (const PrintOutboxData &row : printRows()) {
            if (row.type != type)
                continue;
            ++checked;
            EXPECT_EQ(row.status, u"done"_s) << type.toStdString();
            const int before = int(printer.jobs().size());
            ASSERT_TRUE(await(services->printService()._sendPayload(row.payloadJson)));
            ASSERT_TRUE(printer.waitForJobs(before + 1));
            const QByteArray rendered = printer.jobs().last();
            const QString text = EscPosDecoder::decode(rendered);
            EXPECT_TRUE(captured.contains(rendered)) << type.toStdString() << "\n" << text.toStdString();
            for (const QString &part : mustContain)
                EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
        }
        EXPECT_GT(checked, 0) << type.toStdString();
    }

    static bool onTop(QWidget *widget, QPoint at = {-1, -1})
    {
        QWidget *top = widget->window();
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        QWidget *hit = top->childAt(widget->mapTo(top, at));
        return hit == widget || (hit && widget->isAncestorOf(hit));
    }

    std::vector<Order> orders() { return await(database.select(database.orders()).get()); }
    std::vector<PrintOutboxData> printRows()
    {
        return await(database.select(database.printOutbox()).orderBy(database.printOutbox().id.asc()).get());
    }
    int pushed(const std::string &type = "order.created") const
    {
        int count = 0;
        for (const Json &operation : backOffice.pushedOperations())
            count += operation.value("type", std::string()) == type;
        return count;
    }
    QStringList pushedTypes() const
    {
        QStringList types;
        for (const Json &operation : backOffice.pushedOperations())
            types << fromStd(operation.value("type", std::string()));
        return types;
    }
};

} // namespace

TEST(SaleRoad, PinSignInTwoItemsCashReceiptKitchenTicketAndServerNumber)
{
    Till till;
    const AppStrings fr = AppStrings::of(u"fr"_s);

    // The PIN on the login screen, the orders screen, then a new order.
    OrdersScreen *orders = till.signIn();
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(till.tap(orders, fr.newOrder()));
    SalesScreen *sales = till.salesReady();
    ASSERT_NE(sales, nullptr);

    // The olives take the weight on the scale.
    sales->itemGrid()->tap(sales->itemGrid()->rowOf(kOlives));
    CartController &cart = till.services->cart();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().lines.size() == 1; }, 5000));
    EXPECT_EQ(cart.state().lines[0].weight, std::optional<double>(1.25));

    // The burger, with cheese, through the option picker.
    sales->itemGrid()->tap(sales->itemGrid()->rowOf(kBurger));
    auto *picker = till.waitForChild<OptionPickerDialog>();
    ASSERT_NE(picker, nullptr);
    auto *cheese = picker->findChild<QCheckBox *>(u"option_"_s + QString::number(kCheese));
    ASSERT_NE(cheese, nullptr);
    // A finger lands on the box, at the start of the row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Till::onTop(cheese, QPoint(12, cheese->height() / 2)); }, 5000));
    QTest::mouseClick(cheese, Qt::LeftButton, {}, QPoint(12, cheese->height() / 2));
    ASSERT_TRUE(cheese->isChecked());
    auto *add = picker->findChild<QAbstractButton *>(u"option_add"_s);
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cart.state().lines.size() == 2; }, 5000));
    EXPECT_EQ(cart.state().lines[1].optionIds, (QList<qint64>{kCheese}));
    EXPECT_EQ(cart.state().lines[1].unitPriceCents, std::optional<qint64>(950));

    // Checkout, paid in cash, the exact amount. A request for a cycle while one runs is dropped,
    // so the sale would wait for the next timer tick: the start-up cycle ends first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !till.services->syncWorker().isRunning(); }, 15000));
    auto *checkout = sales->findChild<QAbstractButton *>(u"cart_checkout"_s);
    ASSERT_NE(checkout, nullptr);
    QTest::mouseClick(checkout, Qt::LeftButton);
    auto *payment = till.waitForPage<PaymentScreen>();
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(till.tap(payment, fr.paymentCash()));
    ASSERT_TRUE(till.tap(payment, fr.confirm()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return till.orders().size() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.pushed() == 1; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.orders()[0].serverNumber.has_value(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return SalesCheckout::backgroundInFlight() == 0; }, 15000));

    const Order order = till.orders()[0];
    EXPECT_EQ(order.paymentStatus, u"paid"_s);
    EXPECT_EQ(order.cashCents, 5000 + 950) << "1.25 kg at 40.00 and a burger at 9.50";
    EXPECT_TRUE(cart.state().isEmpty());

    // Both tickets reached the printer, each exactly as the print service renders what it kept.
    std::vector<PrintOutboxData> rows = till.printRows();
    QStringList types;
    for (const PrintOutboxData &row : rows) {
        types << row.type;
        EXPECT_EQ(row.status, u"done"_s) << row.type.toStdString();
    }
    types.sort();
    EXPECT_EQ(types, (QStringList{u"preparation"_s, u"receipt"_s}));
    const QList<QByteArray> captured = till.printer.jobs();
    ASSERT_EQ(captured.size(), 2);
    PrintService &print = till.services->printService();
    for (const PrintOutboxData &row : rows) {
        SCOPED_TRACE(row.type.toStdString());
        const int before = int(till.printer.jobs().size());
        ASSERT_TRUE(await(print._sendPayload(row.payloadJson)));
        ASSERT_TRUE(till.printer.waitForJobs(before + 1));
        const QByteArray rendered = till.printer.jobs().last();
        EXPECT_TRUE(captured.contains(rendered)) << EscPosDecoder::decode(rendered).toStdString();
        const QString text = EscPosDecoder::decode(rendered);
        EXPECT_TRUE(text.contains(u"Olives"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"Burger"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"Fromage"_s)) << text.toStdString();
    }

    // Pushed once, and the order now goes by the back office's number.
    QTest::qWait(200);
    EXPECT_EQ(till.pushed(), 1);
    EXPECT_EQ(ticketReference(u"server"_s, order.serverNumber, order.localNumber), u"CMD-0001"_s);
    const std::optional<QString> preview = await(print.previewOrderReceipt(order.clientUuid, fr));
    ASSERT_TRUE(preview.has_value());
    EXPECT_TRUE(preview->contains(u"CMD-0001"_s)) << preview->toStdString();
}

TEST(SaleRoad, HeldOnATableThenSettledByCardFromTheOrdersScreen)
{
    Till till;
    const AppStrings fr = AppStrings::of(u"fr"_s);
    OrdersScreen *orders = till.signIn();
    ASSERT_NE(orders, nullptr);

    // The tables screen, table 1, the weighed olives, held.
    ASSERT_TRUE(till.tapObject(orders, u"orders_tables"_s));
    auto *tables = till.waitForPage<TablesScreen>();
    ASSERT_NE(tables, nullptr);
    ASSERT_TRUE(till.tapObject(tables, u"table_card_1"_s));
    SalesScreen *sales = till.salesReady();
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(till.services->cart().state().tableId, std::optional<qint64>(1));
    sales->itemGrid()->tap(sales->itemGrid()->rowOf(kOlives));
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.services->cart().state().lines.size() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !till.services->syncWorker().isRunning(); }, 15000));
    ASSERT_TRUE(till.tapObject(sales, u"cart_hold"_s));
    ASSERT_TRUE(till.tapObject(till.window.get(), u"holdConfirm"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.orders().size() == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.pushed() == 1; }, 15000)) << till.pushedTypes().join(u' ').toStdString();
    const QString uuid = till.orders()[0].clientUuid;
    EXPECT_NE(till.orders()[0].paymentStatus, u"paid"_s);
    EXPECT_EQ(till.orders()[0].tableId, std::optional<qint64>(1));

    // Later, from the orders screen: the order's settle button, paid by card.
    EXPECT_TRUE(QTest::qWaitFor([&] { return till.services->cart().state().isEmpty(); }, 5000));
    while (till.navigator()->currentPage() != orders && till.navigator()->canPop())
        till.navigator()->pop();
    ASSERT_EQ(till.navigator()->currentPage(), orders);
    // The list is rebuilt after each sync: the card is looked up again at the tap.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !till.services->syncWorker().isRunning(); }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return orders->findChild<QWidget *>(u"order_card_"_s + uuid) != nullptr; },
                                10000));
    ASSERT_TRUE(till.tapObject(orders, u"order_settle"_s)) << "the one open order's settle button";
    auto *payment = till.waitForPage<PaymentScreen>();
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(till.tap(payment, fr.paymentCard()));
    ASSERT_TRUE(till.tap(payment, fr.confirm()));

    ASSERT_TRUE(QTest::qWaitFor([&] { return till.orders()[0].paymentStatus == u"paid"_s; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return till.pushed("order.paid") == 1; }, 15000))
        << till.pushedTypes().join(u' ').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const PrintOutboxData &row : till.printRows())
            if (row.type == u"receipt"_s && row.status == u"done"_s)
                return true;
        return false;
    }, 15000));
    QTest::qWait(300);
    const Order paid = till.orders()[0];
    EXPECT_EQ(paid.cardCents, 5000);
    EXPECT_EQ(paid.cashCents, 0);
    EXPECT_EQ(till.pushed(), 1) << "the held order is not created twice";
    EXPECT_EQ(till.pushed("order.paid"), 1) << "paid once";
    till.expectPrintedAsRendered(u"receipt"_s, {u"Olives"_s});
}
