// Start-up to the first painted screen: the application library loaded and started the way the
// host does it (a fresh data folder, so the first start of a till), against an empty Qt Widgets
// window of the same size, in the same run. Each sample is a new process of this program; the
// time runs from the process start to the first paint of the first screen (a page of the root
// view, or the start-up error screen) or of the empty window. "ratio" is the application's p50
// over the empty window's p50.

#include "app_entry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSamples = 15;

// Ends the child at the first paint of a widget it is waiting for.
class FirstPaint final : public QObject
{
public:
    explicit FirstPaint(bool (*wanted)(QObject *)) : m_wanted(wanted) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_wanted(watched)) {
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }

private:
    bool (*m_wanted)(QObject *);
};

int runEmptyWindow(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1280, 720);
    FirstPaint watcher([](QObject *object) { return object->isWidgetType() && !object->parent(); });
    application.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}

int answerOk(void *, const char *, const char *)
{
    return ZANTO_CHANNEL_OK;
}

int runApplication(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QWidget hostView;
    hostView.resize(1280, 720);
    FirstPaint watcher([](QObject *object) {
        return object->inherits("Page") || object->inherits("StartupErrorScreen");
    });
    application.installEventFilter(&watcher);
    hostView.show();
    QLibrary library(QString::fromUtf8(ZANTO_APP_LIBRARY));
    if (!library.load()) {
        std::fprintf(stderr, "%s\n", library.errorString().toUtf8().constData());
        return 2;
    }
    auto entry = reinterpret_cast<ZantoAppEntry>(library.resolve(ZANTO_APP_ENTRY_SYMBOL));
    static const ZantoHostChannel channel{nullptr, &answerOk};
    const char *const arguments[] = {nullptr};
    if (!entry || entry(&hostView, &channel, 0, arguments) != 0)
        return 3;
    return QApplication::exec();
}

// Milliseconds from starting a child to its "painted" line, or a negative number on failure.
double sample(const QString &mode)
{
    QTemporaryDir data;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"TILLO_ZANTO_DATA_DIR"_s, data.path());
    // Anything the child might send goes to a closed loopback port, never off this machine.
    for (const QString &name : {u"http_proxy"_s, u"https_proxy"_s, u"HTTP_PROXY"_s, u"HTTPS_PROXY"_s,
                                u"all_proxy"_s, u"ALL_PROXY"_s})
        environment.insert(name, u"http://127.0.0.1:9"_s);
    child.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {mode});
    if (!child.waitForStarted(10000))
        return -1;
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(60000))
            return -1;
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished(10000);
    return child.readLine().startsWith("painted") ? elapsed : -1;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void BM_StartupToFirstScreen(benchmark::State &state)
{
    std::vector<double> empty;
    std::vector<double> app;
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            // Interleaved, so both see the same machine load.
            const double window = sample(u"--child=empty"_s);
            const double application = sample(u"--child=app"_s);
            if (window < 0 || application < 0) {
                state.SkipWithError("a child did not paint");
                return;
            }
            empty.push_back(window);
            app.push_back(application);
        }
    }
    state.counters["empty_window_p50_ms"] = median(empty);
    state.counters["application_p50_ms"] = median(app);
    state.counters["ratio"] = median(app) / median(empty);
}
BENCHMARK(BM_StartupToFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=empty") == 0)
            return runEmptyWindow(argc, argv);
        if (std::strcmp(argv[i], "--child=app") == 0)
            return runApplication(argc, argv);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
