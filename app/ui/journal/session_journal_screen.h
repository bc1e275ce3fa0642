#pragma once

#include "ui/kit/icons.h"
#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

#include <memory>

class ClosingPrompter;
class JournalList;
class OverlayClosingPrompter;
class OverlayPrompter;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class AppBar;
class ServiceContainer;
class SessionJournalActions;
class SessionJournalController;
class SessionJournalExits;
struct SessionJournalEntry;

// What the journal asks through beyond the container; each empty member takes the real one.
struct SessionJournalDeps
{
    Prompter *prompter = nullptr;       // else overlay questions over the journal
    ClosingPrompter *closing = nullptr; // else the merge and preview dialogs and notices over it
    // Off: nothing is read until the list's load() is called (a test fills its rows first).
    bool loadAtOnce = true;
};

// The journal of the terminal's sessions and business days: filters, search, selection, the
// session and day actions, and each session's detail sheet.
class SessionJournalScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionJournalScreen)

public:
    explicit SessionJournalScreen(ServiceContainer &services, SessionJournalDeps deps = {}, QWidget *parent = nullptr);
    ~SessionJournalScreen() override;

    [[nodiscard]] SessionJournalController &controller() const { return *_controller; }
    [[nodiscard]] SessionJournalActions &actions() const { return *_actions; }
    [[nodiscard]] SessionJournalExits &exits() const { return *_exits; }
    // Opens the detail sheet of one session (reads its sold products first).
    void openDetail(const SessionJournalEntry &entry);
    void showSearchDialog();

    void retranslate() override;
    [[nodiscard]] JournalList *list() const { return _list; }

protected:
    void onShown() override;
    void changeEvent(QEvent *event) override;

private:
    void _build();
    void _render();
    void _renderFilters();
    void _renderList();
    void _renderSelectionBar();
    void _start(QCoro::Task<> task);

    ServiceContainer &_services;
    std::unique_ptr<OverlayPrompter> _ownPrompter;
    std::unique_ptr<OverlayClosingPrompter> _ownClosing;
    SessionJournalController *_controller = nullptr;
    SessionJournalActions *_actions = nullptr;
    SessionJournalExits *_exits = nullptr;

    AppBar *_bar = nullptr;
    QToolButton *_refresh = nullptr;
    QToolButton *_search = nullptr;
    QToolButton *_selectAll = nullptr;
    QToolButton *_language = nullptr;
    QToolButton *_logout = nullptr;
    QToolButton *_menu = nullptr;
    QLabel *_denied = nullptr;
    QWidget *_filters = nullptr;
    IconView *_employeeIcon = nullptr;
    QComboBox *_employee = nullptr;
    QToolButton *_employeeClear = nullptr;
    QComboBox *_status = nullptr;
    QComboBox *_role = nullptr;
    QLineEdit *_searchField = nullptr;
    QToolButton *_searchClear = nullptr;
    JournalList *_list = nullptr;
    bool _listStale = true;
    QWidget *_selectionBar = nullptr;
    QLabel *_selectionCount = nullptr;
    QToolButton *_closeSelection = nullptr;
    QToolButton *_printSelection = nullptr;
    QToolButton *_mergeSelection = nullptr;
};
