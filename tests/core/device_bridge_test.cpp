/*
 * Asks a DeviceBridge for a weight from a fake server and checks which answers come through
 * decoded and which count as unreadable, represented by a discarded Json. BridgeRig wires the two
 * together and collects what the answered signal delivers, so a test can also count answers. The
 * bridge holds one request at a time, which is why askOnce waits for its answer before the next
 * case begins.
 */
#include "core/device_bridge.h"

#include "core/http_client_factory.h"
#include "demo/fake_back_office.h"
#include "support/wait_until.h"
#include "support/io_wait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct BridgeRig
{
    BridgeRig()
    {
        EXPECT_TRUE(server.start());
        QObject::connect(&bridge, &DeviceBridge::answered, &bridge,
                         [this](const Json &answer) { answers.push_back(answer); });
    }

    // Asks once and waits for the answer.
    Json askOnce(const QString &address)
    {
        // Comparing with the earlier count picks out the new answer, even one emitted from inside
        // ask() before the wait begins.
        const size_t before = answers.size();
        bridge.ask(address);
        EXPECT_TRUE(waitUntil([&] { return answers.size() > before; }));
        // Json() is null, not discarded, so a missing answer cannot pass for an unreadable one.
        return answers.size() > before ? answers.back() : Json();
    }

    FakeBackOffice server;
    // Must stay above bridge: members are built in order of declaration, and the bridge's
    // initialiser uses the factory.
    HttpClientFactory factory;
    // Scaled with the build: a slow one must not turn a prompt answer into a silence.
    DeviceBridge bridge{factory, u"/weight"_s,
                        RequestLimits{std::chrono::milliseconds(ioWait(2000)), std::chrono::milliseconds(ioWait(1000))}};
    std::vector<Json> answers;
};

} // namespace

TEST(DeviceBridge, AnswersTheDecodedBodyOrUnreadable)
{
    BridgeRig rig;
    struct Case
    {
        const char *name;
        FakeReply reply;
        Json expected; // discarded: unreadable
    };
    const Json unreadable(Json::value_t::discarded);
    // The oversized weight has maxAnswerBytes digits on its own, so the quotes and braces around
    // it push the body past the limit.
    const Case cases[] = {
        {"an object", FakeReply::json(Json{{"weight", 1.5}, {"unit", "kg"}}), Json{{"weight", 1.5}, {"unit", "kg"}}},
        {"a list", FakeReply::json(Json::array({1, 2})), Json::array({1, 2})},
        {"not JSON", FakeReply::raw("1,5 kg"), unreadable},
        {"a failure status", FakeReply::json(Json{{"weight", 1}}, 500), unreadable},
        {"too large", FakeReply::json(Json{{"weight", std::string(DeviceBridge::maxAnswerBytes, '9')}}), unreadable},
        {"no answer in time", FakeReply::stall(), unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.overrideRoute("GET", u"/outside/weight"_s, c.reply);
        const Json answer = rig.askOnce(u"  "_s + rig.server.origin() + u" "_s);
        // Discarded values do not compare equal, not even to each other, so that state is compared
        // first and the contents only for readable answers.
        EXPECT_EQ(answer.is_discarded(), c.expected.is_discarded());
        if (!c.expected.is_discarded())
            EXPECT_EQ(answer, c.expected);
        EXPECT_FALSE(rig.bridge.isWaiting());
    }
    EXPECT_EQ(rig.bridge.requestCount(), int(std::size(cases)));
}

// In turn: empty, no scheme, a scheme other than http, and no host. Each must still emit an
// answer, since askOnce waits for one.
TEST(DeviceBridge, AnAddressThatIsNoWebAddressIsUnreadableWithoutARequest)
{
    BridgeRig rig;
    for (const QString &address : {u""_s, u"192.168.1.20:8080"_s, u"ftp://127.0.0.1:21"_s, u"http://"_s}) {
        SCOPED_TRACE(address.toStdString());
        EXPECT_TRUE(rig.askOnce(address).is_discarded());
    }
    EXPECT_EQ(rig.bridge.requestCount(), 0);
    EXPECT_TRUE(rig.server.requests().isEmpty());
}

TEST(DeviceBridge, OneRequestAtATimeAndACancelledAnswerIsDropped)
{
    BridgeRig rig;
    rig.server.overrideRoute("GET", u"/outside/weight"_s, FakeReply::stall());
    rig.bridge.ask(rig.server.origin());
    ASSERT_TRUE(rig.bridge.isWaiting());
    rig.bridge.ask(rig.server.origin());
    EXPECT_EQ(rig.bridge.requestCount(), 1);

    rig.bridge.cancel();
    EXPECT_FALSE(rig.bridge.isWaiting());
    // Changed only after the cancel, so a weight of 2 can come only from the new request.
    rig.server.overrideRoute("GET", u"/outside/weight"_s, FakeReply::json(Json{{"weight", 2}}));
    EXPECT_EQ(rig.askOnce(rig.server.origin()), (Json{{"weight", 2}}));
    // The cancelled request ended without a word: the one answer is the second request's.
    EXPECT_EQ(rig.answers.size(), 1u);
}
