/*
 * Lays out the pairing page and keeps it in step with its controller, which holds the pairing
 * state. The constructor builds the widgets without their translated texts, connects the signals,
 * fills the texts and queues the first _start(). From then on changed() runs _refresh(), which
 * picks one of three views, and paired() runs _openLogin(). The buttons start coroutines through
 * runDetached, which is given logPairingFailure for failures they let through. The page can be
 * gone when a dialog closes, so the coroutines that go on to use it check a QPointer first.
 */
#include "pairing_screen.h"

#include "core/detached.h"
#include "core/errors.h"
#include "data/local/settings_repository.h"
#include "diagnostics_dialog.h"
#include "i18n/app_strings.h"
#include "providers.h"
#include "proxy_dialog.h"
#include "qr_code_view.h"
#include "token_dialog.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/busy_ring.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/navigator.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/routes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPairing, "zanto.pairing")

namespace {
// Q_LOGGING_CATEGORY defines lcPairing as a function, which is why a constexpr object can be built
// from it.
constexpr LogWarning logPairingFailure(lcPairing);
} // namespace

PairingScreen::PairingScreen(ServiceContainer &services, PairingScreenDeps deps, QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(u"pairing_screen"_s);
    _controller = new PairingController(services, std::move(deps), this);
    // Has to run before retranslate() and _refresh(), which use the widgets without null checks.
    _build();
    connect(_controller, &PairingController::changed, this, &PairingScreen::_refresh);
    connect(_controller, &PairingController::paired, this, &PairingScreen::_openLogin);
    retranslate();
    _refresh();
    // Queued for the event loop, so the start runs after the constructor has returned. With the
    // page as context object, the call is dropped if the page is destroyed first. Passing false
    // lets a stored attempt be taken over, so its code can survive a restart.
    QTimer::singleShot(0, this, [this] { runDetached(_controller->_start(false), logPairingFailure); });
}

PairingScreen::~PairingScreen() = default;

