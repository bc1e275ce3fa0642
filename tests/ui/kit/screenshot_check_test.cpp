#include "support/screenshots.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/main_window.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/kit/plain_label.h"

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include <gtest/gtest.h>

#include <functional>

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

namespace {

// Keeps a button at the lower trailing corner of its parent, over whatever the layout put there.
class FloatingCorner final : public QObject
{
public:
    FloatingCorner(QWidget *button, QObject *parent) : QObject(parent), _button(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *page = static_cast<QWidget *>(watched);
            const QSize size = _button->sizeHint();
            const int x = page->isRightToLeft() ? 16 : page->width() - 16 - size.width();
            _button->setGeometry(x, page->height() - 16 - size.height(), size.width(), size.height());
            _button->raise();
        }
        return false;
    }

private:
    QWidget *_button;
};

// A page holding a list of rows that fills it and, over the list's lower corner, a button placed
// by hand; spacing is the room the list leaves after its last row.
QWidget *listUnderAFloatingButton(int spacing)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *area = new QScrollArea(page);
    area->setObjectName(u"rows"_s);
    area->setWidgetResizable(true);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    for (int i = 0; i < 40; ++i) {
        auto *row = new QWidget(body);
        auto *line = new QHBoxLayout(row);
        line->addWidget(PlainLabel::create(u"Commande %1"_s.arg(i), row, u"row_text"_s), 1);
        line->addWidget(Buttons::outlined(u"Encaisser"_s, row, u"row_settle"_s));
        column->addWidget(row);
    }
    column->addSpacing(spacing);
    area->setWidget(body);
    layout->addWidget(area);
    auto *floating = Buttons::filled(u"Nouvelle commande"_s, page, u"floating"_s);
    page->installEventFilter(new FloatingCorner(floating, page));
    return page;
}

} // namespace

// Each kind of fault the check must name, alone on an otherwise sound screen.
TEST(ScreenshotCheck, EachKindOfFaultIsNamed)
{
    struct Case
    {
        const char *kind;
        std::function<QWidget *()> make;
        QString expected;
    };
    const Case cases[] = {
        {"a widget past the window",
         [] {
             auto *page = new QWidget;
             auto *layout = new QVBoxLayout(page);
             layout->addWidget(PlainLabel::create(u"Total"_s, page));
             layout->addStretch(1);
             // Placed by hand below the bottom edge, as a button pushed out by its neighbours.
             auto *out = Buttons::filled(u"Connexion"_s, page, u"pastTheEdge"_s);
             out->setGeometry(20, 2000, 200, 48);
             return page;
         },
         u"pastTheEdge (QPushButton) runs past the window"_s},
        {"a floating control over the last rows",
         [] { return listUnderAFloatingButton(0); },
         u"floating (QPushButton) covers"_s},
        {"text over text",
         [] {
             auto *page = new QWidget;
             auto *name = PlainLabel::create(u"Tajine aux pruneaux"_s, page, u"itemName"_s);
             name->setWordWrap(false);
             name->setGeometry(20, 20, 300, 30);
             auto *price = PlainLabel::create(u"190,00"_s, page, u"itemPrice"_s);
             price->setWordWrap(false);
             price->setGeometry(120, 20, 200, 30);
             return page;
         },
         u"text over text"_s},
        {"text too small to read",
         [] {
             auto *page = new QWidget;
             auto *layout = new QVBoxLayout(page);
             QLabel *small = PlainLabel::create(u"En attente"_s, page, u"tinyText"_s);
             small->setStyleSheet(u"font-size: 11px;"_s);
             layout->addWidget(small);
             layout->addStretch(1);
             return page;
         },
         u"is drawn at 11 px"_s},
        {"a warning of Qt",
         [] {
             auto *page = new QWidget;
             auto *layout = new QVBoxLayout(page);
             QLabel *label = PlainLabel::create(u"Détail"_s, page);
             // The fault of a font set by pixels scaled by its (absent) point size.
             QFont font = label->font();
             font.setPointSizeF(font.pointSizeF() * 0.85);
             layout->addWidget(label);
             layout->addStretch(1);
             return page;
         },
         u"Qt warned: QFont::setPointSizeF"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QStringList problems = renderScreenshots(u"check_kind"_s, c.make);
        EXPECT_TRUE(mentions(problems, c.expected)) << joined(problems).toStdString();
    }
}

TEST(ScreenshotCheck, AListThatLeavesRoomForTheFloatingButtonPasses)
{
    const QStringList problems =
        renderScreenshots(u"check_floating_room"_s, [] { return listUnderAFloatingButton(120); });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
}

TEST(ScreenshotCheck, APageIsShownPushedWithItsBackControlWhenAsked)
{
    QList<bool> backShown;
    ScreenshotOptions options;
    options.pushed = true;
    options.settle = [&](QWidget *shown) {
        auto *back = shown->findChild<QToolButton *>(u"appBarBack"_s);
        backShown << (back && back->isVisible());
    };
    const QStringList problems = renderScreenshots(
        u"check_pushed"_s,
        [] {
            auto *page = new Page;
            auto *layout = new QVBoxLayout(page);
            layout->addWidget(new AppBar(u"Journal"_s, page));
            layout->addStretch(1);
            return static_cast<QWidget *>(page);
        },
        options);
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
    EXPECT_EQ(backShown, (QList<bool>{true, true, true, true}));
}
