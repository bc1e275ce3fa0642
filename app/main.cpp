#include "app_entry.h"
#include "application_main.h"
#include "core/detached.h"
#include "core/http_client_factory.h"
#include "core/native_host_channel.h"
#include "core/windows_touch_keyboard.h"
#include "data/local/keychain_secure_store.h"
#include "data/local/rows_by_key.h"
#include "data/local/zanto_database.h"
#include "session/startup_log.h"
#include "ui/kit/icons.h"
#include "ui/kit/main_window.h"
#include "ui/kit/theme.h"
#include "ui/kit/tap_accessibility.h"

#include <QApplication>
#include <QFontDatabase>
#include <QtConcurrent/QtConcurrentRun>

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
ZantoDatabase &database()
{
    static auto *database = new ZantoDatabase(_openConnection());
    return *database;
}

QCoro::Task<> show(MainWindow *window, PendingBuild build, const ZantoHostChannel *channel)
{
    static auto *hostChannel = new NativeHostChannel(channel, QByteArray(ZANTO_KEYBOARD_CHANNEL));
    static auto *keyboard = new WindowsTouchKeyboard(*hostChannel);
    const bool shown = co_await showBuiltApplication(*window, std::move(build), *keyboard);
    // A key no order holds (a settlement's, a receipt's, a pulled order's look) is answered from the
    // orders' key index once that index is found to hold an entry for every order: counted now, off
    // the writer, rather than at the first such look staff wait for.
    if (shown)
        runDetached(RowsByKey::confirmKeyIndex(database(), OrdersTable::info()));
    // The system's certificates are parsed before the first request of the till's screen needs
    // them, but only once that screen is built: parsed at the start, beside the first read of the
    // keyring, they held that read up (twice as long here), and the first screen waits for it.
    HttpClientFactory::process().prepareTrustInBackground();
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
    // Whatever the first screen is, it draws text: the system's fonts are listed and the icon
    // font registered on a pool thread (the font database is thread-safe) while this one sets the
    // theme and the keyring answers, rather than when that screen is built. The list goes first:
    // a font registered before it is read costs its first use on this thread several
    // milliseconds more (measured: 5 ms against 0.3 ms), and the first screen's first icon pays it.
    (void)QtConcurrent::run([] {
        (void)QFontDatabase::families();
        Icons::loadFont();
    }).then(application, [] { Theme::openFontsStepwise(); });
    // The build's first step is the slowest answer of the start, the keyring's: asked before the
    // theme and the window are made, it answers while they are. Its reads of the database open
    // the file (on a fresh data folder: create the schema) on the database's own thread meanwhile.
    static auto *secrets = new KeychainSecureStore();
    PendingBuild build = startBuildingApplication(database(), *secrets);
    // Before any widget is shown with it: set later, the whole window would be painted twice.
    Theme::apply(*application);
    TapAccessibility::install();

    MainWindow *window = MainWindow::attachTo(hostView);
    runDetached(show(window, std::move(build), channel));
    return 0;
}
