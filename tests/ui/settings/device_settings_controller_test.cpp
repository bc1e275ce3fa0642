/*
 * Runs the device settings controller over real HTTP against a fake scale or scanner bridge on the
 * loopback interface. A rig puts settings rows into an in-memory store, opens a controller on
 * them, and a fast poll timer then asks the bridge while the test waits for the displayed reading.
 * The bridge builds each answer when the request arrives, so a test can change its behaviour
 * between polls. That something does not happen is shown by letting several ticks or further
 * requests go by before checking.
 */
#include "ui/settings/device_settings_controller.h"

#include "core/clock.h"
#include "core/http_client_factory.h"
#include "data/local/settings_repository.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/memory_secure_store.h"
#include "support/loopback_http_proxy.h"
#include "support/memory_sync_state_store.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A scale or scanner bridge on 127.0.0.1: answers every GET with the body set, or holds the
// connection without answering while stalled. Records the paths asked for.
class FakeBridge final : public QTcpServer
{
public:
    QByteArray body = "{}";
    int status = 200;
    bool stalled = false;
    QStringList paths;
    // Connections accepted and not yet disconnected, which lets a test see a request end even when
    // its controller no longer exists.
    int open = 0;

    FakeBridge()
    {
        // Port 0 makes the system choose a free port, which origin() then reports, so tests don't
        // compete for a fixed one.
        listen(QHostAddress(QHostAddress::LocalHost), 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Empties the queue on each signal, so that no waiting connection is left without its
            // handlers.
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++open;
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    --open;
                    // The socket is still emitting its signal here, so it is deleted later from
                    // the event loop rather than on the spot.
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray request = socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
                    // The second word of the request line is the path: "GET /weight HTTP/1.1"
                    // gives "/weight". value(1) yields an empty array instead of failing when the
                    // line has no second word.
                    paths << QString::fromUtf8(line.value(1));
                    // Checked after the path is recorded, so requests that never get an answer are
                    // counted too.
                    if (stalled)
                        return;
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\nContent-Length: " + QByteArray::number(body.size())
                                  + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
            }
        });
    }

    [[nodiscard]] QString origin() const { return u"http://127.0.0.1:%1"_s.arg(serverPort()); }
};

// Waits for that many ticks of the controller's poll.
bool ticksPass(const DeviceSettingsController &controller, int ticks)
{
    // The spy starts at zero, so earlier ticks don't count. The timer keeps firing even when a
    // tick sends no request, which is what makes this usable for showing that nothing was asked.
    QSignalSpy ticked(&controller.pollTimer(), &QTimer::timeout);
    return waitUntil([&] { return ticked.size() >= ticks; });
}

// The repository is built from the table and the secret store, so those are declared first.
// Controllers are handed the repository and the factory, so the rig has to outlive every
// controller it opens.
struct DeviceRig
{
    MemorySyncStateStore table;
    MemorySecureStore secrets;
    SettingsRepository settings{table, secrets, SystemClock::instance(), [] { return QString(); }};
    HttpClientFactory factory;
    // A tick every 20 ms against time-outs of 300 and 400 ms: a stalled request spans at least 300
    // / 20 = 15 ticks, enough to notice overlapping requests.
    DeviceBridgeTiming timing{20ms, 300ms, 400ms};

    std::unique_ptr<DeviceSettingsController> open(DeviceKind kind)
    {
        auto controller = std::make_unique<DeviceSettingsController>(kind, settings, factory, timing);
        await(controller->load());
        return controller;
    }

    // Puts the rows straight into the store without going through the controller's setters. Call
    // it before open(), whose load reads them.
    void bridge(DeviceKind kind, const QString &url)
    {
        const QString prefix = kind == DeviceKind::Scale ? u"zanto_scale_"_s : u"zanto_scanner_"_s;
        table.rows.insert(prefix + u"enabled"_s, u"1"_s);
        table.rows.insert(prefix + u"mode"_s, u"bridge"_s);
        table.rows.insert(prefix + u"bridge_url"_s, url);
    }
};

bool readingBecomes(DeviceSettingsController &controller, const QString &reading)
{
    return waitUntil([&] { return controller.reading() == reading; });
}

} // namespace

