/*
 * Runs the login screen in a real window against a fake back office, from typing a PIN or an
 * e-mail to the page that replaces it. Each test builds a LoginFixture, prepares server answers
 * and settings, then calls open(), because the screen already talks to the server while opening.
 * Sign-in and change of server are asynchronous, so the tests wait for the resulting page, message
 * or dialog instead of expecting it at once. Tests that switch to Arabic go back to French before
 * they end. The later tests also check geometry, keyboard focus and what assistive tools are told.
 */
#include "session/staff_controller.h"
#include "data/local/settings_repository.h"
#include "support/wait_until.h"
#include "support/accessibility_driver.h"
#include "support/await.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/orders/orders_screen.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/server_change_dialog.h"
#include "ui/sign_in/sign_in_controller.h"
#include "ui/tables/tables_screen.h"
#include "ui/terminal_revoked_screen.h"
#include "ui/widgets/field_keyboard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A terminal that already holds its token, with a window ready to take the login screen. The
// screen exists only after open(), so child() must not be used before it.
struct LoginFixture : ShellFixture
{
    MainWindow window;
    LoginScreen *screen = nullptr;
    // Empty as long as no exit was asked for, which tells "still running" apart from an exit with
    // code 0.
    std::optional<int> exitCode;

    LoginFixture()
    {
        ServiceContainer &services = makeServices();
        await(services.settings().setToken(u"terminal-token"_s));
    }

    void open()
    {
        screen = new LoginScreen(*services);
        // The exit is replaced by a recorder before the screen is shown; a real one would end the
        // test program.
        screen->setProcessExit([this](int code) { exitCode = code; });
        window.navigator()->push(screen);
        window.resize(1024, 768);
        window.show();
    }

    // Looks only inside the login screen and gives null when no child has both that name and that
    // type. Dialogs are looked up from the window instead.
    template<typename T>
    T *child(const QString &name) const
    {
        return screen->findChild<T *>(name);
    }
    Page *current() const { return window.navigator()->currentPage(); }
};

} // namespace

TEST(LoginScreen, APinSignInLeadsToTheOrdersScreenAlone)
{
    LoginFixture f;
    f.open();
    // Typed on the on-screen keypad: "C" clears, then 1, 2, 3, 4.
    QWidget *keypad = f.child<QWidget>(u"pin_keypad"_s);
    ASSERT_NE(keypad, nullptr);
    auto key = [&](const QString &label) { return keypad->findChild<QPushButton *>(u"key_"_s + label); };
    // The leading 9 proves that "C" clears: without it the field would end as 91234 instead of
    // 1234.
    for (const QString &label : {u"9"_s, u"C"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}) {
        ASSERT_NE(key(label), nullptr) << label.toStdString();
        QTest::mouseClick(key(label), Qt::LeftButton);
    }
    EXPECT_EQ(f.child<QLineEdit>(u"login_pin"_s)->text(), u"1234"_s);
    QTest::mouseClick(f.child<QPushButton>(u"login_sign_in"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<OrdersScreen *>(f.current()) != nullptr; }));
    // A depth of 1 means the login screen was replaced, not covered, so there is no way back to it
    // from the orders.
    EXPECT_EQ(f.window.navigator()->depth(), 1);
}

TEST(LoginScreen, TableServiceLeadsToTheTablesScreen)
{
    LoginFixture f;
    // The work mode in the sign-in answer decides the page: "table" opens the tables, while the
    // fake's usual answer leads to the orders in the test above.
    f.backOffice.signInAnswer = Json{{"staff", {{"id", 3}, {"work_mode", "table"}}}};
    f.open();
    f.child<QLineEdit>(u"login_pin"_s)->setText(u"1234"_s);
    QTest::mouseClick(f.child<QPushButton>(u"login_sign_in"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TablesScreen *>(f.current()) != nullptr; }));
}

