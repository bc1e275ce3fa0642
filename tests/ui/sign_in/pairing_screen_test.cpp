/*
 * Drives the pairing screen inside a real main window against a fake back office, from a press on
 * a control to what ends up shown or stored. The fixture builds the services first and opens the
 * screen in a second step, which leaves room to override a route or preset a setting in between.
 * The screen works asynchronously, so the tests wait for a visible state before they read its
 * widgets, which they look up by object name. The dialogs are found through the window, and the
 * token and proxy they save are read back from the settings repository.
 */
#include "data/local/settings_repository.h"
#include "support/wait_until.h"
#include "support/accessibility_driver.h"
#include "support/await.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/sign_in/diagnostics_dialog.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/pairing_screen.h"
#include "ui/sign_in/proxy_dialog.h"
#include "ui/sign_in/qr_code_view.h"
#include "ui/sign_in/token_dialog.h"
#include "ui/widgets/field_keyboard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Adds the window and the screen to the services and fake back office of the base fixture. The
// screen pointer stays null until open() runs, so child() must not be called before it.
struct PairingScreenFixture : ShellFixture
{
    MainWindow window;
    PairingScreen *screen = nullptr;

    PairingScreenFixture()
    {
        ServiceContainer::Overrides overrides;
        overrides.terminalUuid = u"terminal-uuid-1"_s;
        makeServices(overrides);
    }

    // The 20 ms default keeps the polling test short. Tests that are not about polling pass one
    // hour, so that repeated polls do not run while they work on something else.
    void open(std::chrono::milliseconds interval = std::chrono::milliseconds(20))
    {
        PairingScreenDeps options;
        options.pollInterval = interval;
        // Replaces the system proxy lookup by a fixed answer without a proxy, so the result does
        // not depend on the machine that runs the tests.
        options.systemProxy = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        // The first line is built from the origin received and the second is fixed, which lets the
        // diagnostics test check both the origin handed over and the way the lines are joined.
        options.runNetworkDiagnostics = [](QString origin) -> QCoro::Task<QStringList> {
            co_return QStringList{u"Serveur : "_s + origin, u"TCP : OK"_s};
        };
        screen = new PairingScreen(*services, options);
        window.navigator()->push(screen);
        window.resize(1024, 768);
        // A widget counts as visible only when its ancestors are shown too, so without this call
        // every isVisible() check on the screen would be false.
        window.show();
    }

    template<typename T>
    T *child(const QString &name) const
    {
        // The search goes through the whole widget tree of the screen and gives null when no child
        // has both this type and this name.
        return screen->findChild<T *>(name);
    }
    Page *current() const { return window.navigator()->currentPage(); }
};

} // namespace

TEST(PairingScreen, PairsThroughTheBackOfficeAndOpensTheLoginScreenAlone)
{
    PairingScreenFixture f;
    f.open();
    auto *code = f.child<QLabel>(u"pairing_code"_s);
    ASSERT_TRUE(waitUntil([&] { return code->isVisible() && code->text() == u"123456"_s; }));
    auto *qr = f.child<QrCodeView>(u"pairing_qr"_s);
    EXPECT_TRUE(qr->isVisible());
    EXPECT_EQ(qr->text(), f.backOffice.origin() + u"/pair/pairing-1"_s);
    EXPECT_FALSE(f.child<QWidget>(u"pairing_failed"_s)->isVisible());
    // Two recorded polls are awaited before the status changes, so the test also covers a poll
    // that finds nothing new and has to be followed by another.
    ASSERT_TRUE(waitUntil([&] { return f.backOffice.requestsTo("GET", u"/pair/pairing-1"_s).size() >= 2; }));

    f.backOffice.pairingStatus = u"paired"_s;
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen *>(f.current()) != nullptr; }));
    // A depth of 1 shows that the login screen took the place of the pairing screen instead of
    // being stacked on it, so there is no page to go back to.
    EXPECT_EQ(f.window.navigator()->depth(), 1);
    EXPECT_EQ(await(f.services->settings().token()), u"terminal-token-1"_s);
    // Polling runs every 20 ms, so a single claim shows that the paired status was acted on once.
    EXPECT_EQ(f.backOffice.requestsTo("POST", u"/pair/pairing-1/claim"_s).size(), 1);
}