TEST(DeviceSettingsController, ProductionTimingIsOneSecondWithATwoSecondConnection)
{
    const DeviceBridgeTiming timing;
    EXPECT_EQ(timing.pollInterval, 1000ms);
    EXPECT_EQ(timing.connectTimeout, 2000ms);
    // The exact value is left open, but it must not be zero: Qt takes a zero transfer time-out as
    // none, and a stalled bridge could then hold its request indefinitely.
    EXPECT_GT(timing.transferTimeout, 0ms);
}

TEST(DeviceSettingsController, ShowsTheLiveWeightFromTheScaleBridge)
{
    DeviceRig rig;
    FakeBridge bridge;
    bridge.body = R"({"weight":1.25,"unit":"kg","status":"stable"})";
    rig.bridge(DeviceKind::Scale, bridge.origin() + u"/"_s);
    auto controller = rig.open(DeviceKind::Scale);
    EXPECT_TRUE(controller->isPolling());
    ASSERT_TRUE(readingBecomes(*controller, u"1.25 kg (stable)"_s)) << controller->reading().toStdString();
    // The address is taken as typed; the HTTP layer sends one slash for the doubled one.
    EXPECT_TRUE(bridge.paths.first().endsWith(u"/weight"_s)) << bridge.paths.first().toStdString();

    // Absent or null unit and status read as empty; a body that is not an object changes nothing.
    bridge.body = R"({"weight":"0.500","unit":null})";
    // The text is weight, space, unit, space and the status in brackets, so an empty unit leaves
    // two spaces in a row. A weight sent as a string is shown unchanged, trailing zeros included.
    ASSERT_TRUE(readingBecomes(*controller, u"0.500  ()"_s)) << controller->reading().toStdString();
    bridge.body = R"([1,2])";
    const int asked = bridge.paths.size();
    // Requests do not overlap, so a third new one means that the answers to the first two, both
    // carrying the list, have been handled.
    ASSERT_TRUE(waitUntil([&] { return bridge.paths.size() > asked + 2; }));
    EXPECT_EQ(controller->reading(), u"0.500  ()"_s);

    // Errors and undecodable answers read "indisponible"; the next good answer replaces it.
    bridge.status = 503;
    ASSERT_TRUE(readingBecomes(*controller, u"indisponible"_s));
    bridge.status = 200;
    bridge.body = "not json";
    bridge.paths.clear();
    // The reading already says "indisponible", so waiting for that text would prove nothing. A
    // second request since the list was cleared shows that an undecodable answer has been
    // processed.
    ASSERT_TRUE(waitUntil([&] { return bridge.paths.size() > 1; }));
    EXPECT_EQ(controller->reading(), u"indisponible"_s);
    bridge.body = R"({"weight":2})";
    ASSERT_TRUE(readingBecomes(*controller, u"2  ()"_s));
}

TEST(DeviceSettingsController, ScannerKeepsItsLastCodeUntilANewOneArrives)
{
    DeviceRig rig;
    FakeBridge bridge;
    // The code arrives as a JSON number too large for 32 bits and must be shown with all its
    // digits, without rounding or an exponent.
    bridge.body = R"({"code":6111234567890})";
    rig.bridge(DeviceKind::Scanner, bridge.origin());
    auto controller = rig.open(DeviceKind::Scanner);
    ASSERT_TRUE(readingBecomes(*controller, u"6111234567890"_s));
    EXPECT_EQ(bridge.paths.first(), u"/scan"_s);
    // An empty, a missing and a null code all mean that nothing was scanned, so the previous code
    // stays on display.
    for (const QByteArray &body : {QByteArray(R"({"code":""})"), QByteArray(R"({})"), QByteArray(R"({"code":null})")}) {
        bridge.body = body;
        const int asked = bridge.paths.size();
        ASSERT_TRUE(waitUntil([&] { return bridge.paths.size() > asked + 2; }));
        EXPECT_EQ(controller->reading(), u"6111234567890"_s) << body.toStdString();
    }
    bridge.body = R"({"code":"ABC-12"})";
    ASSERT_TRUE(readingBecomes(*controller, u"ABC-12"_s));
}

