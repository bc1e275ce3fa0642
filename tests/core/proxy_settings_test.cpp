/*
 * Checks how the proxy is chosen and how root certificates are loaded, with fakes in place of the
 * Windows tools. Proxy text comes from an environment variable or, failing that, from the
 * registry, which is read by running a listing tool and picking the value out of its output. Root
 * certificates are exported by another tool run and stored in the HttpClientFactory, which does
 * not export again once it has them. The fakes count and record their calls, so the tests also see
 * when a source was not consulted. The last test runs real programs.
 */
#include "core/http_client_factory.h"
#include "core/process_runner.h"
#include "core/proxy_registry.h"
#include "core/proxy_settings.h"
#include "core/root_certificate_source.h"
#include "support/await.h"
#include "support/test_certificate.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

TEST(ProxySettings, ParsesEntriesAndThePerSchemeForm)
{
    struct Case
    {
        std::optional<QString> input;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {u"proxy.lan:3128"_s, u"proxy.lan:3128"_s},
        {u"  proxy.lan:3128  "_s, u"proxy.lan:3128"_s},
        {u"HTTP://proxy.lan:3128/path/x"_s, u"proxy.lan:3128"_s},
        {u"https://proxy.lan:443"_s, u"proxy.lan:443"_s},
        {u"Socks5://10.0.0.1:1080"_s, u"10.0.0.1:1080"_s},
        {u"socks://10.0.0.1:1080/"_s, u"10.0.0.1:1080"_s},
        {u"http://http://a:1"_s, u"http:"_s}, // one prefix only; the port is not validated
        {u"proxy.lan"_s, std::nullopt},
        {u"direct"_s, std::nullopt},
        {u"DiReCt"_s, std::nullopt},
        {u""_s, std::nullopt},
        {u"   "_s, std::nullopt},
        {std::nullopt, std::nullopt},
        {u"http=h1:80;https=h2:443"_s, u"h2:443"_s},
        {u"https=h2:443;http=h1:80"_s, u"h2:443"_s},
        {u"http=h1:80;ftp=f:21"_s, u"h1:80"_s},
        {u"ftp=f:21;socks=s:1080"_s, std::nullopt},
        {u"http=h1:80;https="_s, std::nullopt},
        {u" HTTPS = h2:443 ; http = h1:80 "_s, u"h2:443"_s},
        {u"https=a=b:1;http=h1:80"_s, u"h1:80"_s},
        {u"http=h1:80;http=h3:81"_s, u"h3:81"_s},
        {u"https=http://h2:8080/x"_s, u"h2:8080"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.value_or(u"<none>"_s).toStdString());
        EXPECT_EQ(ProxySettings::parseProxyServer(c.input), c.expected);
    }
}

// Holds registry values in memory. A name that was not inserted reads as absent, which differs
// from a read that throws.
class FakeRegistry final : public ProxyRegistry
{
public:
    QHash<QString, QString> values;
    bool fails = false;
    int reads = 0;
    QCoro::Task<std::optional<QString>> value(QString name) override
    {
        // Counted before the failure is thrown, so a failed attempt still shows that the registry
        // was consulted.
        ++reads;
        if (fails)
            throw std::runtime_error("no registry");
        if (!values.contains(name))
            co_return std::nullopt;
        co_return values.value(name);
    }
};

// Puts the variable back when the test ends, also after a fatal assertion. The name is kept as a
// pointer, so it must outlive the guard, as a literal does.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const char *name) : _name(name), _old(qgetenv(name)), _had(qEnvironmentVariableIsSet(name)) {}
    ~EnvironmentGuard()
    {
        // An unset variable and an empty one both read as empty bytes, so this flag decides
        // between restoring and removing.
        if (_had)
            qputenv(_name, _old);
        else
            qunsetenv(_name);
    }

private:
    const char *_name;
    QByteArray _old;
    bool _had;
};

