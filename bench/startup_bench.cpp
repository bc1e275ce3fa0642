// Start-up as staff wait for it: the program that ships (tillo_zanto, which loads data/app.so),
// each sample a new process, against floors started the same way in the same run (the samples
// interleaved, the order of the starts turned at each round, so all see the same load):
// - unpaired: a fresh data folder, the first start of a till, to its first screen painted (the
//   pairing screen, or the start-up error screen), against an empty Qt Widgets window over the
//   same screen shown by a program of its own that loads nothing else (startup_floor_window);
// - paired: a till paired and signed in (its terminal and staff tokens in a keyring, the cashier in
//   its settings) on a year of orders (tests/support/year_of_orders.h), to its first screen painted
//   and to the orders list shown (the member's 84 cards of today's shift painted), against two
//   floors: the empty window, and the empty window shown after one read of the keyring through
//   QtKeychain (startup_floor_keyring), which a paired till cannot start without. The orders
//   screen starts the peer service, so this till runs in a network namespace of its own (nothing
//   but its own loopback), inside a private D-Bus session with its own unlocked keyring, and so do
//   both floors. Where no namespace can be made, the paired case says so and is skipped.
// The paints are seen from outside: every program started is preloaded with startup_observer,
// which writes the moments (see there); nothing of the bench is in the till. The offscreen screen
// is 1280x720, which the till's window and the floors' cover.
// Times run from the process start to the paint (in the namespace, from the moment the measured
// program replaces its launcher: the namespace, the session and the keyring are the machine's, a
// real till finds them running). Ratios are medians over a floor's median.
// It prints one line per case, e.g.
//   startup-unpaired: empty_window_ms=E first_screen_ms=S (Sx) samples=N
//   startup-paired: empty_window_ms=E window_keyring_ms=K first_screen_ms=S (Sx window, Sx keyring)
//     orders_list_ms=L (Lx window, Lx keyring) samples=N

#include "core/clock.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/keychain_secure_store.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "support/await.h"
#include "support/memory_secure_store.h"
#include "support/year_of_orders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSamples = 15;
constexpr int kPairedSamples = 15;

// The monotonic clock, shared by every process of the machine: a child reports its paints on it,
// and the time it started is read on it too.
qint64 monotonicNs()
{
    timespec spec{};
    clock_gettime(CLOCK_MONOTONIC, &spec);
    return qint64(spec.tv_sec) * 1000000000 + spec.tv_nsec;
}

void report(const char *what)
{
    std::printf("%s %lld\n", what, static_cast<long long>(monotonicNs()));
    std::fflush(stdout);
}

// Inside the private session: stores the secrets read from the input ("key<TAB>value" lines) in
// its keyring. Done before each start rather than once, so the start finds the keyring answering.
int storeSecrets(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    KeychainSecureStore keyring;
    QTextStream input(stdin);
    for (QString line = input.readLine(); !line.isNull(); line = input.readLine()) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        try {
            await(keyring.write(line.left(tab), line.mid(tab + 1)));
        } catch (const std::exception &error) {
            std::fprintf(stderr, "keyring: %s\n", error.what());
            return 1;
        }
    }
    return 0;
}

// A program the bench starts, and what the observer preloaded into it waits for.
struct Start
{
    const char *program;
    QByteArray watch;
};

// The programs by the names the launcher is given: "window" and "keyring", the floors; "paired",
// the paired till; any other, the till on its first start.
Start startOf(const char *mode)
{
    if (std::strcmp(mode, "window") == 0)
        return {ZANTO_FLOOR_WINDOW, "window"};
    if (std::strcmp(mode, "keyring") == 0)
        return {ZANTO_FLOOR_KEYRING, "window"};
    if (std::strcmp(mode, "paired") == 0)
        return {ZANTO_TILL_PROGRAM, "orders-list=" + QByteArray::number(YearOfOrders::memberOrdersToday)};
    return {ZANTO_TILL_PROGRAM, "first-screen"};
}

