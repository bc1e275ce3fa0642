/*
 * Checks how printers are found: paired Bluetooth devices come from the platform channel, network
 * ones from probing the neighbours of the terminal's own addresses. FixedInterfaces and
 * ScriptedChannel replace the two sources, so a test decides which addresses and answers exist and
 * can make either source fail. The address list is tested first as a pure function, then a whole
 * scan runs over loopback hosts, and then the failure paths must end in empty lists.
 */
#include "printing/printer_discovery.h"
#include "printing/printer_channel.h"

#include "core/errors.h"
#include "support/await.h"
#include "support/fake_printer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Each inner list holds the addresses of one interface. With fail set, the lister throws, as a
// system query might.
class FixedInterfaces final : public NetworkInterfaceLister
{
public:
    explicit FixedInterfaces(QList<QStringList> addresses, bool fail = false)
        : _addresses(std::move(addresses)), _fail(fail)
    {
    }
    QList<QStringList> addresses() const override
    {
        if (_fail)
            throw std::runtime_error("no interfaces");
        return _addresses;
    }

private:
    QList<QStringList> _addresses;
    bool _fail;
};

// Answers each method from a table; a method missing from it fails like a missing handler.
class ScriptedChannel final : public PrinterChannel
{
public:
    std::map<QString, Json> answers;
    QStringList calls;
    QCoro::Task<Json> invokeMethod(QString method, Json) override
    {
        // The name is recorded before the lookup, so calls that fail are logged too. The throw
        // happens inside a coroutine and therefore reaches the caller when the task is awaited.
        calls << method;
        const auto found = answers.find(method);
        if (found == answers.end())
            throw ZantoError(u"No implementation found for method "_s + method);
        co_return found->second;
    }
};

} // namespace

TEST(PrinterDiscoveryTest, CandidatesCoverEveryOtherHostOfEachIpv4Network)
{
    // A /24 has 254 host addresses, and leaving out the terminal's own makes 253. Index 8 holds .9
    // and index 9 holds .11 because .10 is the gap.
    const QStringList own10 = PrinterDiscovery::candidates({{u"192.168.1.10"_s}});
    ASSERT_EQ(own10.size(), 253);
    EXPECT_EQ(own10.first(), u"192.168.1.1"_s);
    EXPECT_EQ(own10.at(8), u"192.168.1.9"_s);
    EXPECT_EQ(own10.at(9), u"192.168.1.11"_s);
    EXPECT_EQ(own10.last(), u"192.168.1.254"_s);

    // Two addresses of one /24 contribute it once, and each own address is a candidate of the other.
    const QStringList twice = PrinterDiscovery::candidates({{u"10.0.0.5"_s}, {u"fe80::1"_s, u"10.0.0.7"_s}});
    // The first interface leaves out .5 and the second .7; each one fills the other's gap, so the
    // merged list has all 254 hosts without repeats.
    EXPECT_EQ(twice.size(), 254);
    EXPECT_TRUE(twice.contains(u"10.0.0.5"_s));
    EXPECT_TRUE(twice.contains(u"10.0.0.7"_s));

    // Loopback, link-local and IPv6 addresses offer no network worth scanning.
    EXPECT_TRUE(PrinterDiscovery::candidates({{u"127.0.0.1"_s, u"169.254.3.4"_s, u"::1"_s, u"fe80::2"_s}}).isEmpty());
    // The first three parts are enough to name the network. The unreadable last part matches no
    // host, so nothing is left out and all 254 remain.
    EXPECT_EQ(PrinterDiscovery::candidates({{u"172.16.4.x"_s}}).size(), 254);

    // The first network fills indexes 0 to 252, so the second one starts at 253: networks keep the
    // order of the interfaces.
    const QStringList ordered = PrinterDiscovery::candidates({{u"10.1.2.3"_s}, {u"10.9.9.9"_s}});
    EXPECT_EQ(ordered.at(252), u"10.1.2.254"_s);
    EXPECT_EQ(ordered.at(253), u"10.9.9.1"_s);
}

