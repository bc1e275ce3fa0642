/*
 * Shows the sign-in form as a view over a SignInController. Taps and field focus set the
 * controller's mode or active field, its changed signal runs _refresh, and _refresh sets the
 * forms, message, busy state and keys from what the controller holds. The typed text stays in the
 * line edits until _submit hands it over. Longer operations are coroutines started detached, which
 * check after waiting that the screen still exists before touching it. A completed sign-in or a
 * refused terminal replaces the whole navigation stack, while a stored change of server ends the
 * process.
 */
#include "login_screen.h"

#include "core/app_version.h"
#include "core/detached.h"
#include "i18n/app_strings.h"
#include "providers.h"
#include "server_change_controller.h"
#include "server_change_dialog.h"
#include "sign_in_controller.h"
#include "sign_in_keyboards.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/busy_ring.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/menu_button.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/language_dialog.h"
#include "ui/routes.h"
#include "ui/widgets/field_keyboard.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcLogin, "zanto.login")

namespace {

// Masks with "•" whatever the platform's own password character.
const QString kMaskedField = u"QLineEdit { lineedit-password-character: 8226; }"_s;
// The PIN field's type size, so its dots read like digits.
constexpr int kPinDotSize = 32;

// The label starts without text: retranslate supplies it, and _build ties it to its field as a
// buddy.
QLabel *fieldLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    Theme::setTextRole(label, Theme::TextRole::Detail);
    return label;
}

// Passed along with each coroutine this screen detaches: nothing awaits those, so a failure has no
// caller to reach.
constexpr LogWarning logLoginFailure(lcLogin);

} // namespace

LoginScreen::LoginScreen(ServiceContainer &services, QWidget *parent)
    : Page(parent), _services(services),
      _exit([](int code) { QCoreApplication::exit(code); })
{
    setObjectName(u"login_screen"_s);
    // Created before _build, because the event filters and handlers installed there use it.
    _controller = new SignInController(services, this);
    const auto version = platformApplicationVersion();
    // A missing or blank version is shown as "-", and surrounding spaces are dropped: " 2.1 "
    // becomes "2.1".
    _version = version && !version->trimmed().isEmpty() ? version->trimmed() : u"-"_s;
    _build();
    connect(_controller, &SignInController::changed, this, &LoginScreen::_refresh);
    // Fills the texts _build left empty. It needs both the widgets and _version, so it cannot move
    // further up.
    retranslate();
    _refresh();
    // After the first frame, so a slow answer never delays the screen.
    QTimer::singleShot(0, this, [this] { runDetached(_probeToken(), logLoginFailure); });
}

LoginScreen::~LoginScreen() = default;

