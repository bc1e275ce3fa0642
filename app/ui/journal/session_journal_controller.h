#pragma once

#include "journal_rights.h"

#include "data/local/session_journal_repository.h"
#include "i18n/app_strings.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QSet>

#include <optional>
#include <vector>

class Page;
class ServiceContainer;

// The session journal's list: what a load gives, the filters, search and selection, and the
// rights. The screen draws what this holds and redraws on changed(); the actions change it through
// clearSelection() and load(). Results that arrive after the screen left are dropped.
class SessionJournalController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionJournalController)

public:
    SessionJournalController(ServiceContainer &services, Page *screen);

    [[nodiscard]] ServiceContainer &services() const { return _services; }
    // The journal is still on the navigation stack.
    [[nodiscard]] bool isShown() const;

    // Loading. load() always leaves the loading state, even when a query fails.
    QCoro::Task<> load();
    QCoro::Task<> refresh();
    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] bool showItems() const { return _showItems; }
    [[nodiscard]] const std::vector<SessionJournalEntry> &openEntries() const { return _openEntries; }
    [[nodiscard]] const std::vector<SessionJournalEntry> &closedEntries() const { return _closedEntries; }
    [[nodiscard]] const std::vector<DayJournalEntry> &dayEntries() const { return _dayEntries; }
    [[nodiscard]] const std::vector<StaffData> &staffRows() const { return _staffRows; }
    // The text of the last failed load, empty after a good one.
    [[nodiscard]] const QString &loadError() const { return _loadError; }

    // Filters and search; each change empties the selection.
    [[nodiscard]] std::optional<qint64> employeeFilter() const { return _employeeFilter; }
    [[nodiscard]] std::optional<QString> roleFilter() const { return _roleFilter; }
    [[nodiscard]] const QString &statusFilter() const { return _statusFilter; }
    [[nodiscard]] const QString &query() const { return _query; }
    void setEmployeeFilter(std::optional<qint64> id);
    void setRoleFilter(std::optional<QString> role);
    void setStatusFilter(const QString &status);
    void setQuery(const QString &query);

    [[nodiscard]] bool matchesEntry(const SessionJournalEntry &entry) const;
    [[nodiscard]] std::vector<SessionJournalEntry> visibleOpenEntries() const;
    [[nodiscard]] std::vector<SessionJournalEntry> visibleClosedEntries() const;
    [[nodiscard]] std::vector<SessionJournalEntry> allEntries() const;
    [[nodiscard]] std::vector<DayJournalEntry> visibleDays() const;
    [[nodiscard]] QStringList roleOptions() const;
    // The message of an empty list.
    [[nodiscard]] QString emptyMessage() const;

    // Selection.
    [[nodiscard]] const QSet<qint64> &selectedIds() const { return _selectedIds; }
    void toggle(qint64 sessionId);
    void toggleAll();
    void clearSelection();
    [[nodiscard]] std::vector<SessionJournalEntry> selectedEntries() const;
    [[nodiscard]] bool canCloseSelection() const;
    [[nodiscard]] bool canPrintSelection() const;
    [[nodiscard]] bool canMergeSelection() const;

    // Rights, from the member's map as it is now.
    [[nodiscard]] JournalRights rights() const;
    [[nodiscard]] std::optional<qint64> staffId() const;
    // The close button of an open session's line or sheet.
    [[nodiscard]] bool canCloseEntry(const SessionJournalEntry &entry) const;
    [[nodiscard]] AppStrings strings() const;
    [[nodiscard]] QString currency() const;
    [[nodiscard]] QString money(qint64 cents) const;

    // "14/03/2025" from a stored day; a text that is no date stays as it is.
    [[nodiscard]] static QString formatDay(const QString &date);
    [[nodiscard]] static QString roleLabel(const QString &role);

Q_SIGNALS:
    void changed();

private:
    ServiceContainer &_services;
    QPointer<Page> _screen;
    SessionJournalRepository _repository;

    bool _loading = true;
    bool _showItems = true;
    QString _loadError;
    std::vector<SessionJournalEntry> _closedEntries;
    std::vector<SessionJournalEntry> _openEntries;
    std::vector<DayJournalEntry> _dayEntries;
    std::vector<StaffData> _staffRows;
    QHash<qint64, std::optional<QString>> _staffRoles;
    QSet<qint64> _selectedIds;

    std::optional<qint64> _employeeFilter;
    std::optional<QString> _roleFilter;
    QString _statusFilter = QStringLiteral("open");
    QString _query;
};