TEST(DeviceSettingsController, AnUnreachableBridgeReadsUnavailable)
{
    DeviceRig rig;
    quint16 freePort = 0;
    {
        // The probe obtains a free port and the end of the scope closes it again, leaving a port
        // number on which nothing listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        freePort = probe.serverPort();
    }
    rig.bridge(DeviceKind::Scale, u"http://127.0.0.1:%1"_s.arg(freePort));
    auto controller = rig.open(DeviceKind::Scale);
    ASSERT_TRUE(readingBecomes(*controller, u"indisponible"_s));

    // Only http and https addresses are asked.
    rig.bridge(DeviceKind::Scanner, u"file:///etc/passwd"_s);
    auto scanner = rig.open(DeviceKind::Scanner);
    ASSERT_TRUE(readingBecomes(*scanner, u"indisponible"_s));
}

TEST(DeviceSettingsController, TheBridgeIsAskedThroughTheProcessProxy)
{
    DeviceRig rig;
    FakeBridge bridge;
    bridge.body = R"({"weight": 0.5, "unit": "kg", "status": "stable"})";
    LoopbackHttpProxy proxy;
    ASSERT_TRUE(proxy.start());
    rig.factory.installHttpOverrides(u"127.0.0.1:"_s + QString::number(proxy.serverPort()));
    rig.bridge(DeviceKind::Scale, bridge.origin());
    auto controller = rig.open(DeviceKind::Scale);
    ASSERT_TRUE(readingBecomes(*controller, u"0.5 kg (stable)"_s));
    // The reading would look the same if the bridge had been asked directly; the proxy's own log
    // is what tells the two routes apart.
    ASSERT_FALSE(proxy.requestLines().isEmpty());
    EXPECT_TRUE(proxy.requestLines().first().contains("/weight")) << proxy.requestLines().first().toStdString();

    // A proxy that cannot be reached: the reading fails, as the sales screen's would; nothing
    // goes to the bridge directly instead.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        closedPort = probe.serverPort();
    }
    rig.factory.installHttpOverrides(u"127.0.0.1:"_s + QString::number(closedPort));
    // The first controller has to be quiet before the requests are counted. One still on its way
    // through the working proxy could otherwise reach the bridge afterwards and upset the
    // comparison below.
    controller->stopPolling();
    ASSERT_TRUE(waitUntil([&] { return !controller->isRequestInFlight(); }));
    controller.reset();
    const qsizetype asked = bridge.paths.size();
    auto blocked = rig.open(DeviceKind::Scale);
    ASSERT_TRUE(readingBecomes(*blocked, u"indisponible"_s));
    EXPECT_EQ(bridge.paths.size(), asked);
}

TEST(DeviceSettingsController, ASlowBridgeIsNotAskedAgainUntilItsRequestEnds)
{
    DeviceRig rig;
    FakeBridge bridge;
    bridge.stalled = true;
    rig.bridge(DeviceKind::Scale, bridge.origin());
    auto controller = rig.open(DeviceKind::Scale);
    ASSERT_TRUE(waitUntil([&] { return controller->isRequestInFlight(); }));
    // Several ticks pass (20 ms each) while the request stalls: still one request.
    ASSERT_TRUE(ticksPass(*controller, 5));
    EXPECT_EQ(bridge.paths.size(), 1);
    // The transfer time-out ends it, and the next tick asks again.
    ASSERT_TRUE(readingBecomes(*controller, u"indisponible"_s));
    ASSERT_TRUE(waitUntil([&] { return bridge.paths.size() >= 2; }));
    // A third request may start before the count is read, hence the small margin. Asking at every
    // tick would have given far more during a single time-out.
    EXPECT_LE(bridge.paths.size(), 3);
}