TEST(LoginScreen, AnOfflineSignInSaysSoAndOpensTheWorkingScreen)
{
    LoginFixture f;
    // Signing in offline needs a credential remembered for this very PIN; it is stored first,
    // since the server will be of no help.
    await(f.services->settings().rememberOfflineCredential(u"1234"_s, u"pin"_s, Json{{"id", 7}}));
    // Every route answers 503, even those called while the screen opens, so nothing but the
    // remembered credential can let the user in.
    f.backOffice.overrideAll(FakeReply::withStatus(503));
    f.open();
    f.child<QLineEdit>(u"login_pin"_s)->setText(u"1234"_s);
    QTest::mouseClick(f.child<QPushButton>(u"login_sign_in"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<OrdersScreen *>(f.current()) != nullptr; }));
    // The notice is read from the window's messenger, which outlasts the login screen, so it is
    // still there over the orders page.
    SnackBar *notice = f.window.messenger()->current();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->message(),
              u"Connexion hors ligne : vos ventes seront synchronisées au retour d’Internet."_s);
}

TEST(LoginScreen, AWrongPinShowsTheMessageAndKeepsTheTypedTexts)
{
    LoginFixture f;
    f.open();
    f.child<QLineEdit>(u"login_pin"_s)->setText(u"0000"_s);
    QTest::mouseClick(f.child<QPushButton>(u"login_sign_in"_s), Qt::LeftButton);
    auto *message = f.child<QLabel>(u"login_message"_s);
    ASSERT_TRUE(waitUntil([&] { return message->isVisible(); }));
    EXPECT_EQ(message->text(), u"Identifiants incorrects."_s);
    EXPECT_EQ(f.child<QLineEdit>(u"login_pin"_s)->text(), u"0000"_s);
    // The button must be usable again after a refusal, or the user could not try another PIN.
    EXPECT_TRUE(f.child<QPushButton>(u"login_sign_in"_s)->isEnabled());
    EXPECT_EQ(f.current(), f.screen);

    // Switching the method clears the message and keeps the texts.
    QTest::mouseClick(f.child<QPushButton>(u"login_mode_email"_s), Qt::LeftButton);
    EXPECT_FALSE(message->isVisible());
    EXPECT_TRUE(f.child<QLineEdit>(u"login_email"_s)->isVisible());
    EXPECT_FALSE(f.child<QLineEdit>(u"login_pin"_s)->isVisible());
    EXPECT_EQ(f.child<QLineEdit>(u"login_pin"_s)->text(), u"0000"_s);
}

TEST(LoginScreen, TappingAFieldOfTheEmailFormMakesItTheKeyboardsField)
{
    LoginFixture f;
    f.open();
    // Choosing the e-mail form makes its first field active without a tap. The taps then go to the
    // password and back, so both directions are covered.
    QTest::mouseClick(f.child<QPushButton>(u"login_mode_email"_s), Qt::LeftButton);
    EXPECT_EQ(f.screen->controller().activeField(), u"email"_s);
    QTest::mouseClick(f.child<QLineEdit>(u"login_password"_s), Qt::LeftButton);
    EXPECT_EQ(f.screen->controller().activeField(), u"password"_s);
    QTest::mouseClick(f.child<QLineEdit>(u"login_email"_s), Qt::LeftButton);
    EXPECT_EQ(f.screen->controller().activeField(), u"email"_s);
}

TEST(LoginScreen, ARefusedTerminalAtOpeningLeadsToTheRevokedScreen)
{
    LoginFixture f;
    // Set before open(), because the screen sends its heartbeat as it opens; the 401 alone leads
    // away, with no sign-in attempted.
    f.backOffice.overrideRoute("POST", u"/heartbeat"_s, FakeReply::withStatus(401));
    f.open();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<TerminalRevokedScreen *>(f.current()) != nullptr; }));
    EXPECT_EQ(f.window.navigator()->depth(), 1);
}