// Creates the whole widget tree once, from top to bottom. Both forms and both keyboards exist from
// the start; changing the mode only shows one pair and hides the other, so typed text survives a
// switch.
void LoginScreen::_build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    _bar = new AppBar(QString(), this);
    _languageButton = iconButton(Icon::Language, QString(), _bar, u"login_language"_s);
    _bar->addAction(_languageButton);
    _menuButton = iconButton(Icon::MoreVert, QString(), _bar, u"login_menu"_s);
    _menu = new QMenu(_menuButton);
    _changeServerAction = _menu->addAction(iconFor(Icon::Cloud, Theme::onSurfaceVariant()), QString());
    _changeServerAction->setObjectName(u"login_change_server"_s);
    MenuButtons::attach(_menuButton, _menu);
    _bar->addAction(_menuButton);
    outer->addWidget(_bar);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"login_scroll"_s);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    // Lets eventFilter see the viewport change size, which is when the icon may have to go or come
    // back.
    _scroll->viewport()->installEventFilter(this);
    _page = new QWidget(_scroll);
    auto *pageLayout = new QHBoxLayout(_page);
    pageLayout->setContentsMargins(16, 12, 16, 12);
    auto *column = new QWidget(_page);
    // Wide enough for the letter keyboard's ten touch-sized keys a row.
    column->setMaximumWidth(640);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    pageLayout->addWidget(column);
    _scroll->setWidget(_page);
    outer->addWidget(_scroll, 1);

    _icon = new IconView(Icon::PointOfSale, Theme::primary(), Theme::largeIconSize, column);
    _icon->setObjectName(u"login_icon"_s);
    layout->addWidget(_icon, 0, Qt::AlignHCenter);

    auto *segmentRow = new QHBoxLayout();
    segmentRow->setSpacing(0);
    _segments = new QButtonGroup(this);
    _segments->setExclusive(true);
    _pinSegment = Buttons::outlined(QString(), column, u"login_mode_pin"_s);
    _emailSegment = Buttons::outlined(QString(), column, u"login_mode_email"_s);
    for (QPushButton *segment : {_pinSegment, _emailSegment}) {
        segment->setCheckable(true);
        _segments->addButton(segment);
        segmentRow->addWidget(segment, 1);
    }
    _pinSegment->setIcon(iconFor(Icon::Pin, Theme::primary()));
    _emailSegment->setIcon(iconFor(Icon::Mail, Theme::primary()));
    layout->addLayout(segmentRow);

    _pinForm = new QWidget(column);
    auto *pinLayout = new QVBoxLayout(_pinForm);
    pinLayout->setContentsMargins(0, 0, 0, 0);
    _pinLabel = fieldLabel(_pinForm, u"login_pin_label"_s);
    pinLayout->addWidget(_pinLabel);
    _pinField = new QLineEdit(_pinForm);
    _pinField->setObjectName(u"login_pin"_s);
    _pinField->setEchoMode(QLineEdit::Password);
    _pinField->setStyleSheet(kMaskedField);
    _pinField->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), _pinField));
    // Entered with the on-screen keypad only; the cursor still shows where the next digit goes.
    _pinField->setReadOnly(true);
    // A tap can focus the field, but the Tab key passes over it.
    _pinField->setFocusPolicy(Qt::ClickFocus);
    _pinField->setCursorMoveStyle(Qt::VisualMoveStyle);
    // The dots read from arm's length: at body size a masked digit is a 6 px speck.
    _pinField->setFont(Theme::font(kPinDotSize));
    _pinField->setMinimumHeight(Theme::minimumTouchTarget + 8);
    _pinLabel->setBuddy(_pinField);
    pinLayout->addWidget(_pinField);
    layout->addWidget(_pinForm);

    _emailForm = new QWidget(column);
    auto *emailLayout = new QVBoxLayout(_emailForm);
    emailLayout->setContentsMargins(0, 0, 0, 0);
    _emailLabel = fieldLabel(_emailForm, u"login_email_label"_s);
    emailLayout->addWidget(_emailLabel);
    _emailField = new QLineEdit(_emailForm);
    _emailField->setObjectName(u"login_email"_s);
    _emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    _emailLabel->setBuddy(_emailField);
    emailLayout->addWidget(_emailField);
    _passwordLabel = fieldLabel(_emailForm, u"login_password_label"_s);
    emailLayout->addWidget(_passwordLabel);
    _passwordField = new QLineEdit(_emailForm);
    _passwordField->setObjectName(u"login_password"_s);
    _passwordField->setEchoMode(QLineEdit::Password);
    _passwordField->setStyleSheet(kMaskedField);
    // Asks the platform's input method neither to predict from the password nor to store it.
    _passwordField->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    _passwordLabel->setBuddy(_passwordField);
    emailLayout->addWidget(_passwordField);
    layout->addWidget(_emailForm);
    // Focus or a press on either field tells the controller which one is being typed into; see
    // eventFilter.
    _emailField->installEventFilter(this);
    _passwordField->installEventFilter(this);

    // The message's line is kept while it is empty, so the keys never move under the finger
    // when a sign-in is refused.
    auto *messageSlot = new QWidget(column);
    messageSlot->setObjectName(u"login_message_slot"_s);
    auto *messageLayout = new QVBoxLayout(messageSlot);
    messageLayout->setContentsMargins(0, 0, 0, 0);
    _message = PlainLabel::create(QString(), messageSlot, u"login_message"_s);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    Theme::setTextRole(_message, Theme::TextRole::Error);
    messageLayout->addWidget(_message);
    // One line of text is the minimum, so a message that wraps onto a second line still makes the
    // slot grow.
    messageSlot->setMinimumHeight(_message->fontMetrics().lineSpacing());
    layout->addWidget(messageSlot);

    // Each key press refreshes the screen (the sign-in button, the message).
    QPointer<LoginScreen> self(this);
    auto onKey = [self] {
        if (self)
            self->_refresh();
    };
    _pinKeypad = SignInKeyboard::pinKeypad(_pinField, onKey, column);
    layout->addWidget(_pinKeypad);
    // The e-mail field is only the starting target: _showKeyboard points the keyboard at the
    // active field on each refresh.
    _letterKeyboard = SignInKeyboard::letterKeyboard(_emailField, onKey, column);
    layout->addWidget(_letterKeyboard);

    // Right under the keys it follows, in both orientations.
    _signInButton = Buttons::filled(QString(), column, u"login_sign_in"_s);
    _signInButton->setIcon(iconFor(Icon::Login, Theme::onPrimary()));
    // The button paints its own text, and this inner layout serves only to hold the busy ring at
    // the leading edge, where it does not push the text aside.
    auto *buttonLayout = new QHBoxLayout(_signInButton);
    buttonLayout->setContentsMargins(16, 0, 16, 0);
    _signInBusy = busyRing(_signInButton, 20, Theme::onPrimary());
    buttonLayout->addWidget(_signInBusy, 0, Qt::AlignLeading | Qt::AlignVCenter);
    buttonLayout->addStretch(1);
    _signInBusy->hide();
    layout->addWidget(_signInButton);

    _versionLine = PlainLabel::create(QString(), column, u"login_version"_s);
    _versionLine->setAlignment(Qt::AlignCenter);
    _versionLine->setWordWrap(true);
    Theme::setTextRole(_versionLine, Theme::TextRole::Caption);
    _versionLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_versionLine);
    layout->addStretch(1);

    // The mode buttons only tell the controller; the forms and keys follow in _refresh.
    connect(_languageButton, &QToolButton::clicked, this, [this] {
        runDetached(showLanguageDialog(this, _services), logLoginFailure);
    });
    connect(_changeServerAction, &QAction::triggered, this,
            [this] { runDetached(_changeServer(), logLoginFailure); });
    connect(_pinSegment, &QPushButton::clicked, this, [this] { _controller->setMode(u"pin"_s); });
    connect(_emailSegment, &QPushButton::clicked, this, [this] { _controller->setMode(u"email"_s); });
    connect(_signInButton, &QPushButton::clicked, this, [this] { runDetached(_submit(), logLoginFailure); });
    // Return here does not submit: it makes the password the active field, which _showKeyboard
    // then uses as the keyboard's target.
    connect(_emailField, &QLineEdit::returnPressed, this, [this] { _controller->setActiveField(u"password"_s); });
    connect(_passwordField, &QLineEdit::returnPressed, this, [this] { runDetached(_submit(), logLoginFailure); });
}

