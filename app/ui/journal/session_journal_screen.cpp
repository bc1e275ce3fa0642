/*
 * Shows the session and day journal under a filter bar, with a selection bar for work on several
 * sessions. The constructor builds the widgets once, without texts; _render() then fills in texts,
 * visibility and rows from the controller and the member's rights, and runs again on each change
 * signal. User input goes the other way, into the controller's setters or into the actions and
 * exits objects. Longer work runs as detached coroutines, which nobody awaits, so those that touch
 * the screen after a wait check first that it still exists.
 */
#include "session_journal_screen.h"

#include "journal_list.h"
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
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/menu_button.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/row_widgets.h"
#include "ui/kit/theme.h"
#include "ui/language_dialog.h"
#include "ui/routes.h"
#include "ui/widgets/field_keyboard.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using ComboItems = QList<std::pair<QString, QVariant>>;

// Refills a drop-down only when its items changed, so a tick or a reload leaves one that is open
// or focused alone.
void setItems(QComboBox *box, const ComboItems &items)
{
    // Compares count, order, text and data, so a renamed employee or a new language also refills
    // the box. A refill loses the current choice, which is why the callers set the current index
    // afterwards.
    bool same = box->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = box->itemText(i) == items[i].first && box->itemData(i) == items[i].second;
    if (same)
        return;
    box->clear();
    for (const auto &[text, data] : items)
        box->addItem(text, data);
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
        // Polishing first applies the style's font, so the width below is measured with the font
        // that is drawn. A hint 200 pixels wide gives a minimum of 240.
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
        // The Enter key ends the dialog the same way as the search button, with an accepted
        // result.
        connect(field, &QLineEdit::returnPressed, this, [this] { accept(); });
        FieldKeyboard::attach(field);
        FieldKeyboard::open(field);
    }
    // Public because showSearchDialog() reads the text from it once the dialog is accepted.
    QLineEdit *field = nullptr;
};

} // namespace

SessionJournalScreen::SessionJournalScreen(ServiceContainer &services, SessionJournalDeps deps, QWidget *parent)
    : Page(parent), _services(services)
{
    setObjectName(u"sessionJournalScreen"_s);
    // Prompters passed in by the caller are used as they are and stay the caller's. Only a missing
    // one is created here, and the screen then owns it for its whole life.
    if (!deps.prompter) {
        _ownPrompter = std::make_unique<OverlayPrompter>(this);
        deps.prompter = _ownPrompter.get();
    }
    if (!deps.closing) {
        _ownClosing = std::make_unique<OverlayClosingPrompter>(this, services.strings());
        deps.closing = _ownClosing.get();
    }
    _controller = new SessionJournalController(_services, this);
    // Takes the controller and both prompters by reference, so all three must be set before this
    // line.
    _actions = new SessionJournalActions(*_controller, *deps.prompter, *deps.closing);
    _exits = new SessionJournalExits(_services, this);
    _build();
    // Connected after _build(), since _render() touches every widget made there. Staff and
    // terminal settings count too: a change of member can alter the rights without any change in
    // the journal's data.
    connect(_controller, &SessionJournalController::changed, this, [this] { _render(); });
    connect(&_services.staff(), &StaffController::changed, this, [this] { _render(); });
    connect(&_services.terminalConfig(), &TerminalConfigController::changed, this, [this] { _render(); });
    _render();
    // Loading starts last, so whatever it signals finds the widgets built and the connections
    // made.
    if (deps.loadAtOnce)
        _start(_controller->load());
}

// Defined here, where the prompters' headers are included: the unique_ptr members need complete
// types to delete what they own.
SessionJournalScreen::~SessionJournalScreen() = default;

// Hands the task over and returns at once. Callers get no result and no word of its end, so a
// result has to reach the screen through the controller or from within the coroutine.
void SessionJournalScreen::_start(QCoro::Task<> task)
{
    runDetached(std::move(task));
}