TEST(LoginScreen, EveryControlHasItsNameInTheCurrentLanguage)
{
    LoginFixture f;
    f.open();
    for (const QString &locale : {u"fr"_s, u"ar"_s}) {
        // The language changes while the screen is open, so the names must be renewed on living
        // widgets, not just set when they are built. The strings are fetched again after each
        // switch for the same reason.
        f.services->setLocale(locale);
        const AppStrings strings = f.services->strings();
        EXPECT_EQ(f.child<QToolButton>(u"login_language"_s)->accessibleName(), strings.language());
        EXPECT_EQ(f.child<QPushButton>(u"login_sign_in"_s)->accessibleName(), strings.signIn());
        EXPECT_EQ(f.child<QLineEdit>(u"login_pin"_s)->accessibleName(), strings.pinCode());
        for (QAbstractButton *button : f.screen->findChildren<QAbstractButton *>()) {
            // Buttons of the form not in use are skipped, whereas the text fields below are
            // checked even when hidden.
            if (button->isVisibleTo(f.screen)) {
                EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
            }
        }
        for (QLineEdit *field : f.screen->findChildren<QLineEdit *>())
            EXPECT_FALSE(field->accessibleName().isEmpty()) << field->objectName().toStdString();
    }
    f.services->setLocale(u"fr"_s);
}

TEST(LoginScreen, ApplyingAnotherServerStoresItAndEndsTheProcess)
{
    LoginFixture f;
    // An origin written with a trailing slash is offered and stored without it.
    f.backOffice.targetOptions = Json::array({toStd(f.backOffice.origin()), "https://other.example.ma/"});
    f.open();
    // The coroutine starts at once and stays suspended while its dialog is open. Its task is kept
    // so that the test can work the dialog first and await the end later.
    auto change = f.screen->_changeServer();
    ServerChangeDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = f.window.findChild<ServerChangeDialog *>()) != nullptr; }));
    ASSERT_EQ(dialog->entries().size(), 2);
    // The server in use comes preselected, so applying without a choice would not name another
    // one.
    EXPECT_EQ(dialog->selectedOrigin(), f.backOffice.origin());

    // A test names the origin it tested and leaves the dialog open.
    QTest::mouseClick(dialog->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return f.window.messenger()->current() != nullptr; }));
    EXPECT_EQ(f.window.messenger()->current()->message(), u"Test OK : "_s + f.backOffice.origin());
    EXPECT_TRUE(dialog->isOpen());

    dialog->entries().at(1)->click();
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    // Waiting for the task to finish makes sure that the setting is written and the exit requested
    // before either is checked.
    await(std::move(change));
    EXPECT_EQ(await(f.services->settings().baseUrl()), u"https://other.example.ma"_s);
    // The comparison also fails when no exit was requested, because an empty optional never equals
    // 0.
    EXPECT_EQ(f.exitCode, 0);
}

TEST(LoginScreen, ACancelledChangeOfServerChangesNothing)
{
    LoginFixture f;
    f.open();
    auto change = f.screen->_changeServer();
    ServerChangeDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = f.window.findChild<ServerChangeDialog *>()) != nullptr; }));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    await(std::move(change));
    // The fixture never stores a server address, so an absent value shows that cancelling wrote
    // nothing, not even the current origin.
    EXPECT_FALSE(await(f.services->settings().baseUrl()).has_value());
    EXPECT_FALSE(f.exitCode.has_value());
}

TEST(LoginScreen, AChangeOfServerWithoutAUsableTargetSaysWhyAndCannotApply)
{
    LoginFixture f;
    f.open();
    // The dialog is built directly with an empty target list, so neither the server nor the
    // coroutine takes part. Only cancelling may remain possible.
    auto *dialog = new ServerChangeDialog(f.screen, f.services->strings(), ServerTargets{});
    EXPECT_TRUE(dialog->entries().isEmpty());
    const auto *reason = dialog->findChild<QLabel *>(u"server_change_no_target"_s);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), ServerChangeController::noUsableTarget);
    EXPECT_FALSE(dialog->applyButton()->isEnabled());
    EXPECT_FALSE(dialog->testButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    delete dialog;
}

