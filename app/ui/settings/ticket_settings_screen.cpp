/*
 * Builds the ticket numbering page and redraws it from its controller. The constructor lays out a
 * stack with a waiting page and the content, then queues the first load. A pick goes to the
 * controller's save, and the controller's changed signal comes back to _render, which copies the
 * whole controller state into the widgets. The page itself keeps no copy of the mode, so a redraw
 * needs nothing but the controller and the current strings.
 */
#include "ticket_settings_screen.h"

#include "ui/widgets/segmented_choice.h"
#include "ticket_settings_controller.h"
#include "ui/kit/waiting_page.h"
#include "ui/settings/settings_page_frame.h"

#include "core/detached.h"
#include "providers.h"
#include "till/till_sync.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TicketSettingsScreen::TicketSettingsScreen(ServiceContainer &services, QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(u"ticket_settings_screen"_s);
    // The callbacks capture the container and not the page, because save() copies two of them and
    // calls them even after the page has closed. The controller itself is a child of the page and
    // goes with it.
    _controller = new TicketSettingsController(
        services.settings(), [container = &services] { return container->tillSync().reloadConfiguration(); },
        [container = &services]() -> ZantoApi & { return container->api(); },
        [container = &services] { return container->strings(); }, this);

    const SettingsPageFrame frame = buildSettingsPageFrame(this);
    QVBoxLayout *layout = frame.layout;
    _bar = frame.bar;

    _stack = new QStackedWidget(this);
    // The order of the two addWidget calls on the stack matters: _render picks index 0 for waiting
    // and index 1 for the content.
    _stack->addWidget(buildWaitingPage(_stack, u"ticket_settings_progress"_s));

    auto *content = new QWidget(_stack);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(12);
    _choice = new SegmentedChoice(content, u"ticket_mode"_s);
    body->addWidget(_choice);
    connect(_choice, &SegmentedChoice::picked, this, [this](const QString &mode) {
        _start(_controller->save(mode));
        // save() returns without emitting changed when the mode is already selected or a save is
        // running, so this redraw puts the choice back on the controller's mode.
        _render();
    });
    _hint = PlainLabel::create({}, content, u"ticket_mode_hint"_s);
    _hint->setWordWrap(true);
    Theme::setTextRole(_hint, Theme::TextRole::Detail);
    body->addWidget(_hint);
    _pending = new QWidget(content);
    _pending->setObjectName(u"ticket_mode_pending"_s);
    auto *pending = new QHBoxLayout(_pending);
    pending->setContentsMargins(0, 0, 0, 0);
    auto *cloud = new QLabel(_pending);
    cloud->setFixedSize(24, 24);
    cloud->setPixmap(iconFor(Icon::CloudUpload, Theme::amber(), 24).pixmap(24, 24));
    pending->addWidget(cloud, 0, Qt::AlignTop);
    _pendingText = PlainLabel::create({}, _pending, u"ticket_mode_pending_text"_s);
    _pendingText->setWordWrap(true);
    pending->addWidget(_pendingText, 1);
    body->addWidget(_pending);
    _saving = new QProgressBar(content);
    _saving->setObjectName(u"ticket_mode_saving"_s);
    // An equal minimum and maximum of 0 turns the bar into a moving busy indicator.
    _saving->setRange(0, 0);
    _saving->setTextVisible(false);
    _saving->setMaximumHeight(6);
    body->addWidget(_saving);
    body->addStretch(1);
    _stack->addWidget(content);
    layout->addWidget(_stack, 1);

    connect(_controller, &TicketSettingsController::changed, this, [this] { _render(); });
    connect(_controller, &TicketSettingsController::notice, this, [this](const QString &message) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(message);
    });
    _render();
    // Queued, so the load starts from the event loop once construction is over; with this as
    // context, the call is dropped if the page is destroyed first.
    QMetaObject::invokeMethod(this, [this] { _start(_controller->load()); }, Qt::QueuedConnection);
}

TicketSettingsScreen::~TicketSettingsScreen() = default;

void TicketSettingsScreen::_start(QCoro::Task<> task)
{
    runDetached(std::move(task));
}

void TicketSettingsScreen::retranslate()
{
    _render();
}

void TicketSettingsScreen::_render()
{
    const AppStrings strings = _services.strings();
    _bar->setTitle(strings.ticketNumbering());
    _bar->setBackText(strings.close());
    _stack->setCurrentIndex(_controller->isLoaded() ? 1 : 0);
    // Set before the icons and the value, which refer to the segments by these same ids.
    _choice->setSegments({{u"server"_s, strings.ticketNumberingServer()}, {u"local"_s, strings.ticketNumberingLocal()}});
    if (QPushButton *server = _choice->segment(u"server"_s))
        server->setIcon(iconFor(Icon::Dns, Theme::primary(), 24));
    if (QPushButton *local = _choice->segment(u"local"_s))
        local->setIcon(iconFor(Icon::Print, Theme::primary(), 24));
    _choice->setValue(_controller->selectedMode());
    // Matches the guard in save(), which ignores picks while one is being stored.
    _choice->setEnabled(!_controller->isSaving());
    _hint->setText(strings.ticketNumberingHint());
    _pendingText->setText(strings.ticketNumberingPending());
    _pending->setVisible(_controller->isPendingShown());
    _saving->setVisible(_controller->isSaving());
}
