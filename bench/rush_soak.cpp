// rush_soak: a rush at the till against a back office that keeps failing. N sales (5,000 unless
// `--sales N` says otherwise) go the checkout's way through the real services: taps into the
// cart, the sale recorded with its outbox operation, the kitchen ticket and the receipt printed on
// capture printers, a sync cycle after each sale. The back office, on loopback in a process of its
// own, fails about one request in five (5xx answers, dropped connections, stalls, garbled answers,
// answers lost after the push took effect) until the sales are done, then recovers; the till syncs
// until nothing is left to send. The back office's own books then say which sales never arrived
// and which were applied twice. The till's resident memory is sampled after a warm-up (the first
// tenth of the sales) and at the end. One line sums it up:
//
//   rush: sales=N lost=L doubled=D rss_start_kb=A rss_end_kb=B seconds=S
//
// The exit status is 0 when nothing was lost or doubled and the end memory is within 10 % of the
// start. Not part of the test run; `--seed S` replays a run's faults.

#include "core/detached.h"
#include "core/http_client_factory.h"
#include "core/json.h"
#include "core/local_time_zone.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/sync_worker.h"
#include "demo/back_office_books.h"
#include "demo/fake_back_office.h"
#include "printing/print_service.h"
#include "providers.h"
#include "support/await.h"
#include "support/catalog_generator.h"
#include "support/fake_printer.h"
#include "support/memory_secure_store.h"
#include "support/temp_data_dir.h"
#include "till/cart_controller.h"
#include "till/cart_line_builder.h"
#include "till/sales_order_input.h"

#include <QGuiApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kDefaultSales = 5000;
constexpr double kFaultRate = 0.2;
constexpr qint64 kWaiter = 7;
constexpr char kToken[] = "rush-terminal-token";

struct Options
{
    int sales = kDefaultSales;
    quint32 seed = 0;
    bool backOffice = false;
};

Options parse(const QStringList &arguments)
{
    Options options;
    options.seed = QRandomGenerator::system()->generate();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const QString value = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (argument == u"--back-office"_s) {
            options.backOffice = true;
        } else if (argument == u"--sales"_s && value.toInt() > 0) {
            options.sales = value.toInt();
            ++i;
        } else if (argument == u"--seed"_s) {
            options.seed = value.toUInt();
            ++i;
        } else {
            std::cerr << "usage: rush_soak [--sales N] [--seed S]\n";
            std::exit(2);
        }
    }
    return options;
}

// The resident set of this process, in kB (0 where /proc cannot tell).
qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// ---- The back office, in a process of its own so its books and printed tickets are not counted
// in the till's memory. It answers commands on standard input, one per line: "fail", "recover",
// "books" (one line "BOOKS <json>" back), "quit".

// The restaurant: the generated catalogue with its two printers on the capture printers here, the
// kitchen one taking every category.
Json restaurant(quint16 receiptPort, quint16 kitchenPort)
{
    CatalogShape shape;
    shape.menus = 1;
    shape.categoriesPerMenu = 5;
    shape.items = 40;
    shape.options = 8;
    shape.printers = 2;
    shape.images = false;
    shape.seed = 45;
    Json answer = CatalogGenerator(shape).bootstrap();
    Json categories = Json::array();
    for (const Json &menu : answer["menus"])
        for (const Json &category : menu["categories"])
            categories.push_back(category["id"]);
    for (Json &printer : answer["printers"]) {
        const bool kitchen = printer.value("is_preparation", false);
        printer["host"] = "127.0.0.1";
        printer["port"] = kitchen ? kitchenPort : receiptPort;
        if (kitchen)
            printer["category_ids"] = categories;
    }
    return answer;
}

