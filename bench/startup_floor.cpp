// The floors of the start-up bench, each its own small program so that it loads only what it uses:
// - startup_floor_window: a Qt Widgets window of the till's size, shown at once;
// - startup_floor_keyring: the same window shown once one entry of the system keyring has been read
//   through QtKeychain, as a paired till must read its tokens before its first screen.
// Each writes "painted <monotonic ns>" at the first paint of its window and ends, or "failed <why>".

#include <QApplication>
#include <QEvent>
#include <QWidget>

#ifdef ZANTO_FLOOR_KEYRING
#include <qt6keychain/keychain.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

class FirstPaint final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !watched->parent()) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("painted %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1280, 720);
    FirstPaint watcher;
    application.installEventFilter(&watcher);
#ifdef ZANTO_FLOOR_KEYRING
    // The service and the key of the till's terminal token.
    auto *job = new QKeychain::ReadPasswordJob(QStringLiteral("Tillo ZANTO"));
    job->setInsecureFallback(false);
    job->setKey(QStringLiteral("zanto_terminal_token"));
    QObject::connect(job, &QKeychain::Job::finished, &window, [&window](QKeychain::Job *done) {
        if (done->error() != QKeychain::NoError) {
            std::printf("failed keyring: %s\n", done->errorString().toLocal8Bit().constData());
            std::fflush(stdout);
            std::_Exit(1);
        }
        window.show();
    });
    job->start();
#else
    window.show();
#endif
    return QApplication::exec();
}
