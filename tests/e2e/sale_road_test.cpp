// ctest-cost: 35
// The road of a sale through the real screens, as staff at the till would walk it: a new terminal
// paired by the code its pairing screen shows, PIN on the login screen, a new order from the orders
// screen, a weighed item and an item with options from the catalogue grid, cash on the payment
// screen. The receipt and the kitchen ticket must reach the printer as the print service renders
// them, the order must reach the back office once, and the order must then carry the back office's
// number. At the end of service the member closes the shift, then the day, from the session
// journal's menu: each report reaches the printer with the figures of the sales made, each closing
// reaches the back office once, and the terminal then shows the shift and the day closed.

#include "core/detached.h"
#include "core/money.h"
#include "core/windows_touch_keyboard.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "demo/back_office_books.h"
#include "demo/escpos_decoder.h"
#include "printing/print_service.h"
#include "printing/ticket_reference.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "support/wait_until.h"
#include "support/background_work_settle.h"
#include "support/await.h"
#include "support/catalog_generator.h"
#include "support/database_helpers.h"
#include "support/fake_printer.h"
#include "support/io_wait.h"
#include "support/recording_host_channel.h"
#include "support/shell_fixture.h"
#include "ui/closing/closing_dialogs.h"
#include "ui/journal/session_journal_screen.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/toggle_switch.h"
#include "ui/orders/orders_background_work.h"
#include "ui/orders/orders_screen.h"
#include "ui/orders/orders_screen_data.h"
#include "till/cart_controller.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/settlement/payment_screen.h"
#include "ui/sales/sales_checkout.h"
#include "ui/sales/sales_screen.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/pairing_screen.h"
#include "ui/tables/tables_screen.h"
#include "ui/tillo_zanto_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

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

// The member who works the till: takes payments and may close the business day.
Json amina()
{
    return Json{{"id", 7}, {"name", "Amina"}, {"role", "cashier"}, {"can_accept_payment", true}, {"can_close_day", true}};
}

QString randomDigits(int count)
{
    QString digits;
    for (int i = 0; i < count; ++i)
        digits.append(QChar(u'0' + QRandomGenerator::global()->bounded(10)));
    return digits;
}

// The back office's side of pairing by code: each attempt gets a code of its own and stays pending
// until a manager types that code on the back office; the token goes once, to the attempt's secret.
struct PairingDesk
{
    QString uuid;
    QString code;
    QString secret;
    bool approved = false;
    int claims = 0;

    static void open(const std::shared_ptr<PairingDesk> &desk, FakeBackOffice &office, const QString &token)
    {
        office.setRoute("POST", u"/pair"_s, [desk, &office](const RecordedRequest &, const auto &) {
            desk->uuid = u"pairing-"_s + randomDigits(8);
            desk->code = randomDigits(6);
            desk->secret = u"secret-"_s + randomDigits(16);
            desk->approved = false;
            return FakeReply::json({{"uuid", toStd(desk->uuid)},
                                    {"code", toStd(desk->code)},
                                    {"pair_url", toStd(office.origin() + u"/pair?code="_s + desk->code)},
                                    {"secret", toStd(desk->secret)}});
        });
        office.setRoute("GET", u"/pair/:uuid"_s, [desk](const RecordedRequest &, const auto &params) {
            if (params.value(u"uuid"_s) != desk->uuid)
                return FakeReply::withStatus(404, {{"message", "unknown pairing attempt"}});
            return FakeReply::json({{"status", desk->approved ? "paired" : "pending"}});
        });
        office.setRoute("POST", u"/pair/:uuid/claim"_s, [desk, token](const RecordedRequest &request, const auto &params) {
            if (params.value(u"uuid"_s) != desk->uuid)
                return FakeReply::withStatus(404, {{"message", "unknown pairing attempt"}});
            if (request.json().value("secret", std::string()) != toStd(desk->secret))
                return FakeReply::withStatus(403, {{"message", "wrong pairing secret"}});
            if (!desk->approved || desk->claims > 0)
                return FakeReply::withStatus(409, {{"message", "not paired"}});
            ++desk->claims;
            return FakeReply::json({{"token", toStd(token)}});
        });
    }

    // What the manager types on the back office; false when it is not the code of the attempt.
    bool approve(const QString &typed)
    {
        if (code.isEmpty() || typed.trimmed() != code)
            return false;
        approved = true;
        return true;
    }
};

