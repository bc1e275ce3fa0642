#include "data/local/settings_repository.h"
#include "core/detached.h"
#include "support/await.h"
#include "support/shell_fixture.h"
#include "ui/main_window.h"
#include "ui/navigator.h"
#include "ui/sign_in/diagnostics_dialog.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/pairing_screen.h"
#include "ui/sign_in/proxy_dialog.h"
#include "ui/sign_in/server_change_dialog.h"
#include "ui/sign_in/sign_in_controller.h"
#include "ui/sign_in/token_dialog.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString screenshotFolder()
{
    const QString build = qEnvironmentVariable("ZANTO_BUILD_DIR", QDir::currentPath());
    QDir folder(build + u"/screenshots"_s);
    folder.mkpath(u"."_s);
    return folder.path();
}

struct Orientation
{
    const char *name;
    QSize size;
};

const Orientation kOrientations[] = {{"landscape", QSize(1366, 768)}, {"portrait", QSize(768, 1366)}};

// Renders one view in French and Arabic, landscape and portrait. make() opens it in the window
// (a page, or a dialog over one) and gives back what to close afterwards.
struct Shooter : ShellFixture
{
    MainWindow window;
    QStringList written;

    Shooter()
    {
        Theme::apply(*qApp);
        ServiceContainer::Overrides overrides;
        overrides.terminalUuid = u"terminal-uuid-1"_s;
        makeServices(overrides);
    }
    ~Shooter() { services->setLocale(u"fr"_s); }

    void shoot(const QString &name, const std::function<QWidget *()> &make,
               const std::function<bool()> &ready = [] { return true; })
    {
        for (const QString &locale : {u"fr"_s, u"ar"_s}) {
            services->setLocale(locale);
            for (const Orientation &orientation : kOrientations) {
                window.resize(orientation.size);
                window.show();
                QWidget *opened = make();
                EXPECT_TRUE(QTest::qWaitFor(ready, 5000)) << name.toStdString();
                QTest::qWait(50);
                const QString file = screenshotFolder() + u'/' + u"sign_in_%1_%2_%3.png"_s.arg(
                                         name, locale, QString::fromLatin1(orientation.name));
                EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
                written << file;
                if (auto *dialog = qobject_cast<OverlayDialog *>(opened))
                    dialog->reject();
                QTest::qWait(20);
            }
        }
    }

    PairingController::Services quietPairing() const
    {
        PairingController::Services options;
        options.pollInterval = std::chrono::hours(1);
        options.runNetworkDiagnostics = [](QString origin) -> QCoro::Task<QStringList> {
            co_return QStringList{u"Serveur : "_s + origin, u"DNS : 127.0.0.1 (OK)"_s,
                                  u"TCP : connexion établie (OK)"_s, u"TLS : non utilisé (http)"_s};
        };
        return options;
    }
};

} // namespace

TEST(SignInScreenshots, LoginPairingAndTheirDialogsInFrenchAndArabic)
{
    Shooter s;
    await(s.services->settings().setToken(u"terminal-token"_s));
    s.backOffice.targetOptions = Json::array({toStd(s.backOffice.origin()), "https://secours.tillo-zanto.ma"});

    LoginScreen *login = nullptr;
    s.shoot(u"login_pin"_s, [&]() -> QWidget * {
        login = new LoginScreen(*s.services);
        login->findChild<QLineEdit *>(u"login_pin"_s)->setText(u"12"_s);
        s.window.navigator()->replaceAll(login);
        return login;
    });
    s.shoot(u"login_email"_s, [&]() -> QWidget * {
        login = new LoginScreen(*s.services);
        s.window.navigator()->replaceAll(login);
        login->findChild<QPushButton *>(u"login_mode_email"_s)->click();
        login->findChild<QLineEdit *>(u"login_email"_s)->setText(u"amina@example.ma"_s);
        login->findChild<QLineEdit *>(u"login_password"_s)->setText(u"wrong"_s);
        login->findChild<QPushButton *>(u"login_sign_in"_s)->click();
        return login;
    }, [&] { return login && !login->controller().isSubmitting() && login->controller().message().has_value(); });
    s.shoot(u"server_change"_s, [&]() -> QWidget * {
        login = new LoginScreen(*s.services);
        s.window.navigator()->replaceAll(login);
        ServerTargets targets;
        targets.targets = {s.backOffice.origin(), u"https://secours.tillo-zanto.ma"_s};
        auto *dialog = new ServerChangeDialog(login, s.services->strings(), targets);
        dialog->open();
        return dialog;
    });

    PairingScreen *pairing = nullptr;
    s.shoot(u"pairing_waiting"_s, [&]() -> QWidget * {
        pairing = new PairingScreen(*s.services, s.quietPairing());
        s.window.navigator()->replaceAll(pairing);
        return pairing;
    }, [&] { return pairing && !pairing->controller().isStarting(); });
    await(s.services->settings().clearPairingAttempt());
    s.backOffice.overrideRoute("POST", u"/pair"_s, FakeReply::withStatus(503));
    s.shoot(u"pairing_failed"_s, [&]() -> QWidget * {
        pairing = new PairingScreen(*s.services, s.quietPairing());
        s.window.navigator()->replaceAll(pairing);
        return pairing;
    }, [&] { return pairing && pairing->controller().failure() != PairingController::Failure::None; });
    s.backOffice.clearOverrides();
    s.shoot(u"token_dialog"_s, [&]() -> QWidget * {
        auto *dialog = new TokenDialog(s.window.navigator()->currentPage(), s.services->strings());
        dialog->open();
        return dialog;
    });
    s.shoot(u"proxy_dialog"_s, [&]() -> QWidget * {
        auto *dialog = new ProxyDialog(s.window.navigator()->currentPage(), s.services->strings(),
                                       u"192.168.1.10:3128"_s);
        dialog->open();
        return dialog;
    });
    DiagnosticsDialog *diagnostics = nullptr;
    s.shoot(u"diagnostics_dialog"_s, [&]() -> QWidget * {
        PairingController *controller = &pairing->controller();
        diagnostics = new DiagnosticsDialog(s.window.navigator()->currentPage(), s.services->strings(),
                                            [controller]() { return controller->diagnosticsReport(); });
        diagnostics->open();
        return diagnostics;
    }, [&] { return diagnostics && !diagnostics->isRunning(); });

    EXPECT_EQ(s.written.size(), 8 * 4);
}