TEST(PrinterDiscoveryTest, ScanFindsLoopbackPrintersInCandidateOrder)
{
    // Printers on chosen loopback hosts, sharing one port that stands for 9100.
    FakePrinter late;
    // The first printer picks a free port and the two others reuse its number on other 127.0.1.x
    // hosts, which needs a system that answers on the whole loopback range, as Linux does. The
    // higher address starts first, so the order of the result cannot come from the order of
    // starting.
    ASSERT_TRUE(late.start(QHostAddress(u"127.0.1.200"_s)));
    const quint16 port = late.serverPort();
    FakePrinter early;
    ASSERT_TRUE(early.start(QHostAddress(u"127.0.1.7"_s), port));
    FakePrinter ownHost;
    ASSERT_TRUE(ownHost.start(QHostAddress(u"127.0.1.1"_s), port));

    ScriptedChannel channel;
    // An entry with an empty name takes its address as name; one without an address and one that
    // is not an object are dropped.
    channel.answers[u"listBluetoothPrinters"_s] = Json::parse(
        R"([{"name":"","address":"AA:BB"},{"name":"Cuisine","address":"CC:DD"},{"name":"Sans adresse"},"junk"])");
    const FixedInterfaces interfaces({{u"127.0.0.1"_s, u"127.0.1.1"_s, u"::1"_s}});
    PrinterDiscovery::Options options;
    options.port = port;
    options.probeTimeout = 2000ms; // refusals on loopback come back at once
    // The scan covers 253 hosts in batches of 32, the default, which makes 8 batches; hence the
    // long limit on the wait.
    const QList<DiscoveredPrinter> found = await(PrinterDiscovery(channel, interfaces, options).discover(), 60000);

    const QList<DiscoveredPrinter> expected = {
        {u"bluetooth"_s, u"AA:BB"_s, std::nullopt, std::nullopt, u"AA:BB"_s, u"paired"_s},
        {u"bluetooth"_s, u"Cuisine"_s, std::nullopt, std::nullopt, u"CC:DD"_s, u"paired"_s},
        {u"network"_s, u"127.0.1.7"_s, u"127.0.1.7"_s, int(port), std::nullopt, u"scan"_s},
        {u"network"_s, u"127.0.1.200"_s, u"127.0.1.200"_s, int(port), std::nullopt, u"scan"_s},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(ownHost.accepted(), 0); // the terminal's own address is never probed
    EXPECT_EQ(channel.calls, QStringList{u"listBluetoothPrinters"_s}); // no permission request
    // The text is compared whole, which fixes the order of the keys and shows that empty optionals
    // are left out and not written as null.
    EXPECT_EQ(found.at(2).toJson().dump(),
              R"({"type":"network","name":"127.0.1.7","host":"127.0.1.7","port":)" + std::to_string(port)
                  + R"(,"source":"scan"})");
    EXPECT_EQ(found.at(0).toJson().dump(), R"({"type":"bluetooth","name":"AA:BB","address":"AA:BB","source":"paired"})");
}

TEST(PrinterDiscoveryTest, FailuresGiveEmptyListsAndNeverRaise)
{
    ScriptedChannel missing;
    // With no scripted answer and no interface list, both sources fail in the same call.
    const FixedInterfaces failing({}, true);
    EXPECT_TRUE(await(PrinterDiscovery(missing, failing).discover()).isEmpty());
    EXPECT_TRUE(await(PrinterDiscovery(missing, failing).bluetoothPrinters()).isEmpty());
    EXPECT_TRUE(await(PrinterDiscovery(PrinterChannel::unavailable(), failing).bluetoothPrinters()).isEmpty());

    ScriptedChannel notAList;
    // An object where a list is expected counts as no printers.
    notAList.answers[u"listBluetoothPrinters"_s] = Json::object();
    EXPECT_TRUE(await(PrinterDiscovery(notAList, failing).discover()).isEmpty());

    // A refused permission still lists what the channel returns.
    ScriptedChannel refused;
    refused.answers[u"requestBluetoothPermission"_s] = false;
    refused.answers[u"listBluetoothPrinters"_s] = Json::parse(R"([{"name":"Bar","address":"EE:FF"}])");
    const auto paired = await(PrinterDiscovery(refused, failing).bluetoothPrinters());
    ASSERT_EQ(paired.size(), 1);
    EXPECT_EQ(paired.at(0).name, u"Bar"_s);
    // bluetoothPrinters asks for permission and then lists, in that order, whereas discover in the
    // scan above lists without asking.
    EXPECT_EQ(refused.calls, (QStringList{u"requestBluetoothPermission"_s, u"listBluetoothPrinters"_s}));
}

TEST(PrinterDiscoveryTest, ProductionSettingsAreTheDocumentedOnes)
{
    // The scan test overrides the port and the timeout, so a changed default would go unnoticed
    // without this check.
    const PrinterDiscovery::Options options;
    EXPECT_EQ(options.port, 9100);
    EXPECT_EQ(options.probeTimeout, 350ms);
    EXPECT_EQ(options.batchSize, 32);
}
