#include "session_journal_screen.h"

#include "session_detail_sheet.h"
#include "session_journal_actions.h"
#include "session_journal_controller.h"
#include "session_journal_exits.h"

#include "core/detached.h"
#include "printing/report_payloads.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/closing/closing_dialogs.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/busy_ring.h"
#include "ui/kit/buttons.h"
#include "ui/kit/divider.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/menu_button.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/tap_frame.h"
#include "ui/kit/theme.h"
#include "ui/language_dialog.h"
#include "ui/routes.h"
#include "ui/widgets/field_keyboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

PlainLabel *journalText(const QString &text, QWidget *parent, const QString &name, Theme::TextRole role)
{
    PlainLabel *label = PlainLabel::create(text, parent, name);
    label->setWordWrap(false);
    Theme::setTextRole(label, role);
    return label;
}

// A round badge: a number, or an icon, in a 40 px circle.
QLabel *roundBadge(QWidget *parent, const QString &name, const QColor &background)
{
    auto *badge = new QLabel(parent);
    badge->setObjectName(name);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(40, 40);
    Theme::setTextRole(badge, Theme::TextRole::Caption);
    badge->setStyleSheet(u"QLabel#%1 { border-radius: 20px; background: %2; }"_s.arg(name, background.name()));
    return badge;
}

// The search dialog: a field over the current search text, cancel and search.
class SearchDialog final : public OverlayDialog
{
public:
    SearchDialog(QWidget *anchor, const AppStrings &texts, const QString &current) : OverlayDialog(anchor)
    {
        setObjectName(u"journalSearchDialog"_s);
        setTitle(texts.search());
        field = new QLineEdit(panel());
        field->setObjectName(u"journalSearchDialogField"_s);
        field->setText(current);
        field->setPlaceholderText(texts.searchSessions());
        field->setAccessibleName(texts.searchSessions());
        field->setMinimumHeight(Theme::minimumTouchTarget);
        // Keys beside it on a landscape screen leave the field its hint's whole width.
        field->ensurePolished();
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(texts.searchSessions()) + 40);
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        row->addWidget(new IconView(Icon::Search, Theme::onSurfaceVariant(), Theme::iconSize, panel()));
        row->addWidget(field, 1);
        contentLayout()->addLayout(row);
        addButton(texts.cancel(), Buttons::Variant::Text, Rejected, u"cancelButton"_s);
        addButton(texts.search(), Buttons::Variant::Filled, Accepted, u"confirmButton"_s);
        connect(field, &QLineEdit::returnPressed, this, [this] { accept(); });
        FieldKeyboard::attach(field);
        FieldKeyboard::open(field);
    }
    QLineEdit *field = nullptr;
};

} // namespace

SessionJournalScreen::SessionJournalScreen(ServiceContainer &services, SessionJournalDeps deps, QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(u"sessionJournalScreen"_s);
    if (!deps.prompter) {
        _ownPrompter = std::make_unique<OverlayPrompter>(this);
        deps.prompter = _ownPrompter.get();
    }
    if (!deps.closing) {
        _ownClosing = std::make_unique<OverlayClosingPrompter>(this, services.strings());
        deps.closing = _ownClosing.get();
    }
    _controller = new SessionJournalController(_services, this);
    _actions = new SessionJournalActions(*_controller, *deps.prompter, *deps.closing);
    _exits = new SessionJournalExits(_services, this);
    _build();
    connect(_controller, &SessionJournalController::changed, this, [this] { _render(); });
    connect(&_services.staff(), &StaffController::changed, this, [this] { _render(); });
    connect(&_services.terminalConfig(), &TerminalConfigController::changed, this, [this] { _render(); });
    _render();
    if (deps.loadAtOnce)
        _start(_controller->load());
}

SessionJournalScreen::~SessionJournalScreen() = default;

void SessionJournalScreen::_start(QCoro::Task<> task)
{
    runDetached(std::move(task));
}

