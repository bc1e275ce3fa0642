#include "data/local/zanto_database.h"
#include "data/p2p/p2p_node.h"
#include "data/p2p/peer_network_error.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/log_capture.h"
#include "support/temp_data_dir.h"

#include "data/local/damaged_file.h"
#include "p2p_test_support.h"

#include <QFileInfo>
#include <QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QHostAddress kNodeHubAddress(u"127.0.0.2"_s);
const QByteArray kSecret = "shared-secret-1";

// Starts a node with the right secret before each test. A test may stop, restart or destroy it, as
// long as it keeps port up to date for url() and push().
class HubNode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        P2PNodeOptions options;
        options.bindAddress = kNodeHubAddress;
        options.port = 0;
        node = std::make_unique<P2PNode>(outbox, u"hub-uuid"_s, u"Caisse"_s, u"hub"_s, options);
        // Port 0 asks for a free one and start() returns the number actually bound, which the
        // requests need.
        port = node->start(QString::fromUtf8(kSecret));
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        // The node goes first because it works on the outbox, which works on the database. Some
        // tests have already done both steps, so each must bear being repeated.
        node.reset();
        db.close();
    }
    QUrl url(const QString &path) const
    {
        // Reads port at each call, so requests follow a node restarted on another port.
        return QUrl(u"http://127.0.0.2:%1%2"_s.arg(port).arg(path));
    }
    // Sends the right secret by default, so a test that is not about access gets through to the
    // handling of the body.
    HttpAnswer push(const QByteArray &body, const QByteArray &secret = kSecret)
    {
        return httpRequest("POST", url(u"/p2p/push"_s), {{"X-P2P-Secret", secret}}, body);
    }

    // The order of these members matters: they are destroyed in reverse, so the node goes before
    // the outbox, the database and the folder holding its file.
    TempDataDir dir;
    ZantoDatabase db{_openConnection()};
    OutboxRepository outbox{db};
    std::unique_ptr<P2PNode> node;
    quint16 port = 0;
};

// Repeats the uuid inside the payload, so a stored row shows which operation its payload came
// from.
Json operation(const char *uuid)
{
    return {{"uuid", uuid}, {"type", "order.created"}, {"payload", {{"client_uuid", uuid}}}};
}

} // namespace

