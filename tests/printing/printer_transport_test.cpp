/*
 * Tests the road from a rendered ticket to the device: Windows-style spooler calls, a TCP socket,
 * a Bluetooth channel, and CUPS behind the same spooler interface. EscPosPrinter renders the bytes
 * and picks the destination; WindowsPrinter turns a spooler job into an open, write and close
 * sequence on a SpoolerApi. The fakes record what each road received, so tests compare bytes and
 * call order and not just success. The CUPS tests, left out on Windows, start a private scheduler
 * and pass a job through a raw queue to a fake network printer.
 */
#ifndef _WIN32 // CUPS exists everywhere but on Windows
#include "printing/cups_spooler.h"
#endif
#include "printing/escpos_printer.h"
#include "printing/printer_channel.h"
#include "printing/spooler_api.h"
#include "printing/windows_printer.h"

#include "core/errors.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/fake_printer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The length of 7 is spelled out because the fifth byte is NUL and would end the array early. It
// is the whole job openCashDrawer sends.
const QByteArray kDrawer("\x1b@\x1b\x70\x00\x19\xfa", 7);

Json smallReceipt()
{
    return Json::parse(R"({"type":"receipt","restaurant":{"name":"Dar Zitoun","currency":"MAD"},
      "order":{"reference":"T1A2B-3","items":[{"name":"Tajine","quantity":1,"line_total":65.0,"options":[]}],
      "total":65.0,"paid":true,"payment_method":"cash"},"open_drawer":true})");
}

// Records every spooler call; can refuse to open, accept a few bytes per write, or fail a write.
class FakeSpooler final : public SpoolerApi
{
public:
    // An empty list means there are no printers; an empty optional means the listing itself
    // failed.
    std::optional<QStringList> printers = QStringList{};
    QStringList known{u"Caisse"_s};
    // The largest quint32, so by default a write is taken in full.
    quint32 maxPerWrite = 0xffffffff;
    // Counted from 0. The default of -1 matches no call, since the index is at least 0 once a
    // write has been noted.
    int failWriteAt = -1;     // index of the write call that fails
    bool zeroWrite = false;
    quint32 error = 1801;
    QStringList calls;
    // Holds the sizes offered to each write, not the sizes accepted, so a test can see what was
    // left to send.
    QList<quint32> asked;
    QByteArray received;

    std::optional<QStringList> enumPrinters() override { return printers; }
    bool openPrinter(const QString &name, Handle &handle) override
    {
        calls << u"open "_s + name;
        // The handle is filled in even when the name is unknown, so code under test has to go by
        // the return value.
        handle = 7;
        return known.contains(name);
    }
    quint32 startDocPrinter(Handle, const QString &doc, const QString &type) override
    {
        calls << u"startDoc "_s + doc + u" "_s + type;
        return 12;
    }
    // The comma operator logs the call and then yields true; the other one-line calls below work
    // the same way.
    bool startPagePrinter(Handle) override { return calls << u"startPage"_s, true; }
    bool writePrinter(Handle, const char *data, quint32 count, quint32 &written) override
    {
        calls << u"write"_s;
        // Noted before the failure check, which uses the list's size to work out the index of the
        // current call.
        asked << count;
        if (failWriteAt == asked.size() - 1)
            return false;
        written = zeroWrite ? 0 : std::min(count, maxPerWrite);
        received.append(data, written);
        return true;
    }
    bool endPagePrinter(Handle) override { return calls << u"endPage"_s, true; }
    bool endDocPrinter(Handle) override { return calls << u"endDoc"_s, true; }
    bool closePrinter(Handle) override { return calls << u"close"_s, true; }
    quint32 lastError() override { return error; }
};

// Keeps the latest call and answers null, which is enough to check the method name and the
// arguments of one job.
class RecordingChannel final : public PrinterChannel
{
public:
    QString method;
    Json arguments;
    QCoro::Task<Json> invokeMethod(QString name, Json args) override
    {
        method = name;
        arguments = std::move(args);
        co_return Json();
    }
};

