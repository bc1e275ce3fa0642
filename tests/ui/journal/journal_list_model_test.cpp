/*
 * Checks how the journal list turns sessions and days into rows, and which model signals an update
 * sends. The fixtures build one set of inputs whose row keys are written out in allKeys, and the
 * tests find rows by their position in that list. The wording and rights tests read row contents,
 * from a model or straight from rowsFor. The update test loads a model, attaches a Recorder,
 * alters the inputs and compares the reported keys with the expected ones.
 */
#include "core/money.h"
#include "support/model_change_log.h"
#include "ui/journal/journal_list_model.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Local time on purpose: the expected texts show 08:30 as it stands, whatever time zone the
// machine uses.
const QDateTime morning(QDate(2026, 3, 14), QTime(8, 30), Qt::LocalTime);

// The id doubles as the session number, so session 12 is expected to read "S-0012" with the badge
// "12".
SessionJournalEntry session(qint64 id, std::optional<qint64> waiter, const QString &name, const QString &status = u"open"_s)
{
    SessionJournalEntry entry;
    entry.session.id = id;
    entry.session.number = id;
    entry.session.waiterId = waiter;
    entry.session.status = status;
    entry.session.openedAt = morning;
    // Only a closed session gets a closing time, eight hours after opening: 08:30 becomes 16:30.
    if (status == u"closed"_s)
        entry.session.closedAt = morning.addSecs(8 * 3600);
    entry.waiterName = name;
    entry.totals.count = 2;
    entry.totals.totalCents = 16500;
    return entry;
}

DayJournalEntry day(qint64 id, const QString &date, const QString &status)
{
    DayJournalEntry entry;
    entry.day.id = id;
    entry.day.date = date;
    entry.day.status = status;
    entry.totals.count = 3;
    entry.totals.totalCents = 4500;
    return entry;
}

// A manager (id 1) over two open sessions, an open and a closed day, and one closed session.
JournalListInputs inputs()
{
    JournalListInputs in;
    // Waiter 1 is the staff member set below, so session 11 is their own and session 12 belongs to
    // someone else. The tests on closing rights depend on this split.
    in.openEntries = {session(12, 5, u"Karim"_s), session(11, 1, u"Nadia"_s)};
    in.days = {day(2, u"2026-03-14"_s, u"open"_s), day(1, u"2026-03-13"_s, u"closed"_s)};
    in.closedEntries = {session(9, 5, u"Karim"_s, u"closed"_s)};
    in.strings = AppStrings::of(u"fr"_s);
    in.currency = u"MAD"_s;
    in.rights = JournalRights::of(Json{{"id", 1}, {"role", "manager"}, {"can_close_day", true}});
    in.staffId = 1;
    return in;
}

// Fifteen keys in display order, and the tests use their positions: 0, 6 and 12 are headers, 1, 3
// and 13 sessions, 7 and 9 days. Each line is followed by its rule; the open and days sections
// also end with a rule of their own, the closed section does not. Adding an entry to inputs()
// shifts these positions and the mid() slices below.
const QStringList allKeys{u"header:open"_s,   u"session:12"_s, u"rule:session:12"_s, u"session:11"_s,
                          u"rule:session:11"_s, u"rule:open"_s,  u"header:days"_s,      u"day:2"_s,
                          u"rule:day:2"_s,      u"day:1"_s,      u"rule:day:1"_s,       u"rule:days"_s,
                          u"header:closed"_s,   u"session:9"_s,  u"rule:session:9"_s};

// The keys of the rows an update reported as come, gone or changed (moves keep a row as it is).
struct Recorder
{
    QStringList inserted;
    QStringList removed;
    QStringList changed;
    // Attach it after the first update, or the initial rows count as inserted. The connections
    // capture this but have the model as context, so the recorder must stay in place for as long
    // as the model may change.
    explicit Recorder(JournalListModel &model)
    {
        // The slots copy this lambda, because it is a local that ends with the constructor; the
        // model it refers to lives on.
        const auto keyAt = [&model](int row) { return model.index(row).data(JournalListModel::KeyRole).toString(); };
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this, keyAt](const QModelIndex &, int first, int last) {
                             // Qt gives row ranges with both ends included, hence <=.
                             for (int row = first; row <= last; ++row)
                                 inserted << keyAt(row);
                         });
        // Listens before the removal, while the rows can still be asked for their keys. Once they
        // are gone, the same numbers would point at other rows or past the end.
        QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, &model,
                         [this, keyAt](const QModelIndex &, int first, int last) {
                             for (int row = first; row <= last; ++row)
                                 removed << keyAt(row);
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this, keyAt](const QModelIndex &first, const QModelIndex &last) {
                             for (int row = first.row(); row <= last.row(); ++row)
                                 changed << keyAt(row);
                         });
        // No case expects "reset", so a model that rebuilt itself instead of reporting single
        // changes would fail.
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { changed << u"reset"_s; });
    }
};

