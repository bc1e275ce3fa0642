#pragma once

#include "core/json.h"
#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

#include <functional>

class AppBar;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ServiceContainer;
class SignInController;
class SignInKeyboard;

// Where a staff member signs in on a paired terminal, by PIN or by e-mail and password, online or
// from credentials remembered on this terminal. Its menu leads to the change of server and its
// app bar to the language picker. It leaves by replacement only: the working screen after a
// sign-in, the terminal-revoked screen when the back office refuses the terminal.
class LoginScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginScreen)

public:
    explicit LoginScreen(ServiceContainer &services, QWidget *parent = nullptr);
    ~LoginScreen() override;

    [[nodiscard]] SignInController &controller() const { return *_controller; }
    // The app bar's title in the current language.
    [[nodiscard]] QString title() const;
    // What ends the process after a change of server; QCoreApplication::exit by default.
    void setProcessExit(std::function<void(int)> exit) { _exit = std::move(exit); }

    QCoro::Task<> _submit();
    QCoro::Task<> _probeToken();
    QCoro::Task<> _changeServer();

    void retranslate() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _refresh();
    void _showKeyboard();
    void _fitHeight();
    void _openNextScreen(const Json &staff);
    void _openRevokedScreen();

    ServiceContainer &_services;
    SignInController *_controller = nullptr;
    std::function<void(int)> _exit;
    QString _version;

    AppBar *_bar = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_page = nullptr;
    QWidget *_icon = nullptr;
    QToolButton *_languageButton = nullptr;
    QToolButton *_menuButton = nullptr;
    QMenu *_menu = nullptr;
    QAction *_changeServerAction = nullptr;
    QButtonGroup *_segments = nullptr;
    QPushButton *_pinSegment = nullptr;
    QPushButton *_emailSegment = nullptr;
    QWidget *_pinForm = nullptr;
    QWidget *_emailForm = nullptr;
    QLabel *_pinLabel = nullptr;
    QLabel *_emailLabel = nullptr;
    QLabel *_passwordLabel = nullptr;
    QLineEdit *_pinField = nullptr;
    QLineEdit *_emailField = nullptr;
    QLineEdit *_passwordField = nullptr;
    QLabel *_message = nullptr;
    SignInKeyboard *_pinKeypad = nullptr;
    SignInKeyboard *_letterKeyboard = nullptr;
    QPushButton *_signInButton = nullptr;
    QWidget *_signInBusy = nullptr;
    QLabel *_versionLine = nullptr;
};