TEST(PairingScreen, AnAttemptWithoutAddressShowsTheCodeWithoutQrCode)
{
    PairingScreenFixture f;
    // The reply has an identifier and a code but no address, so there is nothing to encode. The
    // code alone must still appear.
    f.backOffice.overrideRoute("POST", u"/pair"_s, FakeReply::json({{"uuid", "p-2"}, {"code", "777"}}));
    f.open(std::chrono::hours(1));
    auto *code = f.child<QLabel>(u"pairing_code"_s);
    ASSERT_TRUE(waitUntil([&] { return code->text() == u"777"_s; }));
    EXPECT_FALSE(f.child<QrCodeView>(u"pairing_qr"_s)->isVisible());
}

TEST(PairingScreen, AFailedStartOffersRetryWithTheDetailAndTheServer)
{
    PairingScreenFixture f;
    // The body carries a marker word, which the detail label is searched for further down.
    f.backOffice.overrideRoute("POST", u"/pair"_s, FakeReply::withStatus(500, {{"message", "boom"}}));
    f.open(std::chrono::hours(1));
    auto *failed = f.child<QWidget>(u"pairing_failed"_s);
    ASSERT_TRUE(waitUntil([&] { return failed->isVisible(); }));
    EXPECT_EQ(f.child<QLabel>(u"pairing_message"_s)->text(),
              u"Connexion au serveur impossible. Vérifiez le réseau puis réessayez."_s);
    // Under the fixed message, the detail: small, muted, selectable, and never the answer's body.
    auto *detail = f.child<QLabel>(u"pairing_detail"_s);
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_TRUE(detail->text().contains(u"POST /pair"_s)) << detail->text().toStdString();
    EXPECT_TRUE(detail->text().contains(u"500"_s));
    EXPECT_FALSE(detail->text().contains(u"boom"_s));
    EXPECT_EQ(detail->property("textRole").toString(), u"caption"_s);
    EXPECT_TRUE(detail->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Positions in the layout are compared instead of pixel coordinates, so the check holds
    // whatever the fonts and sizes are.
    EXPECT_LT(failed->layout()->indexOf(f.child<QLabel>(u"pairing_message"_s)), failed->layout()->indexOf(detail));
    EXPECT_EQ(f.child<QLabel>(u"pairing_server"_s)->text(), u"Serveur : "_s + f.backOffice.origin());

    // Without the override the fake gives its normal answer again, so the retry has to recover on
    // the same screen, without it being opened anew.
    f.backOffice.clearOverrides();
    QTest::mouseClick(f.child<QPushButton>(u"pairing_retry"_s), Qt::LeftButton);
    auto *code = f.child<QLabel>(u"pairing_code"_s);
    ASSERT_TRUE(waitUntil([&] { return code->isVisible() && code->text() == u"123456"_s; }));
    EXPECT_FALSE(failed->isVisible());    EXPECT_FALSE(detail->isVisible());
}

TEST(PairingScreen, APastedTokenOpensTheLoginScreen)
{
    PairingScreenFixture f;
    f.open(std::chrono::hours(1));
    QTest::mouseClick(f.child<QPushButton>(u"pairing_use_token"_s), Qt::LeftButton);
    TokenDialog *dialog = nullptr;
    // The dialog may not exist yet when the click returns. The assignment inside the condition
    // keeps the pointer from the first search that finds it.
    ASSERT_TRUE(waitUntil([&] { return (dialog = f.window.findChild<TokenDialog *>()) != nullptr; }));
    EXPECT_TRUE(dialog->field()->text().isEmpty());
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    // Spaces alone count as empty, so Save stays disabled for them.
    dialog->field()->setText(u"   "_s);
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    // The surrounding spaces are dropped on the way to the settings, where the token is read back
    // without them.
    dialog->field()->setText(u" pasted-token "_s);
    ASSERT_TRUE(dialog->saveButton()->isEnabled());
    QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginScreen *>(f.current()) != nullptr; }));
    EXPECT_EQ(await(f.services->settings().token()), u"pasted-token"_s);
}