// Drops the order in which signals came but keeps duplicates, so a row reported twice still fails
// the comparison.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList without(QStringList list, const QStringList &gone)
{
    for (const QString &key : gone)
        list.removeAll(key);
    return list;
}

} // namespace

TEST(JournalListModel, SectionsOfLinesEachFollowedByItsRuleWordedFromTheEntries)
{
    JournalListModel model;
    // Qt's tester watches the model's signals and structure during the updates and aborts the run
    // on an inconsistency.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.update(inputs());
    EXPECT_EQ(rowKeys(model), allKeys);

    const auto &header = std::get<JournalHeaderRow>(model.row(0).content);
    EXPECT_EQ(header.name, u"openSessionsHeader"_s);
    EXPECT_EQ(header.text, u"Sessions ouvertes"_s);
    EXPECT_EQ(std::get<JournalHeaderRow>(model.row(6).content).text, u"Journée"_s);
    EXPECT_EQ(std::get<JournalHeaderRow>(model.row(12).content).text, u"Sessions fermées"_s);
    EXPECT_EQ(std::get<JournalRuleRow>(model.row(2).content).thickness, 1);
    // Row 5 closes the open section and is thicker than the rule under a single line, which is 1.
    EXPECT_EQ(std::get<JournalRuleRow>(model.row(5).content).thickness, 3);
    EXPECT_EQ(model.index(13).data(JournalListModel::KindRole).toInt(), JournalListModel::SessionKind);
    EXPECT_EQ(model.index(7).data(JournalListModel::KindRole).toInt(), JournalListModel::DayKind);

    const auto &open = std::get<JournalSessionRow>(model.row(1).content);
    EXPECT_EQ(open.heading, u"S-0012 · Karim"_s);
    // Without a closing time, the place after the arrow takes the open sections' title instead.
    EXPECT_EQ(open.times, u"14/03/2026 08:30 \u2192 Sessions ouvertes"_s);
    EXPECT_EQ(open.count, u"2 Commandes"_s);
    EXPECT_EQ(open.total, Money::format(16500, u"MAD"_s));
    EXPECT_EQ(open.badge, u"12"_s);
    EXPECT_EQ(open.entry().session, inputs().openEntries.front().session);
    const auto &closed = std::get<JournalSessionRow>(model.row(13).content);
    EXPECT_EQ(closed.times, u"14/03/2026 08:30 \u2192 14/03/2026 16:30"_s);

    const auto &today = std::get<JournalDayRow>(model.row(7).content);
    EXPECT_EQ(today.date, u"14/03/2026"_s);
    EXPECT_EQ(today.state, u"Ouverte · 3 Commandes"_s);
    EXPECT_TRUE(today.open);
    // Comes from the can_close_day flag in inputs(), together with the day being open; the closed
    // day in row 9 has the same rights and still offers nothing.
    EXPECT_TRUE(today.canClose);
    EXPECT_FALSE(std::get<JournalDayRow>(model.row(9).content).canClose) << "a closed day is not closed again";

    // A section without entries loses its header and rules too, so the result is zero rows and not
    // three bare titles.
    JournalListInputs nothing = inputs();
    nothing.openEntries.clear();
    nothing.days.clear();
    nothing.closedEntries.clear();
    model.update(nothing);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(JournalListModel, ALineOffersWhatTheMemberMayDo)
{
    struct Case
    {
        const char *name;
        Json staff;
        bool selectable;
        bool print;
        bool closeOwn;
        bool closeOther;
    };
    const Case cases[] = {
        {"manager", Json{{"id", 1}, {"role", "manager"}}, true, true, true, true},
        {"cashier", Json{{"id", 1}, {"role", "cashier"}}, true, true, true, false},
        {"waiter", Json{{"id", 1}, {"role", "waiter"}}, false, false, false, false},
        {"waiter who may close", Json{{"id", 1}, {"role", "waiter"}, {"can_close_session", true}}, false, false, true,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the rights change from case to case. staffId stays 1, so session 11 remains the
        // member's own throughout.
        JournalListInputs in = inputs();
        in.rights = JournalRights::of(c.staff);
        // One open and one closed session are ticked. Session 12 is not, so its row must stay
        // unselected even for a manager.
        in.selectedIds = {11, 9};
        const std::vector<JournalListRow> rows = JournalListModel::rowsFor(in);
        const auto &other = std::get<JournalSessionRow>(rows[1].content);
        const auto &own = std::get<JournalSessionRow>(rows[3].content);
        const auto &closed = std::get<JournalSessionRow>(rows[13].content);
        EXPECT_EQ(own.selectable, c.selectable);
        EXPECT_EQ(own.selected, c.selectable) << "a tick shows only where the member may tick";
        EXPECT_FALSE(other.selected);
        EXPECT_EQ(own.canPrint, c.print);
        // Closing one's own session and closing another's are separate rights: the waiter with
        // can_close_session gets the first and not the second.
        EXPECT_EQ(own.canClose, c.closeOwn);
        EXPECT_EQ(other.canClose, c.closeOther);
        EXPECT_FALSE(closed.canClose);
        // The same day can be closed in the test above, where the staff data carries
        // can_close_day; none of these cases does.
        EXPECT_FALSE(std::get<JournalDayRow>(rows[7].content).canClose) << "no role closes a day by itself";
    }
}

// Each change reports the rows it concerns and nothing else; whatever the path, the rows end as a
// fresh model words them.
TEST(JournalListModel, AnUpdateReportsOnlyWhatChanged)
{
    struct Case
    {
        const char *name;
        // Edits the inputs already shown by the model, so a case states just its difference from
        // inputs().
        std::function<void(JournalListInputs &)> change;
        QStringList inserted;
        QStringList removed;
        QStringList changed;
        // The final keys in display order. Unlike the three lists above, they are compared
        // unsorted, which is how a wrong move is caught.
        QStringList keys;
    };
    // In each case the lists stand for inserted, removed and changed keys, then the final order.
    // Rules are missing from the language case because they carry no words, and the right-to-left
    // case names only sessions, whose times hold the arrow.
    const std::vector<Case> cases{
        {"a reload that finds the same", [](JournalListInputs &in) { in = inputs(); }, {}, {}, {}, allKeys},
        {"one box ticked", [](JournalListInputs &in) { in.selectedIds.insert(11); }, {}, {}, {u"session:11"_s},
         allKeys},
        {"one session's totals",
         [](JournalListInputs &in) { in.closedEntries[0].totals.totalCents = 184550; },
         {}, {}, {u"session:9"_s}, allKeys},
        {"a session opened",
         [](JournalListInputs &in) { in.openEntries.insert(in.openEntries.begin(), session(13, 5, u"Karim"_s)); },
         {u"session:13"_s, u"rule:session:13"_s}, {}, {},
         QStringList{u"header:open"_s, u"session:13"_s, u"rule:session:13"_s} + allKeys.mid(1)},
        {"a session closed moves to its section",
         [](JournalListInputs &in) {
             // Takes out session 11, the last open one, and the next line puts it first among the
             // closed. Its key stays the same, so the update must move the row and report it
             // changed because its wording differs; its rule moves with no report at all.
             in.openEntries.pop_back();
             in.closedEntries.insert(in.closedEntries.begin(), session(11, 1, u"Nadia"_s, u"closed"_s));
         },
         {}, {}, {u"session:11"_s},
         QStringList{u"header:open"_s, u"session:12"_s, u"rule:session:12"_s, u"rule:open"_s}
             + allKeys.mid(6, 7) + QStringList{u"session:11"_s, u"rule:session:11"_s, u"session:9"_s,
                                                u"rule:session:9"_s}},
        {"the last open session closed",
         [](JournalListInputs &in) { in.openEntries.clear(); },
         {},
         {u"header:open"_s, u"session:12"_s, u"rule:session:12"_s, u"session:11"_s, u"rule:session:11"_s,
          u"rule:open"_s},
         {},
         allKeys.mid(6)},
        {"an employee filter hides the days",
         [](JournalListInputs &in) {
             // Session 12 remains, so the open section keeps its header and closing rule, while
             // the days section disappears whole.
             in.openEntries.pop_back();
             in.days.clear();
         },
         {},
         {u"session:11"_s, u"rule:session:11"_s, u"header:days"_s, u"day:2"_s, u"rule:day:2"_s, u"day:1"_s,
          u"rule:day:1"_s, u"rule:days"_s},
         {},
         without(allKeys, {u"session:11"_s, u"rule:session:11"_s, u"header:days"_s, u"day:2"_s, u"rule:day:2"_s,
                           u"day:1"_s, u"rule:day:1"_s, u"rule:days"_s})},
        {"a day closed", [](JournalListInputs &in) { in.days[0].day.status = u"closed"_s; }, {}, {}, {u"day:2"_s},
         allKeys},
        {"right to left turns the arrows only",
         [](JournalListInputs &in) { in.direction = Qt::RightToLeft; },
         {}, {}, {u"session:12"_s, u"session:11"_s, u"session:9"_s}, allKeys},
        {"another language words every line and title again",
         [](JournalListInputs &in) { in.strings = AppStrings::of(u"ar"_s); },
         {}, {},
         {u"header:open"_s, u"session:12"_s, u"session:11"_s, u"header:days"_s, u"day:2"_s, u"day:1"_s,
          u"header:closed"_s, u"session:9"_s},
         allKeys},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        JournalListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        JournalListInputs in = inputs();
        model.update(in);
        // Created between the two updates, so it records the second one alone.
        Recorder recorder(model);
        c.change(in);
        model.update(in);
        EXPECT_EQ(sorted(recorder.inserted), sorted(c.inserted));
        EXPECT_EQ(sorted(recorder.removed), sorted(c.removed));
        EXPECT_EQ(sorted(recorder.changed), sorted(c.changed));
        EXPECT_EQ(rowKeys(model), c.keys);
        // Matching keys would not reveal stale text, so the full rows are also compared with rows
        // built afresh from the same inputs.
        EXPECT_EQ(model.rows(), JournalListModel::rowsFor(in));
    }
}
