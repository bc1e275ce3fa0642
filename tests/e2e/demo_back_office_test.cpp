// The demo back office program, started as the start script does, answers the terminal's own
// client the way the terminal expects: the restaurant's catalogue, pairing by code, sign-in by
// PIN, pictures, the business days and shifts its pushes open and close, the tables its orders
// take and free, and capture printers whose tickets land decoded in the file the README names.
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/zanto_api.h"
#include "data/sync/catalog_import.h"
#include "demo/escpos_decoder.h"
#include "demo/restaurant_catalogue.h"
#include "printing/tcp_printer_link.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/demo_process.h"
#include "support/sync_fixture.h"
#include "update/update_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

HttpAnswer httpCall(const QByteArray &method, const QString &url, const QByteArray &body = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
    if (!waitUntil([&] { return reply->isFinished(); }))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
}

class DemoBackOfficeProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_folder.isValid());
        startDemo();
    }

    void TearDown() override { stopDemo(); }

    // Starts the program on the test's folder, as the start script does, and reads what it printed.
    void startDemo()
    {
        ASSERT_TRUE(_demo.start()) << _demo.error().toStdString();

        ZantoApiOptions options;
        options.factory = &_factory;
        options.versionReader = []() -> std::optional<QString> { return u"1.0.0"_s; };
        const auto none = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        _api = std::make_unique<ZantoApi>(AppConfig{_demo.origin()}, none, none, options);
    }

    void stopDemo()
    {
        _api.reset();
        _demo.stop();
    }

    QTemporaryDir _folder;
    DemoProcess _demo{QString::fromUtf8(ZANTO_DEMO_PROGRAM), _folder.path()};
    HttpClientFactory _factory;
    std::unique_ptr<ZantoApi> _api;
};

