#include "session_journal_screen.h"

#include "closing_dialogs.h"
#include "session_detail_sheet.h"
#include "session_journal_controller.h"

#include "core/clock.h"
#include "core/detached.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/plain_label.h"
#include "ui/language_dialog.h"
#include "ui/printing/print_queue_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A line that reacts to a tap anywhere outside its own buttons.
class TappableFrame final : public QFrame
{
public:
    TappableFrame(QWidget *parent, std::function<void()> onTap) : QFrame(parent), _onTap(std::move(onTap)) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (_onTap && rect().contains(event->position().toPoint()))
            _onTap();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _onTap;
};

QLabel *boldLabel(const QString &text, QWidget *parent, const QString &name = {})
{
    auto *label = PlainLabel::create(text, parent, name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame *divider(QWidget *parent, int thickness)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(thickness);
    return line;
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
        field->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
        contentLayout()->addWidget(field);
        addButton(texts.cancel(), Buttons::Variant::Text, Rejected, u"cancelButton"_s);
        addButton(texts.search(), Buttons::Variant::Filled, Accepted, u"confirmButton"_s);
        connect(field, &QLineEdit::returnPressed, this, [this] { accept(); });
    }
    QLineEdit *field = nullptr;
};

} // namespace

SessionJournalScreen::SessionJournalScreen(ServiceContainer &services, QWidget *parent)
    : Page(parent), _services(services)
{
    _ownPrompter = std::make_unique<OverlayPrompter>(this);
    _ownClosing = std::make_unique<OverlayClosingPrompter>(this, services.strings());
    _init(*_ownPrompter, *_ownClosing, SystemClock::instance(), true);
}

SessionJournalScreen::SessionJournalScreen(ServiceContainer &services, Prompter &prompter, ClosingPrompter &closing,
                                           const Clock &clock, bool loadAtOnce, QWidget *parent)
    : Page(parent), _services(services)
{
    _init(prompter, closing, clock, loadAtOnce);
}

SessionJournalScreen::~SessionJournalScreen() = default;

void SessionJournalScreen::_init(Prompter &prompter, ClosingPrompter &closing, const Clock &clock, bool loadAtOnce)
{
    setObjectName(u"sessionJournalScreen"_s);
    _controller = new SessionJournalController(_services, this, prompter, closing, clock);
    _build();
    connect(_controller, &SessionJournalController::changed, this, [this] { _render(); });
    connect(&_services.staff(), &StaffController::changed, this, [this] { _render(); });
    connect(&_services.terminalConfig(), &TerminalConfigController::changed, this, [this] { _render(); });
    _render();
    if (loadAtOnce)
        _start(_controller->load());
}

void SessionJournalScreen::_start(QCoro::Task<> task)
{
    runDetached(std::move(task));
}

QToolButton *SessionJournalScreen::_iconButton(const QString &glyph, const QString &tooltip, const QString &objectName)
{
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(glyph);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setMinimumSize(44, 44);
    return button;
}

