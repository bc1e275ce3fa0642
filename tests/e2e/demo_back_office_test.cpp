// The demo back office program, started as the start script does, answers the terminal's own
// client the way the terminal expects: catalogue, pairing by code, sign-in by PIN, pictures, the
// business days and shifts its pushes open and close, and capture printers whose tickets land
// decoded in the file the README names.
#include "core/http_client_factory.h"
#include "core/http_failure.h"
#include "core/zanto_api.h"
#include "data/sync/catalog_import.h"
#include "printing/tcp_printer_link.h"
#include "support/await.h"
#include "support/escpos_decoder.h"
#include "support/sync_fixture.h"
#include "update/update_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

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
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 10000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
}

QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class DemoBackOfficeProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        startDemo();
    }

    void TearDown() override { stopDemo(); }

    // Starts the program on the test's folder, as the start script does, and reads what it printed.
    void startDemo()
    {
        const QString info = m_folder.filePath(u"demo.txt"_s);
        QFile::remove(info);
        m_process.setProgram(QString::fromUtf8(ZANTO_DEMO_PROGRAM));
        m_process.setArguments({u"0"_s, u"--printer-port"_s, u"0"_s, u"--folder"_s, m_folder.path()});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(10000)) << m_process.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(info); }, 15000)) << "the demo never started";
        const QString summary = fileText(info);
        const auto origin = QRegularExpression(u"Demo back office: (http://127\\.0\\.0\\.1:\\d+)"_s).match(summary);
        const auto code = QRegularExpression(u"Pairing code: (\\d{6})"_s).match(summary);
        ASSERT_TRUE(origin.hasMatch() && code.hasMatch()) << summary.toStdString();
        m_origin = origin.captured(1);
        m_code = code.captured(1);
        m_summary = summary;

        ZantoApiOptions options;
        options.factory = &m_factory;
        options.versionReader = []() -> std::optional<QString> { return u"1.0.0"_s; };
        const auto none = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        m_api = std::make_unique<ZantoApi>(AppConfig{m_origin}, none, none, options);
    }

    void stopDemo()
    {
        m_api.reset();
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QTemporaryDir m_folder;
    QProcess m_process;
    HttpClientFactory m_factory;
    std::unique_ptr<ZantoApi> m_api;
    QString m_origin;
    QString m_code;
    QString m_summary;
};

TEST_F(DemoBackOfficeProgram, BootstrapHoldsARestaurantWithLocalPictures)
{
    const Json answer = await(m_api->bootstrap());
    ASSERT_TRUE(answer.is_object());
    ASSERT_FALSE(answer["menus"].empty());

    bool weighed = false;
    bool withOptions = false;
    QStringList pictures;
    for (const Json &menu : answer["menus"]) {
        EXPECT_FALSE(menu["categories"].empty());
        for (const Json &category : menu["categories"])
            pictures << fromStd(category["image_url"].get<std::string>());
        for (const Json &item : menu["items"]) {
            weighed = weighed || item.value("unit", std::string()) == "kg";
            withOptions = withOptions || !item.value("option_ids", Json::array()).empty();
            pictures << fromStd(item["image_url"].get<std::string>());
        }
    }
    EXPECT_TRUE(weighed);
    EXPECT_TRUE(withOptions);

    QSet<std::string> rooms;
    for (const Json &table : answer["tables"])
        rooms.insert(table["room_name"].get<std::string>());
    EXPECT_GE(rooms.size(), 2);
    EXPECT_EQ(answer["staff"].size(), 3u);
    EXPECT_FALSE(answer["customers"].empty());
    EXPECT_FALSE(answer["delivery_methods"].empty());
    bool foreign = false;
    for (const Json &currency : answer["currencies"])
        foreign = foreign || currency["code"] != answer["currency"];
    EXPECT_TRUE(foreign);
    ASSERT_EQ(answer["printers"].size(), 2u);
    for (const Json &printer : answer["printers"])
        EXPECT_EQ(printer["host"], "127.0.0.1");

    // Every picture resolves, the way the terminal resolves it, to a PNG served by the demo itself.
    for (const QString &raw : {pictures.first(), pictures.last()}) {
        const auto address = CatalogImport::_absoluteImageUrl(raw, m_api->baseUrl());
        ASSERT_TRUE(address.has_value()) << raw.toStdString();
        EXPECT_TRUE(address->startsWith(m_origin + u'/')) << address->toStdString();
        const HttpAnswer picture = httpCall("GET", *address);
        EXPECT_EQ(picture.status, 200) << address->toStdString();
        EXPECT_EQ(picture.contentType, "image/png");
        EXPECT_TRUE(picture.body.startsWith("\x89PNG")) << address->toStdString();
    }

    // The catalogue check of the sync cycle sees the same printers, so they are never wiped.
    const Json changes = await(m_api->catalogChanges(std::nullopt));
    EXPECT_EQ(changes["printers"], answer["printers"]);
}