// Runs once, from the constructor. Icon buttons and labels get empty texts here because _render()
// sets them in the current language, and does so again after each language change.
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
    // The menu is rebuilt at each opening, so the closing items follow the hooks and rights of
    // that moment and the texts the current language. Clearing it also deletes the actions it
    // owned, together with their connections.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        const AppStrings texts = _services.strings();
        const QColor color = Theme::onSurfaceVariant();
        QAction *queue = menu->addAction(iconFor(Icon::Print, color), texts.printQueue());
        queue->setObjectName(u"print_queue"_s);
        connect(queue, &QAction::triggered, this, [this] { _start(Routes::showPrintQueue(this, _services)); });
        const bool session = _exits->offersCloseSession();
        const bool day = _exits->offersCloseDay();
        // The separator depends on either closing item, so the print queue never stands above an
        // empty section.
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
    // This label and the list below both take the stretch, and _render() shows just one of them,
    // depending on the right to view the journal.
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

    // The activated signal comes only from a choice by the user, not from setCurrentIndex(), so
    // _renderFilters() can set the index without writing the filter back. The first item carries
    // no data and clears the filter; an employee with id 7 sets it to 7.
    connect(_employee, &QComboBox::activated, this, [this](int index) {
        const QVariant id = _employee->itemData(index);
        _controller->setEmployeeFilter(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    connect(_employeeClear, &QToolButton::clicked, this, [this] { _controller->setEmployeeFilter(std::nullopt); });
    // Unlike the other two boxes, each status item carries a string, "all" included, so no empty
    // optional is needed here.
    connect(_status, &QComboBox::activated, this,
            [this](int index) { _controller->setStatusFilter(_status->itemData(index).toString()); });
    // The item for all types has an invalid variant as data and becomes an empty optional, which
    // clears the role filter.
    connect(_role, &QComboBox::activated, this, [this](int index) {
        const QVariant role = _role->itemData(index);
        _controller->setRoleFilter(role.isValid() ? std::optional<QString>(role.toString()) : std::nullopt);
    });
    // The textEdited signal is silent when code sets the text, so the setText() in
    // _renderFilters() doesn't come back here as a new query.
    connect(_searchField, &QLineEdit::textEdited, this, [this](const QString &text) { _controller->setQuery(text); });
    // Clearing the field from code emits no textEdited, so the query has to be emptied explicitly.
    connect(_searchClear, &QToolButton::clicked, this, [this] {
        _searchField->clear();
        _controller->setQuery({});
    });

    _list = new JournalList(this);
    layout->addWidget(_list, 1);
    connect(_list, &JournalList::openRequested, this, [this](const SessionJournalEntry &entry) { openDetail(entry); });
    connect(_list, &JournalList::toggleRequested, this, [this](qint64 id) { _controller->toggle(id); });
    connect(_list, &JournalList::printRequested, this, [this](const SessionJournalEntry &entry) {
        // The lambda captures nothing and takes its values as parameters, which are copied into
        // the coroutine's frame. Captures would live in the temporary lambda, which is gone after
        // this statement while the coroutine may still be waiting.
        _start([](QPointer<SessionJournalActions> actions, SessionJournalEntry e) -> QCoro::Task<> {
            if (actions)
                co_await actions->print(e);
        }(_actions, entry));
    });
    connect(_list, &JournalList::closeRequested, this,
            [this](const SessionJournalEntry &entry) { _start(_actions->confirmCloseOne(entry)); });
    connect(_list, &JournalList::printDayRequested, this,
            [this](const DayJournalEntry &entry) { _start(_actions->printDay(entry)); });
    connect(_list, &JournalList::closeDayRequested, this,
            [this](const DayJournalEntry &entry) { _start(_actions->confirmCloseDay(entry)); });

    _selectionBar = new QFrame(this);
    _selectionBar->setObjectName(u"journalSelectionBar"_s);
    _selectionBar->setProperty("band", true);
    _selectionBar->setAttribute(Qt::WA_StyledBackground);
    auto *bar = new QHBoxLayout(_selectionBar);
    bar->setContentsMargins(12, 6, 12, 6);
    _selectionCount = rowText({}, _selectionBar, u"selectionCount"_s, Theme::TextRole::RowTitle);
    bar->addWidget(_selectionCount, 1);
    _closeSelection = iconButton(Icon::LockClock, {}, _selectionBar, u"closeSelection"_s);
    _printSelection = iconButton(Icon::Print, {}, _selectionBar, u"printSelection"_s);
    _mergeSelection = iconButton(Icon::Merge, {}, _selectionBar, u"mergeSelection"_s);
    for (QToolButton *button : {_closeSelection, _printSelection, _mergeSelection})
        bar->addWidget(button);
    // These three take no entries: the actions object works on the selection kept in the
    // controller, the same one _renderSelectionBar() counts.
    connect(_closeSelection, &QToolButton::clicked, this, [this] { _start(_actions->closeSelected()); });
    connect(_printSelection, &QToolButton::clicked, this, [this] { _start(_actions->printSelected()); });
    connect(_mergeSelection, &QToolButton::clicked, this, [this] { _start(_actions->mergeSelected()); });
    layout->addWidget(_selectionBar);
}

void SessionJournalScreen::retranslate()
{
    // The screen's own closing prompter received its strings when it was created, so it needs the
    // new ones. One passed in by the caller is left to the caller.
    if (_ownClosing)
        _ownClosing->setStrings(_services.strings());
    _render();
}

// Can run at any time and any number of times, because it reads the whole state anew instead of
// applying a difference.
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
    // Without the rights the button disappears; with them but with no entries loaded it stays in
    // place, disabled.
    _selectAll->setVisible(rights.viewJournal && rights.selectSessions());
    _selectAll->setEnabled(!_controller->allEntries().empty());

    _denied->setText(texts.accessDenied());
    _denied->setVisible(!rights.viewJournal);
    // Filters disappear during a load while the list stays visible, since the list is what shows
    // the loading state.
    _filters->setVisible(rights.viewJournal && !loading);
    _list->setVisible(rights.viewJournal);
    // Without the right to view, filters and list are hidden and keep their former content; they
    // are filled again by the first render after the right returns.
    if (rights.viewJournal) {
        _renderFilters();
        _renderList();
    }
    _renderSelectionBar();
}

void SessionJournalScreen::_renderFilters()
{
    const AppStrings texts = _services.strings();
    // The item for all employees comes first and has no data, so index 0 means no filter both here
    // and in the handler of the box.
    ComboItems employees{{texts.allEmployees(), {}}};
    for (const StaffData &row : _controller->staffRows())
        employees.append({row.name, QVariant::fromValue(row.id)});
    setItems(_employee, employees);
    const std::optional<qint64> employee = _controller->employeeFilter();
    // For an id that isn't among the items, findData() returns -1, which max() turns into 0. With
    // a filter on 7 and only employees 3 and 5 listed, the box shows the first item.
    _employee->setCurrentIndex(employee ? std::max(0, _employee->findData(QVariant::fromValue(*employee))) : 0);
    _employee->setToolTip(texts.filterByEmployee());
    _employeeIcon->setToolTip(texts.filterByEmployee());
    _employee->setAccessibleName(texts.filterByEmployee());
    // Follows the filter itself and not the index of the box, so a set filter can be cleared
    // whatever the box shows.
    _employeeClear->setVisible(employee.has_value());

    // The data strings are the values handed to setStatusFilter() and looked up again below; the
    // texts may change with the language, the data must not.
    setItems(_status, {{texts.allSessions(), u"all"_s},
                       {texts.openSessions(), u"open"_s},
                       {texts.closedSessions(), u"closed"_s}});
    _status->setCurrentIndex(std::max(0, _status->findData(_controller->statusFilter())));
    _status->setAccessibleName(_status->currentText());

    ComboItems roles{{texts.allTypes(), {}}};
    for (const QString &role : _controller->roleOptions())
        roles.append({SessionJournalController::roleLabel(role), role});
    // Items have to be in place before the index is set, since findData() searches the box as it
    // is now.
    setItems(_role, roles);
    const std::optional<QString> role = _controller->roleFilter();
    _role->setCurrentIndex(role ? std::max(0, _role->findData(*role)) : 0);
    _role->setAccessibleName(_role->currentText());

    _searchField->setPlaceholderText(texts.searchSessions());
    _searchField->setAccessibleName(texts.searchSessions());
    // Setting a text moves the cursor to the end. As typing can itself lead to a render, an equal
    // text is left alone, so a user correcting the middle of a word keeps the place.
    if (_searchField->text() != _controller->query())
        _searchField->setText(_controller->query());
    _searchClear->setVisible(!_controller->query().isEmpty());
}

void SessionJournalScreen::_renderList()
{
    // A covered journal draws nothing; it catches up when it is shown again.
    _listStale = !isCurrent();
    // The flag stays set until a call finds the page current. Only the rows are put off: texts,
    // filters and the selection bar are still updated while the journal is covered.
    if (_listStale)
        return;
    // During a load the rows are replaced by the loading state, and the render after the load
    // brings them back.
    if (_controller->isLoading()) {
        _list->showLoading();
        return;
    }
    // The list gets everything it draws with in one bundle, taken in a single pass, so rows,
    // rights and selection belong to the same moment.
    JournalListInputs inputs;
    inputs.openEntries = _controller->visibleOpenEntries();
    inputs.days = _controller->visibleDays();
    inputs.closedEntries = _controller->visibleClosedEntries();
    inputs.strings = _services.strings();
    inputs.currency = _controller->currency();
    inputs.rights = _controller->rights();
    inputs.staffId = _controller->staffId();
    inputs.selectedIds = _controller->selectedIds();
    inputs.direction = layoutDirection();
    _list->showRows(inputs, _controller->emptyMessage());
}

// Makes up for a render skipped while the page was covered. If the right to view was lost
// meanwhile, nothing is drawn and the flag stays set for later.
void SessionJournalScreen::onShown()
{
    if (_listStale && _controller->rights().viewJournal)
        _renderList();
}

void SessionJournalScreen::changeEvent(QEvent *event)
{
    Page::changeEvent(event);
    // The rows receive the layout direction as an input, so a switch between left-to-right and
    // right-to-left needs a new render to reach them.
    if (event->type() == QEvent::LayoutDirectionChange)
        _render();
}

void SessionJournalScreen::_renderSelectionBar()
{
    const AppStrings texts = _services.strings();
    const JournalRights rights = _controller->rights();
    // An empty selection hides the bar, and so does losing the right to view or to select, even
    // while ids are still selected.
    const bool visible = rights.viewJournal && rights.selectSessions() && !_controller->selectedIds().isEmpty();
    _selectionBar->setVisible(visible);
    if (!visible)
        return;
    _selectionCount->setText(QString::number(_controller->selectedEntries().size()) + u' ' + texts.selectedSessions());
    // Each button asks for its own condition, so a selection that can be printed but not merged
    // leaves just the merge button disabled.
    _closeSelection->setEnabled(_controller->canCloseSelection());
    _printSelection->setEnabled(_controller->canPrintSelection());
    _mergeSelection->setEnabled(_controller->canMergeSelection());
}

// Fetches the sold items first and opens the sheet only when they are there. The entry is copied
// into the coroutine, because the caller's reference needn't last through the wait.
void SessionJournalScreen::openDetail(const SessionJournalEntry &entry)
{
    QPointer<SessionJournalScreen> self(this);
    _start([](QPointer<SessionJournalScreen> self, SessionJournalEntry entry) -> QCoro::Task<> {
        if (!self)
            co_return;
        const SoldItems items = co_await self->_actions->itemsForSession(entry.session.id);
        // The screen may have been destroyed or taken off the stack during the fetch; in both
        // cases no sheet is opened.
        if (!self || !self->isOnStack())
            co_return;
        SessionJournalController *controller = self->_controller;
        // Read after the wait, so the sheet's print and close options reflect the rights at the
        // time it opens.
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
        // The callbacks below are kept by the sheet, so they hold guarded pointers and do nothing,
        // or fall back, once the target is gone.
        QPointer<SessionJournalController> guarded(controller);
        QPointer<SessionJournalActions> actions(self->_actions);
        // Without the controller there is no currency formatting, and the bare number of cents is
        // shown: 1250 becomes "1250".
        data.money = [guarded](qint64 cents) { return guarded ? guarded->money(cents) : QString::number(cents); };
        data.onClose = [actions, entry] {
            if (actions)
                runDetached(actions->confirmCloseOne(entry));
        };
        // Reuses the items already fetched for the sheet, so printing from it needs no second
        // fetch; the flag comes from the sheet at the time of the press.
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
        // The dialog starts with the current query, and its field is read through the given
        // function. An empty optional means there was no accepted answer and leaves the query as
        // it was, whereas an accepted empty text clears it.
        const std::optional<QString> text = co_await acceptedAnswer(
            new SearchDialog(self, self->_services.strings(), self->_controller->query()),
            [](SearchDialog &shown) { return shown.field->text(); });
        if (!self || !text)
            co_return;
        // Both calls are needed, because setText() does not trigger the textEdited handler that
        // otherwise passes the query on.
        self->_searchField->setText(*text);
        self->_controller->setQuery(*text);
    }(this));
}