void SessionJournalScreen::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _bar = new AppBar({}, this);
    layout->addWidget(_bar);
    _refresh = _iconButton(u"\u27F3"_s, {}, u"journalRefresh"_s);
    _search = _iconButton(u"\U0001F50D"_s, {}, u"journalSearch"_s);
    _selectAll = _iconButton(u"\u2611"_s, {}, u"journalSelectAll"_s);
    _language = _iconButton(QString(), {}, u"journalLanguage"_s);
    _logout = _iconButton(u"\u23FB"_s, {}, u"journalLogout"_s);
    _menu = _iconButton(u"\u22EE"_s, {}, u"journalMenu"_s);
    for (QToolButton *button : {_refresh, _search, _selectAll, _language, _logout, _menu})
        _bar->addAction(button);
    connect(_refresh, &QToolButton::clicked, this, [this] { _start(_controller->refresh()); });
    connect(_search, &QToolButton::clicked, this, [this] { showSearchDialog(); });
    connect(_selectAll, &QToolButton::clicked, this, [this] { _controller->toggleAll(); });
    connect(_language, &QToolButton::clicked, this, [this] { _start(showLanguageDialog(this, _services)); });
    connect(_logout, &QToolButton::clicked, this, [this] { _start(_controller->logout()); });

    auto *menu = new QMenu(_menu);
    menu->setObjectName(u"journalMenuPopup"_s);
    _menu->setMenu(menu);
    _menu->setPopupMode(QToolButton::InstantPopup);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const AppStrings texts = _services.strings();
        QAction *queue = menu->addAction(texts.printQueue());
        queue->setObjectName(u"print_queue"_s);
        connect(queue, &QAction::triggered, this, [this] { _start(showPrintQueueDialog(this, _services)); });
        const bool session = _controller->offersCloseSession();
        const bool day = _controller->offersCloseDay();
        if (bool(session) || bool(day) || _controller->offersCloseSession() || _controller->offersCloseDay())
            menu->addSeparator();
        if (session) {
            QAction *close = menu->addAction(u"Fermer ma session"_s);
            close->setObjectName(u"close_session"_s);
            connect(close, &QAction::triggered, this, [this] { runDetached(_controller->runCloseSessionHook()); });
        }
        if (day) {
            QAction *close = menu->addAction(u"Fermer la journée"_s);
            close->setObjectName(u"close_day"_s);
            connect(close, &QAction::triggered, this, [this] { runDetached(_controller->runCloseDayHook()); });
        }
    });

    _denied = PlainLabel::create({}, this, u"journalAccessDenied"_s);
    _denied->setAlignment(Qt::AlignCenter);
    _denied->setWordWrap(true);
    layout->addWidget(_denied, 1);

    _filters = new QWidget(this);
    _filters->setObjectName(u"journalFilters"_s);
    auto *filters = new QHBoxLayout(_filters);
    filters->setContentsMargins(8, 6, 8, 6);
    auto *person = new QLabel(u"\u263A"_s, _filters);
    person->setObjectName(u"employeeIcon"_s);
    filters->addWidget(person);
    _employee = new QComboBox(_filters);
    _employee->setObjectName(u"employeeFilter"_s);
    filters->addWidget(_employee, 2);
    _employeeClear = _iconButton(u"\u2715"_s, {}, u"employeeFilterClear"_s);
    _employeeClear->setParent(_filters);
    filters->addWidget(_employeeClear);
    filters->addWidget(new QLabel(u"\u2699"_s, _filters));
    _status = new QComboBox(_filters);
    _status->setObjectName(u"statusFilter"_s);
    filters->addWidget(_status, 1);
    filters->addWidget(new QLabel(u"\U0001F3F7"_s, _filters));
    _role = new QComboBox(_filters);
    _role->setObjectName(u"roleFilter"_s);
    filters->addWidget(_role, 1);
    _searchField = new QLineEdit(_filters);
    _searchField->setObjectName(u"journalSearchField"_s);
    _searchField->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    filters->addWidget(_searchField, 2);
    _searchClear = _iconButton(u"\u2715"_s, {}, u"searchClear"_s);
    _searchClear->setParent(_filters);
    filters->addWidget(_searchClear);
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

    _progress = new QProgressBar(this);
    _progress->setObjectName(u"journalProgress"_s);
    static_cast<QProgressBar *>(_progress)->setRange(0, 0);
    _progress->setMaximumWidth(240);
    layout->addWidget(_progress, 0, Qt::AlignCenter);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"journalList"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_scroll, 1);

    _selectionBar = new QFrame(this);
    _selectionBar->setObjectName(u"journalSelectionBar"_s);
    _selectionBar->setStyleSheet(u"QFrame#journalSelectionBar { background: #E8EDF7; border-top: 1px solid #C9D3E6; }"_s);
    auto *bar = new QHBoxLayout(_selectionBar);
    bar->setContentsMargins(12, 6, 12, 6);
    _selectionCount = boldLabel({}, _selectionBar, u"selectionCount"_s);
    bar->addWidget(_selectionCount, 1);
    _closeSelection = _iconButton(u"\U0001F512"_s, {}, u"closeSelection"_s);
    _printSelection = _iconButton(u"\U0001F5A8"_s, {}, u"printSelection"_s);
    _mergeSelection = _iconButton(u"\u2A01"_s, {}, u"mergeSelection"_s);
    for (QToolButton *button : {_closeSelection, _printSelection, _mergeSelection}) {
        button->setParent(_selectionBar);
        bar->addWidget(button);
    }
    connect(_closeSelection, &QToolButton::clicked, this, [this] { _start(_controller->closeSelected()); });
    connect(_printSelection, &QToolButton::clicked, this, [this] { _start(_controller->printSelected()); });
    connect(_mergeSelection, &QToolButton::clicked, this, [this] { _start(_controller->mergeSelected()); });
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
    const std::pair<QToolButton *, QString> tips[] = {
        {_refresh, texts.refresh()},   {_search, texts.search()},  {_selectAll, texts.selectAllSessions()},
        {_language, texts.language()}, {_logout, texts.logout()},  {_menu, texts.printQueue()},
        {_employeeClear, texts.filterClear()}, {_searchClear, texts.filterClear()},
        {_closeSelection, texts.closeSelection()}, {_printSelection, texts.printSelection()},
        {_mergeSelection, texts.mergeSelection()},
    };
    for (const auto &[button, tip] : tips) {
        button->setToolTip(tip);
        button->setAccessibleName(tip);
    }
    // The language button shows the language in use.
    _language->setText(_services.locale().toUpper());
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
    auto *content = new QWidget();
    content->setObjectName(u"journalListContent"_s);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    const auto open = _controller->visibleOpenEntries();
    const auto days = _controller->visibleDays();
    const auto closed = _controller->visibleClosedEntries();
    if (!open.empty()) {
        layout->addWidget(boldLabel(texts.openSessions(), content, u"openSessionsHeader"_s));
        for (const SessionJournalEntry &entry : open) {
            layout->addWidget(_sessionTile(entry, content));
            layout->addWidget(divider(content, 1));
        }
        layout->addWidget(divider(content, 3));
    }
    if (!days.empty()) {
        layout->addWidget(boldLabel(texts.day(), content, u"daysHeader"_s));
        for (int i = 0; i < int(days.size()); ++i) {
            layout->addWidget(_dayTile(i, content));
            layout->addWidget(divider(content, 1));
        }
        layout->addWidget(divider(content, 3));
    }
    if (!closed.empty()) {
        layout->addWidget(boldLabel(texts.closedSessions(), content, u"closedSessionsHeader"_s));
        for (const SessionJournalEntry &entry : closed) {
            layout->addWidget(_sessionTile(entry, content));
            layout->addWidget(divider(content, 1));
        }
    }
    if (open.empty() && days.empty() && closed.empty()) {
        layout->addStretch(1);
        auto *icon = new QLabel(u"\u25F7"_s, content);
        icon->setAlignment(Qt::AlignCenter);
        QFont big = icon->font();
        big.setPointSize(big.pointSize() * 3);
        icon->setFont(big);
        layout->addWidget(icon);
        auto *message = PlainLabel::create(_controller->emptyMessage(), content, u"journalEmpty"_s);
        message->setAlignment(Qt::AlignCenter);
        layout->addWidget(message);
    }
    layout->addStretch(1);
    _scroll->setWidget(content);
}

