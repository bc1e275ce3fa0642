/*
 * Tests the phone directory from its page requests up to the rows of its dialog, against a back
 * office route that answers in pages of five. The route reads the fixture's members at each
 * request, so a test sets them before the load they are meant to affect, and it notes the offset
 * asked for. The model tests start loads themselves and await them. The dialog tests open a real
 * window and wait for rows to appear, because there the loads run in the background.
 */
#include "support/wait_until.h"
#include "support/await.h"
#include "support/fake_clock.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/sales/phone_directory_dialog.h"
#include "ui/sales/phone_directory_model.h"
#include "ui/sales/phone_directory_tile.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Keys in extra are written last and replace the defaults, as when a test gives its own
// number_raw. There is no call_count by default, so the "1 appel(s)" of the bare rows is the
// model's own fallback.
Json directoryEntry(int i, Json extra = Json::object())
{
    Json e = {{"number", toStd(u"2126000000%1"_s.arg(i, 2, 10, QLatin1Char('0')))}, {"number_raw", ""}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        e[it.key()] = it.value();
    return e;
}

// A customer known to the back office, with an address and a recent order: a row of three lines.
Json regular(int i)
{
    return directoryEntry(i, {{"customer", {{"name", toStd(u"Client %1"_s.arg(i))}}},
                     {"call_count", 2},
                     {"addresses", Json::array({{{"address", "12 rue des Orangers"}}})},
                     {"orders", Json::array({{{"reference", "CMD-0042"}, {"total", 86.5}, {"currency", "MAD"}}})}});
}

// Passes on the clock's address, not a copy, so a test can still set the time after the services
// were made.
ServiceOverrides onClock(const Clock &clock)
{
    ServiceOverrides overrides;
    overrides.clock = &clock;
    return overrides;
}

// Pages of five out of `total` entries, made by `make`; `withNext` decides whether next_offset is
// sent.
struct DirectoryFixture : ShellFixture
{
    // Declared before services, whose initialiser takes its address.
    FakeClock clock;
    ServiceContainer &services = makeServices(onClock(clock));
    // Twelve entries make pages at offsets 0, 5 and 10, the last one with two entries.
    int total = 12;
    bool withNext = true;
    // Affects offsets above 0 only, so a first page still loads while this is set.
    bool failNext = false;
    std::function<Json(int)> make = [](int i) { return directoryEntry(i); };
    // Filled in order of arrival, and before the failure check, so a request that gets a 500 is
    // listed too.
    std::vector<int> offsets;

    DirectoryFixture()
    {
        backOffice.setRoute("GET", u"/phone-numbers/recent"_s, [this](const RecordedRequest &request, const auto &) {
            // A request without an offset counts as one for the first page.
            const int offset = request.queryValue(u"offset"_s).value_or(u"0"_s).toInt();
            offsets.push_back(offset);
            if (failNext && offset > 0)
                return FakeReply::withStatus(500);
            Json numbers = Json::array();
            // Bounded by total, so a last page is short and an offset past the end gives an empty
            // list.
            for (int i = offset; i < std::min(total, offset + 5); ++i)
                numbers.push_back(make(i));
            // At offset 5 the sum 10 is below 12 and more is announced; at offset 10 the sum 15 is
            // not, and the paging ends.
            Json answer = {{"numbers", numbers}, {"has_more", offset + 5 < total}};
            if (withNext)
                answer["next_offset"] = offset + 5;
            return FakeReply::json(answer);
        });
    }

    // Runs while the base class and its back office are still whole, and puts a fixed reply in
    // place of the handler that captured this.
    ~DirectoryFixture()
    {
        // A page still on its way when the test ends is answered after these members are gone.
        backOffice.overrideRoute("GET", u"/phone-numbers/recent"_s, FakeReply::json(Json::object()));
    }
};

} // namespace

TEST(PhoneDirectoryModel, PagesGrowTheListUntilTheServerHasNoMore)
{
    DirectoryFixture f;
    PhoneDirectoryModel model(f.services.api(), u"0600000003"_s);
    // load(true) starts the list from offset 0, while load() adds the page after those held.
    await(model.load(true));
    EXPECT_EQ(model.entries().size(), 5u);
    EXPECT_TRUE(model.hasMore());
    EXPECT_TRUE(PhoneDirectoryModel::isNumber(model.entries()[3], model.callerNumber())) << "a leading 0 matches the country-code form";
    await(model.load());
    await(model.load());
    EXPECT_EQ(model.entries().size(), 12u);
    EXPECT_FALSE(model.hasMore());
    // Position and maximum are equal, as at the end of the list, where a next page would be asked
    // for if there were one.
    model.scrolled(1000, 1000);
    EXPECT_FALSE(model.loadingMore());
    EXPECT_EQ(f.offsets, (std::vector<int>{0, 5, 10})) << "no request once has_more is false";
}