// Returns the message of a ZantoError, or an empty string when the action succeeds. Other
// exceptions pass through and fail the test.
QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ZantoError &error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(WindowsPrinterTest, WritesUntilTheSpoolerTookEveryByte)
{
    FakeSpooler spooler;
    spooler.maxPerWrite = 100;
    const QByteArray job(250, 'x');
    WindowsPrinter(spooler).printRaw(u"Caisse"_s, job);
    // 250 bytes at 100 per write: the printer offers 250, then the remaining 150, then 50. Each
    // round must continue after the accepted bytes, which the comparison of the received job
    // confirms.
    EXPECT_EQ(spooler.asked, (QList<quint32>{250, 150, 50}));
    EXPECT_EQ(spooler.received, job);
    EXPECT_EQ(spooler.calls.first(), u"open Caisse"_s);
    EXPECT_EQ(spooler.calls.at(1), u"startDoc Tillo ZANTO RAW"_s);
    EXPECT_EQ(spooler.calls.mid(spooler.calls.size() - 3), (QStringList{u"endPage"_s, u"endDoc"_s, u"close"_s}));
}

TEST(WindowsPrinterTest, FailuresCleanUpInnermostFirstAndReportTheFirstError)
{
    // A failed open has nothing to undo, so no close follows. Once the page has started, a failed
    // write must still end the page, then the document, then close the handle. An empty job opens
    // and closes its document without a single write.
    const struct
    {
        QString name;
        int failWriteAt;
        bool zeroWrite;
        QByteArray job;
        QString error;
        QStringList calls;
    } cases[] = {
        {u"Inconnue"_s, -1, false, "abc", u"OpenPrinterW failed (error 1801)."_s, {u"open Inconnue"_s}},
        {u"Caisse"_s, 0, false, "abc", u"WritePrinter failed (error 1801)."_s,
         {u"open Caisse"_s, u"startDoc Tillo ZANTO RAW"_s, u"startPage"_s, u"write"_s, u"endPage"_s, u"endDoc"_s, u"close"_s}},
        {u"Caisse"_s, -1, true, "abc", u"WritePrinter wrote 0 bytes."_s,
         {u"open Caisse"_s, u"startDoc Tillo ZANTO RAW"_s, u"startPage"_s, u"write"_s, u"endPage"_s, u"endDoc"_s, u"close"_s}},
        {u"Caisse"_s, -1, false, "", QString(),
         {u"open Caisse"_s, u"startDoc Tillo ZANTO RAW"_s, u"startPage"_s, u"endPage"_s, u"endDoc"_s, u"close"_s}},
    };
    for (const auto &c : cases) {
        FakeSpooler spooler;
        spooler.failWriteAt = c.failWriteAt;
        // A write that succeeds with 0 bytes makes no progress; it must become an error of its
        // own, or the loop would go on forever.
        spooler.zeroWrite = c.zeroWrite;
        EXPECT_EQ(errorOf([&] { WindowsPrinter(spooler).printRaw(c.name, c.job); }), c.error);
        EXPECT_EQ(spooler.calls, c.calls) << c.error.toStdString();
    }
}