void SessionJournalScreen::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new AppBar({}, this);
    layout->addWidget(_bar);
    _refresh = iconButton(Icon::Refresh, {}, _bar, u"journalRefresh"_s);
    _search = iconButton(Icon::Search, {}, _bar, u"journalSearch"_s);
    _selectAll = iconButton(Icon::SelectAll, {}, _bar, u"journalSelectAll"_s);
    _language = iconButton(Icon::Language, {}, _bar, u"journalLanguage"_s);
    _logout = iconButton(Icon::Logout, {}, _bar, u"journalLogout"_s);
    _menu = iconButton(Icon::MoreVert, {}, _bar, u"journalMenu"_s);
    for (QToolButton *button : {_refresh, _search, _selectAll, _language, _logout, _menu})
        _bar->addAction(button);
    connect(_refresh, &QToolButton::clicked, this, [this] { _start(_controller->refresh()); });
    connect(_search, &QToolButton::clicked, this, [this] { showSearchDialog(); });
    connect(_selectAll, &QToolButton::clicked, this, [this] { _controller->toggleAll(); });
    connect(_language, &QToolButton::clicked, this, [this] { _start(showLanguageDialog(this, _services)); });
    connect(_logout, &QToolButton::clicked, this, [this] { _start(_exits->logout()); });

    // A menu button, so assistive tools announce what a press opens.
    auto *menu = new QMenu(_menu);
    menu->setObjectName(u"journalMenuPopup"_s);
    MenuButtons::attach(_menu, menu);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const AppStrings texts = _services.strings();
        const QColor color = Theme::onSurfaceVariant();
        QAction *queue = menu->addAction(iconFor(Icon::Print, color), texts.printQueue());
        queue->setObjectName(u"print_queue"_s);
        connect(queue, &QAction::triggered, this, [this] { _start(Routes::showPrintQueue(this, _services)); });
        const bool session = _exits->offersCloseSession();
        const bool day = _exits->offersCloseDay();
        if (session || day)
            menu->addSeparator();
        if (session) {
            QAction *close = menu->addAction(iconFor(Icon::LockClock, color), u"Fermer ma session"_s);
            close->setObjectName(u"close_session"_s);
            connect(close, &QAction::triggered, this, [this] { runDetached(_exits->runCloseSessionHook()); });
        }
        if (day) {
            QAction *close = menu->addAction(iconFor(Icon::EventAvailable, color), u"Fermer la journée"_s);
            close->setObjectName(u"close_day"_s);
            connect(close, &QAction::triggered, this, [this] { runDetached(_exits->runCloseDayHook()); });
        }
    });

    _denied = PlainLabel::create({}, this, u"journalAccessDenied"_s);
    _denied->setAlignment(Qt::AlignCenter);
    _denied->setWordWrap(true);
    _denied->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(_denied, 1);

    // Two rows: the three drop-downs, then the search field, so both orientations keep them readable.
    _filters = new QWidget(this);
    _filters->setObjectName(u"journalFilters"_s);
    auto *filterRows = new QVBoxLayout(_filters);
    filterRows->setContentsMargins(12, 8, 12, 8);
    filterRows->setSpacing(8);
    auto *filters = new QHBoxLayout();
    filters->setSpacing(8);
    filterRows->addLayout(filters);
    _employeeIcon = new IconView(Icon::PersonSearch, Theme::onSurfaceVariant(), Theme::iconSize, _filters);
    _employeeIcon->setObjectName(u"employeeIcon"_s);
    filters->addWidget(_employeeIcon);
    _employee = new QComboBox(_filters);
    _employee->setObjectName(u"employeeFilter"_s);
    filters->addWidget(_employee, 2);
    _employeeClear = iconButton(Icon::Clear, {}, _filters, u"employeeFilterClear"_s);
    filters->addWidget(_employeeClear);
    filters->addWidget(new IconView(Icon::Tune, Theme::onSurfaceVariant(), Theme::iconSize, _filters));
    _status = new QComboBox(_filters);
    _status->setObjectName(u"statusFilter"_s);
    filters->addWidget(_status, 1);
    filters->addWidget(new IconView(Icon::Badge, Theme::onSurfaceVariant(), Theme::iconSize, _filters));
    _role = new QComboBox(_filters);
    _role->setObjectName(u"roleFilter"_s);
    filters->addWidget(_role, 1);
    for (QComboBox *box : {_employee, _status, _role})
        box->setMinimumHeight(Theme::minimumTouchTarget);
    auto *searchRow = new QHBoxLayout();
    searchRow->setSpacing(8);
    filterRows->addLayout(searchRow);
    _searchField = new QLineEdit(_filters);
    _searchField->setObjectName(u"journalSearchField"_s);
    _searchField->setMinimumHeight(Theme::minimumTouchTarget);
    searchRow->addWidget(new IconView(Icon::Search, Theme::onSurfaceVariant(), Theme::iconSize, _filters));
    searchRow->addWidget(_searchField, 1);
    _searchClear = iconButton(Icon::Clear, {}, _filters, u"searchClear"_s);
    searchRow->addWidget(_searchClear);
    FieldKeyboard::attach(_searchField);
    layout->addWidget(_filters);

    connect(_employee, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _employee->itemData(index);
        _controller->setEmployeeFilter(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    connect(_employeeClear, &QToolButton::clicked, this, [this] { _controller->setEmployeeFilter(std::nullopt); });
    connect(_status, &QComboBox::activated, this,
            [this](int index) { _controller->setStatusFilter(_status->itemData(index).toString()); });
    connect(_role, &QComboBox::activated, this, [this](int index) {
        const QVariant role = _role->itemData(index);
        _controller->setRoleFilter(role.isValid() ? std::optional<QString>(role.toString()) : std::nullopt);
    });
    connect(_searchField, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->setQuery(text); });
    connect(_searchClear, &QToolButton::clicked, this, [this] {
        _searchField->clear();
        _controller->setQuery({});
    });

    _progress = busyRing(this, 40);
    _progress->setObjectName(u"journalProgress"_s);
    layout->addWidget(_progress, 1, Qt::AlignCenter);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"journalList"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(_scroll);
    layout->addWidget(_scroll, 1);

    _selectionBar = new QFrame(this);
    _selectionBar->setObjectName(u"journalSelectionBar"_s);
    _selectionBar->setProperty("band", true);
    _selectionBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(_selectionBar);
    bar->setContentsMargins(12, 6, 12, 6);
    _selectionCount = journalText({}, _selectionBar, u"selectionCount"_s, Theme::TextRole::RowTitle);
    bar->addWidget(_selectionCount, 1);
    _closeSelection = iconButton(Icon::LockClock, {}, _selectionBar, u"closeSelection"_s);
    _printSelection = iconButton(Icon::Print, {}, _selectionBar, u"printSelection"_s);
    _mergeSelection = iconButton(Icon::Merge, {}, _selectionBar, u"mergeSelection"_s);
    for (QToolButton *button : {_closeSelection, _printSelection, _mergeSelection})
        bar->addWidget(button);
    connect(_closeSelection, &QToolButton::clicked, this, [this] { _start(_actions->closeSelected()); });
    connect(_printSelection, &QToolButton::clicked, this, [this] { _start(_actions->printSelected()); });
    connect(_mergeSelection, &QToolButton::clicked, this, [this] { _start(_actions->mergeSelected()); });
    layout->addWidget(_selectionBar);
}