// Which road the terminal takes: already paired, or new and paired by code first; with or without
// a back office that keeps its books (days, shifts, orders) and hands them back.
struct Road
{
    bool paired = true;
    bool keepsBooks = false;
};

// The whole application over a fresh data folder, a fake back office and a capture printer.
struct Till : ShellFixture
{
    RecordingHostChannel channel;
    WindowsTouchKeyboard keyboard{channel};
    FakePrinter printer;
    std::unique_ptr<MainWindow> window;
    TilloZantoApp *app = nullptr;
    std::shared_ptr<PairingDesk> desk = std::make_shared<PairingDesk>();
    std::shared_ptr<BackOfficeBooks> books = std::make_shared<BackOfficeBooks>();
    const QString terminalToken = u"terminal-token-"_s + randomDigits(12);

    explicit Till(Road road = {})
    {
        const Json catalogue = restaurantCatalogue();
        backOffice.bootstrapAnswer = catalogue;
        // The same revision and no printers of the back office: the catalogue stays as it is and
        // tickets go to the terminal's own printer.
        backOffice.catalogChangesAnswer = catalogue;
        backOffice.signInAnswer = Json{{"staff", amina()}, {"staff_token", "staff-token-7"}};
        backOffice.setRoute("GET", u"/staff/:id"_s, [](const RecordedRequest &, const auto &) {
            return FakeReply::json({{"staff", amina()}});
        });
        if (road.keepsBooks)
            BackOfficeBooks::attach(books, backOffice);
        // The scale bridge answers on loopback, like the bridge program next to the till.
        backOffice.overrideRoute("GET", u"/outside/weight"_s,
                                 FakeReply::json(Json{{"weight", 1.25}, {"unit", "kg"}, {"status", "stable"}}));

        ServiceContainer &services = makeServices();
        if (road.paired) {
            await(services.settings().setToken(terminalToken));
        } else {
            PairingDesk::open(desk, backOffice, terminalToken);
        }
        // Nothing but pairing is answered without the token the terminal was given.
        backOffice.requireTerminalToken(terminalToken);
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
        (void)waitUntil([&] { return services.cart().isRestored(); });

        window = std::make_unique<MainWindow>();
        StartupFlags flags;
        flags.hasToken = road.paired;
        flags.hasStaff = false;
        app = new TilloZantoApp(services, flags, *window, keyboard, std::chrono::milliseconds(5));
        window->resize(1366, 768);
        window->show();
    }

    ~Till()
    {
        (void)waitForBackgroundWork(*services, 30000);
        if (Navigator *navigator = window->navigator())
            while (navigator->canPop())
                navigator->pop();
        (void)waitForBackgroundWork(*services, 30000);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A sync cycle still under way uses the container's services to its end.
        (void)waitUntil([this] { return !services->syncWorker().isRunning(); });
    }

    Navigator *navigator() const { return window->navigator(); }

    template<typename T>
    T *waitForPage()
    {
        T *found = nullptr;
        (void)waitUntil([&] { return (found = qobject_cast<T *>(navigator()->currentPage())) != nullptr; });
        return found;
    }
    template<typename T>
    T *waitForChild(const QString &name = {})
    {
        T *found = nullptr;
        (void)waitUntil([&] {
            for (T *child : window->findChildren<T *>())
                if ((name.isEmpty() || child->objectName() == name) && child->isVisible())
                    found = child;
            return found != nullptr;
        });
        return found;
    }

    // Clicks the visible, enabled button that carries this accessible name, once nothing covers its
    // middle (a page still sliding in, an overlay), as a finger would.
    bool tap(QWidget *root, const QString &accessibleName)
    {
        QAbstractButton *button = nullptr;
        (void)waitUntil([&] {
            button = nullptr;
            for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>())
                if (candidate->accessibleName() == accessibleName && candidate->isVisible()
                    && candidate->isEnabled() && onTop(candidate))
                    button = candidate;
            return button != nullptr;
        });
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // Taps a named control (icon buttons, table cards) once it is visible, enabled and on top.
    bool tapObject(QWidget *root, const QString &objectName)
    {
        QAbstractButton *button = nullptr;
        (void)waitUntil([&] {
            button = nullptr;
            for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>(objectName))
                if (candidate->isVisible() && candidate->isEnabled() && onTop(candidate))
                    button = candidate;
            return button != nullptr;
        });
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