TEST(PhoneDirectoryModel, MissingNextOffsetUsesTheCountHeldAndFailuresKeepEntries)
{
    DirectoryFixture f;
    f.withNext = false;
    PhoneDirectoryModel model(f.services.api(), QString());
    await(model.load(true));
    // The answer named no offset, so the five entries held give it.
    EXPECT_EQ(model.nextOffset(), 5);
    // The failed page leaves hasMore() true, so the same page can be asked for again.
    f.failNext = true;
    await(model.load());
    EXPECT_EQ(model.entries().size(), 5u) << "a failed next page leaves the list";
    EXPECT_TRUE(model.hasMore());
    EXPECT_FALSE(model.loadingMore());

    // failNext spares offset 0, so the route itself is replaced to make a first page fail. Unlike
    // a failed next page, a failed reload ends with no entries and an error text.
    f.backOffice.overrideRoute("GET", u"/phone-numbers/recent"_s, FakeReply::withStatus(502));
    await(model.load(true));
    EXPECT_TRUE(model.entries().empty());
    EXPECT_EQ(model.error(), u"Impossible de charger les numéros."_s);
    EXPECT_FALSE(model.loading());
}

TEST(PhoneDirectoryModel, RefreshWhileANextPageLoadsDoesNothing)
{
    DirectoryFixture f;
    PhoneDirectoryModel model(f.services.api(), QString());
    await(model.load(true));
    // The 150 ms delay keeps the next page under way while the reload is tried.
    f.backOffice.overrideRoute("GET", u"/phone-numbers/recent"_s,
                               FakeReply::json({{"numbers", Json::array({directoryEntry(50)})}}).delayedBy(150));
    // Kept rather than awaited: the request is out as soon as load() returns, and the reload below
    // must meet it unfinished.
    auto next = model.load();
    EXPECT_TRUE(model.loadingMore());
    await(model.load(true));
    EXPECT_EQ(model.entries().size(), 5u) << "the reload was ignored";
    await(std::move(next));
    // Five held entries and the single one of the delayed page: the ignored reload neither emptied
    // the list nor stopped that page.
    EXPECT_EQ(model.entries().size(), 6u);
}

TEST(PhoneDirectoryModel, RowTexts)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 0));
    // Sent as UTC and expected in local time. With no customer and an empty number_raw, the number
    // itself is the title and the subtitle does not repeat it.
    const Json bare = directoryEntry(1, {{"last_call_at", toStd(QDateTime(QDate(2026, 12, 14), QTime(9, 5)).toUTC().toString(Qt::ISODate))}});
    EXPECT_EQ(PhoneDirectoryModel::title(bare), u"212600000001"_s);
    EXPECT_EQ(PhoneDirectoryModel::subtitle(bare, now), u"1 appel(s) · Aujourd'hui 09:05"_s);
    // The customer's name takes the title, so the raw number moves to the subtitle. The blank
    // first address and the order without reference, total or currency exercise the fallbacks: the
    // first address with text is shown, and the order appears as its id with 0.00.
    const Json full = directoryEntry(2, {{"number_raw", "0600000002"},
                                {"customer", {{"name", "Nadia"}}},
                                {"call_count", 4},
                                {"last_call_at", toStd(QDateTime(QDate(2026, 11, 3), QTime(20, 45)).toUTC().toString(Qt::ISODate))},
                                {"type", "missed"},
                                {"addresses", Json::array({{{"address", ""}}, {{"address", "Rue 2"}}, {{"address", "Rue 3"}}})},
                                {"orders", Json::array({{{"id", 77}}, {{"reference", "CMD-0042"}, {"total", 12.5}, {"currency", "MAD"}}})}});
    EXPECT_EQ(PhoneDirectoryModel::title(full), u"Nadia"_s);
    EXPECT_EQ(PhoneDirectoryModel::subtitle(full, now), u"0600000002 · 4 appel(s) · 03/11 20:45"_s);
    EXPECT_EQ(PhoneDirectoryModel::addressLine(full), u"Rue 2"_s);
    EXPECT_EQ(PhoneDirectoryModel::ordersLine(full), u"#77 0.00 · #CMD-0042 12.50 MAD"_s);
    EXPECT_EQ(PhoneDirectoryModel::callType(full), u"missed"_s);
    EXPECT_EQ(PhoneDirectoryModel::callType(bare), u"incoming"_s);
    // A blank address is enough for hasDetails, although addressLine finds no text to show in it.
    EXPECT_TRUE(PhoneDirectoryModel::hasDetails(directoryEntry(3, {{"addresses", Json::array({{{"address", ""}}})}})));
    EXPECT_FALSE(PhoneDirectoryModel::addressLine(directoryEntry(3, {{"addresses", Json::array({{{"address", ""}}})}})));
}