TEST_F(HubNode, TheSecretIsCheckedBeforeTheRouteAndOnlyThePingIsOpen)
{
    // A secret of nullopt sends no header at all, which is not the same as sending a wrong one.
    struct Case
    {
        const char *label;
        QByteArray method;
        QString path;
        std::optional<QByteArray> secret;
        int status;
        Json body;
    };
    const Json denied = {{"message", "Secret P2P invalide."}};
    const Json unknown = {{"message", "Route inconnue."}};
    // An unknown path with a wrong secret gets 401, not 404, so a caller without the secret can't
    // find out which routes exist. With the right secret, GET on the push path is as unknown as
    // any other path, while ping answers GET and POST alike.
    const std::vector<Case> cases = {
        {"ping without secret", "GET", u"/p2p/ping"_s, std::nullopt, 200,
         {{"uuid", "hub-uuid"}, {"name", "Caisse"}, {"role", "hub"}, {"port", port}}},
        {"ping by POST with a wrong secret", "POST", u"/p2p/ping"_s, "nope", 200,
         {{"uuid", "hub-uuid"}, {"name", "Caisse"}, {"role", "hub"}, {"port", port}}},
        {"push without secret", "POST", u"/p2p/push"_s, std::nullopt, 401, denied},
        {"push with a wrong secret", "POST", u"/p2p/push"_s, "shared-secret-2", 401, denied},
        {"push with a longer secret", "POST", u"/p2p/push"_s, kSecret + "x", 401, denied},
        {"unknown path with a wrong secret", "GET", u"/admin"_s, "nope", 401, denied},
        {"GET push with the right secret", "GET", u"/p2p/push"_s, kSecret, 404, unknown},
        {"unknown path with the right secret", "POST", u"/p2p/other"_s, kSecret, 404, unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QList<QPair<QByteArray, QByteArray>> headers;
        if (c.secret)
            headers.append({"X-P2P-Secret", *c.secret});
        // The body is a valid push with no entries, so the status depends on the secret and the
        // route alone.
        const HttpAnswer answer = httpRequest(c.method, url(c.path), headers, "{\"operations\":[]}");
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
    }
    EXPECT_TRUE(outboxRows(db).empty());

    EXPECT_TRUE(P2PNode::secretsMatch("abc", "abc"));
    // Covers a differing last byte, a prefix, a longer value and an empty one: a comparison that
    // stops at the shorter length would accept some of them.
    for (const QByteArray &other : {QByteArray("abd"), QByteArray("ab"), QByteArray("abcd"), QByteArray()})
        EXPECT_FALSE(P2PNode::secretsMatch(other, "abc")) << other.constData();
}

TEST_F(HubNode, AHubWithoutSecretRefusesEveryPush)
{
    node->stop();
    // The restart binds to port 0 again and may get another number, so port has to be updated
    // before the next push.
    port = node->start(QString());
    const HttpAnswer answer = push(Json{{"operations", {operation("a")}}}.dump().c_str(), "");
    EXPECT_EQ(answer.status, 401);
    EXPECT_EQ(answer.body, (Json{{"message", "Secret P2P invalide."}}));
    EXPECT_TRUE(outboxRows(db).empty());
}

TEST_F(HubNode, APushQueuesEachOperationOnce)
{
    // Queued beforehand with another payload: if the push overwrote it, "kept" would be lost.
    await(outbox.enqueueRaw(u"b"_s, u"order.created"_s, Json{{"client_uuid", "kept"}}, std::nullopt));
    Json withTime = operation("c");
    // An hour ahead of UTC, so 13:00+01:00 must be stored as 12:00 UTC, as checked on the third
    // row.
    withTime["occurred_at"] = "2026-03-14T13:00:00+01:00";
    const Json body = {{"operations", {operation("a"), operation("b"), withTime}}};
    HttpAnswer answer = push(QByteArray::fromStdString(body.dump()));
    EXPECT_EQ(answer.status, 200);
    // Counts the entries taken in, not the rows added: "b" was already queued, yet the answer is
    // 3. A client that relays again thus sees its whole queue acknowledged.
    EXPECT_EQ(answer.body, (Json{{"accepted", 3}}));
    // The same request again (a client relaying twice) queues nothing new.
    answer = push(QByteArray::fromStdString(body.dump()));
    EXPECT_EQ(answer.body, (Json{{"accepted", 3}}));

    const auto rows = outboxRows(db);
    ASSERT_EQ(rows.size(), 3u);
    // Rows don't come back in the order of queuing here: "b" was queued first and is second.
    EXPECT_EQ(rows[0].operationUuid, u"a"_s);
    EXPECT_EQ(rows[0].payloadJson, uR"({"client_uuid":"a"})"_s);
    EXPECT_EQ(rows[0].status, u"pending"_s);
    EXPECT_EQ(rows[0].attempts, 0);
    EXPECT_EQ(rows[1].payloadJson, uR"({"client_uuid":"kept"})"_s);
    EXPECT_EQ(rows[2].createdAt, QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC));

    // A body without "operations" is taken as an empty list, not as an error.
    answer = push(R"({"other":1})");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, (Json{{"accepted", 0}}));
}