    // A manager types the code the pairing screen shows on the back office; the pairing screen
    // then gives way to the login screen alone.
    LoginScreen *pairByCode()
    {
        auto *pairing = waitForPage<PairingScreen>();
        if (!pairing)
            return nullptr;
        QLabel *code = nullptr;
        if (!waitUntil([&] {
                code = pairing->findChild<QLabel *>(u"pairing_code"_s);
                return code && code->isVisible() && !code->text().isEmpty();
            }))
            return nullptr;
        if (!desk->approve(code->text()))
            return nullptr;
        return waitForPage<LoginScreen>();
    }

    // Opens the menu of the named button as a finger would and picks the entry of this object
    // name. A tool button's own menu turns an event loop of its own while it is open: the pick is
    // made from a timer running inside it.
    bool pickFromMenu(QWidget *root, const QString &buttonName, const QString &entryName)
    {
        bool picked = false;
        QTimer picker;
        picker.setInterval(20);
        QObject::connect(&picker, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *menu = qobject_cast<QMenu *>(top);
                if (!menu || !menu->isVisible())
                    continue;
                for (QAction *action : menu->actions()) {
                    if (action->objectName() != entryName || !action->isEnabled())
                        continue;
                    const QPoint at = menu->actionGeometry(action).center();
                    QTest::mouseMove(menu, at);
                    QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                    picked = true;
                    picker.stop();
                    return;
                }
            }
        });
        picker.start();
        if (!tapObject(root, buttonName))
            return false;
        return waitUntil([&] { return picked; });
    }

    // Waits for the condition while the terminal syncs as its own timer would, only sooner: a
    // cycle starts whenever none runs (a request while one runs is dropped).
    bool syncUntil(const std::function<bool()> &done, int timeoutMs = ioWait(20000))
    {
        QElapsedTimer since;
        return waitUntil([&] {
            if (done())
                return true;
            if (!services->syncWorker().isRunning() && (!since.isValid() || since.elapsed() > 200)) {
                since.start();
                runDetached([](SyncWorker *worker) -> QCoro::Task<> {
                    co_await worker->syncOnce();
                }(&services->syncWorker()));
            }
            return false;
        }, timeoutMs);
    }

    // One sale from the orders screen: a new order, one item (an item with options taken plain),
    // checkout, paid with the method named, the exact amount; then back on the orders screen.
    bool sell(OrdersScreen *ordersScreen, qint64 item, const QString &method)
    {
        const AppStrings fr = AppStrings::of(u"fr"_s);
        const size_t before = orders().size();
        if (!tap(ordersScreen, fr.newOrder()))
            return false;
        SalesScreen *sales = salesReady();
        if (!sales)
            return false;
        sales->itemGrid()->tap(sales->itemGrid()->rowOf(item));
        if (item == kBurger) {
            auto *picker = waitForChild<OptionPickerDialog>();
            if (!picker || !tapObject(picker, u"option_add"_s))
                return false;
        }
        CartController &cart = services->cart();
        if (!waitUntil([&] { return cart.state().lines.size() == 1; }))
            return false;
        if (!tapObject(sales, u"cart_checkout"_s))
            return false;
        auto *payment = waitForPage<PaymentScreen>();
        if (!payment || !tap(payment, method) || !tap(payment, fr.confirm()))
            return false;
        if (!waitUntil([&] { return orders().size() == before + 1; })
            || !waitForBackgroundWork(*services, ioWait(15000)))
            return false;
        while (navigator()->currentPage() != ordersScreen && navigator()->canPop())
            navigator()->pop();
        return navigator()->currentPage() == ordersScreen;
    }

    // An order held on table 1 from the orders screen, unpaid; then back on the orders screen.
    bool holdOnTable(OrdersScreen *ordersScreen, qint64 item)
    {
        const size_t before = orders().size();
        if (!tapObject(ordersScreen, u"orders_tables"_s))
            return false;
        auto *tables = waitForPage<TablesScreen>();
        if (!tables || !tapObject(tables, u"table_card_1"_s))
            return false;
        SalesScreen *sales = salesReady();
        if (!sales)
            return false;
        sales->itemGrid()->tap(sales->itemGrid()->rowOf(item));
        CartController &cart = services->cart();
        if (!waitUntil([&] { return cart.state().lines.size() == 1; })
            || !tapObject(sales, u"cart_hold"_s) || !tapObject(window.get(), u"holdConfirm"_s))
            return false;
        if (!waitUntil([&] { return orders().size() == before + 1 && cart.state().isEmpty(); }))
            return false;
        while (navigator()->currentPage() != ordersScreen && navigator()->canPop())
            navigator()->pop();
        return navigator()->currentPage() == ordersScreen;
    }

    // The one ticket of this type the print service kept: printed again from what it stored, it
    // must give bytes the printer already received. Its decoded text, or none.
    std::optional<QString> printedTicket(const QString &type)
    {
        std::optional<PrintOutboxData> kept;
        for (const PrintOutboxData &row : printRows()) {
            if (row.type != type)
                continue;
            if (kept)
                return std::nullopt;
            kept = row;
        }
        if (!kept || kept->status != u"done"_s)
            return std::nullopt;
        const QList<QByteArray> captured = printer.jobs();
        const int before = int(captured.size());
        if (!await(services->printService()._sendPayload(kept->payloadJson)) || !printer.waitForJobs(before + 1))
            return std::nullopt;
        const QByteArray rendered = printer.jobs().last();
        if (!captured.contains(rendered))
            return std::nullopt;
        return EscPosDecoder::decode(rendered);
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
        if (!waitUntil([&] { return sales->itemGrid()->itemCount() == 2; })
            || !waitUntil([&] { return sales->controller().weight() == 1.25; }))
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
    std::vector<Session> sessions()
    {
        return await(database.select(database.sessions()).orderBy(database.sessions().id.asc()).get());
    }
    std::vector<BusinessDay> days() { return await(database.select(database.businessDays()).get()); }
    // What the orders screen holds beside what the database holds: said when a card never shows.
    std::string listState(OrdersScreen *screen)
    {
        QStringList lines;
        const OrderSessionScope &scope = screen->backgroundWork().scope();
        QStringList ids;
        for (qint64 id : scope.openSessionIds)
            ids << QString::number(id);
        lines << u"scope loaded=%1 open=[%2] start=%3"_s.arg(scope.loaded).arg(ids.join(u','))
                     .arg(scope.start ? scope.start->toString(Qt::ISODateWithMs) : u"none"_s);
        const auto &answer = screen->data().orders();
        lines << u"answers=%1 listed=%2 built=%3 current=%4 visible=%5 shown=%6"_s.arg(screen->data().answers())
                     .arg(answer ? QString::number(answer->size()) : u"none"_s)
                     .arg(screen->cards().size()).arg(screen->isCurrent()).arg(screen->isVisible())
                     .arg(screen->listedOrders());
        for (const Order &order : orders())
            lines << u"order %1 created=%2 session=%3 waiter=%4 status=%5"_s.arg(order.clientUuid)
                         .arg(order.createdAt.toString(Qt::ISODateWithMs))
                         .arg(order.staffSessionId ? QString::number(*order.staffSessionId) : u"none"_s)
                         .arg(order.waiterId ? QString::number(*order.waiterId) : u"none"_s)
                         .arg(order.status);
        for (const Session &session : sessions())
            lines << u"session %1 status=%2 waiter=%3 opened=%4"_s.arg(session.id).arg(session.status)
                         .arg(session.waiterId ? QString::number(*session.waiterId) : u"none"_s)
                         .arg(session.openedAt ? session.openedAt->toString(Qt::ISODateWithMs) : u"none"_s);
        for (const OutboxData &row : await(database.select(database.outbox()).get()))
            lines << u"outbox %1 %2 %3"_s.arg(row.type, row.status, row.payloadJson);
        QStringList asked;
        for (const RecordedRequest &request : backOffice.requests())
            asked << QString::fromLatin1(request.method) + u' ' + request.path;
        lines << u"asked: "_s + asked.join(u", "_s);
        return lines.join(u'\n').toStdString();
    }
    bool printed(const QString &type)
    {
        for (const PrintOutboxData &row : printRows())
            if (row.type == type && row.status == u"done"_s)
                return true;
        return false;
    }
    // The payload of the one accepted operation of this type.
    Json pushedPayload(const std::string &type) const
    {
        Json found;
        for (const Json &operation : backOffice.pushedOperations())
            if (operation.value("type", std::string()) == type)
                found = operation.value("payload", Json());
        return found;
    }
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

// The value printed after a label on a report line ("TOTAL      58,00 MAD"); empty when no line
// starts with the label.
std::string reportValue(const QString &text, const QString &label)
{
    // The decoder shows each printed line between bars.
    const QRegularExpression line(u"^\\|"_s + QRegularExpression::escape(label) + u" +(\\S[^|]*)\\|$"_s,
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(text);
    return match.hasMatch() ? match.captured(1).trimmed().toStdString() : std::string();
}

// The shift's and the day's figures are the same here: olives in cash, a burger by card, olives
// held unpaid, and only paid orders among the items sold.
void expectClosingFigures(const QString &report)
{
    const std::pair<QString, std::string> figures[] = {
        {u"Commandes"_s, "3"},           {u"TOTAL"_s, "58,00 MAD"},      {u"Especes"_s, "50,00 MAD"},
        {u"Carte"_s, "8,00 MAD"},        {u"Impaye"_s, "50,00 MAD"},     {u"1x Olives"_s, "50,00 MAD"},
        {u"1x Burger"_s, "8,00 MAD"},
    };
    for (const auto &[label, value] : figures)
        EXPECT_EQ(reportValue(report, label), value) << label.toStdString();
}

QString figure(QWidget *dialog, int line)
{
    auto *label = dialog->findChild<QLabel *>(u"closingFigure%1"_s.arg(line));
    return label ? label->text() : QString();
}

} // namespace

TEST(SaleRoad, PairedByCodeThenPinSignInTwoItemsCashReceiptKitchenTicketAndServerNumber)
{
    Till till(Road{.paired = false});
    const AppStrings fr = AppStrings::of(u"fr"_s);

    // A new terminal: its pairing screen shows a code, a manager types it on the back office, and
    // the login screen takes the pairing screen's place.
    ASSERT_NE(till.pairByCode(), nullptr);
    EXPECT_EQ(till.navigator()->depth(), 1);
    EXPECT_EQ(await(till.services->settings().token()), std::optional<QString>(till.terminalToken));
    EXPECT_EQ(till.backOffice.requestsTo("POST", u"/pair/"_s + till.desk->uuid + u"/claim"_s).size(), 1);

    // The PIN on the login screen, the orders screen, then a new order.
    OrdersScreen *orders = till.signIn();
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(till.tap(orders, fr.newOrder()));
    SalesScreen *sales = till.salesReady();
    ASSERT_NE(sales, nullptr);

    // The olives take the weight on the scale.
    sales->itemGrid()->tap(sales->itemGrid()->rowOf(kOlives));
    CartController &cart = till.services->cart();
    ASSERT_TRUE(waitUntil([&] { return cart.state().lines.size() == 1; }));
    EXPECT_EQ(cart.state().lines[0].weight, std::optional<double>(1.25));

    // The burger, with cheese, through the option picker.
    sales->itemGrid()->tap(sales->itemGrid()->rowOf(kBurger));
    auto *picker = till.waitForChild<OptionPickerDialog>();
    ASSERT_NE(picker, nullptr);
    auto *cheese = picker->findChild<QCheckBox *>(u"option_"_s + QString::number(kCheese));
    ASSERT_NE(cheese, nullptr);
    // A finger lands on the box, at the start of the row.
    ASSERT_TRUE(waitUntil([&] { return Till::onTop(cheese, QPoint(12, cheese->height() / 2)); }));
    QTest::mouseClick(cheese, Qt::LeftButton, {}, QPoint(12, cheese->height() / 2));
    ASSERT_TRUE(cheese->isChecked());
    auto *add = picker->findChild<QAbstractButton *>(u"option_add"_s);
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return cart.state().lines.size() == 2; }));
    EXPECT_EQ(cart.state().lines[1].optionIds, (QList<qint64>{kCheese}));
    EXPECT_EQ(cart.state().lines[1].unitPriceCents, std::optional<qint64>(950));

    // Checkout, paid in cash, the exact amount. A request for a cycle while one runs is dropped,
    // so the sale would wait for the next timer tick: the start-up cycle ends first.
    ASSERT_TRUE(waitUntil([&] { return !till.services->syncWorker().isRunning(); }));
    auto *checkout = sales->findChild<QAbstractButton *>(u"cart_checkout"_s);
    ASSERT_NE(checkout, nullptr);
    QTest::mouseClick(checkout, Qt::LeftButton);
    auto *payment = till.waitForPage<PaymentScreen>();
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(till.tap(payment, fr.paymentCash()));
    ASSERT_TRUE(till.tap(payment, fr.confirm()));

    ASSERT_TRUE(waitUntil([&] { return till.orders().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return till.pushed() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return till.orders()[0].serverNumber.has_value(); }));
    ASSERT_TRUE(waitForBackgroundWork(*till.services, 15000));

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
    ASSERT_TRUE(waitForBackgroundWork(*till.services));
    EXPECT_EQ(till.pushed(), 1);
    EXPECT_EQ(ticketReference(u"server"_s, order.serverNumber, order.localNumber), u"CMD-0001"_s);
    const std::optional<QString> preview = await(print.previewOrderReceipt(order.clientUuid, fr));
    ASSERT_TRUE(preview.has_value());
    EXPECT_TRUE(preview->contains(u"CMD-0001"_s)) << preview->toStdString();
}

