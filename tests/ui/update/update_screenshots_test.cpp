#include "core/detached.h"
#include "ui/language_direction.h"
#include "ui/main_window.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/update/update_banner.h"
#include "ui/update/update_details_dialog.h"
#include "ui/update/updates_screen.h"
#include "ui/update_gate.h"
#include "update/updates_screen_controller.h"
#include "update_ui_fixture.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString outputFolder()
{
    const QString build = qEnvironmentVariable("ZANTO_BUILD_DIR", QDir::currentPath());
    const QString folder = QDir(build).filePath(u"screenshots"_s);
    QDir().mkpath(folder);
    return folder;
}

struct Shape
{
    const char *name;
    QSize size;
};

const Shape kShapes[] = {{"landscape", QSize(1366, 768)}, {"portrait", QSize(768, 1366)}};

void save(QWidget &window, const QString &name)
{
    QTest::qWait(30);
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(QDir(outputFolder()).filePath(name + u".png"_s)));
}

class UpdateScreenshots : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        Theme::apply(*qApp);
        LanguageDirection::apply(GetParam() == u"ar"_s ? Qt::RightToLeft : Qt::LeftToRight);
    }
    void TearDown() override { LanguageDirection::apply(Qt::LeftToRight); }
};

// The gate over a blank page, settled on a release; urgent or not.
void shootGate(const QString &language, bool urgent)
{
    for (const Shape &shape : kShapes) {
        UpdateUiFixture rig;
        rig.publish(u"2.4.0"_s, 118, urgent, 45);
        MainWindow window;
        window.resize(shape.size);
        auto *page = new QLabel;
        page->setStyleSheet(u"background: #F5F5F5;"_s);
        auto *gate = new UpdateGate(page, rig.server.origin(), false, nullptr, rig.gateOptions());
        gate->setLanguage(language);
        window.setCentralWidget(gate);
        window.show();
        auto &controller = gate->controller();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return controller.showsBanner() && !controller.isChecking() && !controller.isDownloading();
        }, 10000));
        const QString prefix = u"update_banner_"_s + (urgent ? u"urgent_"_s : u"ready_"_s) + language
            + u'_' + QString::fromLatin1(shape.name);
        EXPECT_LE(gate->banner()->geometry().right(), shape.size.width());
        save(window, prefix);

        if (urgent) {
            runDetached(gate->openDetails());
            ASSERT_TRUE(QTest::qWaitFor([&] { return window.findChild<UpdateDetailsDialog *>() != nullptr; }, 5000));
            save(window, u"update_details_"_s + language + u'_' + QString::fromLatin1(shape.name));
        }
    }
}

} // namespace

TEST_P(UpdateScreenshots, BannerAndDetails)
{
    shootGate(GetParam(), false);
    shootGate(GetParam(), true);
}

TEST_P(UpdateScreenshots, UpdatesScreen)
{
    const QString language = GetParam();
    for (const Shape &shape : kShapes) {
        UpdateUiFixture rig;
        const Json latest = rig.publish(u"2.4.0"_s, 118, false, 60, "Paiement mixte plus rapide. Tickets arabes corrigés.");
        rig.setHistory(Json::array({latest,
                                    Json{{"version", "1.0.0"}, {"build_number", 1}, {"size", 48 * 1048576},
                                         {"published_at", "2026-01-12T09:30:00"}, {"notes", "Première version."}}}));
        rig.writeFile(u"tillo-zanto-1.9.0.exe"_s, QByteArray(1536, 'x'));
        MainWindow window;
        window.resize(shape.size);
        window.show();
        auto *screen = new UpdatesScreen(rig.server.origin(), UpdateLabels::of(language),
                                         Json{{"update_window_start", "22:00"}, {"update_window_end", "06:00"}},
                                         nullptr, rig.serviceOptions(), rig.installerOptions());
        window.navigator()->push(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->controller().isLoading(); }, 10000));
        save(window, u"updates_screen_"_s + language + u'_' + QString::fromLatin1(shape.name));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, UpdateScreenshots, ::testing::Values(u"fr"_s, u"ar"_s),
                         [](const auto &info) { return info.param.toStdString(); });
