#pragma once

#include "session/application_startup.h"
#include "providers.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class HttpClientFactory;
class MainWindow;
class SecureStore;
class WindowsTouchKeyboard;
class ZantoDatabase;

// What building the application needs from the platform; tests replace the slow or global parts.
struct LaunchOptions
{
    static constexpr std::chrono::seconds kDefaultTimeLimit{30};

    std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
    QString systemLocaleName = QLocale::system().name();
    // The token files, in the order they are tried; the settings' own candidates when empty.
    std::optional<QStringList> tokenFiles;
    // The process-wide factory when null.
    HttpClientFactory *httpFactory = nullptr;
    // The system's extra root certificates; the factory's platform loader when empty.
    std::function<QCoro::Task<>()> loadRootCertificates;
    // The proxy of the environment or the registry; ProxySettings::systemProxy when empty.
    std::function<QCoro::Task<std::optional<QString>>()> systemProxy;
};

// The outcome of a build: the container's start values and the root view's flags.
struct BuiltApplication
{
    ServiceContainer::Overrides overrides;
    StartupFlags flags;
};

// Provisions the token and origin, prepares trust and proxy, reads the start values. Fails with
// the first error of any step.
QCoro::Task<BuiltApplication> _buildApplication(ZantoDatabase &database, SecureStore &secrets,
                                                LaunchOptions options);

struct BuildState;

// A build under way, started before the window exists: the keyring and the database answer while
// the theme and the window are made. Its time limit runs from the start.
struct PendingBuild
{
    std::shared_ptr<BuildState> state;
    std::chrono::milliseconds limit;
    std::chrono::steady_clock::time_point started;
};

PendingBuild startBuildingApplication(ZantoDatabase &database, SecureStore &secrets, LaunchOptions options = {});

// Waits for the build within its time limit, then shows the root view in the window (the
// container becomes a child of the window); on a failure or the time-out logs "Démarrage
// impossible : " and shows the start-up error view instead. True when the root view is shown.
QCoro::Task<bool> showBuiltApplication(MainWindow &window, PendingBuild build, WindowsTouchKeyboard &keyboard);

// Both steps in turn.
QCoro::Task<bool> launchApplication(MainWindow &window, ZantoDatabase &database,
                                    SecureStore &secrets, WindowsTouchKeyboard &keyboard,
                                    LaunchOptions options = {});
