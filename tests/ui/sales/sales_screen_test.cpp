// ctest-cost: 45
#include "core/detached.h"
#include "session/staff_controller.h"
#include "support/wait_until.h"
#include "support/screenshots.h"
#include "data/local/app_state_repository.h"
#include "data/local/settings_repository.h"
#include "printing/print_service.h"
#include "providers.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/accessibility_driver.h"
#include "support/shell_fixture.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "till/cart_controller.h"
#include "ui/sales/cart_line_tile.h"
#include "ui/sales/cart_line_list_model.h"
#include "ui/sales/cart_panel.h"
#include "ui/sales/category_rail.h"
#include "ui/sales/customer_dialog.h"
#include "ui/sales/destination_dialog.h"
#include "ui/sales/item_grid.h"
#include "ui/sales/option_picker_dialog.h"
#include "ui/widgets/mini_keyboard.h"
#include "ui/sales/printer_issue_notifier.h"
#include "ui/sales/sales_screen.h"
#include "ui/sales/sales_screen_controller.h"
#include "ui/sales/sales_screen_data.h"
#include "till/scale_reader.h"
#include "ui/sign_in/login_screen.h"
#include "ui/terminal_revoked_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Expected texts come from here. SalesFixture never sets a language of its own, so a test that
// compares a label or a notice with these strings counts on the services starting in French.
const AppStrings frStrings = AppStrings::of(u"fr"_s);

// A page under the sales screen, as the orders screen would be.
class SalesBasePage final : public Page
{
public:
    using Page::Page;
};

// The till most tests here run on: services, a fake back office and a database from ShellFixture,
// plus one window. As a member of the derived struct the window is destroyed before anything
// ShellFixture holds, so the widgets in it never outlive the services they refer to.
struct SalesFixture : ShellFixture
{
    MainWindow window;

    // The services come first, because the wait for the cart needs them. The cart must have been
    // restored before a test writes to it: a restore that ended later could replace the lines or
    // the menu the test had just set.
    SalesFixture()
    {
        makeServices();
        window.resize(1366, 768);
        // A minute for both durations is longer than the waits of a test, so a notice is still
        // there when notice() or current() is read. A test that needs none on screen calls
        // hideCurrent() itself.
        window.messenger()->setDefaultDurations(std::chrono::milliseconds(60000), std::chrono::milliseconds(60000));
        (void)waitUntil([this] { return services->cart().isRestored(); });
    }
    // The order matters: pages are popped first so that they stop starting work, then the work
    // already under way is left to end, and only then are objects waiting for deletion destroyed.
    // The services are still alive during all of it.
    ~SalesFixture()
    {
        if (Navigator *navigator = window.navigator()) {
            while (navigator->canPop())
                navigator->pop();
        }
        (void)waitForBackgroundWork(*services);
        // deleteLater() only posts an event. Sending the posted deletions here destroys those
        // objects before ShellFixture takes down the services and the database; left alone, they
        // could be deleted after what they refer to is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The direction belongs to the whole application, not to this window, so it is put back
        // for the next test in the same process.
        LanguageDirection::apply(Qt::LeftToRight);
    }

    void addMenu(qint64 id)
    {
        MenusCompanion menu;
        menu.id = id;
        menu.name = u"Menu "_s + QString::number(id);
        await(database.insert(database.menus(), menu));
    }
    void addCategory(qint64 id, qint64 menu, const QString &name, qint64 sort)
    {
        CategoriesCompanion category;
        category.id = id;
        category.menuId = menu;
        category.name = name;
        category.sortOrder = sort;
        await(database.insert(database.categories(), category));
    }
    // The sort order is the id, so items of one category are ordered by id. The price is in cents,
    // `options` is the JSON text of the option ids exactly as stored (a test may pass text that is
    // not JSON), and no category or no image is stored as an absent value.
    void addItem(qint64 id, qint64 menu, std::optional<qint64> category, const QString &name, qint64 price,
                 const QString &unit = u"piece"_s, const QString &options = u"[]"_s,
                 std::optional<QString> image = std::nullopt)
    {
        ItemsCompanion item;
        item.id = id;
        item.menuId = menu;
        item.categoryId = category;
        item.name = name;
        item.priceCents = std::optional<qint64>(price);
        item.unit = unit;
        item.optionIdsJson = options;
        item.imageUrl = image;
        item.sortOrder = id;
        await(database.insert(database.items(), item));
    }
    // The option belongs to menu 5 whatever the test, so an item that offers it has to be put in
    // menu 5 as well. The delta is added to the item's price in cents and may be negative.
    void addOption(qint64 id, const QString &name, qint64 delta, bool active = true)
    {
        ItemOptionsCompanion option;
        option.id = id;
        option.menuId = 5;
        option.name = name;
        option.priceDeltaCents = delta;
        option.isActive = active;
        await(database.insert(database.itemOptions(), option));
    }
    // The code is derived from the id: table 6 gets "T6", which is why its entry in the
    // destination dialog is looked up as "Salle 6, T6" by the accessibility test. A table without
    // a menu leaves the cart's menu as it is when chosen.
    void addTable(qint64 id, const QString &name, std::optional<qint64> menu)
    {
        ZantoTablesCompanion table;
        table.id = id;
        table.code = u"T"_s + QString::number(id);
        table.name = name;
        table.menuId = menu;
        await(database.insert(database.zantoTables(), table));
    }
    // Two menus: 5 (two categories, an item without category) and 9.
    void addCatalogue()
    {
        // The higher id goes in first, so a screen that settles on menu 5 has chosen it by id and
        // not by order of insertion.
        addMenu(9);
        addMenu(5);
        // The sort orders run against the ids: "Boissons" (id 2, order 1) comes before "Plats" (id
        // 1, order 2). A rail or a grid ordered by id would therefore show up as a wrong order in
        // the tests.
        addCategory(1, 5, u"Plats"_s, 2);
        addCategory(2, 5, u"Boissons"_s, 1);
        addItem(10, 5, 1, u"Tajine"_s, 8000);
        addItem(11, 5, 2, u"Thé"_s, 1500);
        addItem(12, 5, std::nullopt, u"Sans catégorie"_s, 500);
        addItem(20, 9, std::nullopt, u"Pizza"_s, 6000);
    }
    // Reads the stored row itself, not a value kept in memory, and gives nothing when no row was
    // written. The tests expect "sales" while the sales screen is open and "orders" once it was
    // left or the member signed out.
    std::optional<QString> resumeScreen()
    {
        const auto row = await(database.select(database.appStateEntries())
                                   .where(database.appStateEntries().key == u"resume_screen"_s)
                                   .getSingleOrNull());
        return row ? std::optional<QString>(row->value) : std::nullopt;
    }
    void signIn(Json staff) { await(services->staff().set(std::move(staff))); }
    // Lines "Plat first" to "Plat first + count - 1" (items 100 + i), none in the catalogue.
    void addCartLines(int count, int first = 0)
    {
        // Item ids and prices both differ from line to line, so no two of these lines merge.
        // addCartLines(19, 21), for instance, adds items 121 to 139, named "Plat 21" to "Plat 39".
        // The catalogue's ids stop at 20, so a tap on the grid never lands on one of these lines.
        for (int i = first; i < first + count; ++i) {
            CartLineModel line;
            line.itemId = 100 + i;
            line.name = u"Plat "_s + QString::number(i);
            line.unitPriceCents = 2500 + i;
            services->cart().addItem(line);
        }
    }

    // The base page underneath gives the sales screen something to be popped to. The interval is
    // set before the push so that the timer starts with it: at ten minutes no periodic sync falls
    // inside a test, and requests can be counted exactly. The navigator has the page from then on;
    // the returned pointer is only good until the screen is popped.
    SalesScreen *open()
    {
        window.navigator()->push(new SalesBasePage());
        auto *screen = new SalesScreen(*services);
        screen->controller().setSyncInterval(std::chrono::milliseconds(600000));
        window.navigator()->push(screen);
        window.show();
        return screen;
    }
    // The screen opens on every item, then on the first menu once it has looked for one: a tap
    // before that may find the grid between the two.
    bool showsMenuItems(SalesScreen *screen, qint64 menu, int count)
    {
        return waitUntil([&] {
            return services->cart().state().menuId == std::optional<qint64>(menu)
                && screen->itemGrid()->itemCount() == count;
        });
    }
    // The running timer is taken as the end of the start-up work: the start-up test counts the
    // catalogue requests straight after this and expects the first one to be there already. False
    // means the wait ran out, so callers assert it.
    static bool started(SalesScreen *screen)
    {
        return waitUntil([screen] { return screen->controller().backgroundWork().isTimerActive(); });
    }
    static QStringList gridNames(SalesScreen *screen)
    {
        QStringList names;
        for (int i = 0; i < screen->itemGrid()->itemCount(); ++i)
            names << screen->itemGrid()->itemAt(i).name;
        return names;
    }
    // With no notice on screen this is an empty string, so a comparison with an expected text
    // simply fails instead of reading through a null pointer.
    QString notice() const
    {
        SnackBar *bar = window.messenger()->current();
        return bar ? bar->message() : QString();
    }
    // Finds the dialog by its type anywhere under the window and returns null when none appears in
    // time. A dialog of the same type that is closed but not yet deleted would be found too, so
    // tests that open one twice first wait until findChild() gives null.
    template<typename T>
    T *waitForDialog()
    {
        T *found = nullptr;
        (void)waitUntil([&] { return (found = window.findChild<T *>()) != nullptr; });
        return found;
    }
};

} // namespace

