#include "app_entry.h"
#include "application_main.h"
#include "core/detached.h"
#include "core/native_host_channel.h"
#include "session/startup_log.h"
#include "core/windows_touch_keyboard.h"
#include "data/local/keychain_secure_store.h"
#include "data/local/zanto_database.h"
#include "ui/main_window.h"
#include "ui/theme.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

QtMessageHandler previousHandler = nullptr;

// What Qt reports as critical or fatal is shown the usual way, then kept in the start-up log.
// Warnings stay on the console only: Qt prints many harmless ones, and the log must stay readable.
void logToolkitErrors(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static thread_local bool logging = false;
    if (previousHandler)
        previousHandler(type, context, message);
    if ((type == QtCriticalMsg || type == QtFatalMsg) && !logging) {
        logging = true;
        _logDiagnostic(u"Qt error: "_s + message);
        logging = false;
    }
}

// Process-lifetime services: nothing closes them, the window's end ends the process.
QCoro::Task<> start(MainWindow *window, const ZantoHostChannel *channel)
{
    static auto *database = new ZantoDatabase(_openConnection());
    static auto *secrets = new KeychainSecureStore();
    static auto *hostChannel = new NativeHostChannel(channel, QByteArray(ZANTO_KEYBOARD_CHANNEL));
    static auto *keyboard = new WindowsTouchKeyboard(*hostChannel);
    // Built before the co_await: GCC 12 destroys temporaries of a co_await expression twice.
    auto launch = launchApplication(*window, *database, *secrets, *keyboard, LaunchOptions{});
    co_await std::move(launch);
}

} // namespace

extern "C" ZANTO_APP_EXPORT int
tillo_zanto_app_main(QWidget *hostView, const ZantoHostChannel *channel, int argc,
                     const char *const *argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!hostView || !application)
        return 1;

    previousHandler = qInstallMessageHandler(logToolkitErrors);
    Theme::apply(*application);

    MainWindow *window = MainWindow::attachTo(hostView);
    runDetached(start(window, channel));
    return 0;
}