// What a newcomer meets is a restaurant: every dish and drink named once, with a price, in a
// category of its own; options that change the price; dishes sold by weight; rooms and tables with
// names; a kitchen and a bar the terminal prints to itself; generic delivery methods; customers
// with phones; euros beside dirhams.
TEST_F(DemoBackOfficeProgram, BootstrapHoldsARestaurant)
{
    const Json answer = await(_api->bootstrap());
    ASSERT_TRUE(answer.is_object());
    ASSERT_EQ(answer["menus"].size(), 1u);
    const Json &menu = answer["menus"][0];

    QSet<QString> categoryNames;
    QSet<qint64> categories;
    for (const Json &category : menu["categories"]) {
        categoryNames.insert(fromStd(category["name"].get<std::string>()));
        categories.insert(category["id"].get<qint64>());
    }
    EXPECT_EQ(categoryNames.size(), categories.size());
    EXPECT_TRUE(categoryNames.contains(u"Tajines"_s));
    int weighed = 0;
    int withOptions = 0;
    QSet<QString> dishes;
    for (const Json &item : menu["items"]) {
        const QString name = fromStd(item["name"].get<std::string>());
        EXPECT_FALSE(dishes.contains(name)) << "named twice: " << name.toStdString();
        dishes.insert(name);
        EXPECT_FALSE(name.contains(QRegularExpression(u"\\d{3}"_s))) << name.toStdString();
        EXPECT_TRUE(categories.contains(item["menu_category_id"].get<qint64>())) << name.toStdString();
        EXPECT_GT(item["price"].get<double>(), 0.0) << name.toStdString();
        weighed += item["unit"] == "kg" ? 1 : 0;
        withOptions += item["option_ids"].empty() ? 0 : 1;
        EXPECT_EQ(item["names"]["fr"], item["name"]);
        EXPECT_FALSE(item["names"]["ar"].get<std::string>().empty());
    }
    EXPECT_GE(dishes.size(), 25);
    EXPECT_GE(weighed, 1);
    EXPECT_GE(withOptions, dishes.size() / 2);
    QHash<QString, double> options;
    for (const Json &option : menu["options"])
        options.insert(fromStd(option["name"].get<std::string>()), option["price_delta"].get<double>());
    EXPECT_EQ(options.value(u"Sans oignon"_s, -1), 0.0);
    EXPECT_EQ(options.value(u"Bien cuit"_s, -1), 0.0);
    EXPECT_GT(options.value(u"Grande taille"_s), 0.0);
    EXPECT_GT(options.value(u"Supplément fromage"_s), 0.0);

    QSet<QString> rooms;
    QSet<QString> tables;
    for (const Json &table : answer["tables"]) {
        rooms.insert(fromStd(table["room_name"].get<std::string>()));
        tables.insert(fromStd(table["name"].get<std::string>()));
        EXPECT_EQ(table["status"], "free");
    }
    EXPECT_EQ(rooms, (QSet<QString>{u"Salle principale"_s, u"Terrasse"_s}));
    EXPECT_EQ(tables.size(), qsizetype(answer["tables"].size()));
    EXPECT_EQ(answer["staff"].size(), 3u);

    EXPECT_FALSE(answer["customers"].empty());
    for (const Json &customer : answer["customers"])
        EXPECT_EQ(customer["phone"].get<std::string>().size(), 10u) << customer.dump();
    std::vector<std::string> methods;
    for (const Json &method : answer["delivery_methods"])
        methods.push_back(method["name"].get<std::string>());
    EXPECT_EQ(methods, (std::vector<std::string>{"Livreur maison", "Coursier", "Retrait sur place"}));
    bool foreign = false;
    for (const Json &currency : answer["currencies"])
        foreign = foreign || (currency["code"] != answer["currency"] && currency["rate"].get<double>() > 1.0);
    EXPECT_TRUE(foreign);
    EXPECT_EQ(answer["payment_currencies"].size(), 2u);

    // The kitchen takes the dishes' categories and the bar the drinks', on printers the terminal
    // drives itself; the receipt printer is the first one for receipts.
    ASSERT_EQ(answer["printers"].size(), 3u);
    QHash<QString, Json> printers;
    for (const Json &printer : answer["printers"]) {
        EXPECT_EQ(printer["host"], "127.0.0.1");
        printers.insert(fromStd(printer["name"].get<std::string>()), printer);
    }
    EXPECT_EQ(printers[u"Caisse"_s]["usage"], "receipt");
    EXPECT_EQ(printers[u"Caisse"_s]["is_preparation"], false);
    for (const QString &station : {u"Cuisine"_s, u"Bar"_s}) {
        EXPECT_EQ(printers[station]["is_preparation"], true);
        EXPECT_EQ(printers[station].value("mode", Json("server")), "server");
    }
    const auto takes = [&](const QString &station, const QString &dish) {
        const RestaurantDish *found = RestaurantCatalogue::dish(*RestaurantCatalogue::dishNamed(dish));
        for (const Json &id : printers[station]["category_ids"])
            if (id == found->categoryId)
                return true;
        return false;
    };
    EXPECT_TRUE(takes(u"Cuisine"_s, u"Tajine de poulet aux olives"_s));
    EXPECT_FALSE(takes(u"Bar"_s, u"Tajine de poulet aux olives"_s));
    EXPECT_TRUE(takes(u"Bar"_s, u"Thé à la menthe"_s));
    EXPECT_FALSE(takes(u"Cuisine"_s, u"Thé à la menthe"_s));

    // The catalogue check of the sync cycle sees the same catalogue, so nothing is ever wiped.
    const Json changes = await(_api->catalogChanges(std::nullopt));
    EXPECT_EQ(changes["printers"], answer["printers"]);
    EXPECT_EQ(changes["revision"], answer["revision"]);
    EXPECT_EQ(changes["menus"], answer["menus"]);
}

// The receipt logo is the restaurant's name as a raster image as wide as the receipt printer.
TEST_F(DemoBackOfficeProgram, ItsLogoIsARasterImageOfTheReceiptPrintersWidth)
{
    const Json answer = await(_api->bootstrap());
    const QByteArray logo = QByteArray::fromBase64(QByteArray::fromStdString(answer["images"]["logo"].get<std::string>()));
    int dots = 0;
    for (const Json &printer : answer["printers"])
        if (printer["usage"] == "receipt")
            dots = printer["dots"].get<int>();
    ASSERT_EQ(dots, 576);
    ASSERT_GE(logo.size(), 8);
    EXPECT_EQ(logo.left(4), QByteArray("\x1d\x76\x30\x00", 4));
    const int bytesPerRow = uchar(logo[4]) + 256 * uchar(logo[5]);
    const int height = uchar(logo[6]) + 256 * uchar(logo[7]);
    EXPECT_EQ(bytesPerRow, dots / 8);
    EXPECT_GE(height, 48);
    EXPECT_EQ(logo.size(), 8 + qsizetype(bytesPerRow) * height) << "one block, nothing after it";
    const QImage picture = EscPosDecoder::rasterPicture(logo.mid(8), bytesPerRow, height);
    ASSERT_FALSE(picture.isNull());
    // Ink across the width, in the middle more than at the edges: a name, not a frame or a blot.
    int left = 0, middle = 0, total = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) {
                ++total;
                left += x < picture.width() / 4 ? 1 : 0;
                middle += x >= picture.width() / 4 && x < picture.width() * 3 / 4 ? 1 : 0;
            }
    EXPECT_GT(left, 0);
    EXPECT_GT(middle, 2 * left);
    EXPECT_LT(total, picture.width() * picture.height() / 2);
}

