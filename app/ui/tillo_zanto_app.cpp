/*
 * Sets up the application inside the main window in a fixed order: update gate, signal
 * connections, first page, keyboard observer, then work that waits for the first frame. After that
 * it runs on signals. Locale, activity, cart and terminal configuration changes lead to one
 * refresh that reads the gate's state anew from the services. A staff revocation instead takes a
 * deferred coroutine that shows a notice and then replaces the page stack.
 */
#include "tillo_zanto_app.h"

#include "core/detached.h"
#include "core/windows_keyboard_observer.h"
#include "core/windows_touch_keyboard.h"
#include "i18n/app_strings.h"
#include "providers.h"
#include "till/paid_sale_keeper.h"
#include "till/cart_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/buttons.h"
#include "ui/kit/first_frame.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/navigator_keyboard_adapter.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/plain_label.h"
#include "ui/routes.h"
#include "update_gate.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcRoot, "zanto.root")

TilloZantoApp::TilloZantoApp(ServiceContainer &services, StartupFlags flags, MainWindow &window,
                             WindowsTouchKeyboard &keyboard,
                             std::chrono::milliseconds secondHideDelay)
    : QObject(&window), _services(services), _flags(std::move(flags)), _window(&window),
      _navigator(window.navigator()), _keyboard(keyboard)
{
    const AppStrings strings = _services.strings();
    window.setWindowTitle(strings.appTitle());
    LanguageDirection::apply(strings.isRtl() ? Qt::RightToLeft : Qt::LeftToRight);

    _gate = new UpdateGate(_navigator, _services.config().baseUrl, _flags.updatesBlocked, &window);
    window.setCentralWidget(_gate);
    // Filled once by hand, so the gate has its language, settings and busy state before any signal
    // arrives.
    _refreshGate();
    connect(&_services, &ServiceContainer::localeChanged, this, [this] {
        if (_window)
            _window->setWindowTitle(_services.strings().appTitle());
        _refreshGate();
    });
    connect(&_services, &ServiceContainer::appActivityChanged, this, &TilloZantoApp::_refreshGate);
    // Made now: payments an earlier run kept are recorded from the start.
    (void)_services.paidSales();
    connect(&_services.cart(), &CartController::changed, this, &TilloZantoApp::_refreshGate);
    connect(&_services.terminalConfig(), &TerminalConfigController::changed, this,
            &TilloZantoApp::_refreshGate);
    connect(&_services, &ServiceContainer::staffRevokedChanged, this,
            &TilloZantoApp::_onStaffRevokedChanged);

    // Pushed before the observer is registered, so this first push is not reported to it; the
    // keyboard hide after the first frame covers the start.
    _navigator->push(_homeScreen());
    _keyboardObserver = std::make_unique<WindowsKeyboardObserver>(_keyboard, secondHideDelay);
    // The adapter works on the observer, so it is declared after it in the class and is therefore
    // destroyed first.
    _observerAdapter = std::make_unique<NavigatorKeyboardAdapter>(*_keyboardObserver);
    _navigator->addObserver(_observerAdapter.get());

    FirstFrame::then(_navigator->currentPage(), this, [this] { _afterFirstFrame(); });
}

TilloZantoApp::~TilloZantoApp()
{
    // The adapter dies with this object, so it must leave the navigator's list first. The
    // navigator belongs to the window and may already be gone, in which case the QPointer is null.
    if (_navigator)
        _navigator->removeObserver(_observerAdapter.get());
}

Navigator *TilloZantoApp::navigator() const
{
    return _navigator;
}

// The checks run from the strongest need down: without a token the answer is Pairing even if staff
// is stored, and without staff it is Login. With both, tableMode picks Tables over Orders.
Page *TilloZantoApp::_homeScreen()
{
    if (!_flags.hasToken)
        return Routes::make(Screen::Pairing, _services, _navigator);
    if (_flags.hasStaff) {
        if (_flags.tableMode)
            return Routes::make(Screen::Tables, _services, _navigator);
        return Routes::make(Screen::Orders, _services, _navigator);
    }
    return Routes::make(Screen::Login, _services, _navigator);
}

void TilloZantoApp::_afterFirstFrame()
{
    // Sales goes on top of Tables or Orders, which stays beneath it. Both flags are tested again
    // because otherwise the page below would be Pairing or Login.
    if (_flags.hasToken && _flags.hasStaff && _flags.resumeScreen == u"sales"_s && _navigator)
        _navigator->push(Routes::make(Screen::Sales, _services, _navigator));
    runDetached(_keyboard.hide());
}

void TilloZantoApp::_onStaffRevokedChanged()
{
    // An empty value means the notice was taken up and cleared by _handleStaffRevoked, so there is
    // nothing to show.
    const auto device = _services.staffRevoked();
    if (!device)
        return;
    // Runs from the event loop, after the code that raised the signal has returned. The device is
    // copied because the service's value is cleared before the dialog opens, and the timer is
    // dropped if this object dies first.
    QTimer::singleShot(0, this, [this, map = *device] {
        runDetached(_handleStaffRevoked(map), LogWarning(lcRoot));
    });
}

QCoro::Task<> TilloZantoApp::_handleStaffRevoked(Json device)
{
    // The object can be destroyed while the dialog is awaited, so self is tested before any member
    // is touched again.
    QPointer<TilloZantoApp> self(this);
    const AppStrings strings = _services.strings();
    QString name;
    // A missing or non-string name leaves the text empty, and the dialog then omits the device
    // line.
    if (const auto found = device.find("name"); found != device.end() && found->is_string())
        name = fromStd(found->get<std::string>());
    // Cleared before the wait: clearing afterwards would wipe a second revocation that came in
    // while the dialog was open.
    _services.setStaffRevoked(std::nullopt);
    if (!_navigator || !_window)
        co_return;

    auto *dialog = new OverlayDialog(_navigator);
    dialog->setObjectName(u"staff_revoked_dialog"_s);
    dialog->setDismissible(false);
    dialog->setTitle(strings.sessionRevokedTitle());
    auto *message = PlainLabel::create(strings.sessionRevoked(), dialog, u"staff_revoked_message"_s);
    message->setWordWrap(true);
    dialog->contentLayout()->addWidget(message);
    if (!name.isEmpty()) {
        dialog->contentLayout()->addSpacing(12);
        auto *deviceName = PlainLabel::create(name, dialog, u"staff_revoked_device"_s);
        QFont bold = deviceName->font();
        bold.setBold(true);
        deviceName->setFont(bold);
        dialog->contentLayout()->addWidget(deviceName);
    }
    dialog->addButton(strings.confirm(), Buttons::Variant::Filled, OverlayDialog::Accepted,
                      u"staff_revoked_confirm"_s);
    co_await showOverlay(dialog);
    if (!self || !_navigator)
        co_return;
    _navigator->replaceAll(Routes::make(Screen::Login, _services, _navigator));
}

void TilloZantoApp::_refreshGate()
{
    if (!_gate)
        return;
    _gate->setLanguage(_services.locale());
    const Json &config = _services.terminalConfig().state();
    const auto settings = config.find("settings");
    // The gate is given an object in every case: a configuration without settings, or with
    // "settings": null, yields {}.
    _gate->setSettings(settings != config.end() && settings->is_object() ? *settings : Json::object());
    _gate->setBusy(_services.isBusy());
}
