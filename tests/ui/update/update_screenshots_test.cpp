/*
 * Renders the update banner, the details dialog and the updates screen to images, and fails with
 * the list of problems the renderer returns. Each test hands renderScreenshots a factory that
 * builds the widget in the current screenshot language. Where the widget loads by itself, a settle
 * step waits until its content is final. The fixtures live outside the factories, because the
 * widgets go on using their server and options while they are rendered.
 */
#include "support/wait_until.h"
#include "support/await.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/main_window.h"
#include "ui/update/update_banner.h"
#include "ui/kit/choice_dialog.h"
#include "ui/update/update_details.h"
#include "ui/update/updates_screen.h"
#include "ui/update_gate.h"
#include "update/updates_screen_controller.h"
#include "update_ui_fixture.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString joined(const QStringList &problems)
{
    return problems.join(u'\n');
}

// The gate over a blank page, once its first check has settled on the release.
QStringList shootBanner(const QString &name, bool urgent)
{
    UpdateUiFixture rig;
    rig.publish(u"2.4.0"_s, 118, urgent, 45);
    ScreenshotOptions options;
    options.settle = [](QWidget *shown) {
        auto *gate = qobject_cast<UpdateGate *>(shown);
        ASSERT_NE(gate, nullptr);
        auto &controller = gate->controller();
        // showsBanner is part of the condition because checking and downloading are also both
        // false before the first check has begun.
        ASSERT_TRUE(waitUntil([&] {
            return controller.showsBanner() && !controller.isChecking() && !controller.isDownloading();
        }));
    };
    QStringList problems = renderScreenshots(name, [&]() -> QWidget * {
        // The fixture keeps plain pointers to timers owned by the gates; those from an earlier
        // render may be dead, so the list starts again with each gate.
        rig.timers.clear();
        // Over a screen with its bar, so the render shows the title the banner must not cover.
        auto *screen = new QWidget;
        auto *column = new QVBoxLayout(screen);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new AppBar(u"Commandes"_s, screen));
        // Takes the spare height, so the bar stays at the top of the page.
        column->addStretch(1);
        auto *gate = new UpdateGate(screen, rig.server.origin(), false, nullptr, rig.gateOptions());
        gate->setLanguage(screenshotLanguage());
        return gate;
    }, options);
    return problems;
}

} // namespace

TEST(UpdateScreenshots, BannerReadyToInstall)
{
    const QStringList problems = shootBanner(u"update_banner_ready"_s, false);
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST(UpdateScreenshots, BannerUrgentCountdown)
{
    // No fake timer is fired, so each render shows the countdown at its starting value of 45
    // seconds.
    const QStringList problems = shootBanner(u"update_banner_urgent"_s, true);
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST(UpdateScreenshots, DetailsDialogWhileDownloading)
{
    UpdateUiFixture rig;
    rig.publish(u"2.4.0"_s, 118, true, 45);
    // Declared outside the factory so that the controller lives on while the dialog made from it
    // is rendered; each new render replaces it.
    std::unique_ptr<UpdateGateController> controller;
    const QStringList problems = renderScreenshots(
        u"update_details"_s, [&](MainWindow &window) -> QWidget * {
            rig.timers.clear();
            controller = std::make_unique<UpdateGateController>(rig.server.origin(), false, rig.gateOptions());
            controller->setLabels(UpdateLabels::of(screenshotLanguage()));
            // Awaited before the request is built, so the dialog already describes the published
            // release.
            await(controller->_check());
            return new ChoiceDialog(&window, UpdateDetails::request(*controller));
        });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST(UpdateScreenshots, UpdatesScreen)
{
    UpdateUiFixture rig;
    // The returned JSON is used again in the history, so the latest release and its history entry
    // agree in digest, size and date.
    const Json latest = rig.publish(u"2.4.0"_s, 118, false, 60, "Paiement mixte plus rapide. Tickets arabes corrigés.");
    rig.setHistory(Json::array({latest,
                                Json{{"version", "1.0.0"}, {"build_number", 1}, {"size", 48 * 1048576},
                                     {"published_at", "2026-01-12T09:30:00"}, {"notes", "Première version."}}}));
    // An older installer on disk gives the downloads section an entry; its 1536 bytes are shown as
    // 2 Ko.
    rig.writeFile(u"tillo-zanto-1.9.0.exe"_s, QByteArray(1536, 'x'));
    ShellFixture shell;
    // The update window runs over midnight, from 22:00 to 06:00. The container belongs to the
    // shell, which therefore has to outlive the screens.
    ServiceContainer &services = UpdateUiFixture::containerFor(
        shell, rig.server.origin(), Json{{"update_window_start", "22:00"}, {"update_window_end", "06:00"}}, u"fr"_s);
    ScreenshotOptions options;
    options.services = &services;
    options.pushed = true;  // opened from the settings, with its way back
    options.settle = [](QWidget *shown) {
        auto *screen = qobject_cast<UpdatesScreen *>(shown);
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(waitUntil([&] { return !screen->controller().isLoading(); }));
        settleLayouts();
    };
    const QStringList problems = renderScreenshots(u"updates_screen"_s, [&]() -> QWidget * {
        // Built anew for each screen, because the screen takes the options by move.
        UpdatesScreenDeps deps;
        deps.service = rig.serviceOptions();
        deps.installer = rig.installerOptions();
        return new UpdatesScreen(services, std::move(deps));
    }, options);
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}
