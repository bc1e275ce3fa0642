/*
 * Tells the user that the terminal was refused and offers two ways on. rePair clears the stored
 * token and the pairing attempt before it opens pairing, while retry goes straight to the login
 * page and leaves storage alone. Both replace the whole page stack. The constructor creates the
 * widgets without text and calls retranslate last to fill them in.
 */
#include "terminal_revoked_screen.h"

#include "core/detached.h"
#include "data/local/settings_repository.h"
#include "providers.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/navigator.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/routes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcRevoked, "zanto.terminal_revoked")

TerminalRevokedScreen::TerminalRevokedScreen(ServiceContainer &services, QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(u"terminal_revoked_screen"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _bar = new AppBar(QString(), this);
    layout->addWidget(_bar);
    layout->addStretch(1);

    auto *column = new QWidget(this);
    column->setMaximumWidth(560);
    auto *content = new QVBoxLayout(column);
    content->setSpacing(16);

    auto *icon = new IconView(Icon::PhonelinkErase, Theme::amber(), 64, column);
    icon->setObjectName(u"terminal_revoked_icon"_s);
    content->addWidget(icon, 0, Qt::AlignHCenter);

    _title = PlainLabel::create(QString(), column, u"terminal_revoked_title"_s);
    _title->setAlignment(Qt::AlignCenter);
    Theme::setTextRole(_title, Theme::TextRole::Title);
    _title->setStyleSheet(u"font-weight: bold;"_s);
    content->addWidget(_title);

    _message = PlainLabel::create(QString(), column, u"terminal_revoked_message"_s);
    _message->setAlignment(Qt::AlignCenter);
    Theme::setTextRole(_message, Theme::TextRole::Body);
    content->addWidget(_message);

    _rePair = Buttons::filled(QString(), column, u"re_pair_button"_s);
    _rePair->setIcon(iconFor(Icon::QrCode, Theme::onPrimary()));
    _rePair->setIconSize(QSize(24, 24));
    content->addWidget(_rePair);
    _retry = Buttons::text(QString(), column, u"retry_button"_s);
    content->addWidget(_retry);

    // Centred without an alignment flag: an aligned item gets its plain size hint, and the
    // wrapped message would lose the lines that do not fit that height.
    auto *centred = new QHBoxLayout;
    centred->setContentsMargins(24, 0, 24, 0);
    centred->addStretch(1);
    // The factor of 1000 against 1 and 1 gives the column nearly all the width until it reaches
    // its maximum of 560. Beyond that the two stretches share the rest: with 1000 px inside the
    // margins, about 220 px remain on each side.
    centred->addWidget(column, 1000);
    centred->addStretch(1);
    layout->addLayout(centred);
    layout->addStretch(1);

    // A slot cannot await, so the task runs detached and an exception that rePair passes on ends
    // up in the log.
    connect(_rePair, &QPushButton::clicked, this, [this] {
        runDetached(rePair(), LogWarning(lcRevoked));
    });
    connect(_retry, &QPushButton::clicked, this, &TerminalRevokedScreen::retry);
    retranslate();
}

QCoro::Task<> TerminalRevokedScreen::rePair()
{
    if (_rePairing)
        co_return;
    _rePairing = true;
    QPointer<TerminalRevokedScreen> self(this);
    // Taken before the first await, because the second clearing step still needs the services if
    // the page has been destroyed by then.
    ServiceContainer &services = _services;
    try {
        co_await services.settings().clearToken();
        co_await services.settings().clearPairingAttempt();
    } catch (...) {
        // The flag is released so that the button can be used again, and the exception goes on to
        // the caller. If the first step fails, the second is not tried.
        if (self)
            self->_rePairing = false;
        throw;
    }
    if (!self)
        co_return;
    _rePairing = false;
    // The navigator is used only while this page is still on its stack; otherwise replaceAll would
    // throw away pages opened since. The stored data has been cleared in either case.
    if (Navigator *navigator = this->navigator(); navigator && isOnStack())
        navigator->replaceAll(Routes::make(Screen::Pairing, services, navigator));
}

void TerminalRevokedScreen::retry()
{
    if (Navigator *navigator = this->navigator())
        navigator->replaceAll(Routes::make(Screen::Login, _services, navigator));
}

void TerminalRevokedScreen::retranslate()
{
    const AppStrings strings = _services.strings();
    _bar->setTitle(strings.terminalRevokedTitle());
    _title->setText(strings.terminalRevokedTitle());
    _message->setText(strings.terminalRevokedMessage());
    Buttons::setPlainText(_rePair, strings.rePair());
    Buttons::setPlainText(_retry, strings.pairingRetry());
}