TEST(SalesScreen, ARefusedTerminalLeavesTheRevokedScreenAloneOnTheStack)
{
    SalesFixture f;
    // Set before the screen opens, so its very first request is already refused. No token is
    // stored here, and without one the start-up asks for no catalogue; the refusal has to be
    // noticed on another of the screen's requests.
    f.backOffice.overrideAll(FakeReply::withStatus(401, Json{{"message", "revoked"}}));
    f.open();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TerminalRevokedScreen *>(f.window.navigator()->currentPage()) != nullptr; }));
    // A depth of one proves that both the sales screen and the base page under it were taken off,
    // so no back step can return to selling.
    EXPECT_EQ(f.window.navigator()->depth(), 1);
}

// The back office refuses the terminal while staff type a customer's phone: the revoked screen
// replaces every page, and the customer dialog ends with its page, dismissed: nothing of it stays
// over the new screen to answer a tap, and nothing typed reaches the cart.
TEST(SalesScreen, ADialogOpenWhenTheTerminalIsRefusedEndsWithItsPage)
{
    SalesFixture f;
    SalesScreen *screen = f.open();
    // The start-up requests must be over before the back office begins to refuse; otherwise the
    // refusal could replace the pages before the dialog was even opened.
    ASSERT_TRUE(SalesFixture::started(screen));
    screen->findChild<QAbstractButton *>(u"sales_customer"_s)->click();
    auto *dialog = f.waitForDialog<CustomerDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog may be deleted together with its page. The guarded pointer turns null then, and
    // the checks below accept either a deleted dialog or one that is closed and hidden.
    QPointer<CustomerDialog> open(dialog);
    dialog->field(CustomerFormDialog::Field::Phone)->setText(u"0612345678"_s);

    f.backOffice.overrideAll(FakeReply::withStatus(401, Json{{"message", "revoked"}}));
    // Started without being awaited, since its refusal replaces the very screen it runs on. The
    // test watches the navigator for the outcome instead.
    runDetached(screen->manualSync());
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TerminalRevokedScreen *>(f.window.navigator()->currentPage()) != nullptr; }));
    settleLayouts();
    EXPECT_TRUE(open.isNull() || !open->isOpen()) << "the dialog ended with its page";
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    // The top route would differ from the current page if a dialog still lay over the revoked
    // screen.
    EXPECT_EQ(f.window.navigator()->topRoute(), f.window.navigator()->currentPage());
    (void)waitForBackgroundWork(*f.services);
    // Checked only after the background work has ended, so a late continuation of the dialog's
    // code would have had its chance to write the customer.
    EXPECT_FALSE(f.services->cart().state().hasCustomer()) << "nothing typed reached the cart";
}

TEST(SalesScreen, StartUpRefreshesTheCatalogueOnlyWithAToken)
{
    for (const bool token : {false, true}) {
        // A fresh till for each pass, so the request counts start from zero. Without a token they
        // stay 0 and 0; with one they are 1 after start-up and 2 after the manual sync.
        SalesFixture f;
        if (token)
            await(f.services->settings().setToken(u"terminal-token-1"_s));
        SalesScreen *screen = f.open();
        ASSERT_TRUE(SalesFixture::started(screen)) << token;
        EXPECT_EQ(f.backOffice.requestsTo("GET", u"/bootstrap"_s).size(), token ? 1 : 0) << token;
        // Expected in both passes: the resume screen is stored whether or not there is a token.
        EXPECT_EQ(f.resumeScreen(), std::optional<QString>(u"sales"_s));

        await(screen->manualSync());
        EXPECT_EQ(f.notice(), token ? frStrings.catalogSynced() : frStrings.noToken());
        EXPECT_EQ(f.backOffice.requestsTo("GET", u"/bootstrap"_s).size(), token ? 2 : 0) << token;
    }
}

TEST(SalesScreen, WithTheServerAwayTheTimerStillRunsAndEachTickGoesOffline)
{
    SalesFixture f;
    await(f.services->settings().setToken(u"terminal-token-1"_s));
    f.backOffice.overrideAll(FakeReply::withStatus(503));
    f.window.navigator()->push(new SalesBasePage());
    auto *screen = new SalesScreen(*f.services);
    // The screen is built by hand because open() would set ten minutes. At 60 ms several ticks
    // pass within the wait below.
    screen->controller().setSyncInterval(std::chrono::milliseconds(60));
    f.window.navigator()->push(screen);
    f.window.show();
    ASSERT_TRUE(SalesFixture::started(screen));
    // Three heartbeats are more than one start-up call can account for, so the timer goes on
    // ticking after answers of 503 instead of stopping at the first.
    ASSERT_TRUE(waitUntil([&] { return f.backOffice.requestsTo("POST", u"/heartbeat"_s).size() >= 3; }));
    // The third heartbeat may still be on its way back: wait for its outcome.
    EXPECT_TRUE(waitUntil([&] { return !screen->controller().online(); }));
    auto *badge = screen->findChild<QLabel *>(u"sales_online_badge"_s);
    EXPECT_TRUE(waitUntil([&] { return badge->text().contains(frStrings.offline() + u" • 0"_s); }))
        << badge->text().toStdString();
    // The pop leads to the screen's deletion a little later, so the raw pointer may only be used
    // right after it. The guarded one tells when the screen is really gone.
    QPointer<SalesScreen> closing(screen);
    f.window.navigator()->pop();
    // Read straight after the pop, before the screen is deleted: leaving the screen has to stop
    // the timer, not its destructor.
    EXPECT_FALSE(screen->controller().backgroundWork().isTimerActive()) << "no tick after the screen closed";
    // A heartbeat sent before the pop may still reach the back office: count once it has ended.
    ASSERT_TRUE(waitForBackgroundWork(*f.services));
    const auto after = f.backOffice.requestsTo("POST", u"/heartbeat"_s).size();
    // The count taken above is compared only after the screen was destroyed and one more round of
    // events was handled, so a tick left in the queue would show as an extra heartbeat.
    ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.backOffice.requestsTo("POST", u"/heartbeat"_s).size(), after) << "no tick after the screen closed";
}

TEST(SalesScreen, ABadCatalogueMakesTheManualSyncFail)
{
    SalesFixture f;
    await(f.services->settings().setToken(u"terminal-token-1"_s));
    SalesScreen *screen = f.open();
    ASSERT_TRUE(SalesFixture::started(screen));
    // The override comes after start-up, so the first catalogue refresh succeeded and the 500 hits
    // the manual sync alone.
    f.backOffice.overrideRoute("GET", u"/bootstrap"_s, FakeReply::withStatus(500));
    await(screen->manualSync());
    EXPECT_EQ(f.notice(), frStrings.syncFailed());
    // Failure has to undo what the sync began: the screen is no longer busy and the application's
    // activity counter is back at zero.
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(f.services->appActivity(), 0);
}

TEST(SalesScreen, TheBusyCounterComesDownAfterAManualSyncEvenWhenTheScreenClosed)
{
    SalesFixture f;
    SalesScreen *screen = f.open();
    ASSERT_TRUE(SalesFixture::started(screen));
    // The counter starts at 2, as if other work were running. The sync must take it to 3 and back
    // to 2; code that set it to 1 and then 0 would pass from zero but fails here.
    f.services->setAppActivity(2);
    // The 300 ms delay keeps the sync under way long enough to see the buttons disabled and to
    // close the screen in the middle of it.
    f.backOffice.overrideRoute("POST", u"/heartbeat"_s, FakeReply::withStatus(503).delayedBy(300));
    screen->findChild<QToolButton *>(u"sales_sync"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return f.services->appActivity() == 3; }));
    EXPECT_TRUE(screen->isBusy());
    // Only this button is waited for. The next two are read at once, so the destination and drawer
    // buttons have to be disabled by the time the sync button is.
    EXPECT_TRUE(waitUntil([&] { return !screen->findChild<QToolButton *>(u"sales_sync"_s)->isEnabled(); }));
    EXPECT_FALSE(screen->findChild<QPushButton *>(u"sales_destination"_s)->isEnabled());
    EXPECT_FALSE(screen->findChild<QToolButton *>(u"sales_drawer"_s)->isEnabled());
    // The screen closes while the counter stands at 3, so the rest of the sync has to bring it
    // down without relying on the screen.
    f.window.navigator()->pop();
    EXPECT_TRUE(waitUntil([&] { return f.services->appActivity() == 2; }));
    ASSERT_TRUE(waitForBackgroundWork(*f.services));
    // Read again once all the work has ended: a second decrement, by the closing screen for
    // example, would leave 1.
    EXPECT_EQ(f.services->appActivity(), 2);
    EXPECT_EQ(f.resumeScreen(), std::optional<QString>(u"orders"_s));
}

TEST(SalesScreen, SignOutLeavesTheLoginScreenAlone)
{
    SalesFixture f;
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}});
    SalesScreen *screen = f.open();
    // Awaited to its end, yet the navigator is still waited for below. The member is gone from the
    // session, the login screen has replaced both pages, and the next start resumes on the orders.
    await(screen->logout());
    ASSERT_TRUE(waitUntil([&] { return f.window.navigator()->depth() == 1; }));
    EXPECT_NE(qobject_cast<LoginScreen *>(f.window.navigator()->currentPage()), nullptr);
    EXPECT_FALSE(f.services->staff().state().has_value());
    EXPECT_EQ(f.resumeScreen(), std::optional<QString>(u"orders"_s));
}