QWidget *SessionJournalScreen::_sessionTile(const SessionJournalEntry &entry, QWidget *parent)
{
    const AppStrings texts = _services.strings();
    const JournalRights rights = _controller->rights();
    const Session &session = entry.session;
    auto *tile = new TappableFrame(parent, [this, entry] { openDetail(entry); });
    tile->setObjectName(u"sessionTile_%1"_s.arg(session.id));
    tile->setMinimumHeight(72);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 4, 4, 4);
    if (rights.selectSessions()) {
        auto *check = new QCheckBox(tile);
        check->setObjectName(u"sessionCheck_%1"_s.arg(session.id));
        check->setChecked(_controller->selectedIds().contains(session.id));
        check->setAccessibleName(SessionJournalController::reference(session));
        const qint64 id = session.id;
        connect(check, &QCheckBox::clicked, this, [this, id] { _controller->toggle(id); });
        row->addWidget(check);
    }
    auto *badge = new QLabel(session.number ? QString::number(*session.number) : u"\u2014"_s, tile);
    badge->setObjectName(u"sessionBadge"_s);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(36, 36);
    badge->setStyleSheet(u"QLabel#sessionBadge { border-radius: 18px; background: #DDE3F0; font-size: 11px; }"_s);
    row->addWidget(badge);

    auto *lines = new QVBoxLayout();
    lines->setSpacing(0);
    QString heading = SessionJournalController::reference(session);
    if (!entry.waiterName.isEmpty())
        heading += u" · "_s + entry.waiterName;
    lines->addWidget(boldLabel(heading, tile, u"sessionHeading"_s));
    const QString opened = SessionJournalController::formatDateTime(session.openedAt);
    const QString second = session.status == u"open"_s
                               ? opened + u" \u2192 "_s + texts.openSessions()
                               : opened + u" \u2192 "_s + SessionJournalController::formatDateTime(session.closedAt);
    lines->addWidget(PlainLabel::create(second, tile, u"sessionTimes"_s));
    lines->addWidget(PlainLabel::create(QString::number(entry.totals.count) + u' ' + texts.orders(), tile, u"sessionCount"_s));
    row->addLayout(lines, 1);

    row->addWidget(boldLabel(_controller->money(entry.totals.totalCents), tile, u"sessionTotal"_s));
    if (rights.printSessions) {
        auto *print = _iconButton(u"\U0001F5A8"_s, texts.printSession(), u"sessionPrint_%1"_s.arg(session.id));
        print->setParent(tile);
        connect(print, &QToolButton::clicked, this, [this, entry] { _start([](QPointer<SessionJournalController> c, SessionJournalEntry e) -> QCoro::Task<> {
            if (!c)
                co_return;
            co_await c->print(e);
        }(_controller, entry)); });
        row->addWidget(print);
    }
    if (_controller->canCloseEntry(entry)) {
        auto *close = _iconButton(u"\U0001F512"_s, texts.closeSessionAction(), u"sessionClose_%1"_s.arg(session.id));
        close->setParent(tile);
        connect(close, &QToolButton::clicked, this, [this, entry] { _start(_controller->confirmCloseOne(entry)); });
        row->addWidget(close);
    }
    return tile;
}