// Looked up through a key index that lost its entry, a relayed operation already queued seemed new
// and was queued a second time. The index is made again before the push is stored.
TEST_F(HubNode, AnOperationHiddenByADamagedKeyIndexIsNotQueuedAgain)
{
    const QString path = databasePath(dir);
    openOnce();
    {
        Connection c;
        c.open(path);
        // The status "applied" marks this row: one queued by the push would be "pending", so the
        // two can be told apart below.
        c.executeScript(u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at, status)"
                        " VALUES ('a', 'order.created', '{}', 1773400000, 'applied')"_s);
    }
    // The condition says which entries stay. With "false" none does, so the row for "a" is in the
    // table but can't be found through the index.
    keepIndexEntries(path, u"sqlite_autoindex_outbox_1"_s, u"false"_s);

    const Json body = {{"operations", {operation("a"), operation("b")}}};
    const HttpAnswer answer = push(QByteArray::fromStdString(body.dump()));
    EXPECT_EQ(answer.status, 200);
    // Both entries are accepted although only "b" adds a row.
    EXPECT_EQ(answer.body, (Json{{"accepted", 2}}));
    const auto rows = outboxRows(db);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].operationUuid, u"a"_s);
    EXPECT_EQ(rows[0].status, u"applied"_s) << "the operation queued first stays as it was";
    EXPECT_EQ(rows[1].operationUuid, u"b"_s);
    // The node and the database are let go before the file is checked, so nothing is still using
    // it.
    node.reset();
    db.close();
    // SQLite answers "ok" only when table and index agree, so this also shows that the index was
    // mended and not just bypassed.
    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
}

// The key index checked whole at the first push, an entry lost afterwards while the hub runs: an
// operation relayed again found no row through the index and was queued a second time.
TEST_F(HubNode, AnOperationWhoseKeyEntryIsLostWhileTheHubRunsIsNotQueuedAgain)
{
    const QString path = databasePath(dir);
    // Makes the node use the index while it is still whole; the damage comes after that.
    ASSERT_EQ(push(QByteArray::fromStdString(Json{{"operations", {operation("first")}}}.dump())).status, 200);
    {
        Connection c;
        c.open(path);
        c.executeScript(u"INSERT INTO outbox (operation_uuid, type, payload_json, created_at, status)"
                        " VALUES ('a', 'order.created', '{}', 1773400000, 'applied')"_s);
    }
    // Keeps just the entry of "first", so the row "a" added above is hidden from lookups by key.
    keepIndexEntries(path, u"sqlite_autoindex_outbox_1"_s, u"operation_uuid = 'first'"_s);

    const HttpAnswer answer = push(QByteArray::fromStdString(Json{{"operations", {operation("a"), operation("b")}}}.dump()));
    EXPECT_EQ(answer.status, 200);
    // NOT INDEXED reads the table itself, so a second "a" would show even if the index hid it.
    // Sorting by rowid gives the order of insertion.
    const auto stored = await(db.run([](Connection &c) {
        QStringList rows;
        for (const ResultRow &row : c.query(u"SELECT operation_uuid, status FROM outbox NOT INDEXED ORDER BY rowid"_s))
            rows << std::get<QString>(row.at(0)) + u"/"_s + std::get<QString>(row.at(1));
        return rows;
    }));
    EXPECT_EQ(stored, (QStringList{u"first/pending"_s, u"a/applied"_s, u"b/pending"_s}));
    node.reset();
    db.close();
    EXPECT_EQ(integrityOf(path), QStringList{u"ok"_s});
}