TEST(SalesScreen, AnEmptyCatalogueSaysSoInPlaceOfTheGrid)
{
    const std::vector<Item> none;
    // A null pointer stands for a catalogue that has not been read and an empty vector for one
    // read and found empty. Keeping them apart stops the "empty" message from flashing while the
    // first query is still running.
    EXPECT_FALSE(SalesScreenController::showsCatalogEmpty(nullptr, {})) << "not read yet";
    EXPECT_TRUE(SalesScreenController::showsCatalogEmpty(&none, {}));

    SalesFixture f;
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}});
    SalesScreen *screen = f.open();
    auto *empty = screen->findChild<QLabel *>(u"sales_catalog_empty"_s);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(waitUntil([&] { return empty->isVisible(); }));
    EXPECT_EQ(empty->text(), u"Catalogue vide. Vérifiez la connexion puis synchronisez."_s);
    EXPECT_FALSE(screen->itemGrid()->isVisible());

    // Items arrive (a refresh): the grid takes the place again.
    f.addMenu(5);
    // Written straight to the database with no sync: the screen's watched query has to notice the
    // new row and bring the grid back.
    f.addItem(1, 5, std::nullopt, u"Burger"_s, 800);
    ASSERT_TRUE(waitUntil([&] { return screen->itemGrid()->isVisible(); }));
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(screen->itemGrid()->itemCount(), 1);
}

TEST(SalesScreen, ATappedActionThatFailsIsShown)
{
    SalesFixture f;
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}});
    f.addMenu(5);
    // The item names option 1, so the tap has to read the options table. Dropping that table below
    // makes the read itself fail, which is a different case from an option that does not exist.
    f.addItem(1, 5, std::nullopt, u"Burger"_s, 800, u"piece"_s, u"[1]"_s);
    SalesScreen *screen = f.open();
    ASSERT_TRUE(SalesFixture::started(screen));
    ASSERT_TRUE(f.showsMenuItems(screen, 5, 1));

    // The item's options cannot be read: nothing is added, and the cashier is told.
    executeSql(f.database, u"DROP TABLE item_options"_s);
    screen->itemGrid()->tap(0);
    ASSERT_TRUE(waitUntil([&] { return f.notice() == frStrings.actionFailed(); }));
    EXPECT_TRUE(f.services->cart().state().lines.empty());

    // A sign-out the store refuses leaves the member signed in, on this screen, with the notice.
    f.window.messenger()->hideCurrent();
    f.secrets.failRemoves(true);
    screen->findChild<QToolButton *>(u"sales_logout"_s)->click();
    // The failed tap above showed the same text. That notice is hidden first, so what this wait
    // finds can only come from the refused sign-out.
    ASSERT_TRUE(waitUntil([&] { return f.notice() == frStrings.actionFailed(); }));
    EXPECT_EQ(f.window.navigator()->currentPage(), screen);
    // Removals work again before the fixture is taken down.
    f.secrets.failRemoves(false);
}

TEST(PrinterIssueNotifier, OneNoticePerFiveMinutesOnTheMonotonicClock)
{
    SalesFixture f;
    f.window.show();
    // The notifier asks this variable for the time, through a lambda that holds it by reference.
    // Adding minutes to it moves the clock at once, so the test never has to sleep.
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    // Held by a pointer so that the test can destroy it halfway and go on with what capture()
    // returned.
    auto notifier = std::make_unique<PrinterIssueNotifier>(f.services->printService(), frStrings, [&now] { return now; });
    bool settingsOpened = false;
    notifier->setDefaults(f.window.messenger(), [&settingsOpened] { settingsOpened = true; });

    await(notifier->notify());
    SnackBar *first = f.window.messenger()->current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->message().startsWith(frStrings.printerUnreachable()));
    ASSERT_TRUE(first->hasAction()) << "with a settings action the notice stays until closed";
    first->actionButton()->click();
    EXPECT_TRUE(settingsOpened);
    f.window.messenger()->hideCurrent();

    now += std::chrono::minutes(4);
    await(notifier->notify());
    EXPECT_EQ(f.window.messenger()->current(), nullptr) << "a second failure within 5 minutes stays quiet";

    // What the checkout keeps works after the screen's notifier is gone, on the same throttle.
    const auto captured = notifier->capture();
    // The captured call must own or share what it needs, the time of the last notice included:
    // with the notifier destroyed, it still stays quiet at four minutes.
    notifier.reset();
    await(captured());
    EXPECT_EQ(f.window.messenger()->current(), nullptr);
    // Four minutes and one make exactly five since the first notice, so the limit itself is enough
    // for a new one. It also shows that the two quiet attempts at four minutes did not restart the
    // count; if they had, the next notice would be due at nine.
    now += std::chrono::minutes(1);
    await(captured());
    EXPECT_NE(f.window.messenger()->current(), nullptr) << "5 minutes after the last notice";
}

TEST(SalesScreen, ThePrinterNotifierOutlivesTheScreen)
{
    SalesFixture f;
    // A manager, because the notice's action leads to the settings, which are an entry of a
    // manager's menu and not of a cashier's.
    f.signIn(Json{{"id", 1}, {"name", "Gérant"}, {"role", "manager"}});
    QPointer<SalesScreen> screen = f.open();
    ASSERT_TRUE(SalesFixture::started(screen));
    // Taken while the screen is alive and called after it was deleted, as a print that ends late
    // would do. It may therefore not reach back into the screen.
    const auto notify = screen->controller().printerIssue();
    f.window.navigator()->pop();
    ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));

    await(notify());
    SnackBar *notice = f.window.messenger()->current();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->message().startsWith(frStrings.printerUnreachable()));
    ASSERT_TRUE(notice->hasAction());
    EXPECT_EQ(notice->actionButton()->text(), frStrings.settings());
    notice->actionButton()->click();
    // Two pages: the base page that was left after the pop, and the settings on top of it.
    EXPECT_TRUE(waitUntil([&] { return f.window.navigator()->depth() == 2; }))
        << "the settings open over what is left";
}

TEST(SalesScreen, CatalogueRailAndGridFollowTheMenuAndCategory)
{
    SalesFixture f;
    f.addCatalogue();
    SalesScreen *screen = f.open();
    // No menu in the cart: the lowest id is chosen.
    ASSERT_TRUE(waitUntil([&] { return f.services->cart().state().menuId == 5; }));
    ASSERT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen).size() == 3; }));
    // Traced through the catalogue: item 12 has no category and comes first, then item 11 in the
    // category of order 1, then item 10 in the category of order 2. Sorting by item id would give
    // 10, 11, 12 instead.
    EXPECT_EQ(SalesFixture::gridNames(screen), (QStringList{u"Sans catégorie"_s, u"Thé"_s, u"Tajine"_s}))
        << "items without a category first, then by category order";
    // Three entries for two categories, because the first one stands for all of them.
    ASSERT_EQ(screen->categoryRail()->count(), 3);
    EXPECT_EQ(screen->categoryRail()->item(0)->text(), frStrings.all());
    EXPECT_EQ(screen->categoryRail()->item(1)->text(), u"Boissons"_s);

    screen->categoryRail()->categoryChosen(1);
    ASSERT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen) == QStringList{u"Tajine"_s}; }));
    EXPECT_EQ(f.services->cart().state().categoryId, std::optional<qint64>(1));

    // A new item arrives with the next catalogue write.
    f.addItem(13, 5, 1, u"Couscous"_s, 9000);
    // Nothing is refreshed by hand. Item 13 is in the chosen category, so the watched query alone
    // has to take the grid from one dish to two.
    EXPECT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen).size() == 2; }));
}

TEST(SalesScreen, ADeletedMenuFallsBackToTheLowestId)
{
    SalesFixture f;
    f.addCatalogue();
    // Menu 77 does not exist, while category 1 does and belongs to menu 5. The fallback still
    // clears it: a category chosen under the old menu is not carried over, even where it would fit
    // the new one.
    f.services->cart().selectMenu(77);
    f.services->cart().selectCategory(1);
    f.open();
    ASSERT_TRUE(waitUntil([&] { return f.services->cart().state().menuId == 5; }));
    EXPECT_EQ(f.services->cart().state().categoryId, std::nullopt);
}

