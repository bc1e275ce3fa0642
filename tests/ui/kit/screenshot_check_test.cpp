// ctest-cost: 45
#include "i18n/app_strings.h"
#include "support/wait_until.h"
#include "support/printer_notice.h"
#include "support/screenshots.h"
#include "ui/kit/app_bar.h"
#include "ui/kit/buttons.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QItemDelegate>
#include <QTest>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Looks for the needle inside one problem at a time. Two calls joined by && may be met by two
// different problems, so tests that need both words in the same problem use any_of instead.
bool mentions(const QStringList &problems, const QString &needle)
{
    for (const QString &problem : problems)
        if (problem.contains(needle))
            return true;
    return false;
}

// Puts one problem on each line, for the message of a failed expectation.
QString joined(const QStringList &problems)
{
    return problems.join(u'\n');
}

} // namespace

// Records the language and direction seen by each call of the builder, which shows that both are
// set before the widget is built and that a new widget is built for each shot.
TEST(ScreenshotCheck, AWidgetThatFitsGivesAPictureForEachTillScreenAndNoProblem)
{
    QStringList languages;
    QList<Qt::LayoutDirection> directions;
    const QStringList problems = renderScreenshots(u"check_fits"_s, [&]() -> QWidget * {
        languages << screenshotLanguage();
        directions << QGuiApplication::layoutDirection();
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        // Long enough to wrap on the narrow screens, which must not count as a cut text.
        layout->addWidget(PlainLabel::create(u"Une phrase assez longue pour passer à la ligne "
                                             u"quand l'écran est étroit, sans rien perdre."_s));
        layout->addWidget(Buttons::filled(u"Valider"_s));
        layout->addStretch(1);
        return column;
    });
    EXPECT_TRUE(problems.isEmpty()) << joined(problems).toStdString();
    // Four screens in French, then the same four in Arabic, make eight builds in this order.
    // Adding a screen or a language means changing these lists and the table of forms below.
    const QStringList fr(4, u"fr"_s);
    const QStringList ar(4, u"ar"_s);
    EXPECT_EQ(languages, fr + ar);
    const QList<Qt::LayoutDirection> ltr(4, Qt::LeftToRight);
    const QList<Qt::LayoutDirection> rtl(4, Qt::RightToLeft);
    EXPECT_EQ(directions, ltr + rtl);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight) << "restored after the run";
    const std::pair<QString, QSize> forms[] = {{u"landscape"_s, QSize(1366, 768)},
                                               {u"landscape_1024"_s, QSize(1024, 768)},
                                               {u"portrait"_s, QSize(768, 1366)},
                                               {u"portrait_800"_s, QSize(800, 1280)}};
    for (const QString &language : {u"fr"_s, u"ar"_s}) {
        for (const auto &[form, size] : forms) {
            // The name joins the run, the language and the form, as in
            // check_fits_fr_portrait_800.png.
            const QString file = u"check_fits_"_s + language + u'_' + form;
            const QImage picture(screenshotDirectory() + u'/' + file + u".png"_s);
            // A missing or unreadable file loads as a null image, which stops the test here before
            // its size is compared.
            ASSERT_FALSE(picture.isNull()) << file.toStdString();
            EXPECT_EQ(picture.size(), size) << file.toStdString();
        }
    }
}

