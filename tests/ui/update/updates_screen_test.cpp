/*
 * Checks the updates screen from its text formatting to its clicks: checking the server, listing
 * installers on disk, downloading, installing and deleting. ScreenRig joins the fake update server
 * to a shell with a database and a prompter that answers from a list. A test prepares the server
 * and the folder, calls open, which returns after the first load, then clicks and calls idle
 * before it counts cards or reads labels. Widgets are found by object name, and pointers to them
 * do not survive a rebuild of the cards.
 */
#include "support/wait_until.h"
#include "support/fake_prompter.h"
#include "support/screenshots.h"
#include "support/shell_fixture.h"
#include "ui/update/updates_screen.h"
#include "update/updates_screen_controller.h"
#include "update_ui_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ScreenRig : UpdateUiFixture
{
    ShellFixture shell;
    FakePrompter prompter;
    // Declared last so that it is destroyed first, while the prompter and the services it uses
    // still exist.
    std::unique_ptr<UpdatesScreen> screen;

    // An empty origin means the fake server. Files, releases and the installed version have to be
    // set up before the call, because the screen loads at once.
    UpdatesScreen &open(const QString &origin = {}, Json settings = Json::object(),
                        const QString &language = u"fr"_s)
    {
        // The old screen goes before the shell makes new services, so it never outlives the ones
        // it was built on.
        screen.reset();
        ServiceContainer &services = containerFor(shell, origin.isEmpty() ? server.origin() : origin, settings, language);
        UpdatesScreenDeps deps;
        deps.prompter = &prompter;
        deps.service = serviceOptions();
        deps.installer = installerOptions();
        screen = std::make_unique<UpdatesScreen>(services, std::move(deps));
        screen->resize(1024, 900);
        screen->show();
        loaded();
        return *screen;
    }

    // Waits for the list to load, not for a running action; after a click use idle.
    void loaded()
    {
        ASSERT_TRUE(waitUntil([&] { return !screen->controller().isLoading(); }));
        dropReplacedCards();
    }

    // Also waits for the action a click started, such as a download, an install or a deletion.
    void idle()
    {
        ASSERT_TRUE(waitUntil([&] {
            return !screen->controller().isBusy() && !screen->controller().isLoading();
        }));
        dropReplacedCards();
    }

    // The cards a rebuild replaced go at once, so that only those on show are counted.
    static void dropReplacedCards()
    {
        // deleteLater only posts an event, and processing events in the ordinary way can leave it
        // pending. Asking for this type delivers it now, for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settleLayouts();
    }

    // A tooltip wins over the label's own text. A missing label gives a marker text, so it cannot
    // be mistaken for an empty one.
    QString text(const QString &name) const
    {
        auto *label = screen->findChild<QLabel *>(name);
        return label ? label->toolTip().isEmpty() ? label->text() : label->toolTip() : u"<none>"_s;
    }

    // Counts hidden widgets as well, and cards still waiting for deletion, so call loaded or idle
    // first.
    int count(const QString &name) const
    {
        return static_cast<int>(screen->findChildren<QWidget *>(name).size());
    }
};

} // namespace

TEST(UpdatesScreenFormat, SizesAndSubtitles)
{
    struct Case
    {
        qint64 bytes;
        QString text;
    };
    // Below 1024 bytes the size is in o, below 1048576 in whole Ko, above that in Mo with one
    // decimal. 1536 / 1024 = 1.5 rounds to 2, and 1048575 is one byte short of the next unit, so
    // it reads 1024 Ko.
    const Case cases[] = {{0, u"—"_s},           {512, u"512 o"_s},        {1536, u"2 Ko"_s},
                          {1048575, u"1024 Ko"_s}, {50 * 1048576, u"50.0 Mo"_s}, {1572864, u"1.5 Mo"_s}};
    for (const Case &c : cases)
        EXPECT_EQ(UpdatesScreenController::_formatSize(c.bytes), c.text) << c.bytes;

    AppRelease release;
    // An unknown size adds nothing here, unlike _formatSize, which gives a dash for 0.
    EXPECT_EQ(UpdatesScreenController::_subtitle(release), u""_s);
    release.size = 512;
    EXPECT_EQ(UpdatesScreenController::_subtitle(release), u"512 o"_s);
    // Local time is stored as UTC and shown as local again, so the expected day holds in any time
    // zone.
    release.publishedAt = QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::LocalTime).toUTC().toString(Qt::ISODate);
    EXPECT_EQ(UpdatesScreenController::_subtitle(release), u"05/03/2026 · 512 o"_s);
    // A date that cannot be parsed drops out along with its separator; the size stays.
    release.publishedAt = u"yesterday"_s;
    EXPECT_EQ(UpdatesScreenController::_subtitle(release), u"512 o"_s);
}