TEST(SaleRoad, HeldOnATableThenSettledByCardFromTheOrdersScreen)
{
    // The back office hands back the shift it opened: the orders list shows the shift's orders,
    // and a shift confirmed but never handed back would leave it nothing to show.
    Till till(Road{.paired = true, .keepsBooks = true});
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
    ASSERT_TRUE(waitUntil([&] { return till.services->cart().state().lines.size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !till.services->syncWorker().isRunning(); }));
    ASSERT_TRUE(till.tapObject(sales, u"cart_hold"_s));
    ASSERT_TRUE(till.tapObject(till.window.get(), u"holdConfirm"_s));
    ASSERT_TRUE(waitUntil([&] { return till.orders().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return till.pushed() == 1; })) << till.pushedTypes().join(u' ').toStdString();
    const QString uuid = till.orders()[0].clientUuid;
    EXPECT_NE(till.orders()[0].paymentStatus, u"paid"_s);
    EXPECT_EQ(till.orders()[0].tableId, std::optional<qint64>(1));

    // Later, from the orders screen: the order's settle button, paid by card.
    EXPECT_TRUE(waitUntil([&] { return till.services->cart().state().isEmpty(); }));
    while (till.navigator()->currentPage() != orders && till.navigator()->canPop())
        till.navigator()->pop();
    ASSERT_EQ(till.navigator()->currentPage(), orders);
    // The list is rebuilt after each sync: the card is looked up again at the tap.
    ASSERT_TRUE(waitUntil([&] { return !till.services->syncWorker().isRunning(); }));
    ASSERT_TRUE(waitUntil([&] { return orders->findChild<QWidget *>(u"order_card_"_s + uuid) != nullptr; }))
        << till.listState(orders);
    ASSERT_TRUE(till.tapObject(orders, u"order_settle"_s)) << "the one open order's settle button";
    auto *payment = till.waitForPage<PaymentScreen>();
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(till.tap(payment, fr.paymentCard()));
    ASSERT_TRUE(till.tap(payment, fr.confirm()));

    ASSERT_TRUE(waitUntil([&] { return till.orders()[0].paymentStatus == u"paid"_s; }));
    ASSERT_TRUE(waitUntil([&] { return till.pushed("order.paid") == 1; }))
        << till.pushedTypes().join(u' ').toStdString();
    ASSERT_TRUE(waitUntil([&] {
        for (const PrintOutboxData &row : till.printRows())
            if (row.type == u"receipt"_s && row.status == u"done"_s)
                return true;
        return false;
    }));
    ASSERT_TRUE(waitForBackgroundWork(*till.services));
    const Order paid = till.orders()[0];
    EXPECT_EQ(paid.cardCents, 5000);
    EXPECT_EQ(paid.cashCents, 0);
    EXPECT_EQ(till.pushed(), 1) << "the held order is not created twice";
    EXPECT_EQ(till.pushed("order.paid"), 1) << "paid once";
    till.expectPrintedAsRendered(u"receipt"_s, {u"Olives"_s});
}

