/*
 * Drives the update gate as a widget against a fake server: its banner, its details dialog and the
 * room it leaves to the screen below. A test publishes a release, calls make, then settle, and
 * from there clicks buttons or fires fake timers. Server faults and a launcher that can refuse
 * bring out the error and retry paths. Details are asked either in a real dialog found under the
 * window or through a FakePrompter that answers from a queue.
 */
#include "core/detached.h"
#include "support/wait_until.h"
#include "support/fake_prompter.h"
#include "support/fake_update_server.h"
#include "support/io_wait.h"
#include "ui/kit/choice_dialog.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/update/update_banner.h"
#include "ui/update/update_details.h"
#include "support/screenshots.h"
#include "ui/update_gate.h"
#include "update_ui_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct GateRig : UpdateUiFixture
{
    // The window and the gate below it are destroyed before the base fixture, so the server, clock
    // and launcher that the gate's options refer to outlive it.
    QWidget window;
    // Has no parent until make hands it to the gate, which lays it out inside its own area.
    QWidget *content = new QWidget;
    UpdateGate *gate = nullptr;

    // The gate starts its first check unasked, so releases and server faults have to be in place
    // before this call.
    void make(bool disabled = false, Prompter *prompter = nullptr)
    {
        window.resize(1024, 700);
        gate = new UpdateGate(content, server.origin(), disabled, &window, gateOptions(), prompter);
        gate->resize(window.size());
        window.show();
    }

    // Waits for the first check and the download that may follow it. A failed assertion here
    // leaves only this helper, not the calling test.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] {
            auto &c = gate->controller();
            // A request must have been seen first: before the check begins, checking and
            // downloading are both false and the wait would end too early.
            return !server.requestsFor(u"/api/v1/apps/zanto/windows/update"_s).isEmpty() && !c.isChecking()
                && !c.isDownloading();
        }));
        settleLayouts();
    }
};

} // namespace

TEST(UpdateGateView, DisabledGateShowsOnlyItsChild)
{
    GateRig rig;
    rig.publish(u"2.0.0"_s, 3);
    rig.make(true);
    // Gives a request the gate might have sent time to reach the server; without it the empty list
    // below would prove nothing.
    ASSERT_TRUE(rig.server.roundTrip());
    EXPECT_TRUE(rig.server.requests().isEmpty());
    EXPECT_FALSE(rig.gate->banner()->isVisible());
    EXPECT_TRUE(rig.content->isVisible());
}

TEST(UpdateGateView, BannerOffersTheDownloadedInstallerOnlyWhenIdle)
{
    GateRig rig;
    rig.publish(u"2.0.0"_s, 3);
    rig.make();
    rig.settle();
    UpdateBanner *banner = rig.gate->banner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->pos(), QPoint(8, 8));
    EXPECT_LE(banner->width(), 360);
    // No language was set on the gate, so this also checks that it starts in French.
    EXPECT_EQ(banner->textLabel()->text(), u"Version 2.0.0+3 — Installer maintenant"_s);
    EXPECT_TRUE(banner->installButton()->isVisible());
    EXPECT_TRUE(banner->installButton()->isEnabled());
    EXPECT_EQ(banner->installButton()->accessibleName(), u"Installer"_s);

    // Busy is seen on the enabled state, while the texts go on following the language.
    rig.gate->setBusy(true);
    EXPECT_FALSE(banner->installButton()->isEnabled());
    rig.gate->setLanguage(u"en"_s);
    EXPECT_EQ(banner->textLabel()->text(), u"Version 2.0.0+3 — Install now"_s);
    EXPECT_EQ(banner->installButton()->accessibleName(), u"Install"_s);

    rig.gate->setBusy(false);
    // The launcher now reports failure but still records the attempt, which is why started holds
    // one entry below.
    rig.launcher.succeed = false;
    QTest::mouseClick(banner->installButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.gate->controller().error().has_value(); }));
    // The error takes the place of the offer, in the language set last.
    EXPECT_EQ(banner->textLabel()->text(), u"Automatic installation is not available on this device."_s);
    EXPECT_EQ(rig.launcher.started.size(), 1);
}

