/*
 * Turns the journal's visible entries into one flat list of worded rows for a Qt view. update()
 * passes its inputs to rowsFor(), which walks open sessions, days and closed sessions in that
 * order and builds each line through sessionRow() or dayRow(); the base model's apply() then takes
 * the finished list. Strings, currency and rights are all settled here, so a tile can show a row
 * without asking for any of them. data() gives out the key, the kind and one plain text per row,
 * not the worded details.
 */
#include "journal_list_model.h"

#include "session_journal_controller.h"

#include "data/local/row_statuses.h"
#include "printing/report_payloads.h"
#include "ui/kit/money_text.h"

using namespace Qt::StringLiterals;

namespace {

// The reference and the waiter's name are kept apart as well as joined in the heading: the tile
// names its tick box by the reference alone, and entry() rebuilds the journal entry from session,
// waiterName and totals.
JournalSessionRow sessionRow(const SessionJournalEntry &entry, const JournalListInputs &in)
{
    const AppStrings &texts = in.strings;
    const Session &session = entry.session;
    JournalSessionRow row;
    row.session = session;
    row.waiterName = entry.waiterName;
    row.totals = entry.totals;
    row.reference = ReportPayloads::sessionReference(session);
    row.heading = row.reference;
    if (!entry.waiterName.isEmpty())
        row.heading += u" · "_s + entry.waiterName;
    const QString opened = ReportPayloads::journalDateTime(session.openedAt);
    const QString arrow = in.direction == Qt::RightToLeft ? u" \u2190 "_s : u" \u2192 "_s;
    // An open session has no closing time to show, so the wording for open sessions stands after
    // the arrow; with any other status closedAt is printed there.
    row.times = session.status == RowStatus::kOpen ? opened + arrow + texts.openSessions()
                                                   : opened + arrow + ReportPayloads::journalDateTime(session.closedAt);
    row.count = QString::number(entry.totals.count) + u' ' + texts.orders();
    row.total = moneyText(entry.totals.totalCents, in.currency);
    // The number is optional: session number 12 gives "12", a session without one gives a dash.
    row.badge = session.number ? QString::number(*session.number) : u"\u2014"_s;
    row.selectable = in.rights.selectSessions();
    // An id left in selectedIds does not show as ticked once the member may no longer select.
    row.selected = row.selectable && in.selectedIds.contains(session.id);
    row.canPrint = in.rights.printSessions;
    row.printTip = texts.printSession();
    row.canClose = in.rights.closesSession(session, in.staffId);
    row.closeTip = texts.closeSessionAction();
    return row;
}

JournalDayRow dayRow(const DayJournalEntry &entry, const JournalListInputs &in)
{
    const AppStrings &texts = in.strings;
    JournalDayRow row;
    row.day = entry.day;
    row.totals = entry.totals;
    row.open = entry.day.status == RowStatus::kOpen;
    row.date = SessionJournalController::formatDay(entry.day.date);
    row.state = (row.open ? texts.dayOpen() : texts.dayClosed()) + u" · "_s + QString::number(entry.totals.count)
                + u' ' + texts.orders();
    row.total = moneyText(entry.totals.totalCents, in.currency);
    row.printTip = texts.printDay();
    // Only an open day offers closing. Unlike a session, a day has no owner to compare with, so
    // the right alone decides.
    row.canClose = row.open && in.rights.closeDay;
    row.closeTip = texts.closeDay();
    return row;
}

using Content = decltype(JournalListRow::content);
// A row's kind is the place of its content in the variant.
static_assert(std::is_same_v<std::variant_alternative_t<JournalListModel::HeaderKind, Content>, JournalHeaderRow>);
static_assert(std::is_same_v<std::variant_alternative_t<JournalListModel::SessionKind, Content>, JournalSessionRow>);
static_assert(std::is_same_v<std::variant_alternative_t<JournalListModel::DayKind, Content>, JournalDayRow>);
static_assert(std::is_same_v<std::variant_alternative_t<JournalListModel::RuleKind, Content>, JournalRuleRow>);

} // namespace

JournalListModel::JournalListModel(QObject *parent) : KeyedListModel(parent) {}

JournalListModel::~JournalListModel() = default;

QString JournalListModel::keyOfSession(qint64 id)
{
    return u"session:"_s + QString::number(id);
}

QString JournalListModel::keyOfDay(qint64 id)
{
    return u"day:"_s + QString::number(id);
}

std::vector<JournalListRow> JournalListModel::rowsFor(const JournalListInputs &in)
{
    std::vector<JournalListRow> rows;
    // Each entry makes two rows, itself and its thin rule; the 5 covers three headers and two wide
    // rules. With 2 open sessions, 1 day and 3 closed ones that is 2 * 6 + 5 = 17, the exact
    // count. Empty sections only leave some room unused.
    rows.reserve(2 * (in.openEntries.size() + in.days.size() + in.closedEntries.size()) + 5);
    const auto header = [&rows](const QString &section, const QString &name, const QString &text) {
        rows.push_back({u"header:"_s + section, JournalHeaderRow{name, text}});
    };
    // The key is used twice, for the line and for its rule, so it is copied; the content is taken
    // by value and moved into the row. Session keys do not name their section, so an id must not
    // appear among both the open and the closed entries.
    const auto line = [&rows](const QString &key, auto content) {
        rows.push_back({key, std::move(content)});
        rows.push_back({u"rule:"_s + key, JournalRuleRow{1}});
    };
    const auto sessions = [&](const std::vector<SessionJournalEntry> &entries) {
        for (const SessionJournalEntry &entry : entries)
            line(keyOfSession(entry.session.id), sessionRow(entry, in));
    };
    if (!in.openEntries.empty()) {
        header(u"open"_s, u"openSessionsHeader"_s, in.strings.openSessions());
        sessions(in.openEntries);
        // This key cannot clash with a line's rule, which has the line's own prefix in it, as in
        // "rule:session:5".
        rows.push_back({u"rule:open"_s, JournalRuleRow{3}});
    }
    if (!in.days.empty()) {
        header(u"days"_s, u"daysHeader"_s, in.strings.day());
        for (const DayJournalEntry &entry : in.days)
            line(keyOfDay(entry.day.id), dayRow(entry, in));
        rows.push_back({u"rule:days"_s, JournalRuleRow{3}});
    }
    if (!in.closedEntries.empty()) {
        header(u"closed"_s, u"closedSessionsHeader"_s, in.strings.closedSessions());
        sessions(in.closedEntries);
    }
    return rows;
}

void JournalListModel::update(const JournalListInputs &inputs)
{
    apply(rowsFor(inputs));
}

QVariant JournalListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const JournalListRow &shown = row(index.row());
    switch (role) {
    case KeyRole:
        return shown.key;
    case KindRole:
        // The variant's index serves directly as the Kind, which holds only while the assertions
        // above do.
        return static_cast<int>(shown.content.index());
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (const auto *header = std::get_if<JournalHeaderRow>(&shown.content))
            return header->text;
        if (const auto *session = std::get_if<JournalSessionRow>(&shown.content))
            return session->heading;
        if (const auto *day = std::get_if<JournalDayRow>(&shown.content))
            return day->date;
        // A rule has no text to show or to read out.
        return {};
    default:
        return {};
    }
}
