#include "support/screenshots.h"
#include "ui/kit/buttons.h"
#include "ui/kit/main_window.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/plain_label.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

bool mentions(const QStringList &problems, const QString &needle)
{
    for (const QString &problem : problems)
        if (problem.contains(needle))
            return true;
    return false;
}

QString joined(const QStringList &problems)
{
    return problems.join(u'\n');
}

} // namespace

TEST(ScreenshotCheck, AWidgetThatFitsGivesFourPicturesAndNoProblem)
{
    QStringList languages;
    QList<Qt::LayoutDirection> directions;
    const QStringList problems = renderScreenshots(u"check_fits"_s, [&]() -> QWidget * {
        languages << screenshotLanguage();
        directions << QGuiApplication::layoutDirection();
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->addWidget(PlainLabel::create(u"Une phrase assez longue pour passer à la ligne "
                                             u"quand l'écran est étroit, sans rien perdre."_s));
        layout->addWidget(Buttons::filled(u"Valider"_s));
        layout->addStretch(1);
        return column;
    });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
    EXPECT_EQ(languages, (QStringList{u"fr"_s, u"fr"_s, u"ar"_s, u"ar"_s}));
    EXPECT_EQ(directions, (QList<Qt::LayoutDirection>{Qt::LeftToRight, Qt::LeftToRight,
                                                     Qt::RightToLeft, Qt::RightToLeft}));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight) << "restored after the run";
    for (const QString &suffix : {u"fr_landscape"_s, u"fr_portrait"_s, u"ar_landscape"_s,
                                  u"ar_portrait"_s}) {
        const QImage picture(screenshotDirectory() + u"/check_fits_"_s + suffix + u".png"_s);
        ASSERT_FALSE(picture.isNull()) << suffix.toStdString();
        EXPECT_EQ(picture.size(), suffix.endsWith(u"landscape") ? QSize(1366, 768) : QSize(768, 1366));
    }
}

TEST(ScreenshotCheck, CutTextsOverflowAndSmallTargetsAreReported)
{
    const QStringList problems = renderScreenshots(u"check_faults"_s, []() -> QWidget * {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        QLabel *wrapped = PlainLabel::create(u"Ce message passe sur plusieurs lignes et n'a "
                                             u"qu'une seule ligne de hauteur pour s'afficher."_s,
                                             column, u"cutWrapped"_s);
        wrapped->setFixedSize(200, wrapped->fontMetrics().height());
        layout->addWidget(wrapped);
        QLabel *single = PlainLabel::create(u"Une ligne bien trop longue pour sa boîte"_s, column,
                                            u"cutSingle"_s);
        single->setWordWrap(false);
        single->setFixedWidth(60);
        layout->addWidget(single);
        QPushButton *narrow = Buttons::filled(u"Réimprimer le ticket de caisse"_s, column,
                                              u"cutButton"_s);
        narrow->setFixedWidth(80);
        layout->addWidget(narrow);
        auto *tiny = new QToolButton(column);
        tiny->setObjectName(u"tinyTarget"_s);
        tiny->setStyleSheet(u"min-width: 20px; min-height: 20px;"_s);
        tiny->setFixedSize(20, 20);
        layout->addWidget(tiny);
        auto *compact = new QToolButton(column);
        compact->setObjectName(u"compactClose"_s);
        compact->setProperty("compactTarget", true);
        compact->setFixedSize(32, 32);
        layout->addWidget(compact);
        auto *wide = new QWidget(column);
        wide->setObjectName(u"tooWide"_s);
        wide->setMinimumWidth(1000);
        layout->addWidget(wide);
        layout->addStretch(1);
        return column;
    });
    for (const QString &name : {u"cutWrapped"_s, u"cutSingle"_s, u"cutButton"_s, u"tinyTarget"_s})
        EXPECT_TRUE(mentions(problems, name)) << name.toStdString() << "\n"
                                              << joined(problems).toStdString();
    EXPECT_FALSE(mentions(problems, u"compactClose (QToolButton) \"\" is too small"_s)) << joined(problems).toStdString();
    // Portrait is 768 px wide: only there does the 1000 px widget stick out.
    EXPECT_TRUE(mentions(problems, u"fr portrait:"_s) && mentions(problems, u"ar portrait:"_s));
    EXPECT_TRUE(std::any_of(problems.cbegin(), problems.cend(), [](const QString &p) {
        return p.contains(u"portrait") && (p.contains(u"tooWide") || p.contains(u"window needs"));
    })) << joined(problems).toStdString();
}

TEST(ScreenshotCheck, AnOverlayOpensOverTheWindowItIsBuiltOn)
{
    bool opened = false;
    const QStringList problems = renderScreenshots(
        u"check_overlay"_s, [&](MainWindow &window) -> QWidget * {
            auto *dialog = new OverlayDialog(&window);
            dialog->setTitle(u"Titre"_s);
            dialog->contentLayout()->addWidget(PlainLabel::create(u"Contenu du dialogue"_s));
            dialog->addButton(u"Fermer"_s, Buttons::Variant::Filled, OverlayDialog::Rejected);
            QMetaObject::invokeMethod(dialog, [&opened, dialog] { opened = dialog->isOpen(); },
                                      Qt::QueuedConnection);
            return dialog;
        });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
    EXPECT_TRUE(opened);
}