TEST(WindowsPrinterTest, ListsNamesSortedWithoutCaseAndSurvivesAFailedListing)
{
    FakeSpooler spooler;
    // The null name in the list must be dropped, both in the direct call and in the asynchronous
    // one.
    spooler.printers = QStringList{u"b"_s, u"A"_s, QString(), u"c"_s};
    EXPECT_EQ(WindowsPrinter(spooler).listPrinters(), (QStringList{u"A"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(await(WindowsPrinter(spooler).listPrintersAsync()), (QStringList{u"A"_s, u"b"_s, u"c"_s}));
    // A failed listing looks the same to the caller as having no printers: an empty list and no
    // exception.
    spooler.printers = std::nullopt;
    EXPECT_TRUE(WindowsPrinter(spooler).listPrinters().isEmpty());
}

TEST(PrinterTransportTest, DefaultLimitsAreTheDocumentedOnes)
{
    const TcpPrinterLink::Limits limits;
    EXPECT_EQ(limits.connectTimeout, 5000ms);
    // The exact stall limit is left open, but zero would fail a write at once or switch the limit
    // off.
    EXPECT_GT(limits.writeStallTimeout, 0ms);
    EXPECT_EQ(EscPosPrinter(576).port, 9100);
}

TEST(PrinterTransportTest, NetworkPrinterReceivesExactlyTheRenderedBytes)
{
    FakePrinter fake;
    ASSERT_TRUE(fake.start());
    EscPosPrinter printer(576);
    printer.host = u"127.0.0.1"_s;
    printer.port = fake.serverPort();
    await(printer.printReceipt(smallReceipt()));
    await(printer.openCashDrawer());
    ASSERT_TRUE(fake.waitForJobs(2));
    // The receipt is rendered a second time for the comparison, so rendering must give the same
    // bytes for the same input.
    EXPECT_EQ(fake.jobs().at(0), printer.render(smallReceipt()));
    EXPECT_EQ(fake.jobs().at(1), kDrawer);
    // Each job uses its own connection, so two jobs make two.
    EXPECT_EQ(fake.accepted(), 2);
}

TEST(PrinterTransportTest, RefusedAndStalledPrintersFailTheJob)
{
    FakePrinter refusing;
    ASSERT_TRUE(refusing.start());
    // The port is noted while the printer listens and refused afterwards, which gives a number
    // known to be closed.
    const quint16 closedPort = refusing.serverPort();
    refusing.refuse();
    EscPosPrinter unreachable(384);
    unreachable.host = u"127.0.0.1"_s;
    unreachable.port = closedPort;
    EXPECT_THROW(await(unreachable.openCashDrawer()), PrinterError);

    FakePrinter jammed(FakePrinter::Mode::NeverRead);
    ASSERT_TRUE(jammed.start());
    EscPosPrinter::Services services;
    // Short limits let the stall be detected well before the 15 second limit on the await below.
    services.tcpLimits = {1000ms, 150ms, 3000ms};
    EscPosPrinter printer(384, services);
    printer.host = u"127.0.0.1"_s;
    printer.port = jammed.serverPort();
    // Far more than the loopback buffers hold, so the write can only finish if the peer reads.
    const QByteArray huge(48 * 1024 * 1024, 'x');
    // A try block is used here because the message matters as well: it has to tell a stalled
    // printer from an unreachable one.
    try {
        await(printer._send(huge), 15000);
        ADD_FAILURE() << "a printer that never reads must fail the job";
    } catch (const PrinterError &error) {
        EXPECT_TRUE(error.message().contains(u"ne reçoit plus"_s)) << error.message().toStdString();
    }
    // The job was tried on a single connection; a stalled write is not sent again, which could
    // print it twice.
    EXPECT_EQ(jammed.accepted(), 1);
}

TEST(PrinterTransportTest, DestinationPrecedenceIsBluetoothThenSpoolerThenTcp)
{
    RecordingChannel channel;
    FakeSpooler spooler;
    const WindowsPrinter windows(spooler);
    EscPosPrinter::Services services;
    // Services holds plain pointers, so the channel and the spooler wrapper must outlive the
    // printers built from it; they are declared first for that reason.
    services.channel = &channel;
    services.spooler = &windows;

    EscPosPrinter both(384, services);
    both.bluetoothAddress = u"00:11:22:33:44:55"_s;
    both.windowsPrinter = u"Caisse"_s;
    await(both.openCashDrawer());
    EXPECT_EQ(channel.method, u"printBluetooth"_s);
    EXPECT_EQ(channel.arguments["address"], "00:11:22:33:44:55");
    // The bytes travel as a JSON array of unsigned numbers: 0xfa has to arrive as 250, not as -6.
    EXPECT_EQ(channel.arguments["bytes"], Json::parse("[27,64,27,112,0,25,250]"));
    // With both destinations set, the job goes out once, and the spooler is not even opened.
    EXPECT_TRUE(spooler.calls.isEmpty());

    EscPosPrinter spooled(384, services);
    spooled.windowsPrinter = u"Caisse"_s;
    await(spooled.openCashDrawer());
    EXPECT_EQ(spooler.received, kDrawer);

    // An unknown name must surface as an error and not lead to an attempt over TCP.
    spooled.windowsPrinter = u"Absente"_s;
    try {
        await(spooled.openCashDrawer());
        ADD_FAILURE() << "an unknown spooler printer must fail";
    } catch (const PrinterError &error) {
        EXPECT_EQ(error.message(), u"OpenPrinterW failed (error 1801)."_s);
    }

    // No services are given, so the default channel is used. Its error names both the method and
    // the channel, which tells a reader what had no handler.
    EscPosPrinter bluetoothOnly(384);
    bluetoothOnly.bluetoothAddress = u"00:11:22:33:44:55"_s;
    try {
        await(bluetoothOnly.printReceipt(smallReceipt()));
        ADD_FAILURE() << "the channel has no native side here";
    } catch (const ZantoError &error) {
        EXPECT_TRUE(error.message().contains(u"printBluetooth"_s));
        EXPECT_TRUE(error.message().contains(u"lunet.kordo.tillozanto/printer"_s));
    }
}

#ifndef Q_OS_WIN
namespace {

// A private CUPS scheduler on 127.0.0.1, with its own folders; stopped with the test.
class PrivateCups
{
public:
    // Returns false and fills why when the scheduler is absent, does not start or does not listen.
    // Folders and both configuration files must be in place before the process is launched.
    bool start(QString &why)
    {
        const QString cupsd = QStandardPaths::findExecutable(u"cupsd"_s, {u"/usr/sbin"_s, u"/sbin"_s});
        if (cupsd.isEmpty()) {
            why = u"cupsd is not installed"_s;
            return false;
        }
        const QString root = _dir.path();
        for (const char *sub : {"spool/tmp", "cache", "state", "log", "conf/ppd"})
            QDir().mkpath(root + u"/"_s + QLatin1String(sub));
        FakePrinter probe; // borrow a free port
        probe.start();
        _port = probe.serverPort();
        // The port has to be released before cupsd can listen on it.
        probe.close();
        // Access is limited to the loopback address, and no authentication is asked for there, so
        // lpadmin can create a queue without a password prompt.
        write(u"cupsd.conf"_s, u"Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                              "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                              "<Location /admin>\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"_s.arg(_port));
        // Every path lies under the temporary folder, so an installed system scheduler keeps its
        // own queues and logs. arg() replaces each %1 in the text with the same root.
        write(u"cups-files.conf"_s,
              u"ServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\nStateDir %1/state\n"
              "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\nPageLog %1/log/page_log\nSystemGroup root\n"_s.arg(root));
        // The scheduler drops to user lp for its filters and backends: let it into its folders.
        QProcess::execute(u"chmod"_s, {u"-R"_s, u"a+rwX"_s, root});
        QFile::setPermissions(root, QFile::permissions(root) | QFileDevice::ExeOther | QFileDevice::ReadOther);
        // The -f option keeps cupsd in the foreground. If it detached, QProcess would lose track
        // of it and the destructor could not stop it.
        _cupsd.start(cupsd, {u"-f"_s, u"-c"_s, root + u"/cupsd.conf"_s, u"-s"_s, root + u"/cups-files.conf"_s});
        if (!_cupsd.waitForStarted(5000)) {
            why = u"cupsd did not start"_s;
            return false;
        }
        // A started process is not yet a listening one, so the port is tried until a connection
        // succeeds.
        const bool listening = waitUntil([&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, _port);
            return socket.waitForConnected(100);
        });
        if (!listening)
            why = u"cupsd does not listen: "_s + QString::fromUtf8(_cupsd.readAllStandardError());
        return listening;
    }

    ~PrivateCups()
    {
        // The scheduler is asked to stop and given 5 seconds, then killed. The last wait reaps the
        // process before the members are destroyed.
        if (_cupsd.state() != QProcess::NotRunning) {
            _cupsd.terminate();
            if (!_cupsd.waitForFinished(5000))
                _cupsd.kill();
            _cupsd.waitForFinished(2000);
        }
    }

    [[nodiscard]] QString server() const { return u"127.0.0.1:"_s + QString::number(_port); }

    // Returns the exit code, or -1 if the process crashed, and puts both output streams into
    // output so that a failed assertion can show the reason.
    int lpadmin(const QStringList &arguments, QString &output) const
    {
        QProcess process;
        process.start(u"lpadmin"_s, QStringList{u"-h"_s, server()} + arguments);
        process.waitForFinished(20000);
        output = QString::fromUtf8(process.readAllStandardError() + process.readAllStandardOutput());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private:
    void write(const QString &name, const QString &text)
    {
        QFile file(_dir.path() + u"/"_s + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    // Declared before the process, so it is destroyed after it: the folder is removed once the
    // scheduler no longer uses it.
    QTemporaryDir _dir;
    QProcess _cupsd;
    quint16 _port = 0;
};

} // namespace

TEST(CupsSpoolerTest, RawQueuePassesTheBytesUnchanged)
{
    PrivateCups cups;
    QString why;
    // A machine without cupsd skips the test, but an installed cupsd that does not start fails it,
    // so a broken setup is not hidden.
    if (QStandardPaths::findExecutable(u"cupsd"_s, {u"/usr/sbin"_s, u"/sbin"_s}).isEmpty())
        GTEST_SKIP() << "cupsd is not installed; the CUPS raw queue is not exercised";
    ASSERT_TRUE(cups.start(why)) << why.toStdString();

    FakePrinter fake;
    ASSERT_TRUE(fake.start());
    QString output;
    // The raw model keeps CUPS from filtering the job, and the socket device delivers it to the
    // fake printer; both are needed to compare the bytes.
    ASSERT_EQ(cups.lpadmin({u"-p"_s, u"caisse"_s, u"-E"_s, u"-v"_s,
                            u"socket://127.0.0.1:%1"_s.arg(fake.serverPort()), u"-m"_s, u"raw"_s}, output), 0)
        << output.toStdString();

    CupsSpooler spooler(cups.server());
    // WindowsPrinter runs unchanged on top of the CUPS spooler, since it depends on nothing but
    // the SpoolerApi interface.
    const WindowsPrinter windows(spooler);
    EXPECT_EQ(await(windows.listPrintersAsync()), QStringList{u"caisse"_s});

    QByteArray job = EscPosPrinter(576).render(smallReceipt());
    for (int i = 0; i < 256; ++i)
        job.append(static_cast<char>(i)); // every byte value, NUL included, must survive
    EscPosPrinter::Services services;
    services.spooler = &windows;
    EscPosPrinter printer(576, services);
    printer.windowsPrinter = u"caisse"_s;
    // Sending the bytes directly bypasses rendering, which could not produce the 256 extra values.
    await(printer._send(job));
    // The send returns once CUPS has taken the job; the scheduler then delivers it through its own
    // backend process, hence the wait of up to 30 seconds.
    ASSERT_TRUE(fake.waitForJobs(1, 30000)) << "the raw queue delivered nothing";
    EXPECT_EQ(fake.jobs().at(0), job);

    printer.windowsPrinter = u"absente"_s;
    try {
        await(printer.openCashDrawer());
        ADD_FAILURE() << "an unknown queue must fail";
    } catch (const PrinterError &error) {
        // Just the start is compared, because the error number comes from the CUPS side.
        EXPECT_TRUE(error.message().startsWith(u"OpenPrinterW failed (error "_s)) << error.message().toStdString();
    }
}

// Without libcups the program still starts and prints by the other roads; the spooler answers
// every call with a failure and a code the error text carries.
TEST(CupsSpoolerTest, MissingLibraryFailsEveryCallWithItsOwnCode)
{
    // The second argument names a library that does not exist, so loading fails whatever is
    // installed on the machine.
    CupsSpooler spooler(u"127.0.0.1:9"_s, u"libcups-absent.so.0"_s);
    // The failure shows as an empty optional at this level, and WindowsPrinter turns it into an
    // empty list further down.
    EXPECT_EQ(spooler.enumPrinters(), std::nullopt);
    SpoolerApi::Handle handle = 0;
    EXPECT_FALSE(spooler.openPrinter(u"caisse"_s, handle));
    EXPECT_EQ(spooler.lastError(), CupsSpooler::kLibraryMissing);

    const WindowsPrinter windows(spooler);
    EXPECT_EQ(windows.listPrinters(), QStringList());
    EscPosPrinter::Services services;
    services.spooler = &windows;
    EscPosPrinter printer(576, services);
    printer.windowsPrinter = u"caisse"_s;
    try {
        await(printer.openCashDrawer());
        ADD_FAILURE() << "a spooler without its library must fail";
    } catch (const PrinterError &error) {
        // The code set by the spooler must pass through WindowsPrinter and EscPosPrinter
        // unchanged, so that the text a user sees tells a missing library from an unknown queue.
        EXPECT_EQ(error.message(), u"OpenPrinterW failed (error %1)."_s.arg(CupsSpooler::kLibraryMissing))
            << error.message().toStdString();
    }
}
#endif
