/*
 * Shows the settings hub as a scrolling list of switches and links, and opens what a link leads
 * to. The constructor builds every row once and wires it; afterwards _render() alone decides
 * texts, switch positions and visibility, from the state of the SettingsHubController. A switch
 * starts a controller task without waiting for it, and the outcome comes back through changed(),
 * which draws again, or notice(), which shows a message. A new entry needs a row, a place in the
 * list, a case in _rowOf() and openEntry() and, if it is a link, a pair in the links table.
 */
#include "settings_screen.h"

#include "employee_rights_dialog.h"
#include "printer_settings_screen.h"
#include "scale_settings_screen.h"
#include "scanner_settings_screen.h"
#include "settings_hub_controller.h"
#include "settings_link_row.h"
#include "ui/kit/switch_row.h"
#include "ticket_settings_screen.h"
#include "ui/settings/settings_page_frame.h"

#include "core/detached.h"
#include "core/process_runner.h"
#include "core/session_startup.h"
#include "data/local/settings_repository.h"
#include "i18n/app_strings.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/routes.h"
#include "ui/kit/divider.h"
#include "update/update_labels.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SettingsScreen::SettingsScreen(ServiceContainer &services, SettingsScreenDeps deps, QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(u"settings_screen"_s);
    // Dependencies passed in are only borrowed and must outlive their use by the hub; those made
    // here are owned by the screen through the unique_ptr members.
    if (!deps.prompter) {
        _ownPrompter = std::make_unique<OverlayPrompter>(this);
        deps.prompter = _ownPrompter.get();
    }
    if (!deps.startup) {
        _ownStartup = createSessionStartup(SystemProcessRunner::instance());
        deps.startup = _ownStartup.get();
    }
    SettingsHubController::Services hub;
    hub.settings = &_services.settings();
    hub.staff = &_services.staff();
    // Captures the container and not the screen, because the hub copies this function for work
    // that can go on after the screen is closed. The API is looked up at each call.
    hub.api = [container = &_services]() -> ZantoApi & { return container->api(); };
    hub.startup = deps.startup;
    hub.prompter = deps.prompter;
    hub.strings = [container = &_services] { return container->strings(); };
    // A child of the screen, deleted by the QObject base. The members _ownPrompter and _ownStartup
    // are destroyed before that, so the controller's destructor must not use them.
    _controller = new SettingsHubController(std::move(hub), this);

    const SettingsPageFrame frame = buildSettingsPageFrame(this);
    QVBoxLayout *layout = frame.layout;
    _bar = frame.bar;

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"settings_list"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    KineticScroll::enable(scroll);
    auto *content = new QWidget(scroll);
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(0, 8, 0, 8);
    list->setSpacing(0);

    _offline = new SwitchRow(Icon::Wifi, content, u"settings_offline"_s);
    _startup = new SwitchRow(Icon::PowerSettings, content, u"settings_start_with_system"_s);
    _journal = new SettingsLinkRow(Icon::History, true, content, u"settings_session_journal"_s);
    _rights = new SettingsLinkRow(Icon::AdminPanel, true, content, u"settings_employee_rights"_s);
    _printer = new SettingsLinkRow(Icon::Print, true, content, u"settings_printer"_s);
    _numbering = new SettingsLinkRow(Icon::FormatListNumbered, true, content, u"settings_ticket_numbering"_s);
    _scale = new SettingsLinkRow(Icon::Scale, true, content, u"settings_scale"_s);
    _scanner = new SettingsLinkRow(Icon::BarcodeScanner, true, content, u"settings_scanner"_s);
    _catalog = new SettingsLinkRow(Icon::Category, true, content, u"settings_catalog"_s);
    _autoUpdates = new SwitchRow(Icon::Sync, content, u"settings_auto_updates"_s);
    _updates = new SettingsLinkRow(Icon::SystemUpdate, true, content, u"settings_updates"_s);
    // The order on screen is set here, once. _render() only shows or hides rows, so this order has
    // to be kept in step with SettingsHubEntry by hand.
    list->addWidget(_offline);
    list->addWidget(_startup);
    list->addWidget(makeDivider(content));
    list->addWidget(_journal);
    list->addWidget(_rights);
    list->addWidget(makeDivider(content));
    // The casts give the braced list a single element type, which the two row classes would not
    // yield by themselves.
    for (QWidget *row : {static_cast<QWidget *>(_printer), static_cast<QWidget *>(_numbering),
                         static_cast<QWidget *>(_scale), static_cast<QWidget *>(_scanner),
                         static_cast<QWidget *>(_catalog), static_cast<QWidget *>(_autoUpdates),
                         static_cast<QWidget *>(_updates)})
        list->addWidget(row);
    list->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // The switch has already moved when the task starts. If the change is refused or fails to be
    // stored, the changed() that follows sets it back in _render().
    connect(_offline, &SwitchRow::toggledByUser, this,
            [this](bool on) { _start(_controller->toggleOffline(on)); });
    connect(_startup, &SwitchRow::toggledByUser, this,
            [this](bool on) { _start(_controller->setStartWithSystem(on)); });
    connect(_autoUpdates, &SwitchRow::toggledByUser, this,
            [this](bool on) { _start(_controller->setAutoUpdates(on)); });
    const QList<QPair<SettingsLinkRow *, SettingsHubEntry>> links = {
        {_journal, SettingsHubEntry::SessionJournal}, {_rights, SettingsHubEntry::EmployeeRights},
        {_printer, SettingsHubEntry::Printer},        {_numbering, SettingsHubEntry::TicketNumbering},
        {_scale, SettingsHubEntry::Scale},            {_scanner, SettingsHubEntry::Scanner},
        {_catalog, SettingsHubEntry::Catalog},        {_updates, SettingsHubEntry::Updates}};
    // The init capture copies the entry, since the loop variable is gone by the time of a click
    // and a structured binding cannot be captured by plain name before C++20.
    for (const auto &[row, entry] : links)
        connect(row, &QPushButton::clicked, this, [this, entry = entry] { openEntry(entry); });

    connect(_controller, &SettingsHubController::changed, this, [this] { _render(); });
    connect(_controller, &SettingsHubController::notice, this, [this](const QString &message) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(message);
    });
    // Draws once with the controller's initial values: offline mode is hidden until loaded, start
    // with the system is off and updates count as blocked. The signals are connected by now, so
    // the end of load() brings the second drawing.
    _render();
    // Read once, after the first frame.
    QMetaObject::invokeMethod(this, [this] { _start(_controller->load()); }, Qt::QueuedConnection);
}