// Without the screen, the controller keeps the cart on a menu that exists, points the queries at
// what the cart shows and says which parts to draw again; covered, it leaves the menu alone. One
// that was not opened (the checkout's) chooses no menu.
TEST(SalesScreenController, KeepsTheMenuAndPointsTheQueriesAtTheCart)
{
    using Part = SalesScreenController::Part;
    SalesFixture f;
    f.addCatalogue();
    f.addTable(4, u"Terrasse 4"_s, std::nullopt);
    CartController &cart = f.services->cart();
    cart.selectMenu(77);
    cart.selectCategory(1);
    // Built but never opened. The database is settled and the events are handled before the check,
    // so a controller that chose a menu on its own would have done so by then.
    SalesScreenController idle(*f.services);
    settle(f.database);
    QCoreApplication::processEvents();
    EXPECT_EQ(cart.state().menuId, 77);

    SalesScreenController controller(*f.services);
    // Collects the parts named by each change, in order. It is connected before open() so that the
    // first answers are recorded too.
    QList<SalesScreenController::Parts> told;
    QObject::connect(&controller, &SalesScreenController::changed,
                     [&told](SalesScreenController::Parts parts) { told << parts; });
    controller.open();
    const SalesScreenData &data = controller.data();
    ASSERT_TRUE(waitUntil([&] { return cart.state().menuId == 5; })) << "the lowest id";
    EXPECT_EQ(cart.state().categoryId, std::nullopt);
    // items() is null until the first answer has come, hence the check of the pointer before its
    // size.
    ASSERT_TRUE(waitUntil([&] { return data.items() && data.items()->size() == 3; }));
    EXPECT_TRUE(told.last().testFlag(Part::Items));

    told.clear();
    cart.selectTable(4);
    ASSERT_FALSE(told.isEmpty());
    // The table changes the cart at once, so the first signal is already there when selectTable()
    // returns. The table's name needs a query and follows later, with a signal for the frame
    // alone: the cart is not drawn a second time for a name.
    EXPECT_EQ(told.first(), Part::Frame | Part::Cart);
    ASSERT_TRUE(waitUntil([&] { return data.tableName() == std::optional<QString>(u"Terrasse 4"_s); }));
    EXPECT_EQ(told.last(), SalesScreenController::Parts(Part::Frame));

    cart.selectMenu(9);
    ASSERT_TRUE(waitUntil([&] { return data.items() && data.items()->size() == 1; }));
    EXPECT_EQ(data.items()->front().name, u"Pizza"_s);

    controller.setShown(false);
    cart.selectMenu(78);
    settle(f.database);
    QCoreApplication::processEvents();
    EXPECT_EQ(cart.state().menuId, 78) << "covered: no work";
    controller.setShown(true);
    // No wait here: setShown(true) itself has to notice that menu 78 does not exist and put the
    // cart back on 5 before it returns.
    EXPECT_EQ(cart.state().menuId, 5);
}

// A cart whose menu is gone takes the lowest id's in one change: the queries are pointed and the
// cart drawn once, on the menu it falls back to, never on the one gone or on none between.
TEST(SalesScreenController, AMenuThatIsGoneIsReplacedInOneChange)
{
    using Part = SalesScreenController::Part;
    SalesFixture f;
    f.addCatalogue();
    CartController &cart = f.services->cart();
    SalesScreenController controller(*f.services);
    controller.open();
    ASSERT_TRUE(waitUntil([&] { return cart.state().menuId == 5 && controller.data().items(); }));

    // Notes the cart's menu at each moment the cart would be drawn. It is connected only after the
    // first items came, so the list holds nothing from the opening.
    QList<std::optional<qint64>> drawn;
    QObject::connect(&controller, &SalesScreenController::changed, [&](SalesScreenController::Parts parts) {
        if (parts.testFlag(Part::Cart))
            drawn << cart.state().menuId;
    });
    cart.selectMenu(78);
    // The correction happens inside selectMenu(78), so the caller never sees 78 afterwards. A
    // fallback made in a second step would record 78 and then 5 below; the single 5 proves it was
    // one change.
    EXPECT_EQ(cart.state().menuId, 5);
    EXPECT_EQ(drawn, (QList<std::optional<qint64>>{5}));
}

TEST(SalesScreen, ProductsWithoutImageCanBeHidden)
{
    SalesFixture f;
    writeSetting(f.database, u"zanto_show_products_without_image"_s, u"0"_s);
    // This setting is separate from the one above: pictures are not drawn, yet whether an item has
    // one still decides if it is listed.
    writeSetting(f.database, u"zanto_show_product_images"_s, u"0"_s);
    f.addMenu(5);
    // An address made of spaces counts as no image, just like the absent one of item 3, so only
    // item 2 is left on the grid.
    f.addItem(1, 5, std::nullopt, u"Blank"_s, 100, u"piece"_s, u"[]"_s, u"   "_s);
    f.addItem(2, 5, std::nullopt, u"Pictured"_s, 100, u"piece"_s, u"[]"_s, u"https://img.invalid/p.png"_s);
    f.addItem(3, 5, std::nullopt, u"None"_s, 100);
    SalesScreen *screen = f.open();
    ASSERT_TRUE(SalesFixture::started(screen));
    EXPECT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen) == QStringList{u"Pictured"_s}; }));
    EXPECT_FALSE(screen->itemGrid()->showImages());
}

TEST(SalesScreen, AWeighedItemTakesTheWeightReadAtTheTap)
{
    SalesFixture f;
    f.addMenu(5);
    f.addItem(1, 5, std::nullopt, u"Olives"_s, 4000, u"kg"_s);
    // The unit is compared as written: "kg" makes an item a weighed one and "KG" does not, so this
    // item goes into the cart without a weight.
    f.addItem(2, 5, std::nullopt, u"Pain"_s, 200, u"KG"_s);
    writeSetting(f.database, u"zanto_scale_enabled"_s, u"1"_s);
    writeSetting(f.database, u"zanto_scale_mode"_s, u"bridge"_s);
    // The fake back office plays the scale's bridge as well, so its address is stored as the
    // bridge's and its /outside/weight route gives the readings.
    writeSetting(f.database, u"zanto_scale_bridge_url"_s, f.backOffice.origin());
    f.backOffice.overrideRoute("GET", u"/outside/weight"_s,
                               FakeReply::json(Json{{"weight", 1.25}, {"unit", "kg"}, {"status", "stable"}}));
    f.window.navigator()->push(new SalesBasePage());
    auto *screen = new SalesScreen(*f.services);
    // The screen is built by hand because the timings have to be shortened before it is pushed and
    // starts reading the scale.
    screen->controller().setScaleTimings(std::chrono::milliseconds(30), std::chrono::milliseconds(2000),
                                         std::chrono::milliseconds(25));
    f.window.navigator()->push(screen);
    f.window.show();
    ASSERT_TRUE(waitUntil([&] { return screen->controller().weight() == 1.25; }));
    auto *banner = screen->findChild<QLabel *>(u"sales_weight"_s);
    ASSERT_TRUE(waitUntil([&] { return banner->text().contains(u"1.250 kg (stable)"_s); }));
    EXPECT_TRUE(banner->isVisibleTo(screen));
    // The theme's tinted background.
    const QImage drawn = screen->findChild<QFrame *>(u"sales_weight_banner"_s)->grab().toImage();
    EXPECT_EQ(drawn.pixel(1, 1), Theme::toneBackground(Theme::Tone::Primary).rgb());

    // The bridge fails from now on: the text says so, the last weight stays for the next tap.
    f.backOffice.overrideRoute("GET", u"/outside/weight"_s, FakeReply::withStatus(503));
    // Waiting for this text makes sure a failed reading has really been handled before the items
    // are added. The 1.25 found in the cart then comes from the weight that was kept, not from a
    // reading still in time.
    ASSERT_TRUE(waitUntil([&] { return screen->controller().weightText() == u"indisponible"_s; }));
    ASSERT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen).size() == 2; }));
    await(screen->addItem(screen->itemGrid()->itemAt(screen->itemGrid()->rowOf(1))));
    await(screen->addItem(screen->itemGrid()->itemAt(screen->itemGrid()->rowOf(2))));
    const CartState &cart = f.services->cart().state();
    ASSERT_EQ(cart.lines.size(), 2);
    // The weight goes into its own field and the quantity stays 1, so 1.25 kg is one line of one
    // piece with a weight, not a quantity of 1.25.
    EXPECT_EQ(cart.lines[0].weight, std::optional<double>(1.25));
    EXPECT_EQ(cart.lines[0].quantity, 1);
    EXPECT_EQ(cart.lines[1].weight, std::nullopt) << "KG is not a weighed unit";
}

TEST(ScaleReader, APollStillWaitingIsNotDoubled)
{
    SalesFixture f;
    // The 400 ms delay holds the first answer back while the three further polls are made.
    f.backOffice.overrideRoute("GET", u"/outside/weight"_s, FakeReply::json(Json{{"weight", 2}}).delayedBy(400));
    ScaleReader reader(f.factory, f.backOffice.origin());
    reader.setTimings(std::chrono::milliseconds(20), std::chrono::milliseconds(2000), std::chrono::milliseconds(1000));
    reader.poll();
    ASSERT_TRUE(reader.isWaiting());
    // The timer's next ticks come while the answer is on its way: none sends another request.
    for (int tick = 0; tick < 3; ++tick)
        reader.poll();
    EXPECT_EQ(reader.requestCount(), 1);
    reader.start();
    ASSERT_TRUE(waitUntil([&] { return reader.weight() == 2.0; }));
    // The answer holds a weight only. The number is written with three decimals, and the absent
    // unit and status leave their places empty: a space before the unit, a space after it, then
    // empty brackets.
    EXPECT_EQ(reader.weightText(), u"2.000  ()"_s);
    reader.stop();
}