TEST_F(DemoBackOfficeProgram, PairingByCodeGivesATokenOnceApproved)
{
    const Json attempt = await(m_api->pairStart(u"device-1"_s));
    EXPECT_EQ(fromStd(attempt["code"].get<std::string>()), m_code);
    EXPECT_FALSE(attempt["pair_url"].get<std::string>().empty());
    const QString uuid = fromStd(attempt["uuid"].get<std::string>());
    const QString secret = fromStd(attempt["secret"].get<std::string>());
    ASSERT_FALSE(uuid.isEmpty());
    ASSERT_FALSE(secret.isEmpty());

    EXPECT_EQ(await(m_api->pairStatus(uuid))["status"], "pending");
    EXPECT_EQ(await(m_api->pairClaim(uuid, secret)), std::nullopt) << "not approved yet";

    // The approval page: the wrong code changes nothing, the code shown approves.
    EXPECT_EQ(httpCall("GET", m_origin + u"/"_s).status, 200);
    EXPECT_EQ(httpCall("POST", m_origin + u"/pair"_s, "code=000000").status, 404);
    EXPECT_EQ(await(m_api->pairStatus(uuid))["status"], "pending");
    EXPECT_EQ(httpCall("POST", m_origin + u"/pair"_s, "code=" + m_code.toUtf8()).status, 200);
    EXPECT_EQ(await(m_api->pairStatus(uuid))["status"], "paired");

    EXPECT_THROW(await(m_api->pairClaim(uuid, u"wrong-secret"_s)), HttpFailure);
    const auto token = await(m_api->pairClaim(uuid, secret));
    ASSERT_TRUE(token.has_value());
    EXPECT_FALSE(token->isEmpty());
    EXPECT_EQ(await(m_api->pairClaim(uuid, secret)), std::nullopt) << "a token is handed out once";
    EXPECT_THROW(await(m_api->pairStatus(u"unknown"_s)), HttpFailure);
}