// Every picture resolves, the way the terminal resolves it, to a PNG the demo draws itself; an
// address outside the menu finds nothing.
TEST_F(DemoBackOfficeProgram, ItDrawsThePicturesOfTheMenu)
{
    const Json answer = await(_api->bootstrap());
    const Json &menu = answer["menus"][0];
    QStringList pictures;
    for (const Json &category : menu["categories"])
        pictures << fromStd(category["image_url"].get<std::string>());
    for (const Json &item : menu["items"])
        pictures << fromStd(item["image_url"].get<std::string>());
    QSet<QByteArray> distinct;
    for (const QString &raw : {pictures.first(), pictures.at(pictures.size() / 2), pictures.last()}) {
        const auto address = CatalogImport::_absoluteImageUrl(raw, _api->baseUrl());
        ASSERT_TRUE(address.has_value()) << raw.toStdString();
        EXPECT_TRUE(address->startsWith(_demo.origin() + u'/')) << address->toStdString();
        const HttpAnswer picture = httpCall("GET", *address);
        EXPECT_EQ(picture.status, 200) << address->toStdString();
        EXPECT_EQ(picture.contentType, "image/png");
        const QImage image = QImage::fromData(picture.body, "PNG");
        ASSERT_FALSE(image.isNull()) << address->toStdString();
        EXPECT_EQ(image.size(), QSize(256, 256));
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 8)
            for (int x = 0; x < image.width(); x += 8)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 20) << "a drawing, not a plain square: " << address->toStdString();
        distinct.insert(picture.body);
    }
    EXPECT_EQ(distinct.size(), 3);
    EXPECT_EQ(httpCall("GET", _demo.origin() + u"/storage/items/9999.png"_s).status, 404);
    EXPECT_EQ(httpCall("GET", _demo.origin() + u"/storage/items/101.jpg"_s).status, 404);
    EXPECT_EQ(httpCall("GET", _demo.origin() + u"/storage/other/101.png"_s).status, 404);
}

TEST_F(DemoBackOfficeProgram, PairingByCodeGivesATokenOnceApproved)
{
    const Json attempt = await(_api->pairStart(u"device-1"_s));
    EXPECT_EQ(fromStd(attempt["code"].get<std::string>()), _demo.pairingCode());
    EXPECT_FALSE(attempt["pair_url"].get<std::string>().empty());
    const QString uuid = fromStd(attempt["uuid"].get<std::string>());
    const QString secret = fromStd(attempt["secret"].get<std::string>());
    ASSERT_FALSE(uuid.isEmpty());
    ASSERT_FALSE(secret.isEmpty());

    EXPECT_EQ(await(_api->pairStatus(uuid))["status"], "pending");
    EXPECT_EQ(await(_api->pairClaim(uuid, secret)), std::nullopt) << "not approved yet";

    // The approval page: the wrong code changes nothing, the code shown approves.
    EXPECT_EQ(httpCall("GET", _demo.origin() + u"/"_s).status, 200);
    EXPECT_EQ(httpCall("POST", _demo.origin() + u"/pair"_s, "code=000000").status, 404);
    EXPECT_EQ(await(_api->pairStatus(uuid))["status"], "pending");
    EXPECT_EQ(httpCall("POST", _demo.origin() + u"/pair"_s, "code=" + _demo.pairingCode().toUtf8()).status, 200);
    EXPECT_EQ(await(_api->pairStatus(uuid))["status"], "paired");

    EXPECT_THROW(await(_api->pairClaim(uuid, u"wrong-secret"_s)), HttpFailure);
    const auto token = await(_api->pairClaim(uuid, secret));
    ASSERT_TRUE(token.has_value());
    EXPECT_FALSE(token->isEmpty());
    EXPECT_EQ(await(_api->pairClaim(uuid, secret)), std::nullopt) << "a token is handed out once";
    EXPECT_THROW(await(_api->pairStatus(u"unknown"_s)), HttpFailure);
}