void SessionJournalScreen::retranslate()
{
    if (_ownClosing)
        _ownClosing->setStrings(_services.strings());
    _render();
}

void SessionJournalScreen::_render()
{
    const AppStrings texts = _services.strings();
    const JournalRights rights = _controller->rights();
    const bool loading = _controller->isLoading();
    _bar->setTitle(texts.sessionJournal());
    _bar->setBackText(texts.close());
    const std::pair<QToolButton *, QString> tips[] = {
        {_refresh, texts.refresh()},   {_search, texts.search()},  {_selectAll, texts.selectAllSessions()},
        {_language, texts.language()}, {_logout, texts.logout()},  {_menu, texts.menu()},
        {_employeeClear, texts.filterClear()}, {_searchClear, texts.filterClear()},
        {_closeSelection, texts.closeSelection()}, {_printSelection, texts.printSelection()},
        {_mergeSelection, texts.mergeSelection()},
    };
    for (const auto &[button, tip] : tips)
        setIconButtonText(button, tip);
    _refresh->setEnabled(!loading);
    _selectAll->setVisible(rights.viewJournal && rights.selectSessions());
    _selectAll->setEnabled(!_controller->allEntries().empty());

    _denied->setText(texts.accessDenied());
    _denied->setVisible(!rights.viewJournal);
    _filters->setVisible(rights.viewJournal && !loading);
    _progress->setVisible(rights.viewJournal && loading);
    _scroll->setVisible(rights.viewJournal && !loading);
    if (rights.viewJournal) {
        _renderFilters();
        if (!loading)
            _renderList();
    }
    _renderSelectionBar();
}