// Puts several faults on one page and tells them apart by object name, so each widget needs a name
// of its own that the problems can be searched for.
TEST(ScreenshotCheck, CutTextsOverflowAndSmallTargetsAreReported)
{
    const QStringList problems = renderScreenshots(u"check_faults"_s, []() -> QWidget * {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        QLabel *wrapped = PlainLabel::create(u"Ce message passe sur plusieurs lignes et n'a "
                                             u"qu'une seule ligne de hauteur pour s'afficher."_s,
                                             column, u"cutWrapped"_s);
        // One line of height for a text that needs several at 200 px wide, so its lower lines are
        // cut.
        wrapped->setFixedSize(200, wrapped->fontMetrics().height());
        layout->addWidget(wrapped);
        QLabel *single = PlainLabel::create(u"Une ligne bien trop longue pour sa boîte"_s, column,
                                            u"cutSingle"_s);
        // Without wrapping, the text cannot go on to a second line and must run past its 60 px.
        single->setWordWrap(false);
        single->setFixedWidth(60);
        layout->addWidget(single);
        QPushButton *narrow = Buttons::filled(u"Réimprimer le ticket de caisse"_s, column,
                                              u"cutButton"_s);
        narrow->setFixedWidth(80);
        layout->addWidget(narrow);
        auto *tiny = new QToolButton(column);
        tiny->setObjectName(u"tinyTarget"_s);
        // A widget's own style sheet wins over the application's, so a larger minimum set there
        // cannot stretch this target back to a proper size.
        tiny->setStyleSheet(u"min-width: 20px; min-height: 20px;"_s);
        tiny->setFixedSize(20, 20);
        layout->addWidget(tiny);
        auto *compact = new QToolButton(column);
        compact->setObjectName(u"compactClose"_s);
        // The property marks a target that is small on purpose. The test expects no size report
        // for it, while the unmarked 20 px button above must be reported.
        compact->setProperty("compactTarget", true);
        compact->setFixedSize(32, 32);
        layout->addWidget(compact);
        auto *wide = new QWidget(column);
        wide->setObjectName(u"tooWide"_s);
        // Leaves 24 px for the layout's margins on the 1024 px screen; a wider minimum would stick
        // out there too and break the landscape expectation below.
        wide->setMinimumWidth(1000);
        layout->addWidget(wide);
        layout->addStretch(1);
        return column;
    });
    for (const QString &name : {u"cutWrapped"_s, u"cutSingle"_s, u"cutButton"_s, u"tinyTarget"_s})
        EXPECT_TRUE(mentions(problems, name)) << name.toStdString() << "\n"
                                              << joined(problems).toStdString();
    // The quotes are empty because the button has no text. The needle spells out the size fault,
    // so another kind of report on this button would not fail the line.
    EXPECT_FALSE(mentions(problems, u"compactClose (QToolButton) \"\" is too small"_s)) << joined(problems).toStdString();
    // The portraits are 768 and 800 px wide, the small landscape 1024: only there does the 1000 px
    // widget stick out.
    for (const QString &shot : {u"fr portrait 768x1366:"_s, u"ar portrait 800x1280:"_s})
        EXPECT_TRUE(mentions(problems, shot)) << shot.toStdString() << "\n" << joined(problems).toStdString();
    // Both words have to stand in the same problem, since the shot and the widget are named
    // together; each of them may well appear in separate problems.
    EXPECT_FALSE(std::any_of(problems.cbegin(), problems.cend(), [](const QString &p) {
        return p.contains(u"landscape 1024x768") && p.contains(u"tooWide");
    })) << joined(problems).toStdString();
    // The overflow may be told in two ways: the widget sticks out, or its minimum width asks for
    // more window than the screen has. Either will do.
    EXPECT_TRUE(std::any_of(problems.cbegin(), problems.cend(), [](const QString &p) {
        return p.contains(u"portrait") && (p.contains(u"tooWide") || p.contains(u"window needs"));
    })) << joined(problems).toStdString();
}

// Uses the form of renderScreenshots whose builder receives the window, because an overlay has to
// be built on the window it covers.
TEST(ScreenshotCheck, AnOverlayOpensOverTheWindowItIsBuiltOn)
{
    bool opened = false;
    const QStringList problems = renderScreenshots(
        u"check_overlay"_s, [&](MainWindow &window) -> QWidget * {
            auto *dialog = new OverlayDialog(&window);
            dialog->setTitle(u"Titre"_s);
            dialog->contentLayout()->addWidget(PlainLabel::create(u"Contenu du dialogue"_s));
            dialog->addButton(u"Fermer"_s, Buttons::Variant::Filled, OverlayDialog::Rejected);
            // The builder does not open the dialog itself, so asking right away would be too
            // early. The queued call runs once the event loop turns, after the builder has
            // returned, and is dropped if the dialog is gone by then. Each run overwrites the
            // flag, so the last one counts.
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
    // The parent owns the filter, while the button is merely pointed to. Both hang on the same
    // page here, so neither is used after the page goes.
    FloatingCorner(QWidget *button, QObject *parent) : QObject(parent), _button(button) {}

protected:
    // Places the button again whenever the watched page is shown or resized, as no layout does it.
    // The cast relies on the filter being installed on widgets alone.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto *page = static_cast<QWidget *>(watched);
            const QSize size = _button->sizeHint();
            // On a page 1024 px wide, a button 200 px wide starts at 1024 - 16 - 200 = 808, or at
            // 16 when the page runs right to left.
            const int x = page->isRightToLeft() ? 16 : page->width() - 16 - size.width();
            _button->setGeometry(x, page->height() - 16 - size.height(), size.width(), size.height());
            // Keeps the button above the list, which shares the page with it.
            _button->raise();
        }
        // The page still has to handle its own resize and show events, so the filter does not
        // swallow them.
        return false;
    }

private:
    QWidget *_button;
};

