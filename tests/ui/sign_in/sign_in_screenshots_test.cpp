/*
 * Renders the sign-in screens and dialogs to screenshots and fails when the renderer reports
 * problems. Each test builds a Shots, which prepares the services with a fixed terminal and token,
 * then passes renderScreenshots a name, a factory for the widget and the options. Where a screen
 * works asynchronously, the options carry a predicate that must hold before the widget counts as
 * settled. The factories type text and click buttons themselves, so the shot shows a screen in
 * use.
 */
#include "data/local/settings_repository.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/sign_in/diagnostics_dialog.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/pairing_screen.h"
#include "ui/sign_in/proxy_dialog.h"
#include "ui/sign_in/server_change_dialog.h"
#include "ui/sign_in/sign_in_controller.h"
#include "ui/sign_in/token_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

void expectNoProblems(const QStringList &problems)
{
    // Joining the problems puts the whole list in one failure message, one problem to a line.
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

struct Shots : ShellFixture
{
    Shots()
    {
        ServiceContainer::Overrides overrides;
        overrides.terminalUuid = u"terminal-uuid-1"_s;
        makeServices(overrides);
        // The settings belong to the services, so makeServices() has to run first.
        await(services->settings().setToken(u"terminal-token"_s));
    }
    // The body runs before the base class is destroyed, so the services still exist. It leaves the
    // locale at French whatever a rendering set.
    ~Shots() { services->setLocale(u"fr"_s); }

    ScreenshotOptions options(std::function<bool(QWidget *)> ready = {}) const
    {
        ScreenshotOptions o;
        o.services = services.get();
        // Without a predicate settle stays unset. The predicate is captured by value because the
        // options outlive this call.
        if (ready)
            o.settle = [ready](QWidget *shown) { EXPECT_TRUE(waitUntil([&] { return ready(shown); })); };
        return o;
    }

    PairingScreenDeps quietPairing() const
    {
        PairingScreenDeps o;
        // An hour between polls keeps repeat polls out of the time a rendering takes.
        o.pollInterval = std::chrono::hours(1);
        // A fixed report in place of real network checks gives the same text on each run; only the
        // origin varies.
        o.runNetworkDiagnostics = [](QString origin) -> QCoro::Task<QStringList> {
            co_return QStringList{u"Serveur : "_s + origin, u"DNS : 127.0.0.1 (OK)"_s,
                                  u"TCP : connexion établie (OK)"_s, u"TLS : non utilisé (http)"_s};
        };
        return o;
    }
};

} // namespace

TEST(SignInScreenshots, LoginScreen)
{
    Shots s;
    expectNoProblems(renderScreenshots(u"sign_in_login_pin"_s, [&]() -> QWidget * {
        auto *login = new LoginScreen(*s.services);
        login->findChild<QLineEdit *>(u"login_pin"_s)->setText(u"12"_s);
        return login;
    }, s.options()));
    expectNoProblems(renderScreenshots(u"sign_in_login_email"_s, [&]() -> QWidget * {
        auto *login = new LoginScreen(*s.services);
        login->findChild<QPushButton *>(u"login_mode_email"_s)->click();
        login->findChild<QLineEdit *>(u"login_email"_s)->setText(u"amina@example.ma"_s);
        login->findChild<QLineEdit *>(u"login_password"_s)->setText(u"wrong"_s);
        // The click starts a submission that ends later. The predicate below waits for its end and
        // for a message, as "not submitting" alone would also hold before the click.
        login->findChild<QPushButton *>(u"login_sign_in"_s)->click();
        return login;
    }, s.options([](QWidget *shown) {
        auto *login = qobject_cast<LoginScreen *>(shown);
        return login && !login->controller().isSubmitting() && login->controller().message().has_value();
    })));
}

TEST(SignInScreenshots, ChangeOfServerDialog)
{
    Shots s;
    ServerTargets targets;
    targets.targets = {s.backOffice.origin(), u"https://secours.tillo-zanto.ma"_s};
    expectNoProblems(renderScreenshots(u"sign_in_server_change"_s, [&](MainWindow &window) -> QWidget * {
        return new ServerChangeDialog(&window, s.services->strings(), targets);
    }, s.options()));
}

TEST(SignInScreenshots, PairingScreen)
{
    Shots s;
    expectNoProblems(renderScreenshots(u"sign_in_pairing_waiting"_s, [&]() -> QWidget * {
        return new PairingScreen(*s.services, s.quietPairing());
    }, s.options([](QWidget *shown) {
        auto *pairing = qobject_cast<PairingScreen *>(shown);
        return pairing && !pairing->controller().isStarting();
    })));
    // Both renderings share one settings store, so an attempt kept from the first is cleared
    // before a screen that has to meet the 503.
    await(s.services->settings().clearPairingAttempt());
    s.backOffice.overrideRoute("POST", u"/pair"_s, FakeReply::withStatus(503));
    expectNoProblems(renderScreenshots(u"sign_in_pairing_failed"_s, [&]() -> QWidget * {
        return new PairingScreen(*s.services, s.quietPairing());
    }, s.options([](QWidget *shown) {
        auto *pairing = qobject_cast<PairingScreen *>(shown);
        // A failed cast also gives false, so a widget of the wrong type makes the wait run out and
        // the test fail.
        return pairing && pairing->controller().failure() != PairingController::Failure::None;
    })));
}

TEST(SignInScreenshots, PairingDialogs)
{
    Shots s;
    expectNoProblems(renderScreenshots(u"sign_in_token_dialog"_s, [&](MainWindow &window) -> QWidget * {
        return new TokenDialog(&window, s.services->strings());
    }, s.options()));
    expectNoProblems(renderScreenshots(u"sign_in_proxy_dialog"_s, [&](MainWindow &window) -> QWidget * {
        return new ProxyDialog(&window, s.services->strings(), u"192.168.1.10:3128"_s);
    }, s.options()));
    const QString origin = s.backOffice.origin();
    expectNoProblems(renderScreenshots(u"sign_in_diagnostics_dialog"_s, [&](MainWindow &window) -> QWidget * {
        return new DiagnosticsDialog(&window, s.services->strings(), [origin]() -> QCoro::Task<QString> {
            co_return u"Serveur : "_s + origin + u"\nDNS : 127.0.0.1 (OK)\nTCP : connexion établie (OK)"_s;
        });
    }, s.options([](QWidget *shown) {
        // Done, and wide enough that no line of the report needs a sideways scroll.
        auto *dialog = qobject_cast<DiagnosticsDialog *>(shown);
        // Any other widget counts as settled at once, so report is only looked up in the dialog
        // that has it.
        if (!dialog)
            return true;
        auto *report = dialog->findChild<QPlainTextEdit *>(u"diagnostics_report"_s);
        return !dialog->isRunning() && report->horizontalScrollBar()->maximum() == 0;
    })));
}
