#pragma once

#include "pairing_controller.h"
#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

class AppBar;
class QLabel;
class QPushButton;
class QrCodeView;
class ServiceContainer;

// Connects a terminal without a terminal token to the back office: shows the pairing code as text
// and as a QR code of its pairing address while it polls for the claim, offers a pasted token, the
// proxy and the network diagnostics, and hands over to the login screen once a token is stored.
class PairingScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PairingScreen)

public:
    explicit PairingScreen(ServiceContainer &services, PairingScreenDeps deps = {}, QWidget *parent = nullptr);
    ~PairingScreen() override;

    [[nodiscard]] PairingController &controller() const { return *_controller; }

    QCoro::Task<> _useToken();
    QCoro::Task<> _showProxySettings();
    QCoro::Task<> _showDiagnostics();

    void retranslate() override;

protected:
    void onClosed() override;

private:
    void _build();
    void _refresh();
    void _openLogin();

    ServiceContainer &_services;
    PairingController *_controller = nullptr;

    AppBar *_bar = nullptr;
    QLabel *_instruction = nullptr;
    QWidget *_startingView = nullptr;
    QWidget *_waitingView = nullptr;
    QrCodeView *_qr = nullptr;
    QLabel *_code = nullptr;
    QLabel *_waitingText = nullptr;
    QWidget *_failedView = nullptr;
    QLabel *_message = nullptr;
    QLabel *_detail = nullptr;
    QLabel *_server = nullptr;
    QPushButton *_retry = nullptr;
    QPushButton *_diagnostics = nullptr;
    QPushButton *_proxy = nullptr;
    QPushButton *_token = nullptr;
};
