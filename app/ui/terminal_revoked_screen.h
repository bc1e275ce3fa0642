#pragma once

#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

class AppBar;
class QLabel;
class QPushButton;
class ServiceContainer;

// Shown, in place of every page, when the back office refused the terminal. Local data stays.
// Re-pair forgets the terminal token (and its files) and the pairing attempt, then opens pairing;
// retry opens the login screen with the token kept, so it is checked again.
class TerminalRevokedScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminalRevokedScreen)

public:
    explicit TerminalRevokedScreen(ServiceContainer &services, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *rePairButton() const { return _rePair; }
    [[nodiscard]] QPushButton *retryButton() const { return _retry; }

    QCoro::Task<> rePair();
    void retry();
    void retranslate() override;

private:
    ServiceContainer &_services;
    AppBar *_bar = nullptr;
    QLabel *_title = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_rePair = nullptr;
    QPushButton *_retry = nullptr;
    bool _rePairing = false;
};