TEST_F(DemoBackOfficeProgram, SignInByEachPrintedPin)
{
    const auto pins = QRegularExpression(u"^  (\\d{4})  (\\S+) \\((\\w+), (\\w+) mode\\)$"_s,
                                         QRegularExpression::MultilineOption)
                          .globalMatch(_demo.summary());
    int seen = 0;
    for (auto match = pins; match.hasNext();) {
        const auto pin = match.next();
        const auto answer = await(_api->login(pin.captured(1), std::nullopt, std::nullopt));
        ASSERT_TRUE(answer.has_value()) << pin.captured(0).toStdString();
        const Json &staff = (*answer)["staff"];
        EXPECT_EQ(fromStd(staff["name"].get<std::string>()), pin.captured(2));
        EXPECT_EQ(fromStd(staff["role"].get<std::string>()), pin.captured(3));
        EXPECT_EQ(fromStd(staff["work_mode"].get<std::string>()), pin.captured(4));
        EXPECT_TRUE(staff["id"].is_number_integer());
        EXPECT_FALSE((*answer)["staff_token"].get<std::string>().empty());
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(await(_api->login(u"9999"_s, std::nullopt, std::nullopt)), std::nullopt);
}

// Each ticket a printer receives is appended to printed.txt under the printer's name; a raster
// image is a short line naming a picture written beside the file. A restart keeps what was printed
// and marks where the new run begins.
TEST_F(DemoBackOfficeProgram, CapturePrintersAppendDecodedTicketsToTheirFile)
{
    const Json answer = await(_api->bootstrap());
    // Two bytes (16 dots) wide, two rows high: ink on the first dot of the first row and on the last
    // dot of the second.
    const QByteArray raster = QByteArray("\x1d\x76\x30\x00\x02\x00\x02\x00\x80\x00\x00\x01", 12);
    const QByteArray receipt = QByteArray("\x1b@\x1b\x61\x01", 5) + raster + "\nTotal 42,00\n"
        + QByteArray("\x1dV\x42\x00", 4);
    const QByteArray kitchen = QByteArray("\x1b@", 2) + "2x Harira\n" + QByteArray("\x1dV\x42\x00", 4);
    const QByteArray bar = QByteArray("\x1b@", 2) + "1x The a la menthe\n" + QByteArray("\x1dV\x42\x00", 4);
    const QList<QByteArray> jobs = {receipt, kitchen, bar};
    const QStringList names = {u"Caisse"_s, u"Cuisine"_s, u"Bar"_s};
    const auto blocks = [&] { return _demo.fileText(u"printed.txt"_s).count(u"\n==== "_s); };

    // A connection test carries no bytes and prints nothing.
    const quint16 first = quint16(answer["printers"][0]["port"].get<int>());
    EXPECT_TRUE(await(TcpPrinterLink::probe(QHostAddress(QHostAddress::LocalHost), first,
                                            std::chrono::milliseconds(3000))));
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Json &printer = answer["printers"][std::size_t(i)];
        ASSERT_EQ(fromStd(printer["name"].get<std::string>()), names[i]);
        await(TcpPrinterLink::send(fromStd(printer["host"].get<std::string>()),
                                   quint16(printer["port"].get<int>()), jobs[i]));
        ASSERT_TRUE(waitUntil([&] { return blocks() == i + 1; }))
            << _demo.fileText(u"printed.txt"_s).toStdString();
    }
    const QString text = _demo.fileText(u"printed.txt"_s);
    EXPECT_TRUE(text.startsWith(u"#### Demo back office started "_s)) << text.toStdString();
    for (qsizetype i = 0; i < jobs.size(); ++i)
        EXPECT_TRUE(text.contains(u"==== "_s + names[i] + u" · ticket "_s + QString::number(i + 1) + u" · "_s))
            << text.toStdString();
    EXPECT_LT(text.indexOf(u"|2x Harira|"_s), text.indexOf(u"|1x The a la menthe|"_s));
    EXPECT_TRUE(text.contains(u"[GS v 0 0 w=2 h=2 (4 bytes)] picture: printed-1-1.png\n||\n|Total 42,00|"_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"[0x"_s)) << "every byte decoded: " << text.toStdString();
    const QImage picture(_demo.filePath(u"printed-1-1.png"_s));
    ASSERT_EQ(picture.size(), QSize(16, 2));
    EXPECT_LT(qGray(picture.pixel(0, 0)), 128);
    EXPECT_GT(qGray(picture.pixel(1, 0)), 128);
    EXPECT_LT(qGray(picture.pixel(15, 1)), 128);
    EXPECT_GT(qGray(picture.pixel(0, 1)), 128);

    stopDemo();
    startDemo();
    const Json again = await(_api->bootstrap());
    await(TcpPrinterLink::send(u"127.0.0.1"_s, quint16(again["printers"][0]["port"].get<int>()), receipt));
    ASSERT_TRUE(waitUntil([&] { return blocks() == 4; })) << _demo.fileText(u"printed.txt"_s).toStdString();
    const QString after = _demo.fileText(u"printed.txt"_s);
    EXPECT_TRUE(after.startsWith(text)) << "the first run's tickets are kept";
    EXPECT_EQ(after.count(u"#### Demo back office started "_s), 2);
    EXPECT_TRUE(after.contains(u"==== Caisse · ticket 4 · "_s)) << after.toStdString();
    EXPECT_TRUE(after.contains(u"picture: printed-4-1.png"_s)) << after.toStdString();
    EXPECT_TRUE(QFile::exists(_demo.filePath(u"printed-1-1.png"_s)));
}