bool LoginScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Put off to the next turn of the event loop, so that the resize has been handled before
    // heights are measured and the icon is shown or hidden.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &LoginScreen::_fitHeight);
    // A press counts as well as focus, because a field that already has the focus gets no FocusIn.
    // After Return in the e-mail field, for example, the password is active while the e-mail field
    // may still hold the focus, and tapping it must make it active again.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        if (watched == _emailField)
            _controller->setActiveField(u"email"_s);
        else if (watched == _passwordField)
            _controller->setActiveField(u"password"_s);
    }
    // The event is only observed here, so the field still gets its focus or press.
    return Page::eventFilter(watched, event);
}

// Shows the keys for the current mode and marks the one field they type into. _refresh calls it
// last, so it runs after each key press too and must give the same result when repeated.
void LoginScreen::_showKeyboard()
{
    const bool pinMode = _controller->mode() == u"pin"_s;
    _pinKeypad->setVisible(pinMode);
    _letterKeyboard->setVisible(!pinMode);
    // PIN mode selects the PIN field whatever the active field is. Otherwise "password" selects
    // the password field, and any other value falls back to the e-mail field.
    QLineEdit *typed = pinMode ? _pinField
                               : _controller->activeField() == u"password"_s ? _passwordField : _emailField;
    // In PIN mode the letter keyboard is hidden and is left on the e-mail field, so it never types
    // into the PIN.
    _letterKeyboard->setField(typed == _pinField ? _emailField : typed);
    for (QLineEdit *field : {_pinField, _emailField, _passwordField})
        FieldKeyboard::markTarget(field, field == typed);
    // The two keyboards can differ in height, so the fit is worked out again after a swap.
    _fitHeight();
}