// Reads standard input on a thread of its own and hands each line to the event loop.
class LineReader final : public QThread
{
public:
    explicit LineReader(std::function<void(QString)> onLine) : _onLine(std::move(onLine)) {}

protected:
    void run() override
    {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line).trimmed();
            QMetaObject::invokeMethod(qApp, [this, text] { _onLine(text); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }

private:
    std::function<void(QString)> _onLine;
};

int runBackOffice(quint32 seed)
{
    FakePrinter receipts;
    FakePrinter kitchen;
    if (!receipts.start() || !kitchen.start()) {
        std::cerr << "rush_soak: the capture printers cannot listen on 127.0.0.1\n";
        return 1;
    }
    int tickets = 0;
    receipts.onJob = [&tickets](const QByteArray &) { ++tickets; };
    kitchen.onJob = [&tickets](const QByteArray &) { ++tickets; };

    FakeBackOffice office;
    office.requireTerminalToken(QString::fromLatin1(kToken));
    office.bootstrapAnswer = restaurant(receipts.serverPort(), kitchen.serverPort());
    // The catalogue does not change during the rush; its changes still list the printers, which a
    // till takes as the whole list (an empty one would leave it without printers).
    office.catalogChangesAnswer = Json{{"revision", office.bootstrapAnswer->value("revision", Json(office.revision))},
                                       {"printers", (*office.bootstrapAnswer)["printers"]},
                                       {"server_time", "2026-01-01T00:00:00Z"}};
    if (!office.start()) {
        std::cerr << "rush_soak: the back office cannot listen on 127.0.0.1\n";
        return 1;
    }

    // The books take every first push of an operation; the pull hands back what changed since the
    // cursor the till sends, as a real back office does, so a long day does not resend every order
    // on each cycle.
    auto books = std::make_shared<BackOfficeBooks>();
    auto changedAt = std::make_shared<QHash<QString, qint64>>();
    auto tick = std::make_shared<qint64>(0);
    const QDateTime epoch(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    office.pushScript = [books, changedAt, tick](const Json &operation) {
        std::optional<Json> entry = books->record(operation);
        const Json payload = operation.value("payload", Json::object());
        if (payload.is_object() && payload.value("client_uuid", Json()).is_string())
            changedAt->insert(fromStd(payload["client_uuid"].get<std::string>()), ++*tick);
        return entry;
    };
    office.setRoute("GET", u"/sync/pull"_s, [books, changedAt, tick, epoch](const RecordedRequest &request, const auto &) {
        const std::optional<QString> since = request.queryValue(u"since"_s);
        const QDateTime sinceTime = since ? QDateTime::fromString(*since, Qt::ISODate) : QDateTime();
        const qint64 after = sinceTime.isValid() && !request.queryValue(u"full"_s) ? epoch.secsTo(sinceTime) : -1;
        Json orders = Json::array();
        for (const Json &order : books->orders()) {
            const QString uuid = fromStd(order.value("client_uuid", std::string()));
            if (changedAt->value(uuid, 0) > after)
                orders.push_back(order);
        }
        return FakeReply::json({{"server_time", toStd(epoch.addSecs(*tick).toString(Qt::ISODate))},
                                {"orders", orders},
                                {"customers", Json::array()},
                                {"days", books->days()},
                                {"sessions", books->sessions()}});
    });
    // Requests are recorded for the tests' sake; a long rush has no use for them.
    qsizetype requestsServed = 0;
    QTimer forget;
    QObject::connect(&forget, &QTimer::timeout, &office, [&office, &requestsServed] {
        requestsServed += office.requests().size();
        office.clearRequests();
    });
    forget.start(1000);

    LineReader reader([&](const QString &command) {
        if (command == u"fail"_s) {
            office.failAtRandom(seed, kFaultRate);
        } else if (command == u"recover"_s) {
            office.stopFailing();
        } else if (command == u"books"_s) {
            Json sales = Json::array();
            for (const Json &order : books->orders())
                sales.push_back(order.value("client_uuid", Json()));
            const Json answer = {{"orders", sales},
                                 {"tickets", tickets},
                                 {"requests", requestsServed + office.requests().size()},
                                 {"faults", office.faultsServed()}};
            std::printf("BOOKS %s\n", answer.dump().c_str());
            std::fflush(stdout);
        } else if (command == u"quit"_s) {
            QCoreApplication::quit();
        }
    });
    reader.start();
    std::printf("READY %u\n", unsigned(office.port()));
    std::fflush(stdout);
    const int status = QCoreApplication::exec();
    // The reader ends when the till closes our standard input; a till that vanished leaves it
    // blocked, and the process is ending anyway.
    if (!reader.wait(5000)) {
        reader.terminate();
        reader.wait();
    }
    return status;
}

// ---- The till.

class BackOfficeProcess
{
public:
    bool start(const QString &program, quint32 seed)
    {
        _process.setProgram(program);
        _process.setArguments({u"--back-office"_s, u"--seed"_s, QString::number(seed)});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        const std::optional<QByteArray> ready = line("READY ");
        if (!ready)
            return false;
        _origin = u"http://127.0.0.1:"_s + QString::fromLatin1(*ready);
        return true;
    }
    void stop()
    {
        send("quit");
        _process.closeWriteChannel();
        if (!_process.waitForFinished(10000))
            _process.kill();
    }
    void send(const QByteArray &command) { _process.write(command + '\n'); }
    // The next line that starts with `prefix`, without it.
    std::optional<QByteArray> line(const QByteArray &prefix, int timeoutMs = 30000)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            while (_process.canReadLine()) {
                const QByteArray text = _process.readLine().trimmed();
                if (text.startsWith(prefix))
                    return text.mid(prefix.size());
            }
            if (_process.state() == QProcess::NotRunning)
                return std::nullopt;
            _process.waitForReadyRead(100);
        }
        return std::nullopt;
    }
    [[nodiscard]] const QString &origin() const { return _origin; }

private:
    QProcess _process;
    QString _origin;
};