namespace {

// Puts widgets with different parents into the same screen coordinates, so that their edges can be
// compared directly.
QRect globalRect(const QWidget *widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

} // namespace

// The sign-in button once sat 750 px below the PIN keypad in portrait, and in landscape the
// e-mail keyboard's last row and the version line slid under it.
TEST(LoginScreen, TheSignInButtonSitsRightUnderItsKeysWithNothingCoveredOrOutOfSight)
{
    struct Case
    {
        const char *locale;
        QSize size;
    };
    // Landscape and portrait windows in both reading directions. Each of the six cases runs with
    // the PIN and the e-mail form, which makes twelve layouts, each in a fresh fixture so that
    // none inherits another's state.
    const Case cases[] = {{"fr", {1366, 768}}, {"ar", {1366, 768}}, {"fr", {1024, 768}}, {"ar", {1024, 768}},
                          {"fr", {768, 1366}}, {"ar", {800, 1280}}};
    for (const Case &c : cases) {
        for (const QString &mode : {u"pin"_s, u"email"_s}) {
            SCOPED_TRACE(std::string(c.locale) + " " + std::to_string(c.size.width()) + "x"
                         + std::to_string(c.size.height()) + " " + mode.toStdString());
            LoginFixture f;
            f.services->setLocale(QString::fromLatin1(c.locale));
            f.open();
            f.window.resize(c.size);
            f.screen->controller().setMode(mode);
            // Resizing and changing the form post layout events, and handling those can post more.
            // The second pass takes care of these before anything is measured.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            auto *keys = f.child<QWidget>(mode == u"pin"_s ? u"pin_keypad"_s : u"letter_keyboard"_s);
            auto *signIn = f.child<QPushButton>(u"login_sign_in"_s);
            auto *version = f.child<QLabel>(u"login_version"_s);
            // The viewport goes by the object name Qt itself gives it. Its rectangle is the part
            // in sight, whereas the content inside may be taller.
            auto *viewport = f.child<QWidget>(u"login_scroll"_s)->findChild<QWidget *>(u"qt_scrollarea_viewport"_s);
            ASSERT_TRUE(keys && signIn && version && viewport);
            const QRect keyRect = globalRect(keys);
            const QRect button = globalRect(signIn);
            EXPECT_GE(button.top(), keyRect.bottom());
            // QRect::bottom() is the last row inside the rectangle: keys at top 100 with height
            // 200 end at 299, and a button touching them starts at 300, a difference of 1. A
            // difference of 24 therefore leaves at most 23 free rows.
            EXPECT_LE(button.top() - keyRect.bottom(), 24) << "the button follows its keys";
            EXPECT_GE(globalRect(version).top(), button.bottom()) << "the version line is not under the button";
            // Each rectangle must lie wholly inside the viewport; one that is cut at an edge fails
            // as well.
            for (const QRect &shown : {keyRect, button, globalRect(version)})
                EXPECT_TRUE(globalRect(viewport).contains(shown)) << "all in sight without scrolling";
        }
    }
    // The last case is Arabic and its fixture is already gone, so another one is built just to
    // return to French for the tests that follow.
    LoginFixture reset;
    reset.services->setLocale(u"fr"_s);
}

TEST(LoginScreen, TheEmailKeyboardStartsWithACapitalKeepsItsShiftAcrossFieldsAndMarksTheFieldItTypesInto)
{
    LoginFixture f;
    f.open();
    // Focus is only given within an active window, and the focused states checked below depend on
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.window));
    auto *pin = f.child<QLineEdit>(u"login_pin"_s);
    auto *email = f.child<QLineEdit>(u"login_email"_s);
    auto *password = f.child<QLineEdit>(u"login_password"_s);
    EXPECT_TRUE(FieldKeyboard::isTarget(pin));

    QTest::mouseClick(f.child<QPushButton>(u"login_mode_email"_s), Qt::LeftButton);
    auto *keyboard = f.child<QWidget>(u"letter_keyboard"_s);
    // Finds a key by its accessible name, which follows the shift state. Pressing "A" therefore
    // also proves that capitals are showing, and a key in the wrong case is reported as missing.
    const auto press = [&](const QString &name) {
        for (QPushButton *key : keyboard->findChildren<QPushButton *>()) {
            if (key->accessibleName() == name) {
                QTest::mouseClick(key, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no key " << name.toStdString();
    };
    press(u"A"_s);
    // The capital lasts for one letter: after "A" the keys are back to small ones, so "m" can be
    // found.
    press(u"m"_s);
    EXPECT_EQ(email->text(), u"Am"_s);
    EXPECT_FALSE(FieldKeyboard::isTarget(pin));
    EXPECT_TRUE(FieldKeyboard::isTarget(email));
    EXPECT_FALSE(FieldKeyboard::isTarget(password));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(email)->state().focused);

    QTest::mouseClick(password, Qt::LeftButton);
    // The password field is still empty, yet the keys stay small: moving to another field does not
    // bring the capital back.
    press(u"x"_s);
    EXPECT_EQ(password->text(), u"x"_s);
    EXPECT_FALSE(FieldKeyboard::isTarget(email));
    EXPECT_TRUE(FieldKeyboard::isTarget(password));
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(password)->state().focused);

    // Back to the PIN and to the e-mail again: the keyboard shown anew starts with a capital.
    QTest::mouseClick(f.child<QPushButton>(u"login_mode_pin"_s), Qt::LeftButton);
    QTest::mouseClick(f.child<QPushButton>(u"login_mode_email"_s), Qt::LeftButton);
    press(u"Y"_s);
    // The letter lands after the "x" typed earlier, so the password kept both its text and its
    // place as the keyboard's field while the PIN form was shown.
    EXPECT_EQ(password->text(), u"xY"_s);
}

