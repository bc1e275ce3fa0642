/*
 * Checks which row changes a list model signals when its inputs change, and how one entry becomes
 * a row. The table test feeds one model twice from the same Log and records only the second
 * update. It then compares the outcome with what the static rowsFor builds from the same inputs,
 * so the incremental path and the fresh one must agree. The second test calls rowsFor directly for
 * wording, keys and selection.
 */
#include "support/model_change_log.h"
#include "ui/sales/phone_directory_list_model.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Local time. Entries carry it converted to UTC while the expected subtitles show the local hour,
// so the texts do not depend on the machine's time zone.
const QDateTime afternoon(QDate(2026, 12, 14), QTime(15, 0));

// A higher i means an older call: each step takes ten minutes off 15:00, so entry(3) carries
// number 212600000003 and a call at 14:30.
Json entry(int i, int calls = 1)
{
    return {{"number", toStd(u"2126000000%1"_s.arg(i, 2, 10, QLatin1Char('0')))},
            {"number_raw", ""},
            {"call_count", calls},
            {"last_call_at", toStd(afternoon.addSecs(-600 * i).toUTC().toString(Qt::ISODate))}};
}

std::vector<Json> page(int first, int count = 5)
{
    std::vector<Json> entries;
    for (int i = first; i < first + count; ++i)
        entries.push_back(entry(i));
    return entries;
}

// The caller's number is that of entry(2), and now starts at the afternoon, so a case that leaves
// now alone keeps the day the same.
struct Log
{
    std::vector<Json> entries;
    QDateTime now = afternoon;

    [[nodiscard]] PhoneDirectoryListInputs inputs() const { return {entries, u"212600000002"_s, now}; }
};

QString key(int i)
{
    return u"number:2126000000%1"_s.arg(i, 2, 10, QLatin1Char('0'));
}

QStringList keysOf(std::initializer_list<int> numbers)
{
    QStringList keys;
    for (int i : numbers)
        keys << key(i);
    return keys;
}

} // namespace

// Each change of the log reports the rows it concerns and nothing else; the first page is shown
// before each case but the first.
TEST(PhoneDirectoryListModel, AnUpdateReportsOnlyWhatChanged)
{
    struct Case
    {
        const char *name;
        std::vector<Json> before;
        std::function<void(Log &)> change;
        QStringList reported;
        QStringList keys;
    };
    // Arriving rows are reported one by one, while an emptied list is a single removal of 0-4. At
    // midnight the entries stay equal, but their subtitles turn from "Aujourd'hui" to a date, so
    // all five rows change.
    const std::vector<Case> cases{
        {"a first page", {}, [](Log &log) { log.entries = page(0); },
         {u"insert 0-0"_s, u"insert 1-1"_s, u"insert 2-2"_s, u"insert 3-3"_s, u"insert 4-4"_s},
         keysOf({0, 1, 2, 3, 4})},
        {"a next page", page(0),
         [](Log &log) {
             // Held in a local because begin() and end() must come from the same vector.
             const std::vector<Json> next = page(5);
             log.entries.insert(log.entries.end(), next.begin(), next.end());
         },
         {u"insert 5-5"_s, u"insert 6-6"_s, u"insert 7-7"_s, u"insert 8-8"_s, u"insert 9-9"_s},
         keysOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"the same page again", page(0), [](Log &) {}, {}, keysOf({0, 1, 2, 3, 4})},
        {"a reload begins", page(0), [](Log &log) { log.entries.clear(); }, {u"remove 0-4"_s}, {}},
        // A call came in meanwhile: it heads the new first page and pushes the oldest off it.
        {"a reload with a new call on top", page(0),
         [](Log &log) {
             // Entry 4 drops off and entry 9 goes on top. Rows carry their index, so 0 to 3, now
             // at places 1 to 4, count as changed.
             log.entries = page(0, 4);
             log.entries.insert(log.entries.begin(), entry(9));
         },
         {u"remove 4-4"_s, u"insert 0-0"_s, u"change 1-1"_s, u"change 2-2"_s, u"change 3-3"_s, u"change 4-4"_s},
         keysOf({9, 0, 1, 2, 3})},
        {"an entry changed", page(0), [](Log &log) { log.entries[2] = entry(2, 3); }, {u"change 2-2"_s},
         keysOf({0, 1, 2, 3, 4})},
        {"midnight passed", page(0), [](Log &log) { log.now = afternoon.addDays(1); },
         {u"change 0-0"_s, u"change 1-1"_s, u"change 2-2"_s, u"change 3-3"_s, u"change 4-4"_s},
         keysOf({0, 1, 2, 3, 4})},
        // Offsets move as calls come: the next page may bring a number again.
        {"a number again on the next page", page(0), [](Log &log) { log.entries.push_back(entry(4)); },
         {u"insert 5-5"_s}, keysOf({0, 1, 2, 3, 4}) << key(4) + u"#2"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhoneDirectoryListModel model;
        // Attached for both updates, it aborts the run when a signal and the model's row count
        // disagree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        Log log{c.before};
        model.update(log.inputs());
        // Created after the first update, so the rows loaded from c.before are not in its log.
        ModelChangeLog recorder(model);
        c.change(log);
        model.update(log.inputs());
        EXPECT_EQ(recorder.log, c.reported);
        EXPECT_EQ(rowKeys(model), c.keys);
        // Whatever the path, the rows end as a fresh model words them.
        EXPECT_EQ(model.rows(), PhoneDirectoryListModel::rowsFor(log.inputs()));
    }
}

TEST(PhoneDirectoryListModel, RowsAreWordedFromTheirEntryTheCallerAndToday)
{
    const Json dialled = {{"number", ""}, {"number_raw", "0522000000"}, {"type", "outgoing"}};
    // Used twice below: two equal entries without a number must still get distinct keys.
    const Json anonymous = {{"call_count", 2}};
    const std::vector<Json> entries{entry(1), entry(2), dialled, anonymous, anonymous};
    const std::vector<PhoneDirectoryRow> rows =
        PhoneDirectoryListModel::rowsFor({entries, u"212600000002"_s, afternoon});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].subtitle, u"1 appel(s) · Aujourd'hui 14:50"_s);
    EXPECT_FALSE(rows[0].selected);
    EXPECT_TRUE(rows[1].selected) << "the caller's number";
    EXPECT_EQ(rows[1].index, 1);
    EXPECT_EQ(rows[1].entry, entry(2)) << "a pick hands back the entry as received";
    EXPECT_EQ(rows[2].key, u"number:0522000000"_s);
    EXPECT_EQ(rows[2].title, u"0522000000"_s);
    EXPECT_EQ(rows[2].callType, u"outgoing"_s);
    EXPECT_EQ(rows[3].key, u"entry:3"_s) << "no number: the entry's place";
    EXPECT_EQ(rows[4].key, u"entry:4"_s);

    // One day later and with an empty caller's number, which must not match the entries that have
    // no number either.
    const std::vector<PhoneDirectoryRow> tomorrow =
        PhoneDirectoryListModel::rowsFor({entries, QString(), afternoon.addDays(1)});
    EXPECT_EQ(tomorrow[0].subtitle, u"1 appel(s) · 14/12 14:50"_s);
    EXPECT_FALSE(tomorrow[1].selected) << "no caller's number, no selected row";
}