TEST(PhoneDirectoryDialog, PickingARowGivesItsEntryAndClosingGivesNothing)
{
    DirectoryFixture f;
    QWidget window;
    window.resize(1366, 768);
    MainWindow *main = MainWindow::attachTo(&window);
    window.show();
    // The outer optional tells whether ask() has returned, the inner one whether it returned an
    // entry.
    std::optional<std::optional<Json>> result;
    // A named local, because a coroutine lambda reads its captures through the closure object,
    // which must live until the task ends.
    auto run = [&]() -> QCoro::Task<> {
        result = co_await PhoneDirectoryDialog::ask(main, f.services, u"0600000002"_s);
    };
    auto running = run();
    PhoneDirectoryDialog *dialog = nullptr;
    // Entry 4 is the last of the first page; once its row exists, the page has arrived and row 2
    // can be used.
    ASSERT_TRUE(waitUntil([&] {
        dialog = main->findChild<PhoneDirectoryDialog *>();
        return dialog && dialog->findChild<QWidget *>(u"phoneEntry_4"_s);
    }));
    // The search starts from the row, since each row's button has the same object name.
    auto *choose = dialog->findChild<QWidget *>(u"phoneEntry_2"_s)->findChild<QPushButton *>(u"entryChoose"_s);
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->accessibleName(), f.services.strings().choose());
    // The caller's 0600000002 and the entry's 212600000002 are the same number in two forms.
    EXPECT_TRUE(dialog->findChild<QWidget *>(u"phoneEntry_2"_s)->property("selected").toBool());
    // Every row's call type shows as a drawn arrow in its badge.
    for (QLabel *badge : dialog->findChildren<QLabel *>(u"callType"_s)) {
        EXPECT_FALSE(badge->pixmap().isNull()) << badge->property("callType").toString().toStdString();
        EXPECT_TRUE(badge->text().isEmpty());
    }
    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_EQ((**result)["number"], "212600000002");
}

namespace {

// The dialog opened over a window of the given size, its first page shown.
struct OpenDirectory
{
    QWidget window;
    MainWindow *main = nullptr;
    PhoneDirectoryDialog *dialog = nullptr;

    OpenDirectory(DirectoryFixture &f, QSize size)
    {
        window.resize(size);
        main = MainWindow::attachTo(&window);
        window.show();
        // Built directly instead of through ask(), so the test keeps the pointer; the first load
        // therefore has to be started here.
        dialog = new PhoneDirectoryDialog(main, f.services, QString());
        dialog->open();
        dialog->model().loadInBackground(true);
    }

    // The count is matched exactly and the flag must be down, so a state with a further page still
    // under way does not pass.
    [[nodiscard]] bool settledAt(std::size_t entries) const
    {
        return dialog->model().entries().size() == entries && !dialog->model().loadingMore();
    }

    // Keyed by the row's key instead of its position, so that two snapshots can be compared row by
    // row. It holds only rows that have a widget at the moment. The cast relies on this list
    // building nothing but PhoneDirectoryTile.
    [[nodiscard]] QHash<QString, QWidget *> built() const
    {
        QHash<QString, QWidget *> tiles;
        for (QWidget *tile : dialog->list()->builtWidgets())
            tiles.insert(static_cast<PhoneDirectoryTile *>(tile)->row().key, tile);
        return tiles;
    }
};

} // namespace

