#pragma once

#include "session/application_startup.h"
#include "core/json.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class MainWindow;
class Navigator;
class NavigatorKeyboardAdapter;
class Page;
class ServiceContainer;
class UpdateGate;
class WindowsKeyboardObserver;
class WindowsTouchKeyboard;

// The root of the running application inside the main window: picks the first screen from the
// state stored at start, puts the sales screen back on top when the terminal was left on it,
// wraps the navigator in the update gate, follows the language, hides the touch keyboard after
// the first frame and on every navigation, and shows the notice of a staff revocation.
class TilloZantoApp final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TilloZantoApp)

public:
    TilloZantoApp(ServiceContainer &services, StartupFlags flags, MainWindow &window,
                  WindowsTouchKeyboard &keyboard,
                  std::chrono::milliseconds secondHideDelay = std::chrono::milliseconds(350));
    ~TilloZantoApp() override;

    [[nodiscard]] const StartupFlags &flags() const { return _flags; }
    [[nodiscard]] Navigator *navigator() const;
    [[nodiscard]] UpdateGate *updateGate() const { return _gate; }

    // The first screen for the start flags.
    [[nodiscard]] Page *_homeScreen();
    // The blocking notice after a revocation, then the login screen alone on the stack.
    QCoro::Task<> _handleStaffRevoked(Json device);

private:
    void _afterFirstFrame();
    void _onStaffRevokedChanged();
    void _refreshGate();

    ServiceContainer &_services;
    StartupFlags _flags;
    QPointer<MainWindow> _window;
    QPointer<Navigator> _navigator;
    WindowsTouchKeyboard &_keyboard;
    std::unique_ptr<WindowsKeyboardObserver> _keyboardObserver;
    std::unique_ptr<NavigatorKeyboardAdapter> _observerAdapter;
    UpdateGate *_gate = nullptr;
};