void LoginScreen::_fitHeight()
{
    // The point-of-sale picture gives way first when the form, its keys and the sign-in button
    // would not fit the screen together (the e-mail keyboard on a landscape screen).
    if (!_page || !_scroll)
        return;
    const int available = _scroll->viewport()->height();
    const int spacing = _icon->parentWidget()->layout()->spacing();
    // The height the page would have with the icon shown, whatever its present state. A hidden
    // widget is left out of the size hint, so its height and one spacing are added back. With 700
    // for the rest, an icon of 96 and a spacing of 10, the result is 806 in both states, and an
    // 800 px viewport keeps it hidden. Without the addition, the hidden state would measure 700,
    // show the icon again and alternate from call to call.
    const int withIcon = _page->sizeHint().height() + (_icon->isHidden() ? _icon->sizeHint().height() + spacing : 0);
    _icon->setHidden(withIcon > available);
}

// Sets every state-dependent widget from the controller. It keeps nothing of its own, so it can be
// called at any time once _build has run.
void LoginScreen::_refresh()
{
    const AppStrings strings = _services.strings();
    const bool pinMode = _controller->mode() == u"pin"_s;
    _pinSegment->setChecked(pinMode);
    _emailSegment->setChecked(!pinMode);
    _pinForm->setVisible(pinMode);
    _emailForm->setVisible(!pinMode);
    const auto &message = _controller->message();
    // The text is produced from the current strings at each refresh, so a message already on
    // screen changes language with the rest.
    _message->setText(message ? message->text(strings) : QString());
    _message->setVisible(message.has_value());
    const bool submitting = _controller->isSubmitting();
    _signInButton->setEnabled(!submitting);
    _signInBusy->setVisible(submitting);
    // The icon gives way to the busy ring during a submission and comes back afterwards.
    _signInButton->setIcon(submitting ? QIcon() : iconFor(Icon::Login, Theme::onPrimary()));
    _showKeyboard();
}

void LoginScreen::retranslate()
{
    const AppStrings strings = _services.strings();
    _bar->setTitle(strings.loginTitle());
    setIconButtonText(_languageButton, strings.language());
    setIconButtonText(_menuButton, strings.menu());
    _changeServerAction->setText(strings.changeConnectedServer());
    Buttons::setPlainText(_pinSegment, strings.loginWithPin());
    _pinSegment->setAccessibleName(strings.loginWithPin());
    Buttons::setPlainText(_emailSegment, strings.loginWithEmail());
    _emailSegment->setAccessibleName(strings.loginWithEmail());
    _pinLabel->setText(strings.pinCode());
    _pinField->setAccessibleName(strings.pinCode());
    _emailLabel->setText(strings.emailLabel());
    _emailField->setAccessibleName(strings.emailLabel());
    _passwordLabel->setText(strings.passwordLabel());
    _passwordField->setAccessibleName(strings.passwordLabel());
    Buttons::setPlainText(_signInButton, strings.signIn());
    _signInButton->setAccessibleName(strings.signIn());
    _versionLine->setText(u"Version "_s + _version + u" - Serveur : "_s + _services.config().baseUrl);
    // The message is translated in _refresh, and new label lengths can change the page height that
    // it ends by fitting.
    _refresh();
}

QString LoginScreen::title() const
{
    return _bar->title();
}

// Opens the tables or the orders screen, depending on what the controller reads from the staff
// record. Nothing happens without a navigator or once this screen has left the stack. The
// replacement takes this screen off the stack, so callers do no further work on it.
void LoginScreen::_openNextScreen(const Json &staff)
{
    Navigator *navigator = this->navigator();
    if (!navigator || !isOnStack())
        return;
    // The navigator's keyboard observer hides the touch keyboard on this replacement.
    if (SignInController::worksTables(staff))
        navigator->replaceAll(Routes::make(Screen::Tables, _services, navigator));
    else
        navigator->replaceAll(Routes::make(Screen::Orders, _services, navigator));
}

