#pragma once

#include "journal_rights.h"

#include "data/local/session_journal_repository.h"
#include "i18n/app_strings.h"
#include "ui/kit/keyed_list_model.h"

#include <QSet>

#include <variant>
#include <vector>

// A section's bold title.
struct JournalHeaderRow
{
    QString name;
    QString text;

    friend bool operator==(const JournalHeaderRow &, const JournalHeaderRow &) = default;
};

// What one session's line shows, already worded.
struct JournalSessionRow
{
    Session session;
    QString waiterName;
    SessionTotals totals;
    QString reference;
    QString heading;
    QString times;
    QString count;
    QString total;
    QString badge;
    bool selectable = false;
    bool selected = false;
    bool canPrint = false;
    QString printTip;
    bool canClose = false;
    QString closeTip;

    [[nodiscard]] SessionJournalEntry entry() const { return {session, waiterName, totals}; }
    friend bool operator==(const JournalSessionRow &, const JournalSessionRow &) = default;
};

// What one business day's line shows, already worded.
struct JournalDayRow
{
    BusinessDay day;
    SessionTotals totals;
    bool open = false;
    QString date;
    QString state;
    QString total;
    QString printTip;
    bool canClose = false;
    QString closeTip;

    [[nodiscard]] DayJournalEntry entry() const { return {day, totals}; }
    friend bool operator==(const JournalDayRow &, const JournalDayRow &) = default;
};

// The rule under a line (thin) or under a section (wide).
struct JournalRuleRow
{
    int thickness = 1;

    friend bool operator==(const JournalRuleRow &, const JournalRuleRow &) = default;
};

struct JournalListRow
{
    QString key;
    std::variant<JournalHeaderRow, JournalSessionRow, JournalDayRow, JournalRuleRow> content;

    friend bool operator==(const JournalListRow &, const JournalListRow &) = default;
};

// Everything the journal's list is drawn from: the visible entries and what words them.
struct JournalListInputs
{
    std::vector<SessionJournalEntry> openEntries;
    std::vector<DayJournalEntry> days;
    std::vector<SessionJournalEntry> closedEntries;
    AppStrings strings = AppStrings::of(QString());
    QString currency;
    JournalRights rights;
    std::optional<qint64> staffId;
    QSet<qint64> selectedIds;
    // The arrow from a session's opening to its closing points the way the line reads.
    Qt::LayoutDirection direction = Qt::LeftToRight;
};

// The rows of the session journal: open sessions, business days and closed sessions, each
// section a title, its lines each followed by a thin rule, and a wide rule under the first two.
// Each update words every row again and reports only the difference, by key: "header:open",
// "header:days", "header:closed", "session:" and the session's id, "day:" and the day's id,
// "rule:" and the key of the line or section it closes.
class JournalListModel final : public KeyedListModel<JournalListRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JournalListModel)

public:
    enum Kind { HeaderKind = 0, SessionKind, DayKind, RuleKind };

    explicit JournalListModel(QObject *parent = nullptr);
    ~JournalListModel() override;

    [[nodiscard]] static QString keyOfSession(qint64 id);
    [[nodiscard]] static QString keyOfDay(qint64 id);
    [[nodiscard]] static std::vector<JournalListRow> rowsFor(const JournalListInputs &inputs);

    void update(const JournalListInputs &inputs);

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
};