TEST(UpdateGateView, UrgentBannerCountsDownAndTheDetailsDialogRetries)
{
    GateRig rig;
    rig.publish(u"2.0.0"_s, 3, true, 12);
    rig.make();
    rig.settle();
    UpdateBanner *banner = rig.gate->banner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->countdownLabel()->isVisible());
    EXPECT_EQ(banner->countdownLabel()->text(), u"12 s"_s);
    // Index 1 is the second timer the gate created. One fire takes one second off the countdown,
    // 12 to 11, without real time passing.
    rig.timers.at(1)->fire();
    EXPECT_EQ(banner->countdownLabel()->text(), u"11 s"_s);

    // Run detached because the dialog stays open until it is answered, and the answer is a click
    // made further down in this same test.
    runDetached(rig.gate->openDetails());
    ChoiceDialog *dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = rig.window.findChild<ChoiceDialog *>()); }));
    EXPECT_EQ(dialog->titleLabel()->text(), u"Mise à jour urgente"_s);
    // The urgent installer is fetched only when the countdown ends, so there is nothing to install
    // yet.
    EXPECT_EQ(dialog->findChild<QPushButton *>(u"update_details_install"_s), nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"update_details_close"_s), Qt::LeftButton);
    // The old dialog has to be gone, or the next search for a ChoiceDialog could find it again.
    ASSERT_TRUE(waitUntil([&] { return !rig.window.findChild<ChoiceDialog *>(); }));

    // Set while the countdown still runs, so the download that follows it receives the wrong
    // bytes.
    rig.server.setFault(u"/files/2.0.0.exe"_s, FakeUpdateServer::Fault::WrongBytes);
    auto &controller = rig.gate->controller();
    // 11 seconds are left, so at most 11 fires are needed. The loop stops once the download
    // starts, so the timer is not fired again after that.
    for (int i = 0; i < 11 && !controller.isDownloading(); ++i)
        rig.timers.at(1)->fire();
    ASSERT_TRUE(waitUntil([&] { return controller.error().has_value(); }));
    // After a failure, retry replaces the countdown.
    EXPECT_TRUE(banner->retryButton()->isVisible());
    EXPECT_FALSE(banner->countdownLabel()->isVisible());

    runDetached(rig.gate->openDetails());
    ASSERT_TRUE(waitUntil([&] { return (dialog = rig.window.findChild<ChoiceDialog *>()); }));
    auto *error = dialog->findChild<QLabel *>(u"update_details_error"_s);
    ASSERT_NE(error, nullptr);
    // The served bytes do not match the digest in the release, and the dialog passes on that
    // reason.
    EXPECT_EQ(error->text(), u"SHA-256 mismatch"_s);
    // Cleared before the click, since retry asks for the same file again.
    rig.server.setFault(u"/files/2.0.0.exe"_s, FakeUpdateServer::Fault::None);
    QTest::mouseClick(dialog->findChild<QPushButton *>(u"update_details_retry"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return controller.file().has_value(); }));
    EXPECT_TRUE(banner->installButton()->isVisible());
    // A download that succeeds on retry waits for the install button, even for an urgent release.
    EXPECT_TRUE(rig.launcher.started.isEmpty());
}