TEST_F(DemoBackOfficeProgram, ItsReleaseDownloadsAndVerifiesThroughTheUpdater)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    UpdateServiceOptions options;
    options.factory = &_factory;
    options.downloadDirectory = downloads.path();
    options.versionReader = []() -> std::optional<QString> { return QStringLiteral(ZANTO_VERSION_TEXT); };
    UpdateService updates(_demo.origin(), options);

    const auto release = await(updates.check());
    ASSERT_TRUE(release.has_value());
    const InstalledVersion built = InstalledVersion::parse(QStringLiteral(ZANTO_VERSION_TEXT));
    EXPECT_EQ(release->version, built.version);
    EXPECT_EQ(release->buildNumber, built.buildNumber);
    // By default the demo offers nothing to the terminal it serves; an older terminal would update.
    EXPECT_FALSE(UpdateService::isNewer(*release, updates.currentVersion()));
    EXPECT_TRUE(UpdateService::isNewer(*release, InstalledVersion{u"0.0.1"_s, 0}));
    EXPECT_TRUE(release->url.startsWith(_demo.origin() + u'/')) << release->url.toStdString();
    EXPECT_EQ(release->sha256.size(), 64);
    EXPECT_TRUE(_demo.summary().contains(u"Release on the update route: "_s + QStringLiteral(ZANTO_VERSION_TEXT)));

    const QList<AppRelease> history = await(updates.history());
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history.first(), *release);

    // The updater's own download: the digest it checks is the one the release announced.
    const QString file = await(updates.download(*release));
    EXPECT_TRUE(await(updates.verify(file, *release)));
    QFile installer(file);
    ASSERT_TRUE(installer.open(QIODevice::ReadOnly));
    const QByteArray bytes = installer.readAll();
    EXPECT_EQ(bytes.size(), release->size);
    EXPECT_TRUE(bytes.startsWith("#!/bin/sh\n"));
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()),
              release->sha256);

    // Nothing else is served under the downloads path.
    EXPECT_EQ(httpCall("GET", _demo.origin() + u"/downloads/other.exe"_s).status, 404);
}

Json operation(const std::string &uuid, const char *type, Json payload)
{
    payload["occurred_at"] = "2026-12-15T09:00:00.000Z";
    return Json{{"uuid", uuid}, {"type", type}, {"payload", std::move(payload)}};
}

// The rows one query gives in a terminal's database, each as "a|b|c": text a failure prints as it
// reads.
std::vector<std::string> rowsOf(SyncFixture &terminal, const QString &sql)
{
    std::vector<std::string> rows;
    for (const auto &row : await(terminal.db.run([sql](Connection &c) { return c.query(sql); }))) {
        QStringList values;
        for (int i = 0; i < row.size(); ++i)
            values << sqlValueToText(row.at(i));
        rows.push_back(values.join(u'|').toStdString());
    }
    return rows;
}

const Json *rowOf(const Json &rows, const char *clientUuid)
{
    for (const Json &row : rows)
        if (row.value("client_uuid", Json()) == clientUuid)
            return &row;
    return nullptr;
}