TEST_F(HubNode, AMalformedPushIsAnsweredWithWhatIsWrongWithIt)
{
    struct Case
    {
        const char *label;
        QByteArray body;
        const char *message;
    };
    // The cases go from the bytes (JSON, UTF-8, depth) to the list and then to single entries.
    // Entry messages give the position, counted from 0, and the field at fault, but not its value.
    // An empty uuid is reported as missing, while one of the wrong type has its own message.
    const Case cases[] = {
        {"not JSON", "operations", "push body is not a JSON object"},
        {"not an object", "[1]", "push body is not a JSON object"},
        {"invalid UTF-8", "{\"operations\":[{\"uuid\":\"\xff\",\"type\":\"t\"}]}", "push body is not UTF-8"},
        {"operations not a list", R"({"operations":{"uuid":"a"}})", "push body: \"operations\" is not a list."},
        {"entry not an object", R"({"operations":[7]})", "operations[0]: not an object"},
        {"entry without uuid", R"({"operations":[{"type":"t"}]})", "operations[0]: missing uuid"},
        {"entry with an empty uuid", R"({"operations":[{"uuid":"","type":"t"}]})", "operations[0]: missing uuid"},
        {"entry without type", R"({"operations":[{"uuid":"secret-looking-uuid"}]})", "operations[0]: missing type"},
        {"entry whose uuid holds a NUL", R"({"operations":[{"uuid":"a\u0000b","type":"t"}]})",
         "operations[0]: uuid holds a control character"},
        {"entry whose uuid is a number", R"({"operations":[{"uuid":5,"type":"t"}]})",
         "operations[0]: \"uuid\" is not a text."},
        {"entry whose type is a list", R"({"operations":[{"uuid":"a","type":["t"]}]})",
         "operations[0]: \"type\" is not a text."},
        {"payload not an object", R"({"operations":[{"uuid":"a","type":"t","payload":[1]}]})",
         "operations[0]: \"payload\" is not an object."},
        {"occurred_at not text", R"({"operations":[{"uuid":"a","type":"t","occurred_at":5}]})",
         "operations[0]: \"occurred_at\" is not a text."},
        // About 120 KB with the right secret: refused before it is parsed, the hub lives on.
        {"60,000 nested lists", "{\"operations\":" + QByteArray(60000, '[') + QByteArray(60000, ']') + "}",
         "push body nests too deeply"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const HttpAnswer answer = push(c.body);
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.body, (Json{{"message", c.message}})) << "what is wrong, never what the entry held";
    }
    // In each case the first entry is already at fault or the body is refused as a whole, so no
    // row may appear.
    EXPECT_TRUE(outboxRows(db).empty());
}

TEST_F(HubNode, EntriesBeforeAMalformedOneStayQueuedAndThoseAfterItAreNot)
{
    struct Case
    {
        const char *label;
        Json malformed;
        const char *message;
    };
    // The length 10 is needed: "first", the NUL and "copy" make 5 + 1 + 4 bytes. Without it the
    // string would end at the NUL and become "first", a mere duplicate of the entry before it.
    const Case cases[] = {
        {"no uuid", {{"type", "order.created"}}, "operations[2]: missing uuid"},
        // SQLite cut such a key at its NUL: the push failed whole and nothing after it was ever queued.
        {"a uuid holding a NUL", {{"uuid", std::string("first\0copy", 10)}, {"type", "order.created"}},
         "operations[2]: uuid holds a control character"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Emptied for each case, otherwise the rows of the previous one would make the check for
        // two rows meaningless.
        executeSql(db, u"DELETE FROM outbox"_s);
        const Json body = {{"operations", {operation("first"), operation("second"), c.malformed, operation("fourth")}}};
        const HttpAnswer answer = push(QByteArray::fromStdString(body.dump()));
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.body, (Json{{"message", c.message}}));
        // A 500 does not mean that nothing was stored: entries 0 and 1 were queued before entry 2
        // failed, and "fourth" was never reached.
        const auto rows = outboxRows(db);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].operationUuid, u"first"_s);
        EXPECT_EQ(rows[1].operationUuid, u"second"_s);
    }

    // The client relays its queue again once the entry is mended: the first two are duplicates.
    const Json mended = {{"operations", {operation("first"), operation("second"), operation("third"),
                                         operation("fourth")}}};
    // Four accepted: "first" and "second" are already there, "third" and "fourth" are new, which
    // leaves four rows and not six.
    EXPECT_EQ(push(QByteArray::fromStdString(mended.dump())).body, (Json{{"accepted", 4}}));
    EXPECT_EQ(outboxRows(db).size(), 4u);
}

