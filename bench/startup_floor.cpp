// The floors of the start-up bench, each its own small program so that it loads only what it uses:
// - startup_floor_window: a Qt Widgets window over the screen, as the till's, shown at once;
// - startup_floor_keyring: the same window shown once one entry of the system keyring has been read
//   through QtKeychain, as a paired till must read its tokens before its first screen.
// The bench watches them as it watches the till (startup_observer.cpp); a keyring that fails
// writes "failed <why>" and ends.

#include <QApplication>
#include <QScreen>
#include <QWidget>

#ifdef ZANTO_FLOOR_KEYRING
#include <qt6keychain/keychain.h>

#include <cstdio>
#include <cstdlib>
#endif

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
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