// Work left running by the sales (the sync and print flush after each); the end waits for it.
int g_afterSales = 0;

QCoro::Task<> afterSale(ServiceContainer &services)
{
    ++g_afterSales;
    struct Done
    {
        ~Done() { --g_afterSales; }
    } done;
    try {
        co_await services.syncWorker().syncOnce();
        co_await services.printService().flush();
    } catch (const std::exception &error) {
        std::cerr << "rush_soak: after a sale: " << error.what() << '\n';
    }
}

QCoro::Task<QString> sell(ServiceContainer &services, const std::vector<Item> &menu, QRandomGenerator &random)
{
    CartController &cart = services.cart();
    const int taps = 1 + int(random.bounded(6));
    for (int i = 0; i < taps; ++i) {
        const Item &item = menu[std::size_t(random.bounded(quint32(menu.size())))];
        const std::optional<double> weight = CartLineBuilder::isWeighted(item)
                                                 ? std::optional<double>(0.1 + random.bounded(1500) / 1000.0)
                                                 : std::nullopt;
        cart.addItem(CartLineBuilder::plainLine(item, weight));
    }
    const CartState snapshot = cart.state();
    CartController::SaleRecording recording = cart.recordSale();
    const QString receiptMode = co_await services.settings().receiptPrintMode();
    const QString preparationMode = co_await services.settings().preparationPrintMode();
    PaymentOutcome payment;
    payment.method = random.bounded(2) == 0 ? PaymentMethod::cash : PaymentMethod::card;
    (payment.method == PaymentMethod::cash ? payment.cashCents : payment.cardCents) = snapshot.totalCents();
    OrderInput input = SalesOrderInput::paidOrder(snapshot, preparationMode, kWaiter, false, payment, receiptMode, true);
    input.storedCartAfter = recording.storedCartAfter();
    const QString order = co_await services.orders().createOrder(std::move(input));
    recording.recorded();
    const bool kitchenPrinted = co_await services.printService().printPreparation(order, false, std::nullopt);
    const bool receiptPrinted = co_await services.printService().printOrderReceipt(order);
    if (!kitchenPrinted || !receiptPrinted)
        std::cerr << "rush_soak: a ticket of " << order.toStdString() << " was kept for later\n";
    runDetached(afterSale(services), [](const QString &error) { std::cerr << error.toStdString() << '\n'; });
    co_return order;
}

QCoro::Task<qint64> unsent(ZantoDatabase &db)
{
    const qint64 count = co_await db.select(db.outbox()).where(db.outbox().status != u"applied"_s).count();
    co_return count;
}

struct Outcome
{
    QStringList sales;
    qint64 rssStartKb = 0;
    qint64 rssEndKb = 0;
    qint64 unsentLeft = 0;
};