TEST(ProxySettings, SystemProxyPrefersTheEnvironmentThenTheEnabledRegistryProxy)
{
    EnvironmentGuard guard("TILLO_ZANTO_PROXY");
    struct Case
    {
        const char *name;
        std::optional<QByteArray> environment;
        std::optional<QString> enable;
        std::optional<QString> server;
        bool registryFails;
        std::optional<QString> expected;
        bool registryRead;
    };
    // "direct" in the environment settles the matter: no proxy, and the registry is not read. A
    // blank variable counts as unset. A missing ProxyEnable does not disable the proxy, only a
    // zero such as "0x0" does, and a failing registry gives no proxy instead of an exception.
    const std::vector<Case> cases = {
        {"environment direct", "direct", u"1"_s, u"r:1"_s, false, std::nullopt, false},
        {"environment entry", " env:8080 ", u"1"_s, u"r:1"_s, false, u"env:8080"_s, false},
        {"disabled", std::nullopt, u"0x0"_s, u"r:1"_s, false, std::nullopt, true},
        {"enabled 0x1", std::nullopt, u" 0x1 "_s, u"r:1"_s, false, u"r:1"_s, true},
        {"enabled 1", std::nullopt, u"1"_s, u"http=r:2;https=s:3"_s, false, u"s:3"_s, true},
        {"enable missing", std::nullopt, std::nullopt, u"r:1"_s, false, u"r:1"_s, true},
        {"server missing", std::nullopt, u"1"_s, std::nullopt, false, std::nullopt, true},
        {"registry fails", std::nullopt, u"1"_s, u"r:1"_s, true, std::nullopt, true},
        {"blank environment", "   ", u"1"_s, u"r:1"_s, false, u"r:1"_s, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets or removes the variable, so no value is carried over from the row before.
        if (c.environment)
            qputenv("TILLO_ZANTO_PROXY", *c.environment);
        else
            qunsetenv("TILLO_ZANTO_PROXY");
        FakeRegistry registry;
        if (c.enable)
            registry.values.insert(u"ProxyEnable"_s, *c.enable);
        if (c.server)
            registry.values.insert(u"ProxyServer"_s, *c.server);
        registry.fails = c.registryFails;
        EXPECT_EQ(await(ProxySettings::systemProxy(registry)), c.expected);
        // Only whether the registry was read matters here, not how many reads the answer took.
        EXPECT_EQ(registry.reads > 0, c.registryRead);
    }
}

// Records the arguments of the latest run and counts the runs. Without a result it throws
// ProcessError, as for a program that did not start or ran out of time.
class FakeRunner final : public ProcessRunner
{
public:
    std::optional<ProcessResult> result;
    QString program;
    QStringList arguments;
    std::chrono::milliseconds timeout{};
    int runs = 0;
    QCoro::Task<ProcessResult> run(QString p, QStringList a, std::chrono::milliseconds t) override
    {
        ++runs;
        program = p;
        arguments = a;
        timeout = t;
        if (!result)
            throw ProcessError(u"could not run"_s);
        co_return *result;
    }
};

TEST(ProxyRegistry, ReadsTheValueFromTheToolListing)
{
    FakeRunner runner;
    // The listing has blank lines, a key line, then the name, type and value in columns. The value
    // must come out without the trailing spaces and with its own "=" and ";" intact.
    runner.result = ProcessResult{0, "\r\nHKEY_CURRENT_USER\\Software\\...\\Internet Settings\r\n"
                                     "    ProxyServer    REG_SZ    http=a:1;https=b:2  \r\n\r\n", {}};
    RegQueryProxyRegistry registry(runner, u"C:\\Windows\\System32\\reg.exe"_s);
    EXPECT_EQ(await(registry.value(u"ProxyServer"_s)), u"http=a:1;https=b:2"_s);
    EXPECT_EQ(runner.program, u"C:\\Windows\\System32\\reg.exe"_s);
    EXPECT_EQ(runner.arguments,
              QStringList({u"query"_s,
                           u"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"_s,
                           u"/v"_s, u"ProxyServer"_s}));

    // A tool that ran but reported an error means the value is absent. A tool that could not be
    // run, as set up below, must throw instead, so the two cases stay distinct.
    runner.result = ProcessResult{1, "ERROR: value not found", {}};
    EXPECT_FALSE(await(registry.value(u"ProxyServer"_s)).has_value());
    runner.result.reset();
    EXPECT_THROW(await(registry.value(u"ProxyServer"_s)), std::runtime_error);

    EXPECT_EQ(RegQueryProxyRegistry::valueFromListing(u"ProxyEnable"_s,
                                                      u"  ProxyEnable    REG_DWORD    0x1\n"_s),
              u"0x1"_s);
    // The name is compared with regard to case, so a listing in lower case does not match.
    EXPECT_FALSE(RegQueryProxyRegistry::valueFromListing(u"ProxyEnable"_s,
                                                         u"  proxyenable    REG_DWORD    0x1"_s));
    // A line that ends after the type holds no value and gives none.
    EXPECT_FALSE(RegQueryProxyRegistry::valueFromListing(u"ProxyEnable"_s, u"ProxyEnable REG_SZ"_s));
}

TEST(RootCertificates, LoadedOnceAndEveryReadableBlockIsTrusted)
{
    const auto first = TestCertificate::make(u"First Root"_s);
    const auto second = TestCertificate::make(u"Second Root"_s);
    ASSERT_TRUE(first && second);
    // The damaged block stands between two good ones, so the test shows that reading goes on after
    // it.
    const QString damaged = u"-----BEGIN CERTIFICATE-----\nAAAAnotbase64!!\n-----END CERTIFICATE-----"_s;
    FakeRunner runner;
    runner.result = ProcessResult{0, first->certificatePem + "\n" + damaged.toUtf8() + "\n"
                                         + second->certificatePem, {}};
    PowerShellRootCertificateSource source(runner, u"C:\\ps.exe"_s);
    HttpClientFactory factory;
    // A copy taken before loading, used below to count what was added.
    const QSslConfiguration before = factory.serverSecurityContext();
    EXPECT_FALSE(before.caCertificates().contains(first->certificate));

    await(factory.loadWindowsRootCertificates(source));
    EXPECT_EQ(runner.runs, 1);
    EXPECT_EQ(runner.timeout, 10s);
    ASSERT_EQ(runner.arguments.size(), 4);
    EXPECT_EQ(runner.arguments.mid(0, 3),
              QStringList({u"-NoProfile"_s, u"-NonInteractive"_s, u"-Command"_s}));
    // Seven line breaks mean that the script is passed as one argument of eight lines.
    EXPECT_EQ(runner.arguments.at(3).count(u'\n'), 7);
    const QList<QSslCertificate> trusted = factory.serverSecurityContext().caCertificates();
    EXPECT_TRUE(trusted.contains(first->certificate));
    EXPECT_TRUE(trusted.contains(second->certificate));
    // Exactly two more than before: both good certificates were added and the damaged block added
    // nothing.
    EXPECT_EQ(trusted.size(), before.caCertificates().size() + 2);

    // The roots are already stored, so the second call returns without starting the tool again.
    await(factory.loadWindowsRootCertificates(source));
    EXPECT_EQ(runner.runs, 1);
}

TEST(RootCertificates, FailedExportStoresNothingAndIsTriedAgain)
{
    struct Case
    {
        const char *name;
        std::optional<ProcessResult> result;
    };
    // In the second row the output looks like the start of a certificate, but the exit code alone
    // must rule it out. In the third the tool succeeds with nothing but white space.
    const std::vector<Case> cases = {
        {"not started or timed out", std::nullopt},
        {"exit code", ProcessResult{1, "-----BEGIN CERTIFICATE-----", {}}},
        {"no certificate", ProcessResult{0, "  \n", {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRunner runner;
        runner.result = c.result;
        PowerShellRootCertificateSource source(runner, u"C:\\ps.exe"_s);
        HttpClientFactory factory;
        // A failed export does not throw. The caller goes on with the roots the factory already
        // had.
        await(factory.loadWindowsRootCertificates(source));
        EXPECT_FALSE(factory.hasWindowsRoots());
        await(factory.loadWindowsRootCertificates(source));
        // Two runs for two calls: a failure is not remembered, so a later call can still succeed.
        EXPECT_EQ(runner.runs, 2);
    }
}

TEST(RootCertificates, EmbeddedRootsAreTrusted)
{
    HttpClientFactory factory;
    // Nothing was loaded into this factory, so a root found here comes with the factory itself.
    const QList<QSslCertificate> trusted = factory.serverSecurityContext().caCertificates();
    bool x2 = false;
    for (const QSslCertificate &certificate : trusted)
        x2 = x2 || certificate.subjectInfo(QSslCertificate::CommonName).contains(u"ISRG Root X2"_s);
    EXPECT_TRUE(x2);
}

TEST(ProcessRunner, RefusesRelativeProgramsAndRunsAbsoluteOnes)
{
    SystemProcessRunner runner;
    // A bare name is refused rather than searched for in PATH.
    EXPECT_THROW(await(runner.run(u"true"_s, {}, 5s)), ProcessError);
    // A non-zero exit is a normal result with its output kept, not an exception.
    const auto result = await(runner.run(u"/bin/sh"_s, {u"-c"_s, u"printf hi; exit 3"_s}, 5s));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, "hi");
    // With exec the sleep replaces the shell, so the process that is stopped at the time limit is
    // the sleep itself and no child is left running.
    EXPECT_THROW(await(runner.run(u"/bin/sh"_s, {u"-c"_s, u"exec sleep 30"_s}, 100ms)), ProcessError);
}

} // namespace