TEST_F(DemoBackOfficeProgram, SignInByEachPrintedPin)
{
    const auto pins = QRegularExpression(u"^  (\\d{4})  (\\S+) \\((\\w+), (\\w+) mode\\)$"_s,
                                         QRegularExpression::MultilineOption)
                          .globalMatch(m_summary);
    int seen = 0;
    for (auto match = pins; match.hasNext();) {
        const auto pin = match.next();
        const auto answer = await(m_api->login(pin.captured(1), std::nullopt, std::nullopt));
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
    EXPECT_EQ(await(m_api->login(u"9999"_s, std::nullopt, std::nullopt)), std::nullopt);
}

TEST_F(DemoBackOfficeProgram, CapturePrintersWriteDecodedTicketsToTheirFile)
{
    const Json answer = await(m_api->bootstrap());
    const QByteArray receipt = QByteArray("\x1b@\x1b\x61\x01", 5) + "Restaurant Atlas\nTotal 42,00\n"
        + QByteArray("\x1dV\x42\x00", 4);
    const QByteArray kitchen = QByteArray("\x1b@", 2) + "2 x Harira\n" + QByteArray("\x1dV\x42\x00", 4);
    const QList<QByteArray> jobs = {receipt, kitchen};
    const QString printed = m_folder.filePath(u"printed.txt"_s);

    // A connection test carries no bytes and prints nothing.
    const quint16 first = quint16(answer["printers"][0]["port"].get<int>());
    EXPECT_TRUE(await(TcpPrinterLink::probe(QHostAddress(QHostAddress::LocalHost), first,
                                            std::chrono::milliseconds(3000))));
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Json &printer = answer["printers"][std::size_t(i)];
        await(TcpPrinterLink::send(fromStd(printer["host"].get<std::string>()),
                                   quint16(printer["port"].get<int>()), jobs[i]));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileText(printed).count(u"===="_s) >= 4; }, 10000))
        << fileText(printed).toStdString();
    const QString text = fileText(printed);
    EXPECT_EQ(text.count(u"\n==== "_s) + (text.startsWith(u"==== "_s) ? 1 : 0), 2) << text.toStdString();
    const qsizetype receiptAt = text.indexOf(EscPosDecoder::decode(receipt));
    const qsizetype kitchenAt = text.indexOf(EscPosDecoder::decode(kitchen));
    EXPECT_GE(receiptAt, 0) << text.toStdString();
    EXPECT_GT(kitchenAt, receiptAt) << text.toStdString();
    EXPECT_TRUE(text.contains(u"==== Caisse · ticket 1"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"==== Cuisine · ticket 2"_s)) << text.toStdString();
}

TEST_F(DemoBackOfficeProgram, ItsReleaseDownloadsAndVerifiesThroughTheUpdater)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    UpdateServiceOptions options;
    options.factory = &m_factory;
    options.downloadDirectory = downloads.path();
    options.versionReader = []() -> std::optional<QString> { return QStringLiteral(ZANTO_VERSION_TEXT); };
    UpdateService updates(m_origin, options);

    const auto release = await(updates.check());
    ASSERT_TRUE(release.has_value());
    const InstalledVersion built = InstalledVersion::parse(QStringLiteral(ZANTO_VERSION_TEXT));
    EXPECT_EQ(release->version, built.version);
    EXPECT_EQ(release->buildNumber, built.buildNumber);
    // By default the demo offers nothing to the terminal it serves; an older terminal would update.
    EXPECT_FALSE(UpdateService::isNewer(*release, updates.currentVersion()));
    EXPECT_TRUE(UpdateService::isNewer(*release, InstalledVersion{u"0.0.1"_s, 0}));
    EXPECT_TRUE(release->url.startsWith(m_origin + u'/')) << release->url.toStdString();
    EXPECT_EQ(release->sha256.size(), 64);
    EXPECT_TRUE(m_summary.contains(u"Release on the update route: "_s + QStringLiteral(ZANTO_VERSION_TEXT)));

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
    EXPECT_EQ(httpCall("GET", m_origin + u"/downloads/other.exe"_s).status, 404);
}

Json operation(const std::string &uuid, const char *type, Json payload)
{
    payload["occurred_at"] = "2026-12-15T09:00:00.000Z";
    return Json{{"uuid", uuid}, {"type", type}, {"payload", std::move(payload)}};
}