// The moment the measured program starts is when this one replaces itself with it: what comes
// before (the namespace, the session, the keyring) is the machine's, not the till's. Only the
// measured program gets the observer: the launchers before it load no Qt of their own.
int launch(const char *mode)
{
    const Start start = startOf(mode);
    setenv("LD_PRELOAD", ZANTO_STARTUP_OBSERVER, 1);
    setenv("ZANTO_STARTUP_WATCH", start.watch.constData(), 1);
    char *const arguments[] = {const_cast<char *>(start.program), nullptr};
    report("start");
    execv(arguments[0], arguments);
    std::perror("execv");
    return 4;
}

struct Sample
{
    double screenMs = -1;
    double listMs = -1;
    QString failure;
};

// The offscreen platform with one screen of 1280x720, written once for the whole run.
QString offscreenPlatform()
{
    static QTemporaryDir folder;
    static const QString platform = []() -> QString {
        QFile file(folder.filePath(u"screen.json"_s));
        if (!file.open(QIODevice::WriteOnly)
            || file.write(R"({"screens": [{"name": "till", "x": 0, "y": 0, "width": 1280, "height": 720,
                                           "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   < 0) {
            std::fprintf(stderr, "cannot write the offscreen screen's settings\n");
            std::exit(1);
        }
        return u"offscreen:configfile="_s + file.fileName();
    }();
    return platform;
}

QProcessEnvironment baseEnvironment(const QString &dataFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, offscreenPlatform());
    environment.insert(u"TILLO_ZANTO_DATA_DIR"_s, dataFolder);
    // Anything the child might send goes to a closed loopback port, never off this machine.
    for (const QString &name : {u"http_proxy"_s, u"https_proxy"_s, u"HTTP_PROXY"_s, u"HTTPS_PROXY"_s,
                                u"all_proxy"_s, u"ALL_PROXY"_s})
        environment.insert(name, u"http://127.0.0.1:9"_s);
    return environment;
}