// Creates the whole widget tree once; later changes only set texts and visibility. Translated
// labels and buttons start empty because retranslate() fills them, and the three views are all
// built here, with _refresh() deciding which one shows.
void PairingScreen::_build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    _bar = new AppBar(QString(), this);
    outer->addWidget(_bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page follow the width of the viewport, so the wrapped texts break again when the
    // window is resized instead of being cut off.
    scroll->setWidgetResizable(true);
    auto *page = new QWidget(scroll);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(16, 24, 16, 24);
    auto *column = new QWidget(page);
    // Keeps lines readable on wide screens: with the 16 pixel margins on both sides, the column
    // stops growing once the page is 592 pixels wide.
    column->setMaximumWidth(560);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    pageLayout->addWidget(column);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    auto *icon = new IconView(Icon::Link, Theme::primary(), Theme::largeIconSize, column);
    icon->setObjectName(u"pairing_icon"_s);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    _instruction = new QLabel(column);
    _instruction->setObjectName(u"pairing_instruction"_s);
    _instruction->setAlignment(Qt::AlignCenter);
    _instruction->setWordWrap(true);
    layout->addWidget(_instruction);

    _startingView = new QWidget(column);
    _startingView->setObjectName(u"pairing_starting"_s);
    auto *startingLayout = new QHBoxLayout(_startingView);
    startingLayout->addWidget(busyRing(_startingView, 40), 0, Qt::AlignCenter);
    layout->addWidget(_startingView);

    _waitingView = new QWidget(column);
    _waitingView->setObjectName(u"pairing_waiting"_s);
    auto *waitingLayout = new QVBoxLayout(_waitingView);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingLayout->setSpacing(12);
    _qr = new QrCodeView(_waitingView);
    _qr->setObjectName(u"pairing_qr"_s);
    waitingLayout->addWidget(_qr, 0, Qt::AlignHCenter);
    _code = PlainLabel::create(QString(), _waitingView, u"pairing_code"_s);
    _code->setAlignment(Qt::AlignCenter);
    _code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The code keeps its left-to-right layout even when the interface language runs right to left.
    _code->setLayoutDirection(Qt::LeftToRight);
    QFont codeFont = _code->font();
    codeFont.setPixelSize(40);
    codeFont.setBold(true);
    // Adds 8 pixels after each character, so that a code is easier to read aloud or copy by hand;
    // six characters become 48 pixels wider.
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    _code->setFont(codeFont);
    waitingLayout->addWidget(_code);
    auto *waitingRow = new QHBoxLayout();
    waitingRow->addStretch(1);
    waitingRow->addWidget(busyRing(_waitingView, 20));
    _waitingText = new QLabel(_waitingView);
    _waitingText->setObjectName(u"pairing_waiting_text"_s);
    waitingRow->addWidget(_waitingText);
    waitingRow->addStretch(1);
    waitingLayout->addLayout(waitingRow);
    layout->addWidget(_waitingView);

    _failedView = new QWidget(column);
    _failedView->setObjectName(u"pairing_failed"_s);
    auto *failedLayout = new QVBoxLayout(_failedView);
    failedLayout->setContentsMargins(0, 0, 0, 0);
    failedLayout->setSpacing(8);
    // Builds one centred, wrapped line of the failed view and returns it for the member to keep.
    // Lines with the Caption role can be selected with the mouse, the error message cannot. It
    // captures by reference, so it must not be used after _build() returns.
    auto failureLine = [&](const QString &name, Theme::TextRole role) {
        QLabel *label = PlainLabel::create(QString(), _failedView, name);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        Theme::setTextRole(label, role);
        if (role == Theme::TextRole::Caption)
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        failedLayout->addWidget(label);
        return label;
    };
    _message = failureLine(u"pairing_message"_s, Theme::TextRole::Error);
    // The failure as the client saw it, for whoever helps staff over the phone: it may be copied.
    _detail = failureLine(u"pairing_detail"_s, Theme::TextRole::Caption);
    _server = failureLine(u"pairing_server"_s, Theme::TextRole::Caption);
    _retry = Buttons::filled(QString(), _failedView, u"pairing_retry"_s);
    _retry->setIcon(iconFor(Icon::Refresh, Theme::onPrimary()));
    failedLayout->addWidget(_retry, 0, Qt::AlignHCenter);
    layout->addWidget(_failedView);

    const QColor iconColor = Theme::primary();
    auto *aids = new QHBoxLayout();
    aids->addStretch(1);
    _diagnostics = Buttons::text(QString(), column, u"pairing_diagnostics"_s);
    _diagnostics->setIcon(iconFor(Icon::NetworkCheck, iconColor));
    aids->addWidget(_diagnostics);
    _proxy = Buttons::text(QString(), column, u"pairing_proxy"_s);
    _proxy->setIcon(iconFor(Icon::NetworkSettings, iconColor));
    aids->addWidget(_proxy);
    aids->addStretch(1);
    layout->addLayout(aids);
    _token = Buttons::text(QString(), column, u"pairing_use_token"_s);
    _token->setIcon(iconFor(Icon::Key, iconColor));
    layout->addWidget(_token, 0, Qt::AlignHCenter);
    // Takes up the spare height, which keeps the content at the top of a tall window.
    layout->addStretch(1);

    // Retry passes true, which clears the stored attempt and asks the server for a new one; taking
    // over the old one again would bring back the same code.
    connect(_retry, &QPushButton::clicked, this,
            [this] { runDetached(_controller->_start(true), logPairingFailure); });
    connect(_diagnostics, &QPushButton::clicked, this, [this] { runDetached(_showDiagnostics(), logPairingFailure); });
    connect(_proxy, &QPushButton::clicked, this, [this] { runDetached(_showProxySettings(), logPairingFailure); });
    connect(_token, &QPushButton::clicked, this, [this] { runDetached(_useToken(), logPairingFailure); });
}

// Redraws from the controller's current state, so it may be called at any time and as often as
// needed. Exactly one view is visible: while starting is true the ring shows whatever the failure
// is, then a failure other than None shows the failed view, and otherwise the code is shown. With
// starting false and failure Clock, for example, only _failedView is visible.
void PairingScreen::_refresh()
{
    const AppStrings strings = _services.strings();
    const bool starting = _controller->isStarting();
    const bool failed = !starting && _controller->failure() != PairingController::Failure::None;
    _startingView->setVisible(starting);
    _waitingView->setVisible(!starting && !failed);
    _failedView->setVisible(failed);
    _qr->setText(_controller->pairUrl());
    // Without an address there is nothing to scan; the code below stays usable as text.
    _qr->setVisible(!_controller->pairUrl().isEmpty());
    _code->setText(_controller->code());
    // Also set when there is no failure; that does no harm, since the label sits in the hidden
    // failed view.
    _message->setText(_controller->failure() == PairingController::Failure::Clock
                          ? PairingController::clockMessage
                          : strings.connectionProblem());
    _detail->setText(_controller->detail().value_or(QString()));
    // Hidden when there is no detail, so that no empty line takes up space above the server
    // address.
    _detail->setVisible(_controller->detail().has_value());
    _server->setText(u"Serveur : "_s + _services.config().baseUrl);
}

