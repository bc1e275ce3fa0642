#pragma once

#include "ui/kit/icons.h"
#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

#include <memory>

class ClosingPrompter;
class Clock;
class OverlayClosingPrompter;
class OverlayPrompter;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class AppBar;
class ServiceContainer;
class SessionJournalController;
struct SessionJournalEntry;

// The journal of the terminal's sessions and business days: filters, search, selection, the
// session and day actions, and each session's detail sheet.
class SessionJournalScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionJournalScreen)

public:
    // Asks with overlay dialogs over this screen.
    explicit SessionJournalScreen(ServiceContainer &services, QWidget *parent = nullptr);
    // Tests hand their own prompters and clock, and may skip the first load.
    SessionJournalScreen(ServiceContainer &services, Prompter &prompter, ClosingPrompter &closing, const Clock &clock,
                         bool loadAtOnce, QWidget *parent = nullptr);
    ~SessionJournalScreen() override;

    [[nodiscard]] SessionJournalController &controller() const { return *_controller; }
    // Opens the detail sheet of one session (reads its sold products first).
    void openDetail(const SessionJournalEntry &entry);
    void showSearchDialog();

    void retranslate() override;

private:
    void _init(Prompter &prompter, ClosingPrompter &closing, const Clock &clock, bool loadAtOnce);
    void _build();
    void _render();
    void _renderFilters();
    void _renderList();
    void _renderSelectionBar();
    QWidget *_sessionTile(const SessionJournalEntry &entry, QWidget *parent);
    QWidget *_dayTile(int index, QWidget *parent);
    void _start(QCoro::Task<> task);

    ServiceContainer &_services;
    std::unique_ptr<OverlayPrompter> _ownPrompter;
    std::unique_ptr<OverlayClosingPrompter> _ownClosing;
    SessionJournalController *_controller = nullptr;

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
    QWidget *_progress = nullptr;
    QScrollArea *_scroll = nullptr;
    QWidget *_selectionBar = nullptr;
    QLabel *_selectionCount = nullptr;
    QToolButton *_closeSelection = nullptr;
    QToolButton *_printSelection = nullptr;
    QToolButton *_mergeSelection = nullptr;
    bool _updatingFilters = false;
};