QCoro::Task<Outcome> rush(ServiceContainer &services, BackOfficeProcess &office, const Options &options)
{
    Outcome outcome;
    ZantoDatabase &db = services.database();
    co_await services.settings().setToken(QString::fromLatin1(kToken));
    co_await services.syncWorker().refreshCatalog();
    co_await services.orders().ensureShiftOpen(kWaiter);
    const std::vector<Item> menu = co_await db.select(db.items()).where(db.items().isActive == true).get();
    if (menu.empty())
        throw std::runtime_error("the catalogue brought no item");
    CartController &cart = services.cart();
    while (!cart.isRestored())
        co_await QCoro::sleepFor(10ms);

    office.send("fail");
    QRandomGenerator random(options.seed);
    outcome.sales.reserve(options.sales);
    const int warmUp = std::max(1, options.sales / 10);
    for (int sale = 1; sale <= options.sales; ++sale) {
        const QString order = co_await sell(services, menu, random);
        outcome.sales << order;
        if (sale == warmUp)
            outcome.rssStartKb = residentKb();
    }

    // The back office recovers; the till keeps syncing until everything has gone.
    office.send("recover");
    QElapsedTimer recovery;
    recovery.start();
    while (g_afterSales > 0 && recovery.elapsed() < 60000)
        co_await QCoro::sleepFor(20ms);
    for (;;) {
        outcome.unsentLeft = co_await unsent(db);
        if (outcome.unsentLeft == 0 || recovery.elapsed() > 180000)
            break;
        const SyncOutcome cycle = co_await services.syncWorker().syncOnce();
        if (!cycle.ok())
            co_await QCoro::sleepFor(100ms);
    }
    co_await services.printService().flush();
    co_await QCoro::sleepFor(200ms);
    outcome.rssEndKb = residentKb();
    co_return outcome;
}

int runTill(const Options &options, const QString &program)
{
    TempDataDir data;
    BackOfficeProcess office;
    if (!office.start(program, options.seed)) {
        std::cerr << "rush_soak: the back office did not start\n";
        return 1;
    }
    std::cerr << "rush_soak: seed " << options.seed << " (--seed " << options.seed << " replays it), "
              << options.sales << " sales\n";

    MemorySecureStore secrets;
    HttpClientFactory factory;
    ServiceOverrides overrides;
    overrides.secureStore = &secrets;
    overrides.terminalUuid = u"5d2f8e1a-9c3b-4a7d-b6e0-2f4c8a1d3e5b"_s;
    overrides.config = AppConfig{office.origin()};
    overrides.apiOptions.factory = &factory;
    // A stall is given up on after a second and a half rather than the till's twenty: the rush
    // runs thousands of cycles.
    overrides.apiOptions.timeouts.connect = 1000ms;
    overrides.apiOptions.timeouts.receive = 1500ms;
    auto services = std::make_unique<ServiceContainer>(std::move(overrides));

    QElapsedTimer clock;
    clock.start();
    Outcome outcome;
    try {
        outcome = await(rush(*services, office, options), 24 * 3600 * 1000);
    } catch (const std::exception &error) {
        std::cerr << "rush_soak: " << error.what() << '\n';
        office.stop();
        return 1;
    }
    const double seconds = clock.elapsed() / 1000.0;

    office.send("books");
    const std::optional<QByteArray> booksLine = office.line("BOOKS ", 60000);
    office.stop();
    services.reset();
    if (!booksLine) {
        std::cerr << "rush_soak: the back office gave no books\n";
        return 1;
    }
    const Json books = Json::parse(booksLine->toStdString(), nullptr, false);
    QHash<QString, int> applied;
    for (const Json &uuid : books.value("orders", Json::array()))
        if (uuid.is_string())
            ++applied[fromStd(uuid.get<std::string>())];
    int lost = 0;
    int doubled = 0;
    for (const QString &sale : std::as_const(outcome.sales)) {
        const int times = applied.value(sale);
        lost += times == 0 ? 1 : 0;
        doubled += times > 1 ? 1 : 0;
    }
    std::cerr << "rush_soak: " << books.value("requests", 0) << " requests, " << books.value("faults", 0)
              << " faults served, " << books.value("tickets", 0)
              << " tickets printed, " << outcome.unsentLeft << " operations left unsent\n";
    std::printf("rush: sales=%lld lost=%d doubled=%d rss_start_kb=%lld rss_end_kb=%lld seconds=%.1f\n",
                static_cast<long long>(outcome.sales.size()), lost, doubled,
                static_cast<long long>(outcome.rssStartKb), static_cast<long long>(outcome.rssEndKb), seconds);
    std::fflush(stdout);
    const bool memoryHeld = outcome.rssEndKb * 10 <= outcome.rssStartKb * 11;
    return lost == 0 && doubled == 0 && memoryHeld ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    readLocalTimeZoneOnce(); // as the program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Options options = parse(app.arguments());
    if (options.backOffice)
        return runBackOffice(options.seed);
    return runTill(options, QCoreApplication::applicationFilePath());
}