TEST(LoginScreen, ItsMenuAnswersAnAssistiveToolAtOnceAndLeadsToTheServersWithTheirMarksOnTheReadingSide)
{
    LoginFixture f;
    f.services->setLocale(u"ar"_s);
    f.open();
    const AppStrings strings = f.services->strings();
    QAccessibleInterface *menuButton = accessibility::find(f.screen, strings.menu(), QAccessible::ButtonMenu);
    ASSERT_NE(menuButton, nullptr);
    // A menu run in a loop of its own would still hold the call when this fires.
    bool returned = false;
    // Should the menu block the call in its own event loop, this timer fires inside that loop and
    // closes the popup, so the test fails instead of hanging. When the call returns at once, the
    // flag is already set and the timer leaves the menu open.
    QTimer::singleShot(0, f.screen, [&] {
        if (!returned && QApplication::activePopupWidget())
            QApplication::activePopupWidget()->close();
    });
    ASSERT_TRUE(accessibility::act(menuButton, QAccessibleActionInterface::showMenuAction()));
    returned = true;
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface *entry = accessibility::find(menu, strings.changeConnectedServer());
    ASSERT_NE(entry, nullptr);
    // The entry is pressed through the accessibility interface too, so the whole way to the dialog
    // is covered without a mouse.
    ASSERT_TRUE(accessibility::press(entry));
    EXPECT_FALSE(menu->isVisible());

    ServerChangeDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = f.window.findChild<ServerChangeDialog *>()) != nullptr; }));
    ASSERT_FALSE(dialog->entries().isEmpty());
    for (QRadioButton *radio : dialog->entries()) {
        SCOPED_TRACE(radio->accessibleName().toStdString());
        EXPECT_EQ(radio->accessibleName(), radio->property("origin").toString());
        QStyleOptionButton option;
        // Copies the state of the button into the option, its layout direction included; without
        // that the style would place the mark as for left to right.
        option.initFrom(radio);
        const QRect mark = radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
        // With a button 400 px wide, the middle of the mark must lie beyond x = 200.
        EXPECT_GT(mark.center().x(), radio->width() / 2) << "the mark sits on the right, where an Arabic line starts";
    }
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    f.services->setLocale(u"fr"_s);
}