// Runs a child until it reports its last moment. Times run from its "start" line when it gives
// one, else from here.
Sample run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
           const QByteArray &input = {})
{
    Sample sample;
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    qint64 started = monotonicNs();
    child.start(program, arguments);
    if (!child.waitForStarted(10000)) {
        sample.failure = u"the child did not start"_s;
        return sample;
    }
    child.write(input);
    child.closeWriteChannel();
    const auto sinceStart = [&started](const QByteArray &line) {
        return double(line.split(' ').value(1).trimmed().toLongLong() - started) / 1e6;
    };
    for (bool done = false; !done;) {
        while (!child.canReadLine()) {
            if (!child.waitForReadyRead(60000)) {
                sample.failure = u"no answer: "_s + QString::fromLocal8Bit(child.readAllStandardError().right(2000));
                child.kill();
                child.waitForFinished(5000);
                return sample;
            }
        }
        const QByteArray line = child.readLine();
        if (line.startsWith("start ")) {
            started = line.split(' ').value(1).trimmed().toLongLong();
        } else if (line.startsWith("screen ")) {
            sample.screenMs = sinceStart(line);
        } else if (line.startsWith("painted ")) {
            sample.screenMs = sinceStart(line);
            done = true;
        } else if (line.startsWith("list ")) {
            sample.listMs = sinceStart(line);
            done = true;
        } else if (line.startsWith("failed ")) {
            sample.failure = QString::fromUtf8(line.mid(7).trimmed());
            done = true;
        }
    }
    child.waitForFinished(10000);
    return sample;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Starts each program once, the first one turning with the round (round 0 starts with the first,
// round 1 with the second...), so that each comes first in its turn; the samples come back in the
// order given.
std::vector<Sample> runInTurn(const std::vector<std::function<Sample()>> &starts, int round)
{
    std::vector<Sample> samples(starts.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t which = (std::size_t(round) + i) % starts.size();
        samples[which] = starts[which]();
    }
    return samples;
}

// A program started directly, watched by the observer.
Sample runWatched(const char *mode, QProcessEnvironment environment)
{
    const Start start = startOf(mode);
    environment.insert(u"LD_PRELOAD"_s, QString::fromUtf8(ZANTO_STARTUP_OBSERVER));
    environment.insert(u"ZANTO_STARTUP_WATCH"_s, QString::fromUtf8(start.watch));
    return run(QString::fromUtf8(start.program), {}, environment);
}

void BM_StartupToFirstScreen(benchmark::State &state)
{
    std::vector<double> empty;
    std::vector<double> app;
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            QTemporaryDir data;
            const QProcessEnvironment environment = baseEnvironment(data.path());
            const std::vector<Sample> samples = runInTurn(
                {[&] { return runWatched("window", environment); }, [&] { return runWatched("unpaired", environment); }},
                i);
            const Sample &window = samples[0];
            const Sample &application = samples[1];
            if (window.screenMs < 0 || application.screenMs < 0) {
                state.SkipWithError(qPrintable(u"a child did not paint: "_s + window.failure + application.failure));
                return;
            }
            empty.push_back(window.screenMs);
            app.push_back(application.screenMs);
        }
    }
    state.counters["empty_window_p50_ms"] = median(empty);
    state.counters["application_p50_ms"] = median(app);
    state.counters["ratio"] = median(app) / median(empty);
    std::printf("startup-unpaired: empty_window_ms=%.1f first_screen_ms=%.1f (%.2fx) samples=%d\n", median(empty),
                median(app), median(app) / median(empty), kSamples);
}
BENCHMARK(BM_StartupToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a paired start needs of the machine, or why it cannot be run here.
struct Isolation
{
    QString unshare;
    QString dbusRun;
    QString keyringDaemon;
    QString ip;

    static std::optional<Isolation> find(QString *why)
    {
        Isolation tools;
        tools.unshare = QStandardPaths::findExecutable(u"unshare"_s);
        tools.dbusRun = QStandardPaths::findExecutable(u"dbus-run-session"_s);
        tools.keyringDaemon = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
        tools.ip = QStandardPaths::findExecutable(u"ip"_s);
        if (tools.unshare.isEmpty() || tools.dbusRun.isEmpty() || tools.keyringDaemon.isEmpty() || tools.ip.isEmpty()) {
            *why = u"unshare, dbus-run-session, gnome-keyring-daemon or ip is not installed"_s;
            return std::nullopt;
        }
        QProcess probe;
        probe.start(tools.unshare, {u"--user"_s, u"--map-root-user"_s, u"--net"_s, u"--"_s, tools.ip, u"link"_s,
                                    u"set"_s, u"lo"_s, u"up"_s});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
            *why = u"no network namespace can be made here: "_s
                   + QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
            return std::nullopt;
        }
        return tools;
    }

    // The child's command: its own network (loopback only) and D-Bus session, an unlocked keyring
    // holding the secrets given on the input, then the measured program.
    [[nodiscard]] QStringList command(const QString &mode) const
    {
        return {u"--user"_s,
                u"--map-root-user"_s,
                u"--net"_s,
                u"--"_s,
                dbusRun,
                u"--"_s,
                u"sh"_s,
                u"-c"_s,
                u"\"$3\" link set lo up || exit 90; "
                "printf 'throw-away' | \"$1\" --unlock --components=secrets >/dev/null 2>&1; "
                "\"$0\" --child=secrets || exit 91; "
                "exec \"$0\" --child=launch \"$2\""_s,
                QCoreApplication::applicationFilePath(),
                keyringDaemon,
                mode,
                ip};
    }
};

// A paired till's data folder as the year left it: the year's database with the cashier signed
// in. Its secrets, written where the till keeps them, come back as "key<TAB>value" lines.
QByteArray preparePairedFolder(const QString &folder)
{
    YearOfOrders::copyInto(folder);
    const QByteArray path = folder.toLocal8Bit();
    qputenv("TILLO_ZANTO_DATA_DIR", path);
    MemorySecureStore secrets;
    {
        ZantoDatabase database(_openConnection());
        DatabaseSyncStateStore table(database);
        SettingsRepository settings(table, secrets, SystemClock::instance(), [folder] { return folder; });
        await(settings.setToken(u"bench-terminal-token-7f3c91"_s));
        await(settings.setStaffToken(u"bench-staff-token-2b8e44"_s));
        await(settings.setStaff(YearOfOrders::member()));
        database.close();
    }
    qunsetenv("TILLO_ZANTO_DATA_DIR");
    QByteArray lines;
    for (auto entry = secrets.values.cbegin(); entry != secrets.values.cend(); ++entry)
        lines += entry.key().toUtf8() + '\t' + entry.value().toUtf8() + '\n';
    return lines;
}