// A terminal learns of its business day and its shift only from the pull: the ones its pushes
// opened come back there with the back office's ids, its orders name them, and the closings it
// pushes later close them; closing the day closes the shifts still open.
TEST_F(DemoBackOfficeProgram, DaysAndShiftsOpenedByPushesComeBackOnThePullAndClose)
{
    auto pushTask = _api->push(Json::array(
        {operation("op-1", "day.opened", {{"client_uuid", "day-a"}}),
         operation("op-2", "session.opened", {{"client_uuid", "shift-a"}, {"waiter_id", 2}}),
         operation("op-3", "order.created",
                   {{"client_uuid", "order-a"}, {"waiter_id", 2}, {"local_reference", "L-0001"},
                    {"payment_status", "unpaid"}, {"total", 12.5}}),
         operation("op-4", "order.paid", {{"client_uuid", "order-a"}, {"payment_method", "cash"}})}));
    const Json opened = await(std::move(pushTask));
    ASSERT_EQ(opened.size(), 4u) << opened.dump();
    for (const Json &entry : opened)
        EXPECT_EQ(entry["status"], "applied") << entry.dump();
    EXPECT_TRUE(opened[2]["number"].is_number_integer()) << opened[2].dump();

    const Json first = await(_api->pull(std::nullopt, true));
    const Json *day = rowOf(first["days"], "day-a");
    const Json *shift = rowOf(first["sessions"], "shift-a");
    const Json *order = rowOf(first["orders"], "order-a");
    ASSERT_TRUE(day && shift && order) << first.dump();
    EXPECT_EQ((*day)["status"], "open");
    EXPECT_EQ((*day)["id"], opened[0]["subject_id"]);
    EXPECT_EQ((*shift)["status"], "open");
    EXPECT_EQ((*shift)["waiter_id"], 2);
    EXPECT_EQ((*shift)["id"], opened[1]["subject_id"]);
    EXPECT_EQ((*order)["staff_session_id"], (*shift)["id"]);
    EXPECT_EQ((*order)["business_day_uuid"], "day-a");
    EXPECT_EQ((*order)["number"], opened[2]["number"]);
    EXPECT_EQ((*order)["payment_status"], "paid");
    EXPECT_EQ((*order)["total"], 12.5);
    // The terminal's own pull takes all of it in: the member's shift is open and the sale is in it.
    SyncFixture terminal;
    await(terminal.pull->applyPullPayload(first));
    const std::string shiftId = std::to_string((*shift)["id"].get<qint64>());
    using Rows = std::vector<std::string>;
    EXPECT_EQ(rowsOf(terminal, u"SELECT id, waiter_id, status FROM sessions"_s), Rows{shiftId + "|2|'open'"});
    EXPECT_EQ(rowsOf(terminal, u"SELECT client_uuid, status FROM business_days"_s), Rows{"'day-a'|'open'"});
    EXPECT_EQ(rowsOf(terminal, u"SELECT staff_session_id, business_day_uuid, total_cents FROM orders"_s),
              Rows{shiftId + "|'day-a'|1250"});

    // The member closes the shift; a second member's shift is still open when the day closes.
    auto closeTask = _api->push(Json::array(
        {operation("op-5", "session.closed", {{"client_uuid", "shift-a"}, {"waiter_id", 2}}),
         operation("op-6", "session.closed", {{"client_uuid", "shift-unknown"}, {"waiter_id", 2}}),
         operation("op-7", "session.opened", {{"client_uuid", "shift-b"}, {"waiter_id", 1}})}));
    const Json closed = await(std::move(closeTask));
    ASSERT_EQ(closed.size(), 3u) << closed.dump();
    EXPECT_EQ(closed[0]["status"], "applied");
    EXPECT_EQ(closed[0]["subject_id"], opened[1]["subject_id"]);
    EXPECT_EQ(closed[1]["status"], "failed") << "a shift the back office never opened is not closed";
    const Json afterShift = await(_api->pull(std::nullopt, true));
    EXPECT_EQ((*rowOf(afterShift["sessions"], "shift-a"))["status"], "closed");
    EXPECT_EQ((*rowOf(afterShift["days"], "day-a"))["status"], "open");

    auto dayTask = _api->push(Json::array({operation("op-8", "day.closed", {{"client_uuid", "day-a"}})}));
    const Json dayClosed = await(std::move(dayTask));
    ASSERT_EQ(dayClosed.size(), 1u);
    EXPECT_EQ(dayClosed[0]["status"], "applied");
    const Json last = await(_api->pull(std::nullopt, true));
    EXPECT_EQ((*rowOf(last["days"], "day-a"))["status"], "closed");
    ASSERT_NE(rowOf(last["sessions"], "shift-b"), nullptr) << last.dump();
    EXPECT_EQ((*rowOf(last["sessions"], "shift-b"))["status"], "closed");
}