SettingsScreen::~SettingsScreen() = default;

// Nobody waits for the task or keeps a handle to it, so the task itself must check after each wait
// that the objects it uses still exist.
void SettingsScreen::_start(QCoro::Task<> task)
{
    runDetached(std::move(task));
}

void SettingsScreen::retranslate()
{
    _render();
}

// There is no default case, so a compiler that warns about unhandled enumerators can point out a
// missing one. _render() uses the result without a null check, so every entry needs a row here.
QWidget *SettingsScreen::_rowOf(SettingsHubEntry entry) const
{
    switch (entry) {
    case SettingsHubEntry::OfflineMode: return _offline;
    case SettingsHubEntry::StartWithSystem: return _startup;
    case SettingsHubEntry::SessionJournal: return _journal;
    case SettingsHubEntry::EmployeeRights: return _rights;
    case SettingsHubEntry::Printer: return _printer;
    case SettingsHubEntry::TicketNumbering: return _numbering;
    case SettingsHubEntry::Scale: return _scale;
    case SettingsHubEntry::Scanner: return _scanner;
    case SettingsHubEntry::Catalog: return _catalog;
    case SettingsHubEntry::AutoUpdates: return _autoUpdates;
    case SettingsHubEntry::Updates: return _updates;
    }
    return nullptr;
}

// isHidden() looks at the row's own flag, while isVisible() would also be false whenever the
// screen itself is not shown. A row scrolled out of view therefore still counts as shown.
bool SettingsScreen::isEntryShown(SettingsHubEntry entry) const
{
    QWidget *row = _rowOf(entry);
    return row && !row->isHidden();
}

