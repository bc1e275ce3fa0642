/*
 * Starts the whole till application in a window and checks which pages it stacks, when it hides
 * the touch keyboard, and how language, busy state and a staff revocation reach its widgets. Each
 * test builds an AppFixture, calls start with chosen flags, then acts on the services or the
 * navigator. Work that needs the event loop is awaited through the recorded channel calls or the
 * navigator, while locale and busy changes are read back at once. The first recorded keyboard call
 * also marks the end of the first frame's work, so page stacks are compared only after it.
 */
#include "core/windows_touch_keyboard.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/recording_host_channel.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/orders/orders_screen.h"
#include "till/cart_controller.h"
#include "ui/sales/sales_screen.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/pairing_screen.h"
#include "ui/tables/tables_screen.h"
#include "ui/tillo_zanto_app.h"
#include "ui/update_gate.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Notes that a widget was painted.
struct PaintWatch : QObject
{
    // Set by the first paint and not reset, so a later read tells whether a paint came before that
    // moment.
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        // False lets the event go on to the widget, so watching does not stop the painting.
        return false;
    }
};

struct AppFixture : ShellFixture
{
    RecordingHostChannel channel;
    // Built from the channel, so the channel has to be declared above it; members are destroyed in
    // reverse order, which also keeps the channel alive longer than the keyboard.
    WindowsTouchKeyboard keyboard{channel};
    MainWindow window;
    // Null until start has run, so a test calls start before it reads this.
    TilloZantoApp *app = nullptr;

    // The short default for secondHide keeps the tests that wait for both keyboard hides quick.
    void start(StartupFlags flags, ServiceContainer::Overrides overrides = {},
               std::chrono::milliseconds secondHide = std::chrono::milliseconds(5))
    {
        ServiceContainer &services = makeServices(std::move(overrides));
        // The application is built before the window is shown, and callers rely on a first page
        // being in the navigator as soon as start returns.
        app = new TilloZantoApp(services, flags, window, keyboard, secondHide);
        window.resize(800, 600);
        window.show();
    }

    // Names come in stack order with the first page at the front: signed in with sales resumed
    // gives orders_screen, then sales_screen.
    QStringList pageNames() const
    {
        QStringList names;
        for (Page *page : window.navigator()->pages())
            names << page->objectName();
        return names;
    }
};

// Flags not named here keep their defaults; the update gate test sets updatesBlocked itself for
// that reason.
StartupFlags flagsOf(bool token, bool staff, bool table, std::optional<QString> resume)
{
    StartupFlags flags;
    flags.hasToken = token;
    flags.hasStaff = staff;
    flags.tableMode = table;
    flags.resumeScreen = std::move(resume);
    return flags;
}

} // namespace