// The demo terminal keeps its data between runs of the start script, so the demo keeps its books:
// a shift left open at the end of one run is still the one the terminal closes in the next. Books it
// cannot read are set aside, never overwritten, and the demo starts with empty ones.
TEST_F(DemoBackOfficeProgram, ItsBooksOutliveARestart)
{
    auto pushTask = _api->push(Json::array(
        {operation("op-1", "day.opened", {{"client_uuid", "day-a"}}),
         operation("op-2", "session.opened", {{"client_uuid", "shift-a"}, {"waiter_id", 2}}),
         operation("op-3", "order.created",
                   {{"client_uuid", "order-a"}, {"waiter_id", 2}, {"delivery_method_key", "maison"},
                    {"delivery_customer_name", "Karim"}, {"delivery_address", "12 rue des Orangers"}})}));
    const Json opened = await(std::move(pushTask));
    ASSERT_EQ(opened.size(), 3u) << opened.dump();
    const Json before = await(_api->pull(std::nullopt, true));
    const Json *delivered = rowOf(before["orders"], "order-a");
    ASSERT_NE(delivered, nullptr) << before.dump();
    EXPECT_EQ((*delivered)["delivery"]["method_name"], "Livreur maison") << delivered->dump();
    EXPECT_EQ((*delivered)["delivery"]["customer_name"], "Karim") << delivered->dump();
    // The pull writes every delivery column of an order it hands back: none may come back empty.
    SyncFixture terminal;
    await(terminal.pull->applyPullPayload(before));
    EXPECT_EQ(rowsOf(terminal, u"SELECT delivery_method_key, delivery_method_name, delivery_customer_name, "
                               "delivery_address FROM orders"_s),
              std::vector<std::string>{"'maison'|'Livreur maison'|'Karim'|'12 rue des Orangers'"});

    stopDemo();
    startDemo();
    const Json after = await(_api->pull(std::nullopt, true));
    EXPECT_EQ(after["days"], before["days"]);
    EXPECT_EQ(after["sessions"], before["sessions"]);
    EXPECT_EQ(after["orders"], before["orders"]);
    auto closeTask = _api->push(Json::array(
        {operation("op-4", "session.closed", {{"client_uuid", "shift-a"}, {"waiter_id", 2}}),
         operation("op-5", "session.opened", {{"client_uuid", "shift-b"}, {"waiter_id", 2}})}));
    const Json closed = await(std::move(closeTask));
    ASSERT_EQ(closed.size(), 2u) << closed.dump();
    EXPECT_EQ(closed[0]["status"], "applied") << closed.dump();
    EXPECT_EQ(closed[0]["subject_id"], opened[1]["subject_id"]);
    for (const Json &earlier : opened)
        EXPECT_NE(closed[1]["subject_id"], earlier["subject_id"]) << "a new shift gets an id of its own";

    stopDemo();
    const QString books = _folder.filePath(u"books.json"_s);
    {
        QFile file(books);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"days\": [1, 2");
    }
    startDemo();
    const Json empty = await(_api->pull(std::nullopt, true));
    EXPECT_TRUE(empty["days"].empty()) << empty.dump();
    EXPECT_EQ(_demo.fileText(u"books.json.unreadable"_s), u"{\"days\": [1, 2"_s);
}

// The program's books price the orders' lines from the demo's own menu, so a split-off order comes
// back on the pull with its lines' amount, and a merged order as merged (the cases are in
// tests/demo/back_office_books_test.cpp).
TEST_F(DemoBackOfficeProgram, SplitsAndMergesComeBackOnThePull)
{
    const auto line = [](qint64 item, int quantity) {
        return Json{{"menu_item_id", item}, {"quantity", quantity}, {"options", Json::array()}};
    };
    auto pushTask = _api->push(Json::array(
        {operation("op-1", "order.created",
                   {{"client_uuid", "order-a"}, {"table_id", 3}, {"waiter_id", 2}, {"payment_status", "unpaid"},
                    {"total", 72.0}, {"items", Json::array({line(101, 2), line(102, 1)})}}),
         operation("op-2", "order.created",
                   {{"client_uuid", "order-b"}, {"table_id", 4}, {"waiter_id", 2}, {"payment_status", "unpaid"},
                    {"total", 28.0}, {"items", Json::array({line(102, 1)})}}),
         operation("op-3", "order.split",
                   {{"source_client_uuid", "order-a"}, {"target_client_uuid", "order-d"}, {"table_id", 5},
                    {"lines", Json::array({line(101, 1)})}}),
         operation("op-4", "order.merged",
                   {{"target_client_uuid", "order-b"}, {"source_client_uuids", Json::array({"order-d"})}}),
         operation("op-5", "order.paid", {{"client_uuid", "order-b"}, {"payment_method", "card"}})}));
    const Json answered = await(std::move(pushTask));
    ASSERT_EQ(answered.size(), 5u) << answered.dump();
    for (const Json &entry : answered) {
        EXPECT_EQ(entry["status"], "applied") << entry.dump();
        EXPECT_TRUE(entry["subject_id"].is_number_integer()) << entry.dump();
    }
    const Json pulled = await(_api->pull(std::nullopt, true));
    const std::vector<std::tuple<const char *, const char *, const char *, double>> expected = {
        {"order-a", "pending", "unpaid", 50.0}, {"order-b", "pending", "paid", 50.0}, {"order-d", "merged", "unpaid", 22.0}};
    for (const auto &[uuid, status, payment, total] : expected) {
        const Json *order = rowOf(pulled["orders"], uuid);
        ASSERT_NE(order, nullptr) << uuid << " " << pulled.dump();
        EXPECT_EQ((*order)["status"], status) << uuid;
        EXPECT_EQ((*order)["payment_status"], payment) << uuid;
        EXPECT_EQ((*order)["total"], total) << uuid;
    }
    EXPECT_EQ((*rowOf(pulled["orders"], "order-d"))["number"], answered[2]["number"]);
}