TEST(SaleRoad, ShiftThenDayClosedFromTheJournalWithTheirReports)
{
    Till till(Road{.paired = true, .keepsBooks = true});
    const AppStrings fr = AppStrings::of(u"fr"_s);
    const QString currency = till.services->terminalConfig().config().currency();
    OrdersScreen *orders = till.signIn();
    ASSERT_NE(orders, nullptr);

    // The orders screen opened the day and the member's shift; the back office hands both back.
    ASSERT_TRUE(till.syncUntil([&] { return till.sessions().size() == 1 && till.days().size() == 1; }));
    const Session shift = till.sessions()[0];
    const BusinessDay day = till.days()[0];
    EXPECT_EQ(shift.status, u"open"_s);
    EXPECT_EQ(shift.waiterId, std::optional<qint64>(7));
    EXPECT_EQ(day.status, u"open"_s);

    // Two sales, the weighed olives in cash and a plain burger by card, and olives held on a table,
    // unpaid. Once the back office has them, each order belongs to the day and to the shift.
    ASSERT_TRUE(till.sell(orders, kOlives, fr.paymentCash()));
    ASSERT_TRUE(till.sell(orders, kBurger, fr.paymentCard()));
    ASSERT_TRUE(till.holdOnTable(orders, kOlives));
    ASSERT_TRUE(till.syncUntil([&] {
        const std::vector<Order> sold = till.orders();
        return sold.size() == 3 && std::all_of(sold.cbegin(), sold.cend(), [&](const Order &order) {
                   return order.businessDayUuid == day.clientUuid && order.staffSessionId == shift.id;
               });
    }));

    // The shift, closed from the journal's menu: the dialog comes over the orders screen with the
    // shift's figures, the counted cash and a note are typed, and the login screen follows.
    ASSERT_TRUE(till.pickFromMenu(orders, u"orders_menu"_s, u"session_journal"_s));
    auto *journal = till.waitForPage<SessionJournalScreen>();
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(till.pickFromMenu(journal, u"journalMenu"_s, u"close_session"_s));
    auto *closeShift = till.waitForChild<CloseSessionDialog>();
    ASSERT_NE(closeShift, nullptr);
    EXPECT_EQ(figure(closeShift, 0), u"3 "_s + fr.talons()) << "the unpaid order counts";
    EXPECT_EQ(figure(closeShift, 1), fr.sessionTotal() + u" : "_s + Money::format(5800, currency));
    EXPECT_EQ(closeShift->cashField()->placeholderText(), Money::format(5000, currency)) << "the cash expected";
    QTest::keyClicks(closeShift->cashField(), u"49,50"_s);
    QTest::keyClicks(closeShift->noteField(), u"Fin du service"_s);
    ASSERT_TRUE(till.tap(closeShift, fr.closeSession()));
    ASSERT_NE(till.waitForPage<LoginScreen>(), nullptr);
    EXPECT_EQ(till.navigator()->depth(), 1);
    EXPECT_FALSE(till.services->staff().state().has_value()) << "the member is signed out";

    // Its closing reaches the back office once, whose answer closes the shift here too; its report
    // reaches the printer with the shift's figures.
    ASSERT_TRUE(till.syncUntil([&] {
        return till.pushed("session.closed") == 1 && till.sessions()[0].status == u"closed"_s
               && till.printed(u"session_report"_s);
    })) << till.pushedTypes().join(u' ').toStdString();
    const Json shiftClosing = till.pushedPayload("session.closed");
    EXPECT_EQ(shiftClosing.value("client_uuid", std::string()), toStd(shift.clientUuid.value_or(QString())));
    EXPECT_EQ(shiftClosing.value("waiter_id", Json()), Json(7));
    EXPECT_EQ(shiftClosing.value("print_report", Json()), Json(false)) << "printed here, not by the back office";
    EXPECT_EQ(shiftClosing.value("counted_cash", Json()), Json(49.5));
    EXPECT_EQ(shiftClosing.value("close_note", Json()), Json("Fin du service"));
    const std::optional<QString> shiftReport = till.printedTicket(u"session_report"_s);
    ASSERT_TRUE(shiftReport.has_value()) << "one session report, printed as the print service renders it";
    SCOPED_TRACE(shiftReport->toStdString());
    EXPECT_TRUE(shiftReport->contains(u"Rapport de session"_s));
    EXPECT_EQ(reportValue(*shiftReport, u"Session"_s), "1");
    EXPECT_EQ(reportValue(*shiftReport, u"Serveur"_s), "Amina");
    expectClosingFigures(*shiftReport);

    // The next shift of the same member, in the same day: a new session at the back office.
    orders = till.signIn();
    ASSERT_NE(orders, nullptr);
    ASSERT_TRUE(till.syncUntil([&] {
        const std::vector<Session> known = till.sessions();
        return known.size() == 2 && known[1].status == u"open"_s;
    }));
    EXPECT_EQ(till.days().size(), 1U) << "the day stays the one opened before";

    // The day, closed from the journal's menu: its figures cover both shifts' sales.
    ASSERT_TRUE(till.pickFromMenu(orders, u"orders_menu"_s, u"session_journal"_s));
    journal = till.waitForPage<SessionJournalScreen>();
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(till.pickFromMenu(journal, u"journalMenu"_s, u"close_day"_s));
    auto *closeDay = till.waitForChild<CloseDayDialog>();
    ASSERT_NE(closeDay, nullptr);
    EXPECT_EQ(figure(closeDay, 0), u"3 "_s + fr.talons());
    EXPECT_EQ(figure(closeDay, 1), fr.sessionTotal() + u" : "_s + Money::format(5800, currency));
    EXPECT_EQ(figure(closeDay, 2), fr.paymentCash() + u" : "_s + Money::format(5000, currency) + u" · "_s
                                       + fr.paymentCard() + u" : "_s + Money::format(800, currency) + u" · "_s
                                       + fr.filterUnpaid() + u" : "_s + Money::format(5000, currency));
    EXPECT_TRUE(closeDay->reportSwitch()->isChecked());
    const QString closedOn = QDate::currentDate().toString(Qt::ISODate);
    ASSERT_TRUE(till.tap(closeDay, fr.closeDay()));
    ASSERT_NE(till.waitForPage<LoginScreen>(), nullptr);
    EXPECT_EQ(till.navigator()->depth(), 1);

    // Its closing reaches the back office once, which closes the day and its open shift; the
    // terminal shows both closed. The day report reaches the printer.
    ASSERT_TRUE(till.syncUntil([&] {
        const std::vector<Session> known = till.sessions();
        return till.pushed("day.closed") == 1 && till.days()[0].status == u"closed"_s
               && std::all_of(known.cbegin(), known.cend(),
                              [](const Session &session) { return session.status == u"closed"_s; })
               && till.printed(u"day_report"_s);
    })) << till.pushedTypes().join(u' ').toStdString();
    const Json dayClosing = till.pushedPayload("day.closed");
    EXPECT_EQ(dayClosing.value("client_uuid", std::string()), toStd(day.clientUuid.value_or(QString())));
    EXPECT_EQ(dayClosing.value("print_report", Json()), Json(false)) << "printed here, not by the back office";
    EXPECT_EQ(till.pushed("session.closed"), 1) << "the second shift closes with the day, at the back office";
    EXPECT_EQ(till.pushed("day.opened"), 1);
    EXPECT_EQ(till.pushed("session.opened"), 2);
    const std::optional<QString> dayReport = till.printedTicket(u"day_report"_s);
    ASSERT_TRUE(dayReport.has_value()) << "one day report, printed as the print service renders it";
    SCOPED_TRACE(dayReport->toStdString());
    EXPECT_TRUE(dayReport->contains(u"Rapport de journee"_s));
    const std::string reportDate = reportValue(*dayReport, u"Journee"_s);
    EXPECT_TRUE(reportDate == closedOn.toStdString()
                || reportDate == QDate::currentDate().toString(Qt::ISODate).toStdString())
        << reportDate << " is not the day of the closing";
    EXPECT_EQ(reportValue(*dayReport, u"Par"_s), "Amina");
    expectClosingFigures(*dayReport);

    // The next member on opens a new day.
    ASSERT_NE(till.signIn(), nullptr);
    ASSERT_TRUE(till.syncUntil([&] {
        const std::vector<BusinessDay> known = till.days();
        return known.size() == 2 && std::count_if(known.cbegin(), known.cend(), [](const BusinessDay &row) {
                   return row.status == u"open"_s;
               }) == 1;
    }));
    EXPECT_EQ(till.pushed("day.opened"), 2);
}