// The gate asks its details through the prompter it is given, so a test answers without a dialog.
TEST(UpdateGateView, TheDetailsAreAskedThroughThePrompterAndTheAnswerRuns)
{
    GateRig rig;
    FakePrompter prompter;
    rig.publish(u"2.0.0"_s, 3);
    // A release that is not urgent is downloaded right after the check, so the fault has to be set
    // before make; settle then ends on the error.
    rig.server.setFault(u"/files/2.0.0.exe"_s, FakeUpdateServer::Fault::WrongBytes);
    rig.make(false, &prompter);
    rig.settle();
    UpdateGateController &controller = rig.gate->controller();
    ASSERT_EQ(controller.error(), std::optional<QString>(u"SHA-256 mismatch"_s));

    // Closed without a choice: nothing runs.
    await(rig.gate->openDetails());
    ASSERT_EQ(prompter.choices.size(), 1u);
    // A copy, because the later calls to openDetails add further requests to the list.
    const ChoiceRequest asked = prompter.choices.front();
    EXPECT_EQ(asked.title, u"Mise à jour disponible"_s);
    EXPECT_EQ(asked.message, u"SHA-256 mismatch"_s);
    EXPECT_EQ(asked.error, std::optional<QString>(u"SHA-256 mismatch"_s));
    EXPECT_FALSE(asked.progress.has_value());
    ASSERT_EQ(asked.actions.size(), 1);
    EXPECT_EQ(asked.actions.front().text, u"Réessayer"_s);
    EXPECT_EQ(asked.closeText, u"Fermer"_s);
    EXPECT_EQ(rig.window.findChild<OverlayDialog *>(), nullptr);
    EXPECT_TRUE(controller.error().has_value());

    // Retry taken: the download runs again and succeeds; then install is offered and taken.
    rig.server.setFault(u"/files/2.0.0.exe"_s, FakeUpdateServer::Fault::None);
    // Answers are queued before the details open. Using the value from the recorded request picks
    // the very action that was offered.
    prompter.choiceAnswers.push_back(asked.actions.front().value);
    await(rig.gate->openDetails());
    ASSERT_TRUE(waitUntil([&] { return controller.file().has_value(); }));
    prompter.choiceAnswers.push_back(UpdateDetails::Install);
    await(rig.gate->openDetails());
    // Three requests in all: closed without a choice, retry, install.
    ASSERT_EQ(prompter.choices.size(), 3u);
    ASSERT_EQ(prompter.choices.back().actions.size(), 1);
    EXPECT_EQ(prompter.choices.back().actions.front().text, u"Installer"_s);
    // The successful retry has cleared the earlier error.
    EXPECT_FALSE(prompter.choices.back().error.has_value());
    ASSERT_TRUE(waitUntil([&] { return !rig.launcher.started.isEmpty(); }));
    EXPECT_EQ(rig.launcher.started.size(), 1);
    EXPECT_EQ(rig.window.findChild<OverlayDialog *>(), nullptr);
}

// The banner floated over the screen's title and cut its Arabic text to one line.
TEST(UpdateGateView, TheBannerCoversNothingOfTheScreenAndShowsItsWholeText)
{
    GateRig rig;
    // The countdown moves only when a fake timer fires, so the banner text stays the same while it
    // is measured.
    rig.publish(u"2.0.0"_s, 3, true, 45);
    rig.make();
    rig.settle();
    UpdateBanner *banner = rig.gate->banner();
    ASSERT_TRUE(banner->isVisible());
    for (const QString &language : {u"fr"_s, u"ar"_s}) {
        SCOPED_TRACE(language.toStdString());
        // There is no application object in this rig to turn the window with the language, so the
        // test does it.
        rig.window.setLayoutDirection(language == u"ar"_s ? Qt::RightToLeft : Qt::LeftToRight);
        rig.gate->setLanguage(language);
        // Lets the pending layout work run, or the geometry below would still be that of the
        // previous language.
        QCoreApplication::processEvents();
        EXPECT_EQ(banner->textLabel()->text(), rig.gate->controller().bannerMessage());
        // heightForWidth is the height the wrapped text needs at the label's present width; a
        // smaller label would cut lines off.
        EXPECT_GE(banner->textLabel()->height(), banner->textLabel()->heightForWidth(banner->textLabel()->width()));
        // QRect's bottom is the last row inside, top + height - 1. A banner at y 8 and 40 high
        // ends on row 47, so content starting at 48 passes and at 47 would overlap.
        EXPECT_GT(rig.content->geometry().top(), banner->geometry().bottom());
        // The banner takes its room from the top only; the screen still reaches the gate's last
        // row.
        EXPECT_EQ(rig.content->geometry().bottom(), rig.gate->rect().bottom());
    }

    // Once the release is gone, the screen has the whole window again.
    rig.server.setJson(u"/api/v1/apps/zanto/windows/update"_s, Json{{"version", "1.0.0"}, {"build_number", 1}});
    // Asks for a new check at once, with no timer to fire.
    rig.gate->controller().onResumed();
    ASSERT_TRUE(waitUntil([&] { return !banner->isVisible(); }));
    EXPECT_EQ(rig.content->geometry(), rig.gate->rect());
}