// The rows one query gives in a terminal's database, each as "a|b|c".
QStringList rowsOf(SyncFixture &terminal, const QString &sql)
{
    QStringList rows;
    for (const auto &row : await(terminal.db.run([sql](Connection &c) { return c.query(sql); }))) {
        QStringList values;
        for (int i = 0; i < row.size(); ++i)
            values << sqlValueToText(row.at(i));
        rows << values.join(u'|');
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
    auto pushTask = m_api->push(Json::array(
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

    const Json first = await(m_api->pull(std::nullopt, true));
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
    const QString shiftId = QString::number((*shift)["id"].get<qint64>());
    EXPECT_EQ(rowsOf(terminal, u"SELECT id, waiter_id, status FROM sessions"_s),
              QStringList{shiftId + u"|2|'open'"_s});
    EXPECT_EQ(rowsOf(terminal, u"SELECT client_uuid, status FROM business_days"_s), QStringList{u"'day-a'|'open'"_s});
    EXPECT_EQ(rowsOf(terminal, u"SELECT staff_session_id, business_day_uuid, total_cents FROM orders"_s),
              QStringList{shiftId + u"|'day-a'|1250"_s});

    // The member closes the shift; a second member's shift is still open when the day closes.
    auto closeTask = m_api->push(Json::array(
        {operation("op-5", "session.closed", {{"client_uuid", "shift-a"}, {"waiter_id", 2}}),
         operation("op-6", "session.closed", {{"client_uuid", "shift-unknown"}, {"waiter_id", 2}}),
         operation("op-7", "session.opened", {{"client_uuid", "shift-b"}, {"waiter_id", 1}})}));
    const Json closed = await(std::move(closeTask));
    ASSERT_EQ(closed.size(), 3u) << closed.dump();
    EXPECT_EQ(closed[0]["status"], "applied");
    EXPECT_EQ(closed[0]["subject_id"], opened[1]["subject_id"]);
    EXPECT_EQ(closed[1]["status"], "failed") << "a shift the back office never opened is not closed";
    const Json afterShift = await(m_api->pull(std::nullopt, true));
    EXPECT_EQ((*rowOf(afterShift["sessions"], "shift-a"))["status"], "closed");
    EXPECT_EQ((*rowOf(afterShift["days"], "day-a"))["status"], "open");

    auto dayTask = m_api->push(Json::array({operation("op-8", "day.closed", {{"client_uuid", "day-a"}})}));
    const Json dayClosed = await(std::move(dayTask));
    ASSERT_EQ(dayClosed.size(), 1u);
    EXPECT_EQ(dayClosed[0]["status"], "applied");
    const Json last = await(m_api->pull(std::nullopt, true));
    EXPECT_EQ((*rowOf(last["days"], "day-a"))["status"], "closed");
    ASSERT_NE(rowOf(last["sessions"], "shift-b"), nullptr) << last.dump();
    EXPECT_EQ((*rowOf(last["sessions"], "shift-b"))["status"], "closed");
}

// The demo terminal keeps its data between runs of the start script, so the demo keeps its books:
// a shift left open at the end of one run is still the one the terminal closes in the next. Books it
// cannot read are set aside, never overwritten, and the demo starts with empty ones.
TEST_F(DemoBackOfficeProgram, ItsBooksOutliveARestart)
{
    auto pushTask = m_api->push(Json::array(
        {operation("op-1", "day.opened", {{"client_uuid", "day-a"}}),
         operation("op-2", "session.opened", {{"client_uuid", "shift-a"}, {"waiter_id", 2}}),
         operation("op-3", "order.created",
                   {{"client_uuid", "order-a"}, {"waiter_id", 2}, {"delivery_method_key", "maison"},
                    {"delivery_customer_name", "Karim"}, {"delivery_address", "12 rue des Orangers"}})}));
    const Json opened = await(std::move(pushTask));
    ASSERT_EQ(opened.size(), 3u) << opened.dump();
    const Json before = await(m_api->pull(std::nullopt, true));
    const Json *delivered = rowOf(before["orders"], "order-a");
    ASSERT_NE(delivered, nullptr) << before.dump();
    EXPECT_EQ((*delivered)["delivery"]["method_name"], "Livreur maison") << delivered->dump();
    EXPECT_EQ((*delivered)["delivery"]["customer_name"], "Karim") << delivered->dump();
    // The pull writes every delivery column of an order it hands back: none may come back empty.
    SyncFixture terminal;
    await(terminal.pull->applyPullPayload(before));
    EXPECT_EQ(rowsOf(terminal, u"SELECT delivery_method_key, delivery_method_name, delivery_customer_name, "
                               "delivery_address FROM orders"_s),
              QStringList{u"'maison'|'Livreur maison'|'Karim'|'12 rue des Orangers'"_s});

    stopDemo();
    startDemo();
    const Json after = await(m_api->pull(std::nullopt, true));
    EXPECT_EQ(after["days"], before["days"]);
    EXPECT_EQ(after["sessions"], before["sessions"]);
    EXPECT_EQ(after["orders"], before["orders"]);
    auto closeTask = m_api->push(Json::array(
        {operation("op-4", "session.closed", {{"client_uuid", "shift-a"}, {"waiter_id", 2}}),
         operation("op-5", "session.opened", {{"client_uuid", "shift-b"}, {"waiter_id", 2}})}));
    const Json closed = await(std::move(closeTask));
    ASSERT_EQ(closed.size(), 2u) << closed.dump();
    EXPECT_EQ(closed[0]["status"], "applied") << closed.dump();
    EXPECT_EQ(closed[0]["subject_id"], opened[1]["subject_id"]);
    for (const Json &earlier : opened)
        EXPECT_NE(closed[1]["subject_id"], earlier["subject_id"]) << "a new shift gets an id of its own";

    stopDemo();
    const QString books = m_folder.filePath(u"books.json"_s);
    {
        QFile file(books);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"days\": [1, 2");
    }
    startDemo();
    const Json empty = await(m_api->pull(std::nullopt, true));
    EXPECT_TRUE(empty["days"].empty()) << empty.dump();
    EXPECT_EQ(fileText(books + u".unreadable"_s), u"{\"days\": [1, 2"_s);
}

// The books do not follow the lines a split or a merge moves: the orders they touched stay off the
// pull, so a stale status or total never overwrites the terminal's, and their later operations get
// the answer any other operation gets.
TEST_F(DemoBackOfficeProgram, OrdersASplitOrAMergeTouchedStayWithTheTerminal)
{
    auto pushTask = m_api->push(Json::array(
        {operation("op-1", "order.created", {{"client_uuid", "order-a"}, {"waiter_id", 2}, {"total", 8}}),
         operation("op-2", "order.created", {{"client_uuid", "order-b"}, {"waiter_id", 2}, {"total", 4}}),
         operation("op-3", "order.created", {{"client_uuid", "order-c"}, {"waiter_id", 2}, {"total", 6}}),
         operation("op-4", "order.merged",
                   {{"target_client_uuid", "order-b"}, {"source_client_uuids", Json::array({"order-c"})}}),
         operation("op-5", "order.split",
                   {{"source_client_uuid", "order-a"}, {"target_client_uuid", "order-d"}, {"lines", Json::array()}}),
         operation("op-6", "order.paid", {{"client_uuid", "order-d"}, {"payment_method", "card"}})}));
    const Json answered = await(std::move(pushTask));
    ASSERT_EQ(answered.size(), 6u) << answered.dump();
    for (const Json &entry : answered) {
        EXPECT_EQ(entry["status"], "applied") << entry.dump();
        EXPECT_TRUE(entry["subject_id"].is_number_integer()) << entry.dump();
    }
    const Json pulled = await(m_api->pull(std::nullopt, true));
    EXPECT_TRUE(pulled["orders"].empty()) << pulled.dump();
}

TEST(DemoBackOfficeArguments, ABadPortIsRefused)
{
    QProcess process;
    process.start(QString::fromUtf8(ZANTO_DEMO_PROGRAM), {u"not-a-port"_s});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("Invalid port"));
}

} // namespace