TEST(DeviceSettingsController, NoRequestUnlessEnabledInBridgeModeWithAnAddress)
{
    DeviceRig rig;
    FakeBridge bridge;
    // Enabled and with a valid address, so the mode is the one condition that is not met.
    rig.table.rows.insert(u"zanto_scale_enabled"_s, u"1"_s);
    rig.table.rows.insert(u"zanto_scale_mode"_s, u"serial"_s);
    rig.table.rows.insert(u"zanto_scale_bridge_url"_s, bridge.origin());
    auto controller = rig.open(DeviceKind::Scale);
    EXPECT_EQ(controller->mode(), u"usb"_s) << "an unknown stored mode reads as usb";
    ASSERT_TRUE(ticksPass(*controller, 5));
    EXPECT_TRUE(bridge.paths.isEmpty());
    EXPECT_EQ(controller->reading(), u"—"_s);

    // A change takes effect at the next tick, and is stored at once.
    await(controller->setMode(u"bridge"_s));
    EXPECT_EQ(rig.table.rows.value(u"zanto_scale_mode"_s), u"bridge"_s);
    ASSERT_TRUE(waitUntil([&] { return !bridge.paths.isEmpty(); }));
    await(controller->setEnabled(false));
    EXPECT_EQ(rig.table.rows.value(u"zanto_scale_enabled"_s), u"0"_s);
    // A request sent before the switch went off ends first.
    ASSERT_TRUE(waitUntil([&] { return !controller->isRequestInFlight(); }));
    // Counted after the last request has ended, so that any increase would come from a tick that
    // ignored the switch.
    const int asked = bridge.paths.size();
    ASSERT_TRUE(ticksPass(*controller, 5));
    EXPECT_EQ(bridge.paths.size(), asked);
    await(controller->setEnabled(true));
    // The device is enabled and in bridge mode again, so an address of nothing but spaces is now
    // what holds the requests back.
    await(controller->setBridgeUrl(u"   "_s));
    ASSERT_TRUE(ticksPass(*controller, 5));
    EXPECT_EQ(bridge.paths.size(), asked);
}

TEST(DeviceSettingsController, SearchingPortsFillsOnlyABlankPort)
{
    EXPECT_EQ(DeviceSettingsController::portCandidates().size(), 20);
    EXPECT_EQ(DeviceSettingsController::portCandidates().at(10), u"/dev/ttyACM0"_s);

    DeviceRig rig;
    auto controller = rig.open(DeviceKind::Scale);
    // The port is blank at this point, so the search fills in the first candidate, /dev/ttyUSB0,
    // and stores it as well.
    EXPECT_EQ(await(controller->scanPorts()),
              u"Ports testés: /dev/ttyUSB0, /dev/ttyUSB1, /dev/ttyUSB2, /dev/ttyUSB3"_s);
    EXPECT_EQ(controller->port(), u"/dev/ttyUSB0"_s);
    EXPECT_EQ(rig.table.rows.value(u"zanto_scale_port"_s), u"/dev/ttyUSB0"_s);
    EXPECT_FALSE(controller->isSearching());

    auto scanner = rig.open(DeviceKind::Scanner);
    // The controller keeps the text as typed, spaces included, while the stored value is trimmed.
    // The search then leaves both alone because the port is not blank.
    await(scanner->setPort(u" /dev/input/event3 "_s));
    EXPECT_FALSE(await(scanner->scanPorts()).isEmpty());
    EXPECT_EQ(scanner->port(), u" /dev/input/event3 "_s);
    EXPECT_EQ(rig.table.rows.value(u"zanto_scanner_port"_s), u"/dev/input/event3"_s);
}

TEST(DeviceSettingsController, AClosedPageDropsTheAnswerOfARequestInFlight)
{
    DeviceRig rig;
    FakeBridge bridge;
    bridge.stalled = true;
    rig.bridge(DeviceKind::Scanner, bridge.origin());
    auto controller = rig.open(DeviceKind::Scanner);
    // Both conditions are needed: the request has arrived and its connection is still open, so the
    // controller is destroyed while an answer is due. The stalled bridge never hangs up by itself,
    // so the count falls back to zero only when the client's side ends the connection.
    ASSERT_TRUE(waitUntil([&] { return bridge.paths.size() == 1 && bridge.open == 1; }));
    controller.reset();
    // The request ends on its time-out without touching the page that is gone.
    ASSERT_TRUE(waitUntil([&] { return bridge.open == 0; }));
}