// The books know which tables are taken: an unpaid order takes its table until it is paid, merged
// into another or emptied by a split; every operation that names a table gives the catalogue a new
// revision, so the terminal's next sync cycle writes the tables' status again. The seats outlive a
// restart with the rest of the books.
TEST_F(DemoBackOfficeProgram, TablesAreTakenWhileAnUnpaidOrderStandsAtThem)
{
    const auto occupied = [this] {
        const Json answer = await(_api->bootstrap());
        QList<qint64> tables;
        for (const Json &table : answer["tables"])
            if (table["status"] == "occupied")
                tables << table["id"].get<qint64>();
        return std::pair{tables, answer["revision"].get<std::string>()};
    };
    const auto line = [](qint64 item, int quantity) {
        return Json{{"menu_item_id", item}, {"quantity", quantity}, {"options", Json::array()}};
    };
    const auto created = [&](const char *uuid, qint64 table, const char *payment, Json items) {
        return Json{{"client_uuid", uuid}, {"table_id", table}, {"waiter_id", 3},
                    {"payment_status", payment}, {"items", std::move(items)}};
    };
    struct Step
    {
        const char *what;
        Json operation;
        QList<qint64> occupied;
    };
    const std::vector<Step> steps = {
        {"an unpaid order takes table 3",
         operation("op-1", "order.created", created("a", 3, "unpaid", Json::array({line(201, 1), line(601, 2)}))),
         {3}},
        {"a sale paid at once leaves table 4 free",
         operation("op-2", "order.created", created("b", 4, "paid", Json::array({line(602, 1)}))), {3}},
        {"paying frees table 3", operation("op-3", "order.paid", {{"client_uuid", "a"}, {"payment_method", "cash"}}),
         {}},
        {"an order of three units at table 5",
         operation("op-4", "order.created", created("c", 5, "unpaid", Json::array({line(301, 2), line(701, 1)}))),
         {5}},
        {"a split moves one unit to table 6",
         operation("op-5", "order.split",
                   {{"source_client_uuid", "c"}, {"target_client_uuid", "d"}, {"table_id", 6},
                    {"lines", Json::array({line(701, 1)})}}),
         {5, 6}},
        {"a split that moves the rest to table 7 empties the order at table 5",
         operation("op-6", "order.split",
                   {{"source_client_uuid", "c"}, {"target_client_uuid", "e"}, {"table_id", 7},
                    {"lines", Json::array({line(301, 2)})}}),
         {6, 7}},
        {"merging the order of table 7 into table 6's frees table 7",
         operation("op-7", "order.merged",
                   {{"target_client_uuid", "d"}, {"source_client_uuids", Json::array({"e"})}, {"table_id", 6}}),
         {6}},
        {"paying the merged order frees table 6",
         operation("op-8", "order.paid", {{"client_uuid", "d"}, {"payment_method", "card"}}), {}},
        {"an order left unpaid at table 2",
         operation("op-9", "order.created", created("f", 2, "unpaid", Json::array({line(101, 1)}))), {2}},
    };
    std::string revision = occupied().second;
    for (const Step &step : steps) {
        auto pushTask = _api->push(Json::array({step.operation}));
        const Json answered = await(std::move(pushTask));
        ASSERT_EQ(answered.size(), 1u) << step.what;
        EXPECT_EQ(answered[0]["status"], "applied") << step.what << ": " << answered.dump();
        const auto [tables, now] = occupied();
        EXPECT_EQ(tables, step.occupied) << step.what;
        EXPECT_NE(now, revision) << step.what << ": the terminal must write its tables again";
        revision = now;
    }
    const Json changes = await(_api->catalogChanges(std::nullopt));
    EXPECT_EQ(changes["revision"], revision);
    EXPECT_EQ(changes["tables"], await(_api->bootstrap())["tables"]);

    stopDemo();
    startDemo();
    EXPECT_EQ(occupied(), std::pair(QList<qint64>{2}, revision));
}

TEST(DemoBackOfficeArguments, ABadPortIsRefused)
{
    const std::vector<std::pair<QStringList, QByteArray>> cases = {
        {{u"not-a-port"_s}, "Invalid port"},
        {{u"0"_s, u"--printer-port"_s, u"65534"_s}, "Invalid printer port"},
    };
    for (const auto &[arguments, message] : cases) {
        QProcess process;
        process.start(QString::fromUtf8(ZANTO_DEMO_PROGRAM), arguments);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(process.readAllStandardError().contains(message)) << arguments.join(u' ').toStdString();
    }
}

} // namespace