QWidget *SessionJournalScreen::_dayTile(int index, QWidget *parent)
{
    const AppStrings texts = _services.strings();
    const DayJournalEntry entry = _controller->visibleDays().at(std::size_t(index));
    const bool open = entry.day.status == u"open"_s;
    auto *tile = new QFrame(parent);
    tile->setObjectName(u"dayTile_%1"_s.arg(entry.day.id));
    tile->setMinimumHeight(60);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 4, 4, 4);
    auto *badge = new QLabel(u"\u25A6"_s, tile);
    badge->setObjectName(u"dayBadge"_s);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(36, 36);
    badge->setStyleSheet(open ? u"QLabel#dayBadge { border-radius: 18px; background: #6750A4; }"_s
                              : u"QLabel#dayBadge { border-radius: 18px; background: #E7E0EC; }"_s);
    row->addWidget(badge);
    auto *lines = new QVBoxLayout();
    lines->addWidget(boldLabel(SessionJournalController::formatDay(entry.day.date), tile, u"dayDate"_s));
    lines->addWidget(PlainLabel::create((open ? texts.dayOpen() : texts.dayClosed()) + u" · "_s
                                            + QString::number(entry.totals.count) + u' ' + texts.orders(),
                                        tile, u"dayState"_s));
    row->addLayout(lines, 1);
    row->addWidget(boldLabel(_controller->money(entry.totals.totalCents), tile, u"dayTotal"_s));
    auto *print = _iconButton(u"\U0001F5A8"_s, texts.printDay(), u"dayPrint_%1"_s.arg(entry.day.id));
    print->setParent(tile);
    connect(print, &QToolButton::clicked, this, [this, entry] { _start(_controller->printDay(entry)); });
    row->addWidget(print);
    if (open && _controller->rights().closeDay) {
        auto *close = _iconButton(u"\u2714"_s, texts.closeDay(), u"dayClose_%1"_s.arg(entry.day.id));
        close->setParent(tile);
        connect(close, &QToolButton::clicked, this, [this, entry] { _start(_controller->confirmCloseDay(entry)); });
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
        const Json items = co_await self->_controller->itemsForSession(entry.session.id);
        if (!self || !self->isOnStack())
            co_return;
        SessionJournalController *controller = self->_controller;
        const JournalRights rights = controller->rights();
        SessionDetailSheetData data;
        data.strings = self->_services.strings();
        data.entry = entry;
        data.reference = SessionJournalController::reference(entry.session);
        data.items = items;
        data.initialIncludeProducts = controller->showItems();
        data.canPrint = rights.printSessions;
        data.canClose = controller->canCloseEntry(entry);
        data.formatDateTime = [](const std::optional<QDateTime> &time) {
            return SessionJournalController::formatDateTime(time);
        };
        QPointer<SessionJournalController> guarded(controller);
        data.money = [guarded](qint64 cents) { return guarded ? guarded->money(cents) : QString::number(cents); };
        data.onClose = [guarded, entry] {
            if (guarded)
                runDetached(guarded->confirmCloseOne(entry));
        };
        data.onPrint = [guarded, entry, items](bool include) {
            if (guarded)
                guarded->printFromSheet(entry, items, include);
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