TEST(ScaleReader, AnAnswerSlowerThanTheTransferTimeOutIsUnavailable)
{
    SalesFixture f;
    f.backOffice.overrideRoute("GET", u"/outside/weight"_s, FakeReply::json(Json{{"weight", 2}}).delayedBy(500));
    ScaleReader reader(f.factory, f.backOffice.origin());
    // The last value, 60 ms, is the one shorter than the 500 ms the answer takes, so the request
    // is given up first. The first value is long enough for no second poll to blur the result.
    reader.setTimings(std::chrono::milliseconds(1000), std::chrono::milliseconds(2000), std::chrono::milliseconds(60));
    reader.poll();
    ASSERT_TRUE(waitUntil([&] { return reader.weightText() == ScaleReader::unavailableText; }));
    // Giving up has to clear the waiting flag as well; since a poll still waiting blocks the next
    // one, a flag left set would stop the readings for good.
    EXPECT_FALSE(reader.isWaiting());
    EXPECT_EQ(reader.weight(), 0.0);
}

TEST(SalesScreen, ItemsWhoseOptionsAreAllInactiveAreAddedWithoutTheDialog)
{
    SalesFixture f;
    f.addMenu(5);
    f.addOption(1, u"Fromage"_s, 150, false);
    // Option 1 exists but is inactive and option 2 was never added, so nothing is left to offer.
    // The next item's text is not JSON at all and is treated as having no options rather than as
    // an error.
    f.addItem(1, 5, std::nullopt, u"Burger"_s, 800, u"piece"_s, u"[1, 2]"_s);
    f.addItem(2, 5, std::nullopt, u"Wrap"_s, 700, u"piece"_s, u"not json"_s);
    SalesScreen *screen = f.open();
    bool asked = false;
    // Takes the place of the dialog: it records that it was called and answers as a dismissed
    // dialog would. Were it called, the flag would show it, and the count of two lines below would
    // not be reached either.
    SalesScreenController::OptionPicker picker = [&asked](QString, std::vector<ItemOption>)
        -> QCoro::Task<std::optional<OptionPickerResult>> {
        asked = true;
        co_return std::nullopt;
    };
    Item burger = await(f.database.select(f.database.items()).where(f.database.items().id == 1).getSingle());
    Item wrap = await(f.database.select(f.database.items()).where(f.database.items().id == 2).getSingle());
    await(screen->controller().addItem(burger, picker));
    await(screen->controller().addItem(wrap, picker));
    EXPECT_FALSE(asked);
    const CartState &cart = f.services->cart().state();
    ASSERT_EQ(cart.lines.size(), 2);
    EXPECT_TRUE(cart.lines[0].optionIds.isEmpty());
    // The plain 800: the 150 of the inactive option is not added.
    EXPECT_EQ(cart.lines[0].unitPriceCents, std::optional<qint64>(800));
}

TEST(SalesScreen, TheOptionPickerAddsDeltasLabelsAndTheComment)
{
    SalesFixture f;
    f.addMenu(5);
    f.addOption(10, u"Fromage"_s, 150);
    f.addOption(11, u"Sans sauce"_s, -50);
    f.addOption(12, u"Retiré"_s, 100, false);
    f.addItem(1, 5, std::nullopt, u"Burger"_s, 800, u"piece"_s, u"[11, 10, 12]"_s);
    SalesScreen *screen = f.open();
    ASSERT_TRUE(f.showsMenuItems(screen, 5, 1));

    // Dismissed: nothing is added.
    screen->itemGrid()->tap(0);
    auto *dialog = f.waitForDialog<OptionPickerDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->done(OverlayDialog::Dismissed);
    (void)waitUntil([&] { return f.window.findChild<OptionPickerDialog *>() == nullptr; });
    // The wait before this matters as much as the check: the dismissed dialog has to be gone, or
    // the next waitForDialog() could return it in place of the new one.
    EXPECT_TRUE(f.services->cart().state().isEmpty());

    screen->itemGrid()->tap(0);
    dialog = f.waitForDialog<OptionPickerDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChildren<QCheckBox *>().size(), 2) << "inactive options are not offered";
    EXPECT_TRUE(dialog->findChild<QLabel *>(u"option_delta_10"_s)->text().startsWith(u"+"_s));
    EXPECT_FALSE(dialog->findChild<QLabel *>(u"option_delta_11"_s)->text().startsWith(u"+"_s));
    // Ticked as 10, then 11. The ids in the cart follow this order, while the item itself lists 11
    // before 10.
    dialog->findChild<QCheckBox *>(u"option_10"_s)->click();
    dialog->findChild<QCheckBox *>(u"option_11"_s)->click();
    dialog->findChild<QPushButton *>(u"option_comment_toggle"_s)->click();
    EXPECT_TRUE(dialog->commentShown());
    auto *field = dialog->findChild<QLineEdit *>(u"option_comment"_s);
    QTest::keyClicks(field, u"xyz"_s);
    EXPECT_TRUE(field->text().isEmpty()) << "typing goes through the built-in keyboard";
    // Until this is switched on, keys typed on a real keyboard are ignored by the field, as the
    // check just above shows. The spaces around the text are there to be trimmed from the cart's
    // comment.
    dialog->setSystemKeyboard(true);
    QTest::keyClicks(field, u" sans oignons "_s);
    dialog->setCommentShown(false);
    dialog->findChild<QPushButton *>(u"option_add"_s)->click();

    ASSERT_TRUE(waitUntil([&] { return f.services->cart().state().lines.size() == 1; }));
    const CartLineModel &line = f.services->cart().state().lines[0];
    // 800 for the burger, plus 150 for the cheese, minus 50 for the sauce left out, makes 900.
    EXPECT_EQ(line.unitPriceCents, std::optional<qint64>(900));
    EXPECT_EQ(line.optionLabels, (QStringList{u"Fromage"_s, u"Sans sauce"_s})) << "in the order offered (read)";
    EXPECT_EQ(line.optionIds, (QList<qint64>{10, 11})) << "in the order ticked";
    EXPECT_EQ(line.comment, std::optional<QString>(u"sans oignons"_s)) << "kept when the area is closed";
    ASSERT_TRUE(waitUntil([&] { return screen->cartPanel()->lineCount() == 1; }));
    EXPECT_EQ(screen->cartPanel()->tile(0)->optionsText(), u"Fromage - Sans sauce"_s);
    EXPECT_EQ(screen->cartPanel()->tile(0)->commentText(), u"sans oignons"_s);
}

// The comment's keyboard opens and closes in the room the open comment keeps: the dialog does not
// move under the finger, on a tall screen where it could grow nor on a short one.
TEST(SalesScreen, TheOptionPickerKeyboardOpensWithoutMovingTheDialog)
{
    for (const QSize size : {QSize(768, 1366), QSize(1366, 768), QSize(800, 1280)}) {
        SCOPED_TRACE(size.width());
        MainWindow window;
        window.resize(size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The options are made by hand and the dialog is opened on a bare window, so no fixture,
        // database or sales screen takes part in what is measured.
        std::vector<ItemOption> offered;
        for (int i = 1; i <= 2; ++i) {
            ItemOption option{};
            option.id = i;
            option.name = u"Option "_s + QString::number(i);
            option.isActive = true;
            offered.push_back(option);
        }
        auto *dialog = new OptionPickerDialog(&window, u"Tajine"_s, offered, AppStrings::of(u"fr"_s),
                                              [](qint64 cents) { return QString::number(cents); });
        dialog->open();
        dialog->setCommentShown(true);
        settleLayouts();
        // Place and size of the panel in window coordinates, so a panel that moved and one that
        // only grew both count as a difference.
        const auto geometry = [&] { return QRect(dialog->panel()->mapTo(&window, QPoint(0, 0)), dialog->panel()->size()); };
        // Measured with the comment area already open and the keyboard still closed. Opening the
        // comment may change the dialog; from here on nothing may.
        const QRect closed = geometry();
        // A tap in the field is what opens the keyboard; the toggle button below closes it again.
        QTest::mouseClick(dialog->findChild<QLineEdit *>(u"option_comment"_s), Qt::LeftButton);
        auto *keyboard = dialog->findChild<MiniKeyboard *>(u"option_mini_keyboard"_s);
        ASSERT_TRUE(keyboard && keyboard->isVisible());
        settleLayouts();
        EXPECT_EQ(geometry(), closed) << "the keyboard opening moved the dialog";
        dialog->findChild<QToolButton *>(u"option_keyboard_toggle"_s)->click();
        settleLayouts();
        EXPECT_FALSE(keyboard->isVisible());
        EXPECT_EQ(geometry(), closed) << "the keyboard closing moved the dialog";
        dialog->reject();
    }
}

TEST(SalesScreen, CartPanelForACashierAndAWaiter)
{
    SalesFixture f;
    f.addMenu(5);
    f.addTable(4, u"Terrasse 4"_s, std::nullopt);
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}});
    SalesScreen *screen = f.open();
    CartPanel *panel = screen->cartPanel();
    auto *destination = screen->findChild<QPushButton *>(u"sales_destination"_s);

    // isVisibleTo(panel) asks whether the label would show if the panel did, so the answer does
    // not depend on the window having reached the screen yet.
    EXPECT_TRUE(panel->findChild<QLabel *>(u"cart_empty"_s)->isVisibleTo(panel));
    for (QPushButton *button : {panel->scheduleButton(), panel->sendButton(), panel->holdButton(),
                                panel->clearButton(), panel->checkoutButton()})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_FALSE(panel->findChild<QWidget *>(u"cart_fulfillment"_s)->isVisibleTo(panel)) << "no fulfilment line while the cart is empty";

    CartLineModel line;
    line.itemId = 1;
    line.name = u"Tajine"_s;
    line.unitPriceCents = 8000;
    f.services->cart().addItem(line);
    // Read with no wait in between: the panel has to follow the cart within addItem() itself. The
    // plus button below is held to the same.
    ASSERT_EQ(panel->lineCount(), 1);
    EXPECT_EQ(panel->tile(0)->nameText(), u"Tajine"_s);
    // Icon-only steps, named for what they do to which line.
    EXPECT_EQ(panel->tile(0)->minusButton()->accessibleName(), u"Un de moins, Tajine"_s);
    EXPECT_EQ(panel->tile(0)->plusButton()->accessibleName(), u"Un de plus, Tajine"_s);
    EXPECT_TRUE(panel->tile(0)->plusButton()->text().isEmpty());
    panel->tile(0)->plusButton()->click();
    EXPECT_EQ(f.services->cart().state().lines[0].quantity, 2);
    EXPECT_EQ(panel->tile(0)->quantityText(), u"2"_s);
    for (QPushButton *button : {panel->scheduleButton(), panel->sendButton(), panel->holdButton(),
                                panel->clearButton(), panel->checkoutButton()})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(panel->scheduleButton()->isVisibleTo(panel));
    (void)waitUntil([&] { return destination->text() == frStrings.takeAway(); });
    EXPECT_EQ(destination->text(), frStrings.takeAway());

    // Signs another member in over the first while the screen stays open, so the panel and the
    // destination button have to follow the change of role by themselves.
    f.signIn(Json{{"id", 8}, {"name", "Youssef"}, {"role", "waiter"}});
    (void)waitUntil([&] { return destination->text() == frStrings.table(); });
    EXPECT_EQ(destination->text(), frStrings.table());
    EXPECT_FALSE(panel->scheduleButton()->isVisibleTo(panel)) << "no scheduling for a waiter";
    EXPECT_FALSE(screen->rules().orderTaking().canOrderWithoutTable());

    // The waiter's destination dialog lists only the tables.
    QPointer<SalesScreen> guard(screen);
    bool done = false;
    // The screen and the flag are passed as parameters, not captured. The lambda is a temporary
    // that is gone at the end of this statement, while the coroutine goes on: its parameters are
    // copied into its own frame, whereas captures would dangle.
    auto opening = [](SalesScreen *s, bool *flag) -> QCoro::Task<> {
        co_await s->openDestination();
        *flag = true;
    }(screen, &done);
    auto *dialog = f.waitForDialog<DestinationDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return dialog->tablesLoaded(); }));
    // Table 4 alone: take-away and delivery, which head the list for other staff, are left out
    // because a waiter cannot order without a table.
    EXPECT_EQ(dialog->entries(), QList<qint64>{4});
    dialog->findChild<QPushButton *>(u"destination_table_4"_s)->click();
    // The cart is read only after the dialog's coroutine has ended, since the choice is written
    // there and not in the button's click.
    await(std::move(opening));
    EXPECT_EQ(f.services->cart().state().tableId, std::optional<qint64>(4));

    panel->clearButton()->click();
    EXPECT_TRUE(f.services->cart().state().isEmpty());
    EXPECT_EQ(f.services->cart().state().menuId, std::optional<qint64>(5)) << "clear keeps the menu";
}

