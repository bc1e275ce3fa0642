// Usage: update_launch_probe <installer url> <sha256> <size> <download folder>
// Downloads and verifies the installer, starts it, and ends with the code of the event loop.
#include "core/detached.h"
#include "update/update_installer.h"
#include "update/update_service.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The arguments come by value because the coroutine outlives the timer callback that starts it; a
// reference would dangle after the first suspension.
QCoro::Task<> run(QStringList args)
{
    UpdateServiceOptions options;
    options.downloadDirectory = args.value(4);
    options.versionReader = [] { return std::optional<QString>(u"1.0.0"_s); };
    UpdateService service(u"http://127.0.0.1"_s, options);
    AppRelease release;
    release.version = u"9.9.9"_s;
    release.url = args.value(1);
    release.sha256 = args.value(2);
    // Text that is no number gives 0 here.
    release.size = args.value(3).toLongLong();
    const QString file = co_await service.download(release);
    const UpdateInstallOutcome outcome = co_await UpdateInstaller::install(file, release);
    // Other outcomes leave the loop running, so the process ends when something else stops it.
    if (outcome == UpdateInstallOutcome::unsupported)
        QCoreApplication::exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Started from inside the loop, because QCoreApplication::exit has no effect before exec runs.
    // A failure ends with 4, an unsupported install with 3.
    QTimer::singleShot(0, &app, [args] {
        runDetached(run(args), [](const QString &error) {
            std::fprintf(stderr, "probe failed: %s\n", qPrintable(error));
            QCoreApplication::exit(4);
        });
    });
    const int code = QCoreApplication::exec();
    std::printf("event loop ended with %d\n", code);
    return code;
}