TEST(TilloZantoApp, FirstScreenAndResumedSalesScreen)
{
    struct Case
    {
        const char *name;
        StartupFlags flags;
        QStringList pages;
    };
    // Pairing is decided first, then staff, then table mode, and only a signed-in till resumes
    // anything. A stored staff without a token still gives the pairing screen, and resuming orders
    // in table mode adds no second page.
    const std::vector<Case> cases = {
        {"not paired", flagsOf(false, false, false, std::nullopt), {u"pairing_screen"_s}},
        {"not paired, staff stored", flagsOf(false, true, false, u"sales"_s), {u"pairing_screen"_s}},
        {"paired, no staff, resume sales", flagsOf(true, false, false, u"sales"_s), {u"login_screen"_s}},
        {"signed in", flagsOf(true, true, false, std::nullopt), {u"orders_screen"_s}},
        {"signed in, resume orders", flagsOf(true, true, true, u"orders"_s), {u"tables_screen"_s}},
        {"signed in, resume sales", flagsOf(true, true, false, u"sales"_s),
         {u"orders_screen"_s, u"sales_screen"_s}},
        {"table mode, resume sales", flagsOf(true, true, true, u"sales"_s),
         {u"tables_screen"_s, u"sales_screen"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps pages and recorded calls of one case out of the next.
        AppFixture f;
        f.start(c.flags);
        // The first screen's frame comes before a resumed screen covers it.
        Page *first = f.window.navigator()->currentPage();
        ASSERT_NE(first, nullptr);
        PaintWatch watch;
        first->installEventFilter(&watch);
        // Starts true so that cases which push no second page pass; only a page change overwrites
        // it with what the watch has seen.
        bool paintedBeforeCovered = true;
        QObject::connect(f.window.navigator(), &Navigator::currentPageChanged, first,
                         [&](Page *) { paintedBeforeCovered = watch.painted; });
        // The first frame: the resumed screen is pushed, then the keyboard hidden.
        ASSERT_TRUE(waitUntil([&] { return !f.channel.calls.isEmpty(); }));
        EXPECT_EQ(f.pageNames(), c.pages);
        EXPECT_TRUE(paintedBeforeCovered);
    }
}

// Startup hides the keyboard once, then each navigation hides it twice. The sizes are running
// totals after the clear: the push brings them to 2 and the pop to 4.
TEST(TilloZantoApp, EveryNavigationHidesTheKeyboardTwice)
{
    AppFixture f;
    f.start(flagsOf(true, true, false, std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return f.channel.calls.size() == 1; }));
    // Drops the startup hide, so that the totals below start from zero.
    f.channel.calls.clear();

    f.window.navigator()->push(new SalesScreen(*f.services));
    ASSERT_TRUE(waitUntil([&] { return f.channel.calls.size() == 2; }));
    f.window.navigator()->pop();
    ASSERT_TRUE(waitUntil([&] { return f.channel.calls.size() == 4; }));
    // Comparing the whole list also proves that no other call, such as a show, was sent in
    // between.
    EXPECT_EQ(f.channel.calls, QStringList(4, u"hide"_s));
}

TEST(TilloZantoApp, LanguageSwitchTurnsTheWholeApplicationAndTheGate)
{
    AppFixture f;
    // A token without staff opens on the login screen, whose title is used to watch the language.
    f.start(flagsOf(true, false, false, std::nullopt));
    auto *login = qobject_cast<LoginScreen *>(f.window.navigator()->currentPage());
    ASSERT_NE(login, nullptr);
    f.services->setLocale(u"ar"_s);
    // Nothing waits between the locale change and these checks, so the change has to reach the
    // application, the open page and the gate before setLocale returns.
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(login->title(), AppStrings::of(u"ar"_s).loginTitle());
    EXPECT_EQ(f.app->updateGate()->language(), u"ar"_s);
    // Layout direction belongs to the whole process, so ending on French also leaves it
    // left-to-right for the tests that run afterwards.
    f.services->setLocale(u"fr"_s);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(login->title(), u"Connexion caisse"_s);
}

TEST(TilloZantoApp, UpdateGateFollowsTheBusyCounterAndTheStartFlag)
{
    AppFixture f;
    StartupFlags flags = flagsOf(true, true, false, std::nullopt);
    // This flag is what decides whether the gate is disabled, so it has to be set before start.
    flags.updatesBlocked = false;
    f.start(flags);
    UpdateGate *gate = f.app->updateGate();
    EXPECT_FALSE(gate->isDisabled());
    // The gate wraps the navigator, so the pages are shown inside it.
    EXPECT_TRUE(gate->isAncestorOf(f.window.navigator()));
    EXPECT_EQ(gate->baseUrl(), f.backOffice.origin());
    EXPECT_FALSE(gate->isBusy());
    // Raise and lower come in pairs; the gate is idle again once the counter is back where it
    // began.
    f.services->raiseActivity();
    EXPECT_TRUE(gate->isBusy());
    f.services->lowerActivity();
    EXPECT_FALSE(gate->isBusy());
    // A cart that is not empty counts as busy too.
    CartLineModel line;
    line.itemId = 1;
    line.name = u"Thé"_s;
    f.services->cart().addItem(line);
    EXPECT_TRUE(gate->isBusy());
    f.services->cart().clear();
    EXPECT_FALSE(gate->isBusy());
}

TEST(TilloZantoApp, StaffRevocationShowsTheNoticeThenLoginAlone)
{
    // The empty name stands for a payload that has no name key at all; the dialog then leaves out
    // the device label instead of showing a blank one.
    for (const std::string name : {"Caisse 2", ""}) {
        SCOPED_TRACE(name);
        AppFixture f;
        f.start(flagsOf(true, true, false, u"sales"_s));
        // Orders with sales on top: with two pages open, the last check can tell a cleared stack
        // from one that login merely covers.
        ASSERT_TRUE(waitUntil([&] { return f.window.navigator()->depth() == 2; }));

        f.services->onStaffRevoked(name.empty() ? Json::object() : Json{{"name", name}});
        OverlayDialog *dialog = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // Looked up again on each poll, because the dialog does not have to exist yet when the
            // revocation call returns.
            dialog = f.window.findChild<OverlayDialog *>(u"staff_revoked_dialog"_s);
            return dialog && dialog->isOpen();
        }));
        // By the time the dialog is open the pending revocation has been taken out of the
        // services.
        EXPECT_FALSE(f.services->staffRevoked().has_value());
        // The notice cannot be dismissed, so the way on is its confirm button.
        EXPECT_FALSE(dialog->isDismissible());
        auto *device = dialog->findChild<QLabel *>(u"staff_revoked_device"_s);
        if (name.empty()) {
            EXPECT_EQ(device, nullptr);
        } else {
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->text(), QString::fromStdString(name));
        }

        QTest::mouseClick(dialog->findChild<QPushButton *>(u"staff_revoked_confirm"_s), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return qobject_cast<LoginScreen *>(f.window.navigator()->currentPage()) != nullptr;
        }));
        // One name only: orders and sales were removed, so there is no page under login to go back
        // to.
        EXPECT_EQ(f.pageNames(), QStringList{u"login_screen"_s});
    }
}