// Every tap on a tile adds, also a second one soon after the first on the same tile, which the
// toolkit reports as a double click.
TEST(SalesScreen, TwoQuickTapsOnATileAddTwo)
{
    SalesFixture f;
    f.addCatalogue();
    SalesScreen *screen = f.open();
    ASSERT_TRUE(f.showsMenuItems(screen, 5, 3));
    ItemGrid *grid = screen->itemGrid();
    // The place of item 11 is asked from the grid through its row, so the test does not rely on
    // the order of the tiles.
    const QPoint centre = grid->visualRect(grid->model()->index(grid->rowOf(11), 0)).center();
    // What a double tap delivers: press, release, press, double click, release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // On a release the button is named as the one that changed but is no longer among those
        // held down, as the toolkit itself reports it.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, centre, grid->viewport()->mapToGlobal(centre), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // Sent to the viewport, which is the widget that receives the mouse in a scrolling view.
        // Delivery is immediate, so the cart can be read right after the loop.
        QApplication::sendEvent(grid->viewport(), &event);
    }
    const CartState &cart = f.services->cart().state();
    ASSERT_EQ(cart.lines.size(), 1);
    EXPECT_EQ(cart.lines[0].name, u"Thé"_s);
    EXPECT_EQ(cart.lines[0].quantity, 2);
}

TEST(SalesScreen, ATableWithAMenuSwitchesTheCatalogue)
{
    SalesFixture f;
    f.addCatalogue();
    f.addTable(4, u"Terrasse 4"_s, 9);
    f.addTable(6, u"Salle 6"_s, std::nullopt);
    SalesScreen *screen = f.open();
    ASSERT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen).size() == 3; }));

    // One whole choice: open, wait for the tables, tap, let the coroutine end, then wait until the
    // dialog is deleted so that the next call finds its own. An ASSERT in here leaves only the
    // lambda, and the test goes on after it.
    const auto choose = [&](const QString &entry) {
        auto opening = screen->openDestination();
        auto *dialog = f.waitForDialog<DestinationDialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return dialog->tablesLoaded(); }));
        // Table 6 comes before table 4 because "Salle 6" sorts before "Terrasse 4"; by id it would
        // be the other way round.
        EXPECT_EQ(dialog->entries(), (QList<qint64>{DestinationDialog::takeAway, DestinationDialog::delivery, 6, 4}))
            << "take-away and delivery, then the tables by name";
        dialog->findChild<QPushButton *>(entry)->click();
        await(std::move(opening));
        (void)waitUntil([&] { return f.window.findChild<DestinationDialog *>() == nullptr; });
    };
    // The table without a menu is chosen first, while the cart is on menu 5. After table 4 the
    // cart is on 9, and keeping the menu would no longer show as 5.
    choose(u"destination_table_6"_s);
    EXPECT_EQ(f.services->cart().state().tableId, std::optional<qint64>(6));
    EXPECT_EQ(f.services->cart().state().menuId, std::optional<qint64>(5)) << "a table without a menu keeps it";

    choose(u"destination_table_4"_s);
    EXPECT_EQ(f.services->cart().state().menuId, std::optional<qint64>(9));
    EXPECT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen) == QStringList{u"Pizza"_s}; }));
    auto *chip = screen->findChild<QLabel *>(u"sales_context_text"_s);
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(waitUntil([&] { return screen->findChild<QLabel *>(u"sales_context_text"_s)->text()
                                             == frStrings.table() + u" : Terrasse 4"_s; }));

    choose(u"destination_takeaway"_s);
    EXPECT_EQ(f.services->cart().state().tableId, std::nullopt);
}

TEST(SalesScreen, LayoutAt900PixelsAndAccessibleNames)
{
    SalesFixture f;
    f.addCatalogue();
    f.signIn(Json{{"id", 1}, {"name", "Gérant"}, {"role", "manager"}});
    SalesScreen *screen = f.open();
    ASSERT_TRUE(SalesFixture::started(screen));
    f.window.resize(900, 700);
    ASSERT_TRUE(waitUntil([&] { return screen->width() >= 900 || screen->width() == f.window.width(); }));
    // The window system may give the window less than it was asked for. The wide layout is then
    // not expected, and these checks are left out rather than failed.
    if (screen->width() >= 900) {
        // 900 pixels is itself wide: the limit belongs to the wide layout, with the rail and the
        // cart at 260 each.
        EXPECT_TRUE(screen->isWideLayout());
        EXPECT_EQ(screen->cartPanel()->width(), 260);
        EXPECT_EQ(screen->categoryRail()->width(), 260);
    }
    f.window.resize(768, 1000);
    ASSERT_TRUE(waitUntil([&] { return !screen->isWideLayout(); }));
    (void)waitUntil([&] { return screen->categoryRail()->width() == 180 && screen->cartPanel()->width() > 700; });
    EXPECT_EQ(screen->categoryRail()->width(), 180);
    EXPECT_GT(screen->cartPanel()->width(), 700) << "the panel goes under the catalogue";

    EXPECT_EQ(screen->controller().menuEntries(), (QStringList{u"print_queue"_s, u"settings"_s}));
    for (QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
        // Buttons hidden for this member or layout are passed over. One that shows must carry a
        // name, because a button with only an icon gives a screen reader nothing else to read.
        if (button->isVisibleTo(screen)) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        }
    }
    f.signIn(Json{{"id", 2}, {"name", "Sara"}, {"role", "cashier"}});
    EXPECT_TRUE(screen->controller().menuEntries().isEmpty());
}