TEST(UpdatesScreenView, UnreachableServerStillListsTheInstallersOnDisk)
{
    ScreenRig rig;
    rig.writeFile(u"tillo-zanto-1.3.0.exe"_s, "x");
    // Nothing is expected to listen on this loopback port, so the check fails while the folder can
    // still be read.
    UpdatesScreen &screen = rig.open(u"http://127.0.0.1:1"_s);
    // The installed version is shown without its build number: 1.0.0+1 reads 1.0.0.
    EXPECT_EQ(rig.text(u"updates_installed_value"_s), u"1.0.0"_s);
    EXPECT_EQ(rig.text(u"updates_latest_value"_s), u"—"_s);
    EXPECT_EQ(rig.text(u"updates_error_text"_s), u"Impossible de vérifier les mises à jour."_s);
    EXPECT_EQ(rig.text(u"updates_no_releases"_s), u"Aucune version publiée."_s);
    EXPECT_EQ(rig.count(u"updates_artifact_card"_s), 1);
    // Counts are not negative, so a sum of 0 means neither card is there: without an answer the
    // screen claims neither an update nor being up to date.
    EXPECT_EQ(rig.count(u"updates_available_card"_s) + rig.count(u"updates_up_to_date"_s), 0);
    auto *install = screen.findChild<QPushButton *>(u"updates_artifact_install"_s);
    ASSERT_NE(install, nullptr);
    EXPECT_TRUE(install->isEnabled());

    // No digest and no server release: it cannot be verified, so it goes and nothing starts.
    QTest::mouseClick(install, Qt::LeftButton);
    rig.idle();
    EXPECT_EQ(rig.text(u"updates_error_text"_s),
              u"Le fichier téléchargé est incomplet ou corrompu. Téléchargez-le à nouveau."_s);
    // The rejected file leaves the list as well, so it cannot be tried again.
    EXPECT_EQ(rig.count(u"updates_artifact_card"_s), 0);
    EXPECT_TRUE(rig.launcher.started.isEmpty());
}

TEST(UpdatesScreenView, CardsForAnUpdateThePendingInstallerAndTheHistory)
{
    ScreenRig rig;
    // The spaces around the notes are there to show that the card trims them.
    const Json latest = rig.publish(u"2.0.0"_s, 4, false, 60, "  Nouvelle caisse  ");
    rig.setHistory(Json::array({latest, Json{{"version", "1.0.0"}, {"build_number", 1}, {"size", 512}}}));
    UpdatesScreen &screen = rig.open({}, Json{{"update_window_start", "22:00"}, {"update_window_end", "06:00"}});
    EXPECT_EQ(rig.text(u"updates_latest_value"_s), u"2.0.0+4"_s);
    EXPECT_EQ(rig.text(u"updates_window_value"_s), u"22:00 — 06:00"_s);
    EXPECT_EQ(rig.count(u"updates_available_card"_s), 1);
    EXPECT_EQ(rig.text(u"updates_available_notes"_s), u"Nouvelle caisse"_s);
    EXPECT_EQ(rig.text(u"updates_available_subtitle"_s), u"05/03/2026 · 1.5 Mo"_s);
    EXPECT_EQ(rig.text(u"updates_no_downloads"_s), u"Aucun APK téléchargé pour le moment."_s);
    EXPECT_EQ(rig.count(u"updates_release_card"_s), 2);
    // Two releases are listed and one of them is installed, so one button and one badge remain.
    EXPECT_EQ(rig.count(u"updates_release_install"_s), 1) << "the installed version has no install button";
    EXPECT_EQ(rig.count(u"updates_installed_badge"_s), 1);
    // Each release shows a drawn mark (check or download arrow), never a typed symbol.
    const auto marks = screen.findChildren<QLabel *>(u"updates_release_mark"_s);
    ASSERT_EQ(marks.size(), 2);
    for (const QLabel *mark : marks) {
        EXPECT_TRUE(mark->text().isEmpty()) << mark->text().toStdString();
        EXPECT_FALSE(mark->pixmap().isNull());
    }

    // The download succeeds and only the launch is refused, so the file stays: the pending card
    // replaces the available one and the installer is listed among the downloads.
    rig.launcher.succeed = false;
    QTest::mouseClick(screen.findChild<QPushButton *>(u"updates_download_install"_s), Qt::LeftButton);
    rig.idle();
    EXPECT_EQ(rig.launcher.started.size(), 1);
    EXPECT_EQ(rig.text(u"updates_error_text"_s), u"Installation automatique non disponible sur cet appareil."_s);
    EXPECT_EQ(rig.count(u"updates_pending_card"_s), 1);
    EXPECT_EQ(rig.count(u"updates_available_card"_s), 0);
    EXPECT_EQ(rig.count(u"updates_artifact_card"_s), 1);
    EXPECT_EQ(rig.text(u"updates_artifact_subtitle"_s), u"05/03/2026 · 1.5 Mo"_s);

    // The second try starts from the file already on disk. started also counts the refused launch,
    // hence 2 at the end.
    rig.launcher.succeed = true;
    QTest::mouseClick(screen.findChild<QPushButton *>(u"updates_install_now"_s), Qt::LeftButton);
    // Waits on the quit counter because a successful launch ends in a request to quit.
    ASSERT_TRUE(waitUntil([&] { return rig.quits == 1; }));
    EXPECT_EQ(rig.launcher.started.size(), 2);
}