void LoginScreen::_openRevokedScreen()
{
    if (Navigator *navigator = this->navigator(); navigator && isOnStack())
        navigator->replaceAll(Routes::make(Screen::TerminalRevoked, _services, navigator));
}

// Hands over the contents of all three fields, whichever form is visible, and acts on the outcome.
// The fields are read before the wait, so later typing does not alter the attempt.
QCoro::Task<> LoginScreen::_submit()
{
    QPointer<LoginScreen> self(this);
    const SignInOutcome outcome = co_await _controller->_submit(_pinField->text(), _emailField->text(),
                                                                _passwordField->text());
    // During the wait the screen may have been deleted or replaced; an outcome that arrives then
    // must not navigate.
    if (!self || !isOnStack())
        co_return;
    switch (outcome.kind) {
    case SignInOutcome::Kind::SignedIn:
        // The offline notice is requested before navigating, while this screen is still in place
        // for finding the messenger.
        if (outcome.offline) {
            if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
                messenger->showSnackBar(_services.strings().offlineLoginNotice());
        }
        _openNextScreen(outcome.staff);
        break;
    case SignInOutcome::Kind::TerminalRefused:
        _openRevokedScreen();
        break;
    // These outcomes keep the user here, and whatever the controller has to say is shown by
    // _refresh.
    case SignInOutcome::Kind::Ignored:
    case SignInOutcome::Kind::Stayed:
        break;
    }
}

// Asks the controller whether the terminal is refused and leaves for the revoked screen if so; any
// other answer changes nothing here.
QCoro::Task<> LoginScreen::_probeToken()
{
    QPointer<LoginScreen> self(this);
    const bool refused = co_await _controller->_probeToken();
    // Only the screen's existence is checked, because _openRevokedScreen itself checks that it is
    // on the stack.
    if (refused && self)
        _openRevokedScreen();
}

// Builds the list of targets, waits for a choice in the dialog, stores it and then ends the
// process. Tests asked for in the dialog run separately and do not hold up the choice.
QCoro::Task<> LoginScreen::_changeServer()
{
    QPointer<LoginScreen> self(this);
    // A reference to the container itself, so the handlers and coroutines below can use it without
    // going through the screen, which may be gone.
    ServiceContainer &services = _services;
    ServerChangeController controller(services);
    const ServerTargets targets = co_await controller.buildTargets();
    if (!self || !isOnStack())
        co_return;

    auto *dialog = new ServerChangeDialog(this, services.strings(), targets);
    connect(dialog, &ServerChangeDialog::testRequested, this, [self, &services](const QString &origin) {
        // The lambda captures nothing and takes its data as parameters. Parameters are copied into
        // the coroutine frame, whereas captures would vanish with the lambda object when this
        // handler returns, possibly in the middle of the test.
        auto test = [](QPointer<LoginScreen> screen, ServiceContainer &container,
                       QString tested) -> QCoro::Task<> {
            // Each test has its own controller, because the one above belongs to the outer
            // coroutine, which may finish first.
            ServerChangeController tester(container);
            const bool ok = co_await tester._testServerUrl(tested);
            if (!screen || !screen->isOnStack())
                co_return;
            if (SnackBarMessenger *messenger = SnackBarMessenger::of(screen))
                messenger->showSnackBar((ok ? u"Test OK : "_s : u"Test échoué : "_s) + tested);
        };
        runDetached(test(self, services, origin), logLoginFailure);
    });
    const std::optional<QString> chosen
        = co_await acceptedAnswer(dialog, [](ServerChangeDialog &shown) { return shown.selectedOrigin(); });
    // Closing the dialog without accepting gives no value; an empty origin is treated the same
    // way, and nothing is stored.
    if (!chosen || chosen->isEmpty())
        co_return;
    // Uses only the coroutine's own variables, so the screen is not needed until the check that
    // follows.
    const bool stored = co_await controller.apply(*chosen);
    if (!self || !isOnStack())
        co_return;
    // The origin is read only at start: the terminal ends here and is started again by the user.
    if (stored) {
        // By default this only asks the event loop to stop, so the call returns and the coroutine
        // ends normally.
        _exit(0);
    } else if (SnackBarMessenger *messenger = SnackBarMessenger::of(this)) {
        messenger->showSnackBar(ServerChangeController::noUsableTarget);
    }
}