void SessionJournalScreen::_renderFilters()
{
    const AppStrings texts = _services.strings();
    _updatingFilters = true;
    _employee->clear();
    _employee->addItem(texts.allEmployees());
    for (const StaffData &row : _controller->staffRows())
        _employee->addItem(row.name, QVariant::fromValue(row.id));
    const std::optional<qint64> employee = _controller->employeeFilter();
    _employee->setCurrentIndex(employee ? std::max(0, _employee->findData(QVariant::fromValue(*employee))) : 0);
    _employee->setToolTip(texts.filterByEmployee());
    _employeeIcon->setToolTip(texts.filterByEmployee());
    _employee->setAccessibleName(texts.filterByEmployee());
    _employeeClear->setVisible(employee.has_value());

    _status->clear();
    _status->addItem(texts.allSessions(), u"all"_s);
    _status->addItem(texts.openSessions(), u"open"_s);
    _status->addItem(texts.closedSessions(), u"closed"_s);
    _status->setCurrentIndex(std::max(0, _status->findData(_controller->statusFilter())));
    _status->setAccessibleName(_status->currentText());

    _role->clear();
    _role->addItem(texts.allTypes());
    for (const QString &role : _controller->roleOptions())
        _role->addItem(SessionJournalController::roleLabel(role), role);
    const std::optional<QString> role = _controller->roleFilter();
    _role->setCurrentIndex(role ? std::max(0, _role->findData(*role)) : 0);
    _role->setAccessibleName(_role->currentText());

    _searchField->setPlaceholderText(texts.searchSessions());
    _searchField->setAccessibleName(texts.searchSessions());
    if (_searchField->text() != _controller->query())
        _searchField->setText(_controller->query());
    _searchClear->setVisible(!_controller->query().isEmpty());
    _updatingFilters = false;
}