bool copyFolder(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files)) {
        if (!QFile::copy(source.filePath(name), QDir(to).filePath(name)))
            return false;
    }
    return true;
}

void BM_PairedStartOnAYearOfOrders(benchmark::State &state)
{
    QString why;
    const std::optional<Isolation> isolation = Isolation::find(&why);
    if (!isolation) {
        std::printf("startup-paired: skipped (%s)\n", qPrintable(why));
        state.SkipWithError(qPrintable(u"skipped: "_s + why));
        return;
    }
    QTemporaryDir prepared;
    const QByteArray secrets = preparePairedFolder(prepared.path());

    std::vector<double> empty;
    std::vector<double> keyring;
    std::vector<double> screen;
    std::vector<double> list;
    for (auto _ : state) {
        for (int i = 0; i < kPairedSamples; ++i) {
            QTemporaryDir root;
            const QDir folder(root.path());
            for (const char *name : {"home", "run", "tmp", "data"})
                folder.mkpath(QString::fromLatin1(name));
            QFile::setPermissions(folder.filePath(u"run"_s),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            if (!copyFolder(prepared.path(), folder.filePath(u"data"_s))) {
                state.SkipWithError("cannot copy the year of orders");
                return;
            }
            QProcessEnvironment environment = baseEnvironment(folder.filePath(u"data"_s));
            environment.insert(u"HOME"_s, folder.filePath(u"home"_s));
            environment.insert(u"XDG_DATA_HOME"_s, folder.filePath(u"home/.local/share"_s));
            environment.insert(u"XDG_CONFIG_HOME"_s, folder.filePath(u"home/.config"_s));
            environment.insert(u"XDG_CACHE_HOME"_s, folder.filePath(u"home/.cache"_s));
            environment.insert(u"XDG_RUNTIME_DIR"_s, folder.filePath(u"run"_s));
            environment.insert(u"TMPDIR"_s, folder.filePath(u"tmp"_s));
            environment.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);

            const auto start = [&](const QString &mode) {
                return [&, mode] { return run(isolation->unshare, isolation->command(mode), environment, secrets); };
            };
            const std::vector<Sample> samples = runInTurn({start(u"window"_s), start(u"keyring"_s), start(u"paired"_s)}, i);
            const Sample &window = samples[0];
            const Sample &withKeyring = samples[1];
            const Sample &till = samples[2];
            if (window.screenMs < 0 || withKeyring.screenMs < 0 || till.screenMs < 0 || till.listMs < 0) {
                state.SkipWithError(qPrintable(u"the paired till did not show its list: "_s + window.failure
                                               + u" / "_s + withKeyring.failure + u" / "_s + till.failure));
                return;
            }
            empty.push_back(window.screenMs);
            keyring.push_back(withKeyring.screenMs);
            screen.push_back(till.screenMs);
            list.push_back(till.listMs);
        }
    }
    const double floor = median(empty);
    const double keyringFloor = median(keyring);
    state.counters["empty_window_p50_ms"] = floor;
    state.counters["window_keyring_p50_ms"] = keyringFloor;
    state.counters["first_screen_p50_ms"] = median(screen);
    state.counters["orders_list_p50_ms"] = median(list);
    state.counters["first_screen_ratio"] = median(screen) / floor;
    state.counters["first_screen_keyring_ratio"] = median(screen) / keyringFloor;
    state.counters["orders_list_ratio"] = median(list) / floor;
    state.counters["orders_list_keyring_ratio"] = median(list) / keyringFloor;
    std::printf("startup-paired: empty_window_ms=%.1f window_keyring_ms=%.1f first_screen_ms=%.1f (%.2fx window, "
                "%.2fx keyring) orders_list_ms=%.1f (%.2fx window, %.2fx keyring) samples=%d\n",
                floor, keyringFloor, median(screen), median(screen) / floor, median(screen) / keyringFloor,
                median(list), median(list) / floor, median(list) / keyringFloor, kPairedSamples);
}
BENCHMARK(BM_PairedStartOnAYearOfOrders)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=secrets") == 0)
            return storeSecrets(argc, argv);
        if (std::strcmp(argv[i], "--child=launch") == 0 && i + 1 < argc)
            return launch(argv[i + 1]);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