// A page holding a list of rows that fills it and, over the list's lower corner, a button placed
// by hand; spacing is the room the list leaves after its last row.
QWidget *listUnderAFloatingButton(int spacing, int rows = 40)
{
    // The number of rows decides the case: 40 run on under the button and have to scroll, while 3
    // end well above it.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *area = new QScrollArea(page);
    area->setObjectName(u"rows"_s);
    area->setWidgetResizable(true);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    for (int i = 0; i < rows; ++i) {
        auto *row = new QWidget(body);
        auto *line = new QHBoxLayout(row);
        // The stretch on the text pushes each row's button to the trailing end, the side where the
        // floating button lies, so it is row_settle that gets covered.
        line->addWidget(PlainLabel::create(u"Commande %1"_s.arg(i), row, u"row_text"_s), 1);
        line->addWidget(Buttons::outlined(u"Encaisser"_s, row, u"row_settle"_s));
        column->addWidget(row);
    }
    // Belongs to the scrolled content, so it lengthens the scroll and lets the last row rise above
    // the floating button. It does nothing for the rows under the button at the top of the scroll.
    column->addSpacing(spacing);
    // Takes up the spare height when there are few rows, so they stay at the top instead of
    // spreading down to the button.
    column->addStretch(1);
    area->setWidget(body);
    layout->addWidget(area);
    // Left out of the layout on purpose: the filter alone places it.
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
        // Part of a problem's text, enough to tell this kind of fault from the others.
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
             // The tallest screen is 1366 px high, so a top edge at 2000 lies below the window in
             // each shot.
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
             // Both labels are placed by hand on the same line: this one spans x 20 to 319 and the
             // price 120 to 319, so the boxes share 200 px.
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
             // Qt reports a point size of -1 for a font sized in pixels, so this asks for -0.85,
             // which Qt refuses with the warning looked for.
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
        // Other problems on the same screen do not fail a case; the expected one just has to be
        // among them.
        EXPECT_TRUE(mentions(problems, c.expected)) << joined(problems).toStdString();
    }
}

// Room after the last row lets the last card scroll clear, but the button still covers the cards
// it lies over as the screen opens: staff cannot reach those.
TEST(ScreenshotCheck, AFloatingControlOverAnyCardOrControlIsReported)
{
    // The 120 px after the last row let it scroll clear of the button, so the report must name the
    // rows covered at the start and must not speak of the end of the list.
    const QStringList covering =
        renderScreenshots(u"check_floating_room"_s, [] { return listUnderAFloatingButton(120, 40); });
    EXPECT_TRUE(mentions(covering, u"floating (QPushButton) covers"_s) && mentions(covering, u"row_settle"_s))
        << joined(covering).toStdString();
    EXPECT_FALSE(mentions(covering, u"at the end of"_s)) << joined(covering).toStdString();

    // Three rows leave the lower corner empty, so the same floating button is no fault.
    const QStringList clear =
        renderScreenshots(u"check_floating_clear"_s, [] { return listUnderAFloatingButton(0, 3); });
    EXPECT_TRUE(clear.isEmpty()) << joined(clear).toStdString();
}

namespace {

// Paints a price cut to its box, as a tile that draws its own texts does.
class PaintedPrice final : public QWidget
{
public:
    // The box is fixed at 70 px, too narrow for the whole price, so the text is shortened on each
    // screen.
    explicit PaintedPrice(QWidget *parent) : QWidget(parent)
    {
        setObjectName(u"paintedPrice"_s);
        setFixedSize(70, 40);
    }

protected:
    // There is no label whose text could be examined here: the shortened price exists only as it
    // is painted.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(u"1 380,00 MAD"_s, Qt::ElideRight, width()));
    }
};

// Lets a case name just the widgets that matter; the stretch added after them keeps them at the
// top of the page.
QWidget *pageWith(const std::function<void(QWidget *, QVBoxLayout *)> &fill)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    fill(page, layout);
    layout->addStretch(1);
    return page;
}

// A tappable line that holds its texts as widgets of its own, as a card's order line does.
class TapLine final : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

protected:
    // The base class leaves painting to its subclasses, so this has to exist. It draws nothing
    // because the child labels show the texts.
    void paintEvent(QPaintEvent *) override {}
};

// The label is returned without being put in a layout, so the caller either adds it to one or sets
// its place by hand.
QLabel *narrowElided(QWidget *page, const QString &text, const QString &name)
{
    PlainLabel *label = PlainLabel::create(text, page, name);
    label->setElideMode(Qt::ElideRight);
    label->setFixedWidth(90);
    return label;
}

} // namespace