void SessionJournalScreen::_renderList()
{
    const AppStrings texts = _services.strings();
    const int scrolled = _scroll->verticalScrollBar()->value();
    auto *content = new QWidget();
    content->setObjectName(u"journalListContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    const auto open = _controller->visibleOpenEntries();
    const auto days = _controller->visibleDays();
    const auto closed = _controller->visibleClosedEntries();
    if (!open.empty()) {
        layout->addWidget(journalText(texts.openSessions(), content, u"openSessionsHeader"_s, Theme::TextRole::RowTitle));
        for (const SessionJournalEntry &entry : open) {
            layout->addWidget(_sessionTile(entry, content));
            layout->addWidget(divider(content, 1));
        }
        layout->addWidget(divider(content, 3));
    }
    if (!days.empty()) {
        layout->addWidget(journalText(texts.day(), content, u"daysHeader"_s, Theme::TextRole::RowTitle));
        for (int i = 0; i < int(days.size()); ++i) {
            layout->addWidget(_dayTile(i, content));
            layout->addWidget(divider(content, 1));
        }
        layout->addWidget(divider(content, 3));
    }
    if (!closed.empty()) {
        layout->addWidget(
            journalText(texts.closedSessions(), content, u"closedSessionsHeader"_s, Theme::TextRole::RowTitle));
        for (const SessionJournalEntry &entry : closed) {
            layout->addWidget(_sessionTile(entry, content));
            layout->addWidget(divider(content, 1));
        }
    }
    if (open.empty() && days.empty() && closed.empty()) {
        layout->addStretch(1);
        layout->addWidget(new IconView(Icon::History, Theme::onSurfaceVariant(), Theme::largeIconSize, content), 0,
                          Qt::AlignHCenter);
        auto *message = PlainLabel::create(_controller->emptyMessage(), content, u"journalEmpty"_s);
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
    }
    layout->addStretch(1);
    _scroll->setWidget(content);
    _scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *SessionJournalScreen::_sessionTile(const SessionJournalEntry &entry, QWidget *parent)
{
    const AppStrings texts = _services.strings();
    const JournalRights rights = _controller->rights();
    const Session &session = entry.session;
    auto *tile = new TapFrame(parent);
    tile->setObjectName(u"sessionTile_%1"_s.arg(session.id));
    connect(tile, &TapFrame::tapped, this, [this, entry] { openDetail(entry); });
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 4, 4, 4);
    // A floor on the row's height, not a fixed minimum on the tile: that would let the list
    // squeeze the tile's lines below their own height.
    row->addStrut(64);
    row->setSpacing(8);
    if (rights.selectSessions()) {
        auto *check = new QCheckBox(tile);
        check->setObjectName(u"sessionCheck_%1"_s.arg(session.id));
        check->setChecked(_controller->selectedIds().contains(session.id));
        check->setAccessibleName(ReportPayloads::sessionReference(session));
        check->setMinimumSize(Theme::minimumTouchTarget, Theme::minimumTouchTarget);
        const qint64 id = session.id;
        connect(check, &QCheckBox::clicked, this, [this, id] { _controller->toggle(id); });
        row->addWidget(check);
    }
    QLabel *badge = roundBadge(tile, u"sessionBadge"_s, Theme::toneBackground(Theme::Tone::Primary));
    badge->setText(session.number ? QString::number(*session.number) : u"\u2014"_s);
    row->addWidget(badge);

    auto *lines = new QVBoxLayout();
    lines->setSpacing(0);
    QString heading = ReportPayloads::sessionReference(session);
    if (!entry.waiterName.isEmpty())
        heading += u" · "_s + entry.waiterName;
    // A long waiter name goes on to a second line rather than being cut.
    QLabel *headingLabel = journalText(heading, tile, u"sessionHeading"_s, Theme::TextRole::RowTitle);
    headingLabel->setWordWrap(true);
    lines->addWidget(headingLabel);
    const QString opened = ReportPayloads::journalDateTime(session.openedAt);
    // From the opening to the closing: the arrow points the way the line reads.
    const QString arrow = layoutDirection() == Qt::RightToLeft ? u" \u2190 "_s : u" \u2192 "_s;
    const QString second = session.status == u"open"_s
                               ? opened + arrow + texts.openSessions()
                               : opened + arrow + ReportPayloads::journalDateTime(session.closedAt);
    lines->addWidget(journalText(second, tile, u"sessionTimes"_s, Theme::TextRole::Detail));
    lines->addWidget(journalText(QString::number(entry.totals.count) + u' ' + texts.orders(), tile, u"sessionCount"_s,
                                 Theme::TextRole::Detail));
    row->addLayout(lines, 1);

    row->addWidget(journalText(_controller->money(entry.totals.totalCents), tile, u"sessionTotal"_s,
                               Theme::TextRole::RowTitle));
    if (rights.printSessions) {
        QToolButton *print = iconButton(Icon::Print, texts.printSession(), tile,
                                        u"sessionPrint_%1"_s.arg(session.id));
        connect(print, &QToolButton::clicked, this, [this, entry] { _start([](QPointer<SessionJournalActions> actions, SessionJournalEntry e) -> QCoro::Task<> {
            if (!actions)
                co_return;
            co_await actions->print(e);
        }(_actions, entry)); });
        row->addWidget(print);
    }
    if (_controller->canCloseEntry(entry)) {
        QToolButton *close = iconButton(Icon::LockClock, texts.closeSessionAction(), tile,
                                        u"sessionClose_%1"_s.arg(session.id));
        connect(close, &QToolButton::clicked, this, [this, entry] { _start(_actions->confirmCloseOne(entry)); });
        row->addWidget(close);
    }
    tile->setAccessibleName(heading);
    return tile;
}

QWidget *SessionJournalScreen::_dayTile(int index, QWidget *parent)
{
    const AppStrings texts = _services.strings();
    const DayJournalEntry entry = _controller->visibleDays().at(std::size_t(index));
    const bool open = entry.day.status == u"open"_s;
    auto *tile = new QFrame(parent);
    tile->setObjectName(u"dayTile_%1"_s.arg(entry.day.id));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 4, 4, 4);
    row->addStrut(52);
    row->setSpacing(8);
    QLabel *badge = roundBadge(tile, u"dayBadge"_s, open ? Theme::primary() : Theme::toneBackground(Theme::Tone::Neutral));
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconView(Icon::CalendarMonth, open ? Theme::onPrimary() : Theme::onSurfaceVariant(), 22,
                                        badge),
                           0, Qt::AlignCenter);
    row->addWidget(badge);
    auto *lines = new QVBoxLayout();
    lines->setSpacing(0);
    lines->addWidget(journalText(SessionJournalController::formatDay(entry.day.date), tile, u"dayDate"_s,
                                 Theme::TextRole::RowTitle));
    lines->addWidget(journalText((open ? texts.dayOpen() : texts.dayClosed()) + u" · "_s
                                     + QString::number(entry.totals.count) + u' ' + texts.orders(),
                                 tile, u"dayState"_s, Theme::TextRole::Detail));
    row->addLayout(lines, 1);
    row->addWidget(journalText(_controller->money(entry.totals.totalCents), tile, u"dayTotal"_s, Theme::TextRole::RowTitle));
    QToolButton *print = iconButton(Icon::Print, texts.printDay(), tile, u"dayPrint_%1"_s.arg(entry.day.id));
    connect(print, &QToolButton::clicked, this, [this, entry] { _start(_actions->printDay(entry)); });
    row->addWidget(print);
    if (open && _controller->rights().closeDay) {
        QToolButton *close = iconButton(Icon::EventAvailable, texts.closeDay(), tile,
                                        u"dayClose_%1"_s.arg(entry.day.id));
        connect(close, &QToolButton::clicked, this, [this, entry] { _start(_actions->confirmCloseDay(entry)); });
        row->addWidget(close);
    }
    return tile;
}