// Rewrites every row from the current state and keeps nothing between calls, so it can run at any
// time after the constructor has made the rows: on changed(), on a new language and for the first
// drawing.
void SettingsScreen::_render()
{
    const AppStrings strings = _services.strings();
    _bar->setTitle(strings.settings());
    _bar->setBackText(strings.close());
    const bool offline = _controller->isOffline();
    // The title changes with the mode: when offline it offers to go online, otherwise it names the
    // offline mode. The subtitle tells the present state.
    _offline->setTexts(offline ? strings.goOnline() : strings.offlineMode(),
                       offline ? strings.offline() : strings.online());
    _offline->setIcon(offline ? Icon::WifiOff : Icon::Wifi);
    _offline->setChecked(offline);
    _startup->setTexts(QString::fromUtf16(SettingsHubController::kStartWithSystem),
                       QString::fromUtf16(SettingsHubController::kStartWithSystemHint));
    _startup->setChecked(_controller->startWithSystem());
    const std::optional<Json> staff = _controller->staff();
    // The subtitle tells whether sessions may be printed, whereas the row's visibility hangs on
    // the separate right to view the journal. The key must stay equal to kPrintSessions, which is
    // private to the controller's source file.
    _journal->setTexts(strings.sessionJournal(),
                       SettingsHubController::hasPermission(staff, "print_sessions")
                           ? QString::fromUtf16(SettingsHubController::kPrintingAllowed)
                           : QString::fromUtf16(SettingsHubController::kPrintingDenied));
    _rights->setTexts(strings.employeeRights(), SettingsHubController::rightsSummary(strings, staff));
    _printer->setTexts(strings.printer());
    _numbering->setTexts(strings.ticketNumbering());
    _scale->setTexts(strings.balance());
    _scanner->setTexts(strings.barcodeScanner());
    _catalog->setTexts(strings.catalog());
    const bool blocked = _controller->updatesBlocked();
    _autoUpdates->setTexts(strings.autoUpdates(), blocked ? QString::fromUtf16(SettingsHubController::kUpdatesBlocked)
                                                          : QString::fromUtf16(SettingsHubController::kUpdatesAllowed));
    // The controller holds "blocked" while the switch means "allowed", hence the negation: blocked
    // = true shows it off.
    _autoUpdates->setChecked(!blocked);
    _updates->setTexts(UpdateLabels::of(_services.locale()).title, strings.updateCurrentVersion());

    const QList<SettingsHubEntry> shown = _controller->entries();
    // Walks the enumerators by number, 0 to 10, so that rows missing from the list are hidden as
    // well. This relies on the enum having no gaps and on Updates being last; an entry added after
    // it would be skipped.
    for (int i = 0; i <= int(SettingsHubEntry::Updates); ++i) {
        const auto entry = SettingsHubEntry(i);
        _rowOf(entry)->setVisible(shown.contains(entry));
    }
}

// The pages need a navigator, and without one the call does nothing. The rights dialog is laid
// over this screen and opens either way.
void SettingsScreen::openEntry(SettingsHubEntry entry)
{
    Navigator *nav = navigator();
    switch (entry) {
    case SettingsHubEntry::SessionJournal:
        if (nav)
            nav->push(Routes::make(Screen::SessionJournal, _services, nav));
        return;
    case SettingsHubEntry::EmployeeRights: {
        auto *dialog = new EmployeeRightsDialog(this, *_controller, _services);
        // The dialog is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, a temporary that is gone
        // once this statement ends and the coroutine may still be waiting.
        _start([](OverlayDialog *dialog) -> QCoro::Task<> {
            co_await showOverlay(dialog);
        }(dialog));
        return;
    }
    case SettingsHubEntry::Printer:
        if (nav)
            nav->push(new PrinterSettingsScreen(_services));
        return;
    case SettingsHubEntry::TicketNumbering:
        if (nav)
            nav->push(new TicketSettingsScreen(_services));
        return;
    case SettingsHubEntry::Scale:
        if (nav)
            nav->push(new ScaleSettingsScreen(_services));
        return;
    case SettingsHubEntry::Scanner:
        if (nav)
            nav->push(new ScannerSettingsScreen(_services));
        return;
    case SettingsHubEntry::Catalog:
        if (nav)
            nav->push(Routes::make(Screen::Catalog, _services, nav));
        return;
    case SettingsHubEntry::Updates:
        if (nav)
            nav->push(Routes::make(Screen::Updates, _services, nav));
        return;
    // Switches act in place and have nothing to open. They are listed so that the switch statement
    // covers each enumerator without a default.
    case SettingsHubEntry::OfflineMode:
    case SettingsHubEntry::StartWithSystem:
    case SettingsHubEntry::AutoUpdates:
        return;
    }
}