TEST(UpdatesScreenView, UpToDateAndAReleaseWithoutDigest)
{
    ScreenRig rig;
    // Matches the release published next, version and build alike, so the screen has nothing newer
    // to offer.
    rig.installed = u"2.0.0+4"_s;
    Json latest = rig.publish(u"2.0.0"_s, 4);
    Json older = rig.publish(u"1.9.0"_s, 0);
    older["sha256"] = "";
    // Publishing 1.9.0 made it the latest release; this puts 2.0.0 back.
    rig.server.setJson(u"/api/v1/apps/zanto/windows/update"_s, latest);
    rig.setHistory(Json::array({latest, older}));
    UpdatesScreen &screen = rig.open();
    EXPECT_EQ(rig.text(u"updates_up_to_date_text"_s), u"Votre application est à jour."_s);
    // 2.0.0 is installed and has no button, so the one found belongs to 1.9.0.
    ASSERT_EQ(rig.count(u"updates_release_install"_s), 1);
    QTest::mouseClick(screen.findChild<QPushButton *>(u"updates_release_install"_s), Qt::LeftButton);
    rig.idle();
    EXPECT_EQ(rig.text(u"updates_error_text"_s), u"SHA-256 mismatch"_s);
    // The digest is checked before the launch, so a mismatch never reaches the launcher.
    EXPECT_TRUE(rig.launcher.started.isEmpty());
}

TEST(UpdatesScreenView, AnInstallerWithoutSidecarTakesTheServersReleaseAndDigest)
{
    ScreenRig rig;
    const Json latest = rig.publish(u"2.0.0"_s, 0);
    rig.setHistory(Json::array({latest}));
    // The same bytes the server announces, left on disk under an older naming.
    const QByteArray bytes = "installer 2.0.0" + QByteArray(3 * 1048576 / 2, 'q');
    // The content repeats byte for byte what publish served for 2.0.0; one byte more or less would
    // change the digest and the install would be refused.
    rig.writeFile(u"tillo-zanto-update-2.0.0.exe"_s, bytes);
    UpdatesScreen &screen = rig.open();
    // Nothing was downloaded in this test: the version found in the file name is matched with the
    // server's release.
    EXPECT_EQ(rig.count(u"updates_pending_card"_s), 1);
    rig.launcher.succeed = true;
    QTest::mouseClick(screen.findChild<QPushButton *>(u"updates_install_now"_s), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rig.quits == 1; }));
    // The file is started under the name it already had, neither renamed nor fetched again.
    EXPECT_EQ(rig.launcher.started, QStringList{rig.dir.filePath(u"tillo-zanto-update-2.0.0.exe"_s)});
}

TEST(UpdatesScreenView, DeletingAsksFirst)
{
    ScreenRig rig;
    // Without a release from the server, the cards come from the folder alone.
    rig.server.setAnswer(u"/api/v1/apps/zanto/windows/update"_s, 404, "");
    rig.writeFile(u"tillo-zanto-1.3.0.exe"_s, "x");
    // The rest of a broken download; deleting the installer has to take it along.
    rig.writeFile(u"tillo-zanto-1.3.0.exe.part"_s, "p");
    UpdatesScreen &screen = rig.open();
    auto *remove = screen.findChild<QToolButton *>(u"updates_artifact_delete"_s);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), u"Supprimer"_s);
    EXPECT_EQ(remove->accessibleName(), u"Supprimer"_s);

    // The answer is set before the click, because the prompter replies without waiting for anyone.
    rig.prompter.confirmAnswers = {false};
    QTest::mouseClick(remove, Qt::LeftButton);
    rig.idle();
    ASSERT_EQ(rig.prompter.confirms.size(), 1u);
    EXPECT_EQ(rig.prompter.confirms[0].title, u"Supprimer ce téléchargement ?"_s);
    EXPECT_EQ(rig.prompter.confirms[0].message,
              u"Le fichier sera supprimé de l’appareil. Vous pourrez le télécharger à nouveau."_s);
    EXPECT_EQ(rig.prompter.confirms[0].confirmText, u"Supprimer"_s);
    EXPECT_EQ(rig.prompter.confirms[0].cancelText, u"Annuler"_s);
    // A refusal leaves the file where it was.
    EXPECT_TRUE(QFile::exists(rig.dir.filePath(u"tillo-zanto-1.3.0.exe"_s)));

    rig.prompter.confirmAnswers = {true};
    // Looked up again, because idle may have destroyed the first button together with its replaced
    // card.
    QTest::mouseClick(screen.findChild<QToolButton *>(u"updates_artifact_delete"_s), Qt::LeftButton);
    // The card disappears only after the files are gone and the list is rebuilt, so the disk is
    // checked after this wait.
    ASSERT_TRUE(waitUntil([&] { return rig.count(u"updates_artifact_card"_s) == 0; }));
    EXPECT_FALSE(QFile::exists(rig.dir.filePath(u"tillo-zanto-1.3.0.exe"_s)));
    EXPECT_FALSE(QFile::exists(rig.dir.filePath(u"tillo-zanto-1.3.0.exe.part"_s)));
    EXPECT_EQ(rig.text(u"updates_no_downloads"_s), u"Aucun APK téléchargé pour le moment."_s);
}