void PairingScreen::retranslate()
{
    const AppStrings strings = _services.strings();
    _bar->setTitle(strings.pairingTitle());
    _instruction->setText(strings.pairingInstruction());
    _waitingText->setText(strings.pairingWaiting());
    Buttons::setPlainText(_retry, strings.pairingRetry());
    _retry->setAccessibleName(strings.pairingRetry());
    Buttons::setPlainText(_diagnostics, strings.networkDiagnostic());
    _diagnostics->setAccessibleName(strings.networkDiagnostic());
    Buttons::setPlainText(_proxy, strings.proxy());
    _proxy->setAccessibleName(strings.proxy());
    Buttons::setPlainText(_token, strings.pairingUseToken());
    _token->setAccessibleName(strings.pairingUseToken());
    // The connection message is translated as well but chosen in _refresh(), so a language change
    // has to go through it.
    _refresh();
}

void PairingScreen::onClosed()
{
    // Stops the timer and silences the controller, but cancels nothing: a poll already under way
    // may still store a token after the page has closed.
    _controller->close();
}

// Handles paired(). If the page has no navigator or is no longer on its stack, the signal is
// ignored, so a late pairing does not replace what the user has opened since.
void PairingScreen::_openLogin()
{
    if (Navigator *navigator = this->navigator(); navigator && isOnStack())
        navigator->replaceAll(Routes::make(Screen::Login, _services, navigator));
}

// Success needs no action here, because the controller announces it through paired() and
// _openLogin() takes over. A cancelled dialog gives no token and ends quietly.
QCoro::Task<> PairingScreen::_useToken()
{
    QPointer<PairingScreen> self(this);
    const std::optional<QString> token = co_await acceptedAnswer(new TokenDialog(this, _services.strings()),
                                                                   [](TokenDialog &shown) { return shown.token(); });
    if (!self || !token || token->isEmpty())
        co_return;
    bool failed = false;
    try {
        co_await _controller->useToken(*token);
    } catch (...) {
        // useToken() rethrows a storage failure. The log line is written even if the page has gone
        // meanwhile; the snack bar needs the page and is skipped then.
        qCWarning(lcPairing).noquote() << "the pasted token was not taken:" << currentFailureText();
        failed = true;
    }
    if (failed && self) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(_services.strings().actionFailed());
    }
}

QCoro::Task<> PairingScreen::_showProxySettings()
{
    QPointer<PairingScreen> self(this);
    ServiceContainer &services = _services;
    const std::optional<QString> stored = co_await services.settings().networkProxy();
    if (!self)
        co_return;
    const std::optional<QString> chosen = co_await acceptedAnswer(
        new ProxyDialog(this, services.strings(), stored.value_or(QString())),
        [](ProxyDialog &shown) { return shown.proxy(); });
    // Only a cancelled dialog stops here. Unlike a token, an empty answer is valid: it clears the
    // setting and goes back to the automatic proxy.
    if (!self || !chosen)
        co_return;
    // A failure here leaves the coroutine and reaches logPairingFailure, so the message that the
    // proxy was saved appears only after saveProxy() has finished.
    co_await _controller->saveProxy(*chosen);
    if (!self)
        co_return;
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(PairingController::proxySavedMessage, std::chrono::seconds(4));
}

QCoro::Task<> PairingScreen::_showDiagnostics()
{
    // The dialog runs the report through this callable, possibly after the page and its controller
    // are gone; the guarded pointer then yields a fixed text instead of a call on a destroyed
    // object.
    QPointer<PairingController> controller(_controller);
    auto *dialog = new DiagnosticsDialog(this, _services.strings(), [controller]() -> QCoro::Task<QString> {
        if (!controller)
            co_return u"Test impossible."_s;
        co_return co_await controller->diagnosticsReport();
    });
    co_await showOverlay(dialog);
}