// Under the catalogue, on a portrait till, the cart keeps its two fifths and shows several whole
// lines: each line's price and buttons sit beside its name there.
TEST(SalesScreen, APortraitTillShowsSeveralCartLines)
{
    SalesFixture f;
    f.addCatalogue();
    f.window.resize(800, 1280);
    f.addCartLines(8);
    SalesScreen *screen = f.open();
    ASSERT_TRUE(waitUntil([&] { return screen->cartPanel()->lineCount() == 8 && !screen->isWideLayout(); }));
    settleLayouts();
    QWidget *area = screen->findChild<QWidget *>(u"sales_work_area"_s);
    const int catalogue = screen->categoryRail()->height();
    // One pixel is taken off the height before it is split in five: an area of 1001 gives 1000 * 3
    // / 5 = 600 for the catalogue. The tolerance of 2 absorbs the rounding.
    EXPECT_NEAR(catalogue, (area->height() - 1) * 3 / 5, 2) << "the catalogue keeps three fifths";
    auto *lines = screen->cartPanel()->findChild<QScrollArea *>(u"cart_lines"_s);
    int whole = 0;
    for (CartLineTile *tile : screen->cartPanel()->builtTiles()) {
        if (!tile->isVisible())
            continue;
        // The tile's rectangle is brought into the viewport's coordinates, and contains() is true
        // only for one that lies wholly inside. A line cut at the bottom edge is therefore not
        // counted.
        const QRect box(tile->mapTo(lines->viewport(), QPoint(0, 0)), tile->size());
        whole += lines->viewport()->rect().contains(box) ? 1 : 0;
    }
    EXPECT_GE(whole, 3);
}

// A delivery's long address keeps the fulfilment line to two lines on a 1024x768 till, so the
// cart's lines keep their room; the whole text stays the line's accessible name.
TEST(SalesScreen, ALongDeliveryAddressTakesTwoLinesAtMost)
{
    SalesFixture f;
    f.addCatalogue();
    f.window.resize(1024, 768);
    f.addCartLines(3);
    const QString address = u"3 impasse des Jasmins, résidence Al Yasmine, immeuble B, Anfa, Casablanca"_s;
    // The courier's label, the customer's name, the phone and the address are what the line shows,
    // in that order, joined by a middle dot.
    f.services->cart().selectDelivery(1, u"maison"_s, u"Livreur maison"_s, u"Leïla Chraibi"_s, u"0664567890"_s,
                                      address);
    SalesScreen *screen = f.open();
    auto *text = screen->cartPanel()->findChild<QWidget *>(u"cart_fulfillment_text"_s);
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitUntil([&] { return text->isVisible() && screen->isWideLayout(); }));
    settleLayouts();

    const QString whole = u"Livreur maison · Leïla Chraibi · 0664567890 · "_s + address;
    EXPECT_EQ(text->accessibleName(), whole);
    // The widget keeps the uncut text apart from what it draws, so cutting it to two lines loses
    // nothing for a reader of the property or of the accessible name.
    EXPECT_EQ(text->property("fullText").toString(), whole);
    const int line = QFontMetrics(Theme::font(Theme::detailSize)).lineSpacing();
    EXPECT_LE(text->height(), 2 * line) << "at most two lines";
    // Together with the check above, this places the height over one line and at most at two: a
    // text cut down to a single line would fail here.
    EXPECT_GT(text->height(), line) << "the room of two lines is used";
}

// A line's name takes one line, cut with an ellipsis when it is longer; its options and comment
// follow under it, and the tile's accessible name is the whole name.
TEST(SalesScreen, ALineShowsItsNameOnOneLine)
{
    SalesFixture f;
    f.addCatalogue();
    CartLineModel line;
    line.itemId = 100;
    line.name = u"Tajine d'agneau aux pruneaux, amandes grillées et sésame"_s;
    line.unitPriceCents = 9500;
    line.optionLabels = {u"Pain en plus"_s};
    line.comment = u"Bien cuit"_s;
    f.services->cart().addItem(line);
    SalesScreen *screen = f.open();
    ASSERT_TRUE(waitUntil([&] { return screen->cartPanel()->lineCount() == 1; }));
    CartLineTile *tile = screen->cartPanel()->tile(0);
    ASSERT_NE(tile, nullptr);
    settleLayouts();
    const QStringList shown = tile->shownLines();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].endsWith(u'\u2026')) << shown[0].toStdString();
    // The ellipsis is one character, so chopped(1) removes just that, and trimmed() a space left
    // where the cut fell between words. What remains has to be the beginning of the real name.
    EXPECT_TRUE(line.name.startsWith(shown[0].chopped(1).trimmed()));
    EXPECT_EQ(shown[1], u"Pain en plus"_s);
    EXPECT_EQ(shown[2], u"Bien cuit"_s);
    EXPECT_EQ(tile->accessibleName(), line.name);
}

// A cart longer than its list shows an edge where it goes on: at the bottom while lines lie below
// (the last one shown is cut there), at the top once scrolled down.
TEST(SalesScreen, TheCartListShowsAnEdgeWhereItGoesOn)
{
    SalesFixture f;
    f.addCatalogue();
    f.addCartLines(12);
    SalesScreen *screen = f.open();
    auto *lines = screen->cartPanel()->findChild<QAbstractScrollArea *>(u"cart_lines"_s);
    ASSERT_NE(lines, nullptr);
    QScrollBar *bar = lines->verticalScrollBar();
    // A maximum above zero means the content is taller than the viewport. Without it neither edge
    // has a reason to show and the checks would say nothing.
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << "the lines overflow";
    settleLayouts();
    // Both edges are children of the viewport and not of the scrolled content, so their geometry
    // compares directly with the viewport's rectangle and they stay in place as the lines move.
    auto *top = lines->viewport()->findChild<QWidget *>(u"scroll_edge_top"_s);
    auto *bottom = lines->viewport()->findChild<QWidget *>(u"scroll_edge_bottom"_s);
    ASSERT_TRUE(top && bottom);
    const QRect viewport = lines->viewport()->rect();
    EXPECT_FALSE(top->isVisible());
    EXPECT_TRUE(bottom->isVisible());
    EXPECT_EQ(bottom->geometry().bottom(), viewport.bottom());
    EXPECT_EQ(bottom->width(), viewport.width());

    bar->setValue(bar->maximum());
    settleLayouts();
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(top->geometry().top(), 0);
    EXPECT_FALSE(bottom->isVisible()) << "nothing lies below the last line";
}