TEST(PhoneDirectoryDialog, ANextPageAddsItsRowsAndLeavesTheShownOnesWhereTheyAre)
{
    DirectoryFixture f;
    // Tall rows overflow the small window. Short ones would make the list fetch the next page by
    // itself before the test scrolls.
    f.make = regular;
    OpenDirectory open(f, QSize(800, 600));
    ASSERT_TRUE(waitUntil([&] { return open.settledAt(5) && open.dialog->findChild<QWidget *>(u"phoneEntry_4"_s); }));
    WidgetListView *list = open.dialog->list();
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "five rows of three lines overflow the list";
    const QHash<QString, QWidget *> first = open.built();
    ASSERT_EQ(first.size(), 5);
    QPushButton *choose = first.value(u"number:212600000003"_s)->findChild<QPushButton *>(u"entryChoose"_s);
    choose->setFocus();
    ASSERT_TRUE(waitUntil([&] { return choose->hasFocus(); }));
    // The counters run for the list's whole life, so the checks below use the difference from
    // here.
    const int binds = list->bindCount();
    const int made = list->createdCount();

    // Scrolled to the end, the list asks for the next page.
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    // Taken after the scroll and before the next page is in, relative to the viewport: this is
    // where the user sees each row.
    QHash<QString, int> onScreen;
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        onScreen.insert(it.key(), it.value()->mapTo(list->viewport(), QPoint()).y());
    ASSERT_TRUE(waitUntil([&] { return open.settledAt(10); }));
    EXPECT_EQ(f.offsets, (std::vector<int>{0, 5}));

    const QHash<QString, QWidget *> now = open.built();
    QStringList added;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (!first.contains(it.key()))
            added << it.value()->objectName();
    }
    ASSERT_FALSE(added.isEmpty());
    // The number after "phoneEntry_" is the row's place, and the second page starts at 5.
    for (const QString &name : std::as_const(added))
        EXPECT_GE(name.mid(u"phoneEntry_"_s.size()).toInt(), 5) << name.toStdString();
    // Compared with the new rows that have a widget, which may be fewer than the five of the page.
    EXPECT_EQ(list->bindCount() - binds, added.size()) << "only the rows that came are bound";
    EXPECT_EQ(list->createdCount() - made, added.size());
    for (auto it = first.cbegin(); it != first.cend(); ++it) {
        // The same pointer, not just an equal row: a rebuilt widget would lose the focus checked
        // below. A row no longer built gives null and fails here.
        EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
        EXPECT_EQ(it.value()->mapTo(list->viewport(), QPoint()).y(), onScreen.value(it.key())) << it.key().toStdString();
    }
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(choose->hasFocus());
}

// Short rows that leave nothing to scroll show the end of the list: the next page comes at once,
// until the rows overflow.
TEST(PhoneDirectoryDialog, AFirstPageThatDoesNotFillTheListIsFollowedByTheNext)
{
    DirectoryFixture f;
    OpenDirectory open(f, QSize(1366, 768));
    ASSERT_TRUE(waitUntil([&] { return open.settledAt(10); }));
    open.dialog->list()->updateNow();
    EXPECT_GT(open.dialog->list()->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(open.dialog->model().loadingMore());
    // Two of the twelve entries are still unasked for, so it is the overflow that stopped the
    // loading, not the end of the data.
    EXPECT_EQ(f.offsets, (std::vector<int>{0, 5}));
}

TEST(PhoneDirectoryDialog, TodayIsTheContainersClock)
{
    DirectoryFixture f;
    f.total = 2;
    // If today came from the machine's clock, row 0 would read 20/05 on any other day.
    const QDateTime afternoon(QDate(2031, 5, 20), QTime(15, 0));
    f.clock.set(afternoon);
    f.make = [afternoon](int i) {
        // Entry 1 lies 17 hours before 15:00, at 22:00 the evening before: less than a day ago,
        // yet no longer today.
        return directoryEntry(i, {{"last_call_at", toStd(afternoon.addSecs(-i * 17 * 3600).toUTC().toString(Qt::ISODate))}});
    };
    OpenDirectory open(f, QSize(1366, 768));
    ASSERT_TRUE(waitUntil([&] { return open.dialog->findChild<QWidget *>(u"phoneEntry_1"_s); }));
    const auto subtitle = [&](int i) {
        return open.dialog->findChild<QWidget *>(u"phoneEntry_%1"_s.arg(i))->findChild<QLabel *>(u"entrySubtitle"_s)->text();
    };
    EXPECT_EQ(subtitle(0), u"1 appel(s) · Aujourd'hui 15:00"_s);
    EXPECT_EQ(subtitle(1), u"1 appel(s) · 19/05 22:00"_s);
}