TEST(PairingScreen, TheProxyDialogStoresTheProxyAndRebuildsTheClient)
{
    PairingScreenFixture f;
    // Stored before the screen opens, so that the dialog has a value to start from.
    await(f.services->settings().setNetworkProxy(u"10.0.0.1:8080"_s));
    f.open(std::chrono::hours(1));
    // The address serves as the identity of the client. The pointer is only compared later and
    // must not be dereferenced once the proxy is saved, because the client is replaced.
    ZantoApi *before = &f.services->api();
    QTest::mouseClick(f.child<QPushButton>(u"pairing_proxy"_s), Qt::LeftButton);
    ProxyDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = f.window.findChild<ProxyDialog *>()) != nullptr; }));
    EXPECT_EQ(dialog->field()->text(), u"10.0.0.1:8080"_s);
    dialog->field()->setText(u"  127.0.0.1:3128 "_s);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"proxy_dialog_save"_s), Qt::LeftButton);
    // The message is the signal that saving is over; the settings, the factory and the client are
    // read only after it.
    ASSERT_TRUE(waitUntil([&] { return f.window.messenger()->current() != nullptr; }));
    EXPECT_EQ(f.window.messenger()->current()->message(), PairingController::proxySavedMessage);
    EXPECT_EQ(await(f.services->settings().networkProxy()), u"127.0.0.1:3128"_s);
    // The proxy has to reach the network factory as well as the settings, and both hold the
    // trimmed text.
    EXPECT_EQ(f.factory.installedProxy(), u"127.0.0.1:3128"_s);
    EXPECT_NE(&f.services->api(), before);
}

// Neither field could be filled on a till without a physical keyboard.
TEST(PairingScreen, TheTokenAndTheProxyAreTypedOnTheTillsOwnKeys)
{
    PairingScreenFixture f;
    f.open(std::chrono::hours(1));
    // Presses keys one by one on the keyboard attached to the field. A fatal assertion in here
    // ends the lambda but not the test, which is marked as failed and goes on to the text check.
    const auto type = [](QLineEdit *field, const QStringList &names) {
        QWidget *keys = FieldKeyboard::keyboardOf(field);
        ASSERT_NE(keys, nullptr);
        EXPECT_TRUE(FieldKeyboard::isTarget(field));
        for (const QString &name : names)
            ASSERT_TRUE(accessibility::press(accessibility::find(keys, name))) << name.toStdString();
    };

    QTest::mouseClick(f.child<QPushButton>(u"pairing_use_token"_s), Qt::LeftButton);
    TokenDialog *token = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (token = f.window.findChild<TokenDialog *>()) != nullptr; }));
    // Shift holds for one letter: after the capital T the keys are lower case again, which gives
    // "Tok".
    type(token->field(), {u"⇧"_s, u"T"_s, u"o"_s, u"k"_s});
    EXPECT_EQ(token->field()->text(), u"Tok"_s);
    EXPECT_TRUE(token->saveButton()->isEnabled());
    // Closed without saving, since saving a token leads to the login screen and the proxy button
    // of this screen is still needed.
    token->reject();

    QTest::mouseClick(f.child<QPushButton>(u"pairing_proxy"_s), Qt::LeftButton);
    ProxyDialog *proxy = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (proxy = f.window.findChild<ProxyDialog *>()) != nullptr; }));
    // The key named 123 changes the layout and types nothing, so five presses give the four
    // characters "10:8".
    type(proxy->field(), {u"123"_s, u"1"_s, u"0"_s, u":"_s, u"8"_s});
    EXPECT_EQ(proxy->field()->text(), u"10:8"_s);
    proxy->reject();
}

TEST(PairingScreen, TheDiagnosticsDialogShowsTheReport)
{
    PairingScreenFixture f;
    f.open(std::chrono::hours(1));
    QTest::mouseClick(f.child<QPushButton>(u"pairing_diagnostics"_s), Qt::LeftButton);
    DiagnosticsDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = f.window.findChild<DiagnosticsDialog *>()) != nullptr; }));
    // The dialog is on screen while the report is still being gathered, so its text is read only
    // once it has stopped running.
    ASSERT_TRUE(waitUntil([&] { return !dialog->isRunning(); }));
    EXPECT_EQ(dialog->reportView()->toPlainText(), u"Serveur : "_s + f.backOffice.origin() + u"\nTCP : OK"_s);
}

TEST(PairingScreen, EveryVisibleControlHasAName)
{
    PairingScreenFixture f;
    f.open(std::chrono::hours(1));
    ASSERT_TRUE(waitUntil([&] { return !f.screen->controller().isStarting(); }));
    for (QAbstractButton *button : f.screen->findChildren<QAbstractButton *>()) {
        // Buttons that the current state hides are skipped; those left must each have a name for
        // assistive tools and for tests that press by name.
        if (button->isVisibleTo(f.screen)) {
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        }
    }
}