void SessionJournalScreen::_renderSelectionBar()
{
    const AppStrings texts = _services.strings();
    const JournalRights rights = _controller->rights();
    const bool visible = rights.viewJournal && rights.selectSessions() && !_controller->selectedIds().isEmpty();
    _selectionBar->setVisible(visible);
    if (!visible)
        return;
    _selectionCount->setText(QString::number(_controller->selectedEntries().size()) + u' ' + texts.selectedSessions());
    _closeSelection->setEnabled(_controller->canCloseSelection());
    _printSelection->setEnabled(_controller->canPrintSelection());
    _mergeSelection->setEnabled(_controller->canMergeSelection());
}

void SessionJournalScreen::openDetail(const SessionJournalEntry &entry)
{
    QPointer<SessionJournalScreen> self(this);
    _start([](QPointer<SessionJournalScreen> self, SessionJournalEntry entry) -> QCoro::Task<> {
        if (!self)
            co_return;
        const Json items = co_await self->_actions->itemsForSession(entry.session.id);
        if (!self || !self->isOnStack())
            co_return;
        SessionJournalController *controller = self->_controller;
        const JournalRights rights = controller->rights();
        SessionDetailSheetData data;
        data.strings = self->_services.strings();
        data.entry = entry;
        data.reference = ReportPayloads::sessionReference(entry.session);
        data.items = items;
        data.initialIncludeProducts = controller->showItems();
        data.canPrint = rights.printSessions;
        data.canClose = controller->canCloseEntry(entry);
        data.formatDateTime = [](const std::optional<QDateTime> &time) {
            return ReportPayloads::journalDateTime(time);
        };
        QPointer<SessionJournalController> guarded(controller);
        QPointer<SessionJournalActions> actions(self->_actions);
        data.money = [guarded](qint64 cents) { return guarded ? guarded->money(cents) : QString::number(cents); };
        data.onClose = [actions, entry] {
            if (actions)
                runDetached(actions->confirmCloseOne(entry));
        };
        data.onPrint = [actions, entry, items](bool include) {
            if (actions)
                actions->printFromSheet(entry, items, include);
        };
        co_await showOverlay(new SessionDetailSheet(self, std::move(data)));
    }(self, entry));
}

void SessionJournalScreen::showSearchDialog()
{
    _start([](QPointer<SessionJournalScreen> self) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto *dialog = new SearchDialog(self, self->_services.strings(), self->_controller->query());
        auto text = std::make_shared<QString>();
        QPointer<SearchDialog> guarded(dialog);
        QObject::connect(dialog, &OverlayDialog::finished, dialog, [guarded, text](int) {
            if (guarded)
                *text = guarded->field->text();
        });
        const int result = co_await showOverlay(dialog);
        if (!self || result != OverlayDialog::Accepted)
            co_return;
        self->_searchField->setText(*text);
        self->_controller->setQuery(*text);
    }(this));
}