// A text the code shortened is cut, however it was shortened, unless its whole text is shown on
// the same screen; a text that ends with an ellipsis as written is whole.
TEST(ScreenshotCheck, TextsShortenedByTheCodeAreCutUnlessShownWholeElsewhere)
{
    struct Case
    {
        const char *kind;
        std::function<QWidget *()> make;
        QString name;
        // Whether the named widget must be reported; false means that its name may not appear in
        // any problem.
        bool cut;
    };
    const Case cases[] = {
        {"an eliding label",
         [] { return pageWith([](QWidget *page, QVBoxLayout *layout) {
              layout->addWidget(narrowElided(page, u"Terrasse panoramique"_s, u"roomName"_s), 0, Qt::AlignLeading);
          }); },
         u"roomName"_s, true},
        {"an eliding label whose whole text another label shows",
         [] { return pageWith([](QWidget *page, QVBoxLayout *layout) {
              layout->addWidget(narrowElided(page, u"Terrasse panoramique"_s, u"roomName"_s), 0, Qt::AlignLeading);
              // The title holds the room's name inside a longer text, so the whole name counts as
              // shown even though no label's text equals it.
              layout->addWidget(PlainLabel::create(u"Salle : Terrasse panoramique"_s, page, u"roomTitle"_s));
          }); },
         u"roomName"_s, false},
        {"an eliding label drawn in a button whose tooltip holds the whole",
         [] { return pageWith([](QWidget *page, QVBoxLayout *layout) {
              auto *line = new TapLine(page);
              // The whole name is not drawn anywhere on this screen; the tooltip of the button
              // around the label is what makes the shortening acceptable.
              line->setToolTip(u"Terrasse panoramique"_s);
              line->setAccessibleName(line->toolTip());
              line->setFixedSize(120, 48);
              // Placed by hand because the button has no layout: 15 + 90 = 105 keeps the label
              // inside the button's 120 px.
              narrowElided(line, u"Terrasse panoramique"_s, u"roomName"_s)->setGeometry(15, 9, 90, 30);
              layout->addWidget(line, 0, Qt::AlignLeading);
          }); },
         u"roomName"_s, false},
        {"a wrapping label marked elided that does not fit",
         [] { return pageWith([](QWidget *page, QVBoxLayout *layout) {
              PlainLabel *address = PlainLabel::create(
                  u"12 rue des Orangers, résidence Al Andalous, immeuble B, 3e étage, appartement 14, "
                  u"Maârif, Casablanca, près de la pharmacie du rond-point"_s, page, u"deliveryAddress"_s);
              address->setFixedWidth(180);
              // Room for two lines and 2 px more, while the address needs more lines than that at
              // 180 px wide.
              address->setMaximumHeight(address->fontMetrics().lineSpacing() * 2 + 2);
              // Sets the mark without an elide mode, so the label goes on wrapping and loses its
              // lower lines. The mark alone must not excuse the cut.
              address->setProperty("elided", true);
              layout->addWidget(address, 0, Qt::AlignLeading);
          }); },
         u"deliveryAddress"_s, true},
        {"a label set to a text the code elided, the whole kept as its accessible name",
         [] { return pageWith([](QWidget *page, QVBoxLayout *layout) {
              auto *total = new QLabel(page);
              total->setObjectName(u"bigTotal"_s);
              total->setAccessibleName(u"12 345 678,90 MAD"_s);
              total->setFixedWidth(80);
              // The label is given a text that is already short and fits its 80 px, so measuring
              // it would find nothing wrong. The whole amount is left in the accessible name,
              // which is not on the screen and does not count as showing it.
              total->setText(total->fontMetrics().elidedText(total->accessibleName(), Qt::ElideRight, 80));
              layout->addWidget(total, 0, Qt::AlignLeading);
          }); },
         u"bigTotal"_s, true},
        {"a price a widget paints cut to its box",
         [] { return pageWith([](QWidget *page, QVBoxLayout *layout) { layout->addWidget(new PaintedPrice(page)); }); },
         u"paintedPrice"_s, true},
        {"a text that ends with an ellipsis as written",
         [] { return pageWith([](QWidget *page, QVBoxLayout *layout) {
              // Takes the French text in the Arabic shots as well, so the case does not depend on
              // the language.
              layout->addWidget(PlainLabel::create(AppStrings::of(u"fr"_s).testing(), page, u"testing"_s));
          }); },
         u"testing"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const QStringList problems = renderScreenshots(u"check_elided"_s, c.make);
        // Works both ways: a cut text has to be named, and a text that is whole or shown whole
        // elsewhere must not be.
        EXPECT_EQ(mentions(problems, c.name), c.cut) << joined(problems).toStdString();
        if (c.cut) {
            // Counts the problems that hold the name. More than one per shot would mean the same
            // cut told twice, fewer that some screen missed it.
            EXPECT_EQ(problems.filter(c.name).size(), int(screenshotShots().size()))
                << "one report per shot\n" << joined(problems).toStdString();
        }
    }
}

// The back control is looked at from the settle callback, while the window is still up; the list
// gets one entry per shot.
TEST(ScreenshotCheck, APageIsShownPushedWithItsBackControlWhenAsked)
{
    QList<bool> backShown;
    ScreenshotOptions options;
    options.pushed = true;
    options.settle = [&](QWidget *shown) {
        auto *back = shown->findChild<QToolButton *>(u"appBarBack"_s);
        // A missing button is recorded as false rather than followed through a null pointer.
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
    // Compares the length too, so it also fails if the callback was skipped for a shot or ran
    // twice.
    EXPECT_EQ(backShown, QList<bool>(screenshotShots().size(), true));
}

namespace {

// A page with a bar of buttons at its bottom, as the orders screen has.
QWidget *pageWithBottomButton()
{
    // The first stretch sends the bar to the bottom and the one inside the bar sends the button to
    // the trailing end, which leaves free room beside the button for a notice.
    auto *page = new Page;
    auto *column = new QVBoxLayout(page);
    column->addWidget(PlainLabel::create(u"Commandes"_s, page));
    column->addStretch(1);
    auto *bar = new QHBoxLayout();
    bar->addStretch(1);
    bar->addWidget(Buttons::filled(u"Nouvelle commande"_s, page, u"newOrder"_s));
    column->addLayout(bar);
    return page;
}

// A drop-down at the top of a page, opened as the screen settles.
QWidget *pageWithDropDown(const QStringList &entries)
{
    // Made closed: the tests open the list from their settle callback, finding the box by its
    // name.
    auto *page = new Page;
    auto *column = new QVBoxLayout(page);
    auto *box = new QComboBox(page);
    box->setObjectName(u"period"_s);
    box->addItems(entries);
    column->addWidget(box);
    column->addStretch(1);
    return page;
}

} // namespace

// A notice over a control that stays put swallows the tap aimed at it; placed by the messenger,
// it lies clear of them.
TEST(ScreenshotCheck, ANoticeOverAControlIsReported)
{
    ScreenshotOptions placedByHand;
    placedByHand.settle = [](QWidget *shown) {
        SnackBarMessenger *messenger = SnackBarMessenger::of(shown);
        ASSERT_NE(messenger, nullptr);
        // An hour keeps the notice from going by itself before the screen is checked.
        SnackBar *notice = messenger->showSnackBar(u"Vente enregistrée"_s, std::chrono::hours(1));
        auto *button = shown->findChild<QPushButton *>(u"newOrder"_s);
        // Maps the button's corner to window coordinates, as the notice is placed in the window
        // and not in the page, and gives the notice exactly the button's box.
        notice->setGeometry(QRect(button->mapTo(shown->window(), QPoint(0, 0)), button->size()));
    };
    const QStringList covering = renderScreenshots(u"check_notice_covers"_s, pageWithBottomButton, placedByHand);
    EXPECT_TRUE(mentions(covering, u"the notice \"Vente enregistrée\" covers"_s) && mentions(covering, u"newOrder (QPushButton)"_s))
        << joined(covering).toStdString();

    ScreenshotOptions placed;
    // Here the messenger chooses the place, and the layouts are settled so that the check sees the
    // notice where it ends up.
    placed.settle = [](QWidget *shown) {
        SnackBarMessenger::of(shown)->showSnackBar(u"Vente enregistrée"_s, std::chrono::hours(1));
        settleLayouts();
    };
    const QStringList clear = renderScreenshots(u"check_notice_clear"_s, pageWithBottomButton, placed);
    EXPECT_TRUE(clear.isEmpty()) << joined(clear).toStdString();
}

namespace {

// A column in a scroll area, as the payment screen's: a text, then the button at its end.
Page *pageWithScrolledColumn(int rows)
{
    // The number of rows decides the case: with 2 the column fits the window, with 60 it has to
    // scroll and the confirm button starts far below the view.
    auto *page = new Page;
    auto *layout = new QVBoxLayout(page);
    auto *area = new QScrollArea(page);
    area->setObjectName(u"column"_s);
    area->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(PlainLabel::create(u"245,50 MAD"_s, content));
    for (int i = 0; i < rows; ++i)
        column->addWidget(Buttons::outlined(u"Commande %1"_s.arg(i), content, u"row%1"_s.arg(i)));
    column->addWidget(Buttons::filled(u"Valider"_s, content, u"confirm"_s));
    area->setWidget(content);
    layout->addWidget(area);
    return page;
}

// A grid of tiles that all fit, as a short catalogue shows them.
Page *pageWithTiles()
{
    auto *page = new Page;
    auto *layout = new QVBoxLayout(page);
    auto *grid = new QListWidget(page);
    grid->setObjectName(u"tiles"_s);
    grid->setViewMode(QListView::IconMode);
    // Three tiles of 160 px take 480 px, a single row in a window 1024 px wide, which leaves the
    // grid empty below 96 px.
    grid->setGridSize(QSize(160, 96));
    for (const QString &name : {u"Tajine"_s, u"Couscous"_s, u"Harira"_s})
        grid->addItem(name);
    layout->addWidget(grid);
    return page;
}

// Gives a widget's box in window coordinates. It is not clipped, so a row scrolled out of its area
// still gets a box, outside the part that can be seen.
QRect inWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

// The name has to be that of a scroll area in the window, since the one found is used directly.
QScrollBar *barOf(QWidget *window, const QString &area)
{
    return window->findChild<QAbstractScrollArea *>(area)->verticalScrollBar();
}

} // namespace

// The check stands for a finger: a notice over anything staff tap is reported, whether the control
// stays put, sits in a column that does not scroll, ends a list, is a row a scroll would bring
// out, or is a tile an item view draws; so is a notice over the empty part of a grid, where the
// tiles of another category come; a notice beside the page's controls is not; and a notice a
// dialog lies over is reported too, since its close and action cannot be tapped.
TEST(ScreenshotCheck, ANoticeOverAnythingStaffTapIsReportedWhereverItScrolls)
{
    struct Case
    {
        const char *what;
        std::function<QWidget *()> page;
        // Plants the notice, by hand, in the shown window.
        std::function<void(MainWindow &, SnackBar *)> plant;
        QString reported; // empty: no problem
    };
    const Case cases[] = {
        {"a button that stays put", pageWithBottomButton,
         [](MainWindow &window, SnackBar *notice) {
             notice->setGeometry(inWindow(window.findChild<QWidget *>(u"newOrder"_s)));
         },
         u"newOrder (QPushButton) \"Nouvelle commande\""_s},
        {"the button ending a column that fits in its scroll area", [] { return pageWithScrolledColumn(2); },
         [](MainWindow &window, SnackBar *notice) {
             // Makes the notice larger than the button, 20 px at the sides and 10 px above and
             // below, so that the button is covered whole.
             notice->setGeometry(inWindow(window.findChild<QWidget *>(u"confirm"_s)).adjusted(-20, -10, 20, 10));
         },
         u"confirm (QPushButton) \"Valider\""_s},
        {"a row in the middle of a long list, which a scroll would bring out", [] { return pageWithScrolledColumn(60); },
         [](MainWindow &window, SnackBar *notice) {
             notice->setGeometry(inWindow(window.findChild<QWidget *>(u"row6"_s)).adjusted(0, -4, 0, 4));
         },
         u"row6 (QPushButton) \"Commande 6\""_s},
        {"the empty part of a grid whose tiles fit", pageWithTiles,
         [](MainWindow &window, SnackBar *notice) {
             auto *grid = window.findChild<QListWidget *>(u"tiles"_s);
             const QRect viewport = inWindow(grid->viewport());
             // Starts 120 px above the bottom of the grid and is 100 px high, so it touches no
             // tile. The report has to come from the grid itself.
             notice->setGeometry(QRect(viewport.left() + 8, viewport.bottom() - 120, 400, 100));
         },
         u"tiles (QListWidget), whose rows and controls come and go under it"_s},
        {"beside the page's controls", pageWithBottomButton,
         [](MainWindow &window, SnackBar *notice) {
             const QRect button = inWindow(window.findChild<QWidget *>(u"newOrder"_s));
             // Starts 160 px above the button and is 100 px high, so it ends about 60 px short of
             // it and covers no control.
             notice->setGeometry(QRect(16, button.top() - 160, 400, 100));
         },
         QString()},
        {"the last row of a long list, where the list ends", [] { return pageWithScrolledColumn(60); },
         [](MainWindow &window, SnackBar *notice) {
             QScrollBar *bar = barOf(&window, u"column"_s);
             // Scrolls to the end just to learn where the button lies there, then goes back to the
             // start before the notice is placed. The button is out of view when the check runs,
             // so the check has to work out where a scroll would bring it. The layouts are settled
             // after each scroll so that the positions read are current.
             bar->setValue(bar->maximum());
             settleLayouts();
             const QRect atTheEnd = inWindow(window.findChild<QWidget *>(u"confirm"_s)).adjusted(0, -4, 0, 4);
             bar->setValue(0);
             settleLayouts();
             notice->setGeometry(atTheEnd);
         },
         u"confirm (QPushButton) \"Valider\""_s},
        {"a tile of a grid that does not scroll", pageWithTiles,
         [](MainWindow &window, SnackBar *notice) {
             auto *grid = window.findChild<QListWidget *>(u"tiles"_s);
             const QRect tile = grid->visualItemRect(grid->item(1));
             // The item's box is given in the coordinates of the viewport, so the mapping starts
             // there and not from the list, whose frame would shift it. Item 1 is the second tile,
             // Couscous.
             notice->setGeometry(QRect(grid->viewport()->mapTo(&window, tile.topLeft()), tile.size()));
         },
         u"tiles (QListWidget) \"Couscous\""_s},
        {"a notice a dialog opened over", pageWithBottomButton,
         [](MainWindow &window, SnackBar *) {
             auto *dialog = new OverlayDialog(&window);
             dialog->setTitle(u"Fermer la journée"_s);
             dialog->addButton(u"Annuler"_s, Buttons::Variant::Text, OverlayDialog::Rejected);
             // The notice stays where the messenger put it. Opened and raised after it, the dialog
             // ends up above the notice, the reverse of a notice shown over an open dialog.
             dialog->open();
             dialog->raise();
         },
         u"lies under a dialog: its close and its action cannot be tapped"_s},
    };
    // The windows here are made by hand rather than by renderScreenshots, so the theme has to be
    // applied first for the controls to have their real sizes.
    Theme::apply(*qApp);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow window;
        window.resize(1024, 768);
        window.show();
        // Positions and sizes are real only once the window is on the screen, and the planted
        // notice depends on them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The cast gives null for anything but a Page, so a builder added to the table has to
        // return one.
        window.navigator()->push(qobject_cast<Page *>(c.page()));
        settleLayouts();
        SnackBar *notice = showPrinterNotice(window.messenger(), AppStrings::of(u"fr"_s));
        ASSERT_NE(notice, nullptr);
        // Lets the messenger finish its own placing before the case moves the notice, so that it
        // does not undo the move.
        settleLayouts();
        c.plant(window, notice);
        settleLayouts();
        QStringList found;
        // Keeps the problems that speak of the notice; other remarks on these small sample pages
        // are not what is tested.
        for (const QString &problem : layoutProblems(&window)) {
            if (problem.contains(u"the notice"_s))
                found << problem;
        }
        if (c.reported.isEmpty())
            EXPECT_TRUE(found.isEmpty()) << joined(found).toStdString();
        else
            EXPECT_TRUE(mentions(found, c.reported)) << joined(found).toStdString();
    }
}

// An open drop-down whose list is cut at its edge, or whose rows are too small for a finger.
TEST(ScreenshotCheck, ADropDownListCutOrTooSmallToTapIsReported)
{
    const QStringList periods{u"Aujourd’hui"_s, u"Hier"_s, u"7 derniers jours"_s};
    struct Case
    {
        const char *what;
        std::function<void(QComboBox *)> spoil;
        QString expected;
    };
    const Case cases[] = {
        {"the last row cut",
         [](QComboBox *box) {
             // The open list is a window of its own, so it is that window and not the view that
             // gets resized. Taking half a finger's height off cuts through the last row.
             QWidget *popup = box->view()->window();
             popup->resize(popup->width(), popup->height() - Theme::minimumTouchTarget / 2);
         },
         u"the row \"7 derniers jours\" is cut by the list's edge"_s},
        {"rows too small to tap",
         [](QComboBox *box) {
             // A plain delegate sizes the rows by their text, which is lower than a finger needs.
             // The view has to lay its rows out again for the new sizes to count.
             box->setItemDelegate(new QItemDelegate(box));
             box->view()->doItemsLayout();
         },
         u"too small to tap"_s},
        {"past the window",
         [](QComboBox *box) {
             QWidget *popup = box->view()->window();
             // No screen is higher than 1366 px, so 2000 px further down is outside the window in
             // each shot.
             popup->move(popup->pos() + QPoint(0, 2000));
         },
         u"runs past the window"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenshotOptions options;
        options.settle = [&c](QWidget *shown) {
            auto *box = shown->findChild<QComboBox *>(u"period"_s);
            box->showPopup();
            // The list may appear a moment after it is asked for, and spoiling it earlier could be
            // undone as it opens. A failed ASSERT here leaves the callback, not the test.
            ASSERT_TRUE(waitUntil([box] { return box->view()->window()->isVisible(); }));
            c.spoil(box);
            settleLayouts();
        };
        const QStringList problems = renderScreenshots(u"check_drop_down_spoilt"_s, [&] { return pageWithDropDown(periods); },
                                                       options);
        EXPECT_TRUE(mentions(problems, u"the list of mainWindow/navigator/period (QComboBox)"_s)
                    && mentions(problems, c.expected))
            << joined(problems).toStdString();
    }

    ScreenshotOptions opened;
    QList<QRect> lists;
    opened.settle = [&lists](QWidget *shown) {
        auto *box = shown->findChild<QComboBox *>(u"period"_s);
        box->showPopup();
        ASSERT_TRUE(waitUntil([box] { return box->view()->window()->isVisible(); }));
        const QWidget *popup = box->view()->window();
        // The list's place is given on the screen, the picture starts at the window's corner. With
        // the window at (100, 50), a list at (110, 90) lies at (10, 40) in the picture.
        lists << popup->geometry().translated(-shown->window()->mapToGlobal(QPoint(0, 0)));
    };
    const QStringList whole = renderScreenshots(u"check_drop_down"_s, [&] { return pageWithDropDown(periods); }, opened);
    EXPECT_TRUE(whole.isEmpty()) << joined(whole).toStdString();
    // The open list is in the picture where it lies: its entries' ink over what would be bare page.
    ASSERT_FALSE(lists.isEmpty());
    // The first box noted belongs to the first shot, so this picture has to be that of the first
    // shot, French in landscape.
    const QImage picture(screenshotDirectory() + u"/check_drop_down_fr_landscape.png"_s);
    ASSERT_FALSE(picture.isNull());
    // Moves the top edge down until one finger's height is left at the bottom. For a list 144 px
    // high and a height of 48, the top goes down by 96.
    const QRect lastRow = lists.front().adjusted(0, lists.front().height() - Theme::minimumTouchTarget, 0, 0);
    // Bare page or an empty row would give a colour or two; the smoothed edges of letters add many
    // more.
    QSet<QRgb> colours;
    for (int y = lastRow.top(); y <= lastRow.bottom(); ++y) {
        for (int x = lastRow.left(); x <= lastRow.right(); ++x)
            colours.insert(picture.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 2) << "the last entry is drawn in the picture";
}

namespace {

// A page as a till screen fills it: a column of finger-high buttons ending in "Valider" beside a
// list of finger-high rows, both the page's whole height.
Page *pageWithColumnAndList()
{
    auto *page = new Page;
    auto *row = new QHBoxLayout(page);
    auto *column = new QVBoxLayout;
    for (int i = 0; i < 4; ++i)
        column->addWidget(Buttons::outlined(u"Touche %1"_s.arg(i), page, u"key%1"_s.arg(i)));
    // Takes the spare height, which keeps "Valider" at the bottom and leaves blank room above it
    // for the case that moves it up.
    column->addStretch(1);
    column->addWidget(Buttons::filled(u"Valider"_s, page, u"confirm"_s));
    row->addLayout(column, 1);
    auto *list = new QListWidget(page);
    list->setObjectName(u"lines"_s);
    for (int i = 0; i < 40; ++i) {
        auto *item = new QListWidgetItem(u"Plat %1"_s.arg(i), list);
        // The cases that shorten the list count on these 60 px: 130 is more than two rows, 50 is
        // less than one.
        item->setSizeHint(QSize(200, 60));
    }
    row->addWidget(list, 1);
    return page;
}

} // namespace

// Raised over a screen, a notice must take nothing from it: the check notes the screen before the
// notice and names every control the notice squeezed below its size, pushed out of view, hid, or
// took a tap at its centre from, or moved at all (the notice goes by itself), and a list left with
// more than one line fewer; a list that gives less than a line, and a notice in a free place, are
// no fault.
TEST(ScreenshotCheck, WhatANoticeTakesFromTheScreenIsNamed)
{
    struct Case
    {
        const char *what;
        // Does by hand, once the notice is up, what a badly made notice would do to the page.
        std::function<void(QWidget *page)> take;
        QString reported;
    };
    const Case cases[] = {
        {"a key squeezed",
         [](QWidget *page) { page->findChild<QPushButton *>(u"key1"_s)->setFixedHeight(30); },
         u"key1 (QPushButton) \"Touche 1\" with the notice: squeezed to"_s},
        {"Valider pushed out of view",
         [](QWidget *page) {
             auto *confirm = page->findChild<QPushButton *>(u"confirm"_s);
             // Leaves a third of the button above the page's lower edge: a button 48 px high would
             // show 16 px.
             confirm->move(confirm->x(), page->height() - confirm->height() / 3);
         },
         u"confirm (QPushButton) \"Valider\" with the notice: pushed out of view"_s},
        {"Valider moved up, as a room under it would",
         [](QWidget *page) {
             auto *confirm = page->findChild<QPushButton *>(u"confirm"_s);
             // The button keeps its size and stays in view, so the move is its only fault. It
             // counts because the notice goes by itself, and the button would jump back under the
             // finger.
             confirm->move(confirm->x(), confirm->y() - 46);
         },
         u"confirm (QPushButton) \"Valider\" with the notice that goes by itself: moved from"_s},
        {"a key gone",
         [](QWidget *page) { page->findChild<QPushButton *>(u"key2"_s)->hide(); },
         u"key2 (QPushButton) \"Touche 2\" with the notice: gone from the screen"_s},
        {"a tap taken",
         [](QWidget *page) {
             auto *key = page->findChild<QPushButton *>(u"key3"_s);
             // A plain frame draws nothing, so the key looks untouched while the frame on top
             // takes its taps. Looking at the picture would not show this.
             auto *over = new QFrame(page);
             over->setObjectName(u"room"_s);
             over->setGeometry(QRect(key->mapTo(page, QPoint(0, 0)), key->size()));
             over->show();
             over->raise();
         },
         u"key3 (QPushButton) \"Touche 3\" with the notice: a tap at its centre lands on"_s},
        {"two lines of the list taken",
         [](QWidget *page) {
             auto *list = page->findChild<QListWidget *>(u"lines"_s);
             list->setFixedHeight(list->height() - 130);
         },
         u"lines (QListWidget) with the notice"_s},
        {"less than a line of the list taken",
         [](QWidget *page) {
             auto *list = page->findChild<QListWidget *>(u"lines"_s);
             list->setFixedHeight(list->height() - 50);
         },
         QString()},
        {"nothing taken", [](QWidget *) {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenshotOptions options;
        // Renders the first screen alone, so each case is judged on a single shot.
        options.shots = {screenshotShots().first()};
        options.notice = [&c](QWidget *shown) {
            // The notice is shown and settled before the case takes its share, so the damage is
            // done to the screen as the notice leaves it, and settled again before the check
            // looks.
            SnackBarMessenger::of(shown)->showSnackBar(u"Vente enregistrée"_s, std::chrono::hours(1));
            settleLayouts();
            c.take(shown);
            settleLayouts();
        };
        const QStringList problems = renderScreenshots(u"check_notice_takes"_s, pageWithColumnAndList, options);
        QStringList taken;
        // Other problems on the page are left out of the verdict, though a failed expectation for
        // a reported case prints them all.
        for (const QString &problem : problems) {
            if (problem.contains(u"with the notice"_s))
                taken << problem;
        }
        if (c.reported.isEmpty())
            EXPECT_TRUE(taken.isEmpty()) << joined(taken).toStdString();
        else
            EXPECT_TRUE(mentions(taken, c.reported)) << joined(problems).toStdString();
    }
}
