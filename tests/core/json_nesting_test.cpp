/*
 * Checks that JSON from outside is refused by its nesting depth before it can exhaust a small
 * stack. The scan is tested on its own first, then through the callers that depend on it: stored
 * payloads, discovery beacons and server answers. Those run inside onSmallStack, where unbounded
 * recursion would crash the test program instead of failing an expectation.
 */
#include "core/http_client_factory.h"
#include "core/outside_json.h"
#include "core/zanto_api.h"
#include "data/p2p/p2p_discovery.h"
#include "demo/fake_back_office.h"
#include "support/await.h"

#include <QEventLoop>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A depth of 3 around "1" gives [[[1]]].
QByteArray nestedLists(int depth, const QByteArray &inside = {})
{
    return QByteArray(depth, '[') + inside + QByteArray(depth, ']');
}

// Runs `work` on a thread with Windows' default stack of 1 MiB, serving this thread's events
// (a fake server living here) until it ends.
void onSmallStack(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(1024 * 1024);
    QEventLoop loop;
    // The signal comes from the worker thread, so quit is queued to this one and still takes
    // effect if the work ends before exec() starts.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    // finished is emitted shortly before the thread's real end; wait() covers the rest.
    thread->wait();
}

} // namespace

TEST(JsonNesting, TheScanCountsOnlyBracketsOutsideStrings)
{
    struct Case
    {
        const char *name;
        QByteArray text;
        int limit;
        bool within;
    };
    // Objects and lists count alike, so the flat case reaches 3. In the escaped backslash case the
    // string closes after its two backslashes, and the object plus two lists make 3 against a
    // limit of 2.
    const std::vector<Case> cases = {
        {"flat", R"({"a":[1,2,{"b":3}]})", 3, true},
        {"one level too deep", R"({"a":[1,2,{"b":[3]}]})", 3, false},
        {"brackets inside a string", R"({"a":"[[[[[[{{{{"})", 1, true},
        {"escaped quote inside a string", R"({"a":"\"[[[[","b":1})", 1, true},
        {"escaped backslash ends the string", R"({"a":"\\",  "b":[[1]]})", 2, false},
        {"unbalanced closers", "]]]]{}", 1, true},
        {"not JSON at all", "[[[[x", 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonNestingWithin(c.text, c.limit), c.within);
    }
    // Without a second argument the limit is kMaxJsonDepth, and it is inclusive: that depth passes
    // and one more does not.
    EXPECT_TRUE(jsonNestingWithin(nestedLists(kMaxJsonDepth)));
    EXPECT_FALSE(jsonNestingWithin(nestedLists(kMaxJsonDepth + 1)));
    EXPECT_EQ(parseOutsideJson(nestedLists(3, "1")), Json::parse("[[[1]]]"));
    EXPECT_TRUE(parseOutsideJson(nestedLists(kMaxJsonDepth + 1)).is_discarded());
}

// At 60000 levels a stack of 1 MiB leaves about 17 bytes a level, far less than a recursive call
// needs, so the text has to be refused before anything descends into it.
TEST(JsonNesting, DeepOutsideJsonIsRefusedOnAOneMegabyteStack)
{
    bool discarded = false;
    std::optional<PeersCompanion> peer;
    onSmallStack([&] {
        // A stored payload of 120 KB and a beacon of 16 KB.
        discarded = parseOutsideJson(nestedLists(60000)).is_discarded();
        const QByteArray beacon = R"({"app":"tillozanto","uuid":"x","port":8765,"deep":)" + nestedLists(8000) + "}";
        peer = P2PDiscovery::peerFromBeacon(beacon, QHostAddress(u"127.0.0.2"_s), QDateTime::currentDateTimeUtc(),
                                            u"own"_s);
    });
    EXPECT_TRUE(discarded);
    EXPECT_FALSE(peer);
}

TEST(JsonNesting, ADeepServerAnswerFailsTheCallOnAOneMegabyteStack)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    server.overrideAll(FakeReply::raw(R"({"menus":)" + nestedLists(60000) + "}"));
    HttpClientFactory factory;
    QString failure;
    onSmallStack([&] {
        ZantoApiOptions options;
        options.factory = &factory;
        options.versionReader = []() -> std::optional<QString> { return u"1.0.0"_s; };
        const auto none = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        // Built inside the lambda so that the answer is handled on the small stack, while the
        // server stays on the test's thread and is served by the loop in onSmallStack.
        ZantoApi api(AppConfig{server.origin()}, none, none, options);
        // Caught here because an exception that escapes a thread's function ends the whole
        // program; the text is carried out in failure and checked after the thread has ended.
        try {
            await(api.bootstrap());
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = u"other"_s;
        }
    });
    EXPECT_TRUE(failure.contains(u"nests too deeply"_s)) << failure.toStdString();
}