// A tap on a dish already in a long cart rebinds that line's tile alone: no tile is made, the
// list stays where it was scrolled and the focus stays on another line's plus button.
TEST(SalesScreen, ATapRebindsItsLineAloneAndKeepsScrollAndFocus)
{
    SalesFixture f;
    f.addCatalogue();
    // Twenty lines take the indexes 0 to 19, so the dish lands at 20 and the nineteen after it at
    // 21 to 39: forty lines in all, with the dish in the middle.
    f.addCartLines(20);
    CartLineModel dish;
    // Same item and same menu as the grid's tile 10, and no options, so that the tap merges into
    // this line instead of adding a forty-first.
    dish.itemId = 10;
    dish.name = u"Tajine"_s;
    dish.unitPriceCents = 8000;
    dish.menuId = 5;
    f.services->cart().addItem(dish);
    f.addCartLines(19, 21);
    SalesScreen *screen = f.open();
    ASSERT_TRUE(f.showsMenuItems(screen, 5, 3));
    CartPanel *panel = screen->cartPanel();
    ASSERT_TRUE(waitUntil([&] { return panel->lineCount() == 40; }));
    CartLineTile *tajine = panel->tile(20);
    CartLineTile *next = panel->tile(21);
    ASSERT_TRUE(tajine && next);
    ASSERT_EQ(tajine->nameText(), u"Tajine"_s);
    WidgetListView *view = panel->linesView();
    // The list has to be away from its start here; comparing 0 with 0 at the end would prove
    // nothing about the scroll being kept.
    ASSERT_GT(view->verticalScrollBar()->value(), 0) << "scrolled into the cart";
    QToolButton *plus = next->plusButton();
    plus->setFocus();
    ASSERT_TRUE(waitUntil([&] { return plus->hasFocus(); }));
    settleLayouts();
    // The starting values are read only after the focus and the layouts have settled, because
    // setting the focus may itself scroll the list or bind lines.
    const int scroll = view->verticalScrollBar()->value();
    const int binds = view->bindCount();
    const int made = view->createdCount();
    const QString key = panel->model().row(20).key;

    screen->itemGrid()->tap(screen->itemGrid()->rowOf(10));
    ASSERT_TRUE(waitUntil([&] { return f.services->cart().state().lines[20].quantity == 2; }));
    // Makes the list apply its pending changes now, so the counts below are final rather than read
    // before a late rebind.
    view->updateNow();
    settleLayouts();

    EXPECT_EQ(panel->lineCount(), 40) << "the dish merged into its line";
    EXPECT_EQ(view->bindCount(), binds + 1) << "one line bound again, no other";
    EXPECT_EQ(view->createdCount(), made);
    // The same widget under the same key: the tile was updated in place. A tile made anew or
    // swapped with a neighbour could show the right text and still take the focus or a press away.
    EXPECT_EQ(view->widgetFor(key), tajine);
    EXPECT_EQ(tajine->quantityText(), u"2"_s);
    EXPECT_EQ(view->verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(plus->hasFocus());
    EXPECT_EQ(view->widgetFor(panel->model().row(21).key), next);

    plus->click();
    // Follows from the tile being kept: had the tap moved tiles between lines, this plus would
    // raise the quantity of another dish.
    EXPECT_EQ(f.services->cart().state().lines[21].quantity, 2) << "the plus of its own line";
}

namespace {

// What a watched query of the sales screen reads, written with nothing the screen shows changed:
// another table taken and the cart's own marked taken, an operation already applied, a closed
// session of another waiter, a closed day, a dish and a category of another menu.
void writeNothingShown(ZantoDatabase &database, int round)
{
    // Six tables are written in one transaction. `round` keeps the new rows of two calls apart
    // (ids 100 and 101) and makes the updates real ones: the tables go to "occupied" in round 0
    // and to "free" in round 1.
    await(database.transaction([&database, round](Connection &c) {
        ZantoTablesCompanion taken;
        taken.status = round % 2 ? u"free"_s : u"occupied"_s;
        update(c, database.zantoTables(), taken, database.zantoTables().id == 4 || database.zantoTables().id == 6);
        OutboxCompanion applied;
        applied.operationUuid = u"applied-"_s + QString::number(round);
        applied.type = u"order.created"_s;
        applied.payloadJson = u"{}"_s;
        applied.createdAt = QDateTime::currentDateTimeUtc();
        applied.status = u"applied"_s;
        insert(c, database.outbox(), applied);
        SessionsCompanion session;
        session.id = 100 + round;
        session.number = std::optional<qint64>(50 + round);
        // Not the id of the member the test signs in, and the session is closed as well, so the
        // row counts for nothing the screen shows.
        session.waiterId = std::optional<qint64>(99);
        session.status = u"closed"_s;
        insert(c, database.sessions(), session);
        BusinessDaysCompanion day;
        day.id = 100 + round;
        day.date = u"2026-01-01"_s;
        day.status = u"closed"_s;
        insert(c, database.businessDays(), day);
        ItemsCompanion pizza;
        pizza.name = u"Pizza "_s + QString::number(round);
        update(c, database.items(), pizza, database.items().id == 20);
        CategoriesCompanion other;
        other.id = 100 + round;
        other.menuId = 9;
        other.name = u"Desserts"_s;
        other.sortOrder = 1;
        insert(c, database.categories(), other);
    }));
}

} // namespace

// Another terminal's sale read back, or any write to rows the screen does not show, re-runs the
// screen's watched queries: their answers are compared with what is shown and nothing is drawn
// again. A covered screen does not even ask; it catches up once when it is shown again.
TEST(SalesScreen, AWriteThatChangesNothingShownDrawsNothing)
{
    SalesFixture f;
    f.addCatalogue();
    f.addTable(4, u"Terrasse 4"_s, std::nullopt);
    f.addTable(6, u"Salle 6"_s, std::nullopt);
    f.signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}});
    f.addCartLines(5);
    // With table 4 in the cart its name is on the screen, so the write to that table's status
    // touches a row the screen does watch.
    f.services->cart().selectTable(4);
    SalesScreen *screen = f.open();
    ASSERT_TRUE(f.showsMenuItems(screen, 5, 3));
    ASSERT_TRUE(SalesFixture::started(screen));
    ASSERT_TRUE(waitForBackgroundWork(*f.services));
    const auto chipShown = [&](const QString &text) {
        return waitUntil([&] {
            // Goes through all labels of that name on each try, so it neither depends on which one
            // comes first nor keeps a pointer to one that may be replaced.
            for (QLabel *chip : screen->findChildren<QLabel *>(u"sales_context_text"_s)) {
                if (chip->text() == text)
                    return true;
            }
            return false;
        });
    };
    ASSERT_TRUE(chipShown(frStrings.table() + u" : Terrasse 4"_s));
    settle(f.database);
    settleLayouts();

    CartPanel *panel = screen->cartPanel();
    const CartLineListModel &model = panel->model();
    // The spies are set up after the screen has settled, so that the signals of its opening are
    // not counted.
    QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy insertedRows(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removedRows(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy context(&screen->data(), &SalesScreenData::contextChanged);
    QSignalSpy categories(&screen->data(), &SalesScreenData::categoriesChanged);
    QSignalSpy items(&screen->data(), &SalesScreenData::itemsChanged);
    const int binds = panel->linesView()->bindCount();
    const int answers = screen->data().answers();

    writeNothingShown(f.database, 0);
    // Pending operations, the table, the session, the day, the categories and the items.
    ASSERT_TRUE(waitUntil([&] { return screen->data().answers() >= answers + 6; }));
    settle(f.database);
    settleLayouts();
    EXPECT_EQ(context.count(), 0);
    EXPECT_EQ(categories.count(), 0);
    EXPECT_EQ(items.count(), 0);
    EXPECT_EQ(changedRows.count() + insertedRows.count() + removedRows.count(), 0);
    EXPECT_EQ(panel->linesView()->bindCount(), binds);

    // Covered: nothing runs, whatever is written; shown again, it draws what changed once.
    f.window.navigator()->push(new SalesBasePage());
    // The answers are counted from the moment the screen is covered; the number must not move
    // until the page above it is popped.
    const int covered = screen->data().answers();
    writeNothingShown(f.database, 1);
    ZantoTablesCompanion renamed;
    renamed.name = u"Terrasse nord"_s;
    // Unlike the rows written before it, this name is one the screen shows, and so is the quantity
    // raised next. Both have to wait while the screen is covered and appear after the pop.
    await(f.database.update(f.database.zantoTables(), renamed, f.database.zantoTables().id == 4));
    f.services->cart().increment(0);
    settle(f.database);
    settleLayouts();
    EXPECT_EQ(screen->data().answers(), covered);
    EXPECT_EQ(context.count(), 0);
    EXPECT_EQ(changedRows.count(), 0);
    EXPECT_EQ(panel->linesView()->bindCount(), binds);

    f.window.navigator()->pop();
    EXPECT_TRUE(chipShown(frStrings.table() + u" : Terrasse nord"_s));
    panel->linesView()->updateNow();
    EXPECT_EQ(changedRows.count(), 1) << "the line whose quantity changed";
    EXPECT_EQ(panel->builtTiles().value(0)->quantityText(), u"2"_s);
}

// A screen reader or a test robot presses what a finger taps: categories, tiles, the menu button
// and the destination entries, each through its accessible action, change what a tap changes.
TEST(SalesScreen, AccessibleActionsDoWhatTapsDo)
{
    SalesFixture f;
    f.addCatalogue();
    f.addTable(6, u"Salle 6"_s, std::nullopt);
    f.signIn(Json{{"id", 1}, {"name", "Gérant"}, {"role", "manager"}});
    SalesScreen *screen = f.open();
    ASSERT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen).size() == 3; }));

    QAccessibleInterface *category = accessibility::find(screen->categoryRail(), u"Plats"_s, QAccessible::Button);
    ASSERT_NE(category, nullptr);
    ASSERT_TRUE(accessibility::press(category));
    EXPECT_EQ(f.services->cart().state().categoryId, std::optional<qint64>(1));
    ASSERT_TRUE(waitUntil([&] { return SalesFixture::gridNames(screen) == QStringList{u"Tajine"_s}; }));
    // Asked of the interface found before the press, so the rail has to keep the button and change
    // its state rather than build a new one.
    EXPECT_TRUE(category->state().checked) << "the chosen category reads as chosen";

    // A tile's accessible name begins with the dish and goes on after a comma. Matching up to the
    // comma finds the tile without tying the test to the rest, and leaves out a dish whose name
    // only starts with the same word.
    QAccessibleInterface *tile = accessibility::findInTree(
        QAccessible::queryAccessibleInterface(screen->itemGrid()),
        [](QAccessibleInterface *candidate) { return candidate->text(QAccessible::Name).startsWith(u"Tajine, "_s); });
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(accessibility::press(tile));
    ASSERT_TRUE(waitUntil([&] { return f.services->cart().state().lines.size() == 1; }));
    EXPECT_EQ(f.services->cart().state().lines.front().name, u"Tajine"_s);

    QAccessibleInterface *menu = accessibility::find(screen, frStrings.menu());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::ButtonMenu);
    // A menu button is opened through its own show-menu action, where the categories and tiles
    // above are pressed.
    ASSERT_TRUE(accessibility::act(menu, QAccessibleActionInterface::showMenuAction()));
    QWidget *popup = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        popup = screen->findChild<QWidget *>(u"sales_menu_popup"_s);
        return popup && popup->isVisible();
    }));
    // Closed before the dialogs come, since an open popup would take the input meant for them.
    popup->close();

    // The accessible name of an entry and the table the cart should hold after it was activated.
    struct Case
    {
        QString entry;
        std::optional<qint64> table;
    };
    // The table comes first, so that the take-away case has something to clear: it is the step
    // from 6 to none that shows the choice reached the cart.
    const Case cases[] = {{u"Salle 6, T6"_s, 6}, {frStrings.takeAway(), std::nullopt}};
    for (const Case &c : cases) {
        auto opening = screen->openDestination();
        auto *dialog = f.waitForDialog<DestinationDialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitUntil([&] { return dialog->tablesLoaded(); }));
        QAccessibleInterface *entry = nullptr;
        // The entry is looked up again until it appears, as the accessible tree may follow the
        // loaded tables a moment later. On failure the dialog's texts are printed to show what
        // could have been chosen.
        ASSERT_TRUE(waitUntil([&] { return (entry = accessibility::find(dialog, c.entry)) != nullptr; }))
            << c.entry.toStdString() << " in " << accessibility::texts(dialog).join(u" | "_s).toStdString();
        ASSERT_TRUE(accessibility::activate(entry));
        await(std::move(opening));
        EXPECT_EQ(f.services->cart().state().tableId, c.table) << c.entry.toStdString();
        (void)waitUntil([&] { return f.window.findChild<DestinationDialog *>() == nullptr; });
    }
}