// A failure of the hub itself was answered with its text: the database's SQL ("database or disk is
// full (INSERT INTO \"outbox\" ...") or the data folder's path reached the peer. The peer gets a
// plain reason; the log keeps the detail.
TEST_F(HubNode, AFailureOfTheHubItselfIsAnsweredPlainlyAndItsDetailIsLogged)
{
    // The file is a name inside the temporary folder or an absolute path. An empty damage means no
    // SQL is run first, and detail is the text the log must hold.
    struct Case
    {
        const char *label;
        QString file;
        QString damage;
        QString detail;
    };
    // The folder "gone" is never created, and SQLite does not create folders, so the database
    // can't be opened.
    const QString missing = dir.filePath(u"gone/tillo_zanto.sqlite"_s);
    // The trigger aborts each insert with the text of a full disk, which gives that failure
    // without filling one.
    const Case cases[] = {
        {"the disk is full", u"full.sqlite"_s,
         u"CREATE TRIGGER full BEFORE INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s,
         u"database or disk is full"_s},
        {"the outbox is gone", u"dropped.sqlite"_s, u"DROP TABLE outbox"_s, u"no such table: outbox"_s},
        {"the data folder is missing", missing, QString(), u"Cannot open the database "_s + missing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = QFileInfo(c.file).isAbsolute() ? c.file : dir.filePath(c.file);
        // The path is captured by value because the function is called when the file is opened,
        // not here. With the missing folder the failure must come out of the push, after the hub
        // has started.
        ZantoDatabase refusing{std::make_unique<DatabaseConnection>([path] { return path; })};
        if (!c.damage.isEmpty())
            executeSql(refusing, c.damage);
        OutboxRepository refusingOutbox{refusing};
        P2PNodeOptions options;
        options.bindAddress = kNodeHubAddress;
        options.port = 0;
        P2PNode hub(refusingOutbox, u"hub-uuid"_s, u"Caisse"_s, u"hub"_s, options);
        const quint16 hubPort = hub.start(QString::fromUtf8(kSecret));
        ASSERT_NE(hubPort, 0);

        // Capturing starts once the hub is running, so the count below covers the push alone.
        LogCapture log("zanto.p2p.node");
        // Built by hand because push() sends to the fixture's node, whose database is intact.
        const HttpAnswer answer =
            httpRequest("POST", QUrl(u"http://127.0.0.2:%1/p2p/push"_s.arg(hubPort)), {{"X-P2P-Secret", kSecret}},
                        QByteArray::fromStdString(Json{{"operations", {operation("a")}}}.dump()));
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.body, (Json{{"message", "Erreur interne du hub."}}));
        // Exactly once: the detail must reach the log, and one failure must not be logged twice.
        EXPECT_EQ(log.count(c.detail), 1) << log.text().toStdString();
        EXPECT_FALSE(log.text().contains(QString::fromUtf8(kSecret)));
        // Stopped before its database is closed, so no request can reach a closed one.
        hub.stop();
        refusing.close();
    }
}

TEST_F(HubNode, ABodyOverTheCapIsRefused)
{
    Json big = operation("a");
    // The note alone is as long as the cap, so the JSON around it takes the body over.
    big["payload"]["note"] = std::string(P2PNodeOptions::defaultMaxBodyBytes, 'x');
    const HttpAnswer answer = push(QByteArray::fromStdString(Json{{"operations", {big}}}.dump()));
    // Only success is ruled out; which error comes back, if there is an answer at all, is left
    // open.
    EXPECT_NE(answer.status, 200);
    EXPECT_TRUE(outboxRows(db).empty());
    // The node still serves the next request.
    EXPECT_EQ(push(R"({"operations":[]})").status, 200);
}

TEST_F(HubNode, StopFreesThePortAndAPortInUseFailsTheStart)
{
    node->stop();
    // A second stop must do no harm.
    node->stop();
    EXPECT_FALSE(node->isListening());
    // Status 0 stands for no HTTP answer at all, as opposed to an error sent by a node.
    EXPECT_EQ(httpRequest("GET", url(u"/p2p/ping"_s)).status, 0);
    QTcpServer holder;
    // Listening on the port the node had shows that it was released, and keeps it taken for the
    // start below.
    ASSERT_TRUE(holder.listen(kNodeHubAddress, port));

    P2PNodeOptions options;
    options.bindAddress = kNodeHubAddress;
    options.port = port;
    P2PNode second(outbox, u"hub-uuid"_s, u"Caisse"_s, u"hub"_s, options);
    EXPECT_THROW(second.start(QString::fromUtf8(kSecret)), PeerNetworkError);
    EXPECT_FALSE(second.isListening());
    // After a failed start, port() still gives the configured number.
    EXPECT_EQ(second.port(), port);
}
