/*
 * Checks the kit's theme and its controls by building real widgets, showing them where layout
 * matters, and reading back sizes, fonts, text or grabbed pixels. The fixture applies the theme to
 * the running application before its tests, while the kinetic scrolling test uses no fixture.
 * Style sheet and layout direction belong to the whole application, so a test that changes one
 * puts it back at its end. Widgets are usually children of a page on the stack, which deletes them
 * when it goes out of scope.
 */
#include "support/screenshots.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/language_direction.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

namespace {
class ThemeTest : public ::testing::Test
{
protected:
    // Runs before each test of this fixture, on the one application object they share; there is no
    // matching teardown.
    void SetUp() override { Theme::apply(*qApp); }
};
} // namespace

TEST_F(ThemeTest, FusionWithTheSeedPaletteAndSquareCorners)
{
    // The value reads as alpha, red, green, blue, so the leading FF also requires an opaque
    // colour.
    EXPECT_EQ(Theme::seedColor().rgba(), 0xFF7C4DFFu);
    EXPECT_EQ(Theme::pageBackground().rgba(), 0xFFF6F5FBu);
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(palette.color(QPalette::Window), Theme::pageBackground());
    EXPECT_EQ(palette.color(QPalette::Highlight), Theme::seedColor());
    const QString css = qApp->styleSheet();
    EXPECT_FALSE(css.isEmpty());
    // The pattern looks at the first digit after the colon: "border-radius: 0" is accepted,
    // "border-radius: 4px" is not.
    EXPECT_FALSE(css.contains(QRegularExpression(u"border-radius:\\s*[1-9]"_qs)));
    // The stylesheet wraps the style; without it the kit's style shows, drawing over Fusion.
    qApp->setStyleSheet(QString());
    auto *kit = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_NE(kit, nullptr);
    // Lower case on both sides keeps the check independent of how the style spells its name.
    EXPECT_EQ(kit->baseStyle()->name().toLower(), u"fusion"_qs);
    qApp->setStyleSheet(css);
}

TEST_F(ThemeTest, EveryKindOfButtonIsAtLeastFortyEightPixelsHigh)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    const std::pair<const char *, QPushButton *> buttons[] = {
        {"filled", Buttons::filled(u"Valider"_qs, &page)},
        {"outlined", Buttons::outlined(u"Annuler"_qs, &page)},
        {"text", Buttons::text(u"Réessayer"_qs, &page)},
        {"plain QPushButton", new QPushButton(u"x"_qs, &page)},
    };
    for (const auto &[name, button] : buttons)
        layout->addWidget(button);
    // Takes the spare height of the 600 px page, so the buttons are measured at the height they
    // ask for.
    layout->addStretch(1);
    page.resize(400, 600);
    page.show();
    // Lets pending layout and style events run before the sizes are read.
    QCoreApplication::processEvents();
    for (const auto &[name, button] : buttons) {
        SCOPED_TRACE(name);
        EXPECT_GE(button->height(), Theme::minimumButtonHeight);
        // The one-letter button is the hard case here, as its text alone needs far less width than
        // the minimum.
        EXPECT_GE(button->width(), Theme::minimumButtonHeight);
    }
}

TEST_F(ThemeTest, OutsideTextIsShownLiterally)
{
    // A tag with no text, a tag around text, and an ampersand, which a button would otherwise take
    // as a mnemonic mark.
    const QString cases[] = {u"<img src=x>"_qs, u"<b>Tajine</b>"_qs, u"Fish & Chips"_qs};
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        PlainLabel *label = PlainLabel::create(text);
        // With wrapping on, the size hint could be narrower than the text on one line, and the
        // width check below would mean nothing.
        label->setWordWrap(false);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
        // Rendered as markup, the tags would take no width at all.
        EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text));
        delete label;

        QPushButton *button = Buttons::filled(text);
        EXPECT_EQ(button->text(), Buttons::escaped(text));
        // Qt draws "&&" as one ampersand, so "Fish & Chips" must hold two of them, and the tag
        // cases none.
        EXPECT_EQ(button->text().count(u'&'), 2 * text.count(u'&')) << "no mnemonic eaten";
        delete button;
    }
}

// Right to left, the plain style puts the label at one end of a wide button and the icon in the
// middle; they must stay one group. The direction is the application's, as a language switch sets.
TEST_F(ThemeTest, AButtonKeepsItsIconNextToItsLabelInBothDirections)
{
    // Right to left comes last, so the application is still in that direction when the loop ends.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(int(direction));
        QGuiApplication::setLayoutDirection(direction);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        QPushButton *button = Buttons::filled(u"إعادة الإقران"_qs, &page);
        button->setIcon(iconFor(Icon::QrCode, Theme::onPrimary()));
        layout->addWidget(button);
        // Much wider than icon and label together, so a style that separates them leaves a visible
        // gap.
        page.resize(700, 100);
        page.show();
        QCoreApplication::processEvents();
        const QImage image = button->grab().toImage();
        // Columns holding white ink (icon or text) over the filled background.
        QList<int> inked;
        // Stops at the first light pixel of a column, so columns are listed once and in rising
        // order; the gap and the centre below depend on that.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (QColor(image.pixel(x, y)).lightness() > 200) {
                    inked << x;
                    break;
                }
        ASSERT_FALSE(inked.isEmpty());
        // Neighbouring inked columns differ by 1. Ink that ends at column 340 and resumes at 349
        // gives 9, which passes; a difference of 24 or more means the icon has left the label.
        int widestGap = 0;
        for (int i = 1; i < inked.size(); ++i)
            widestGap = std::max(widestGap, inked[i] - inked[i - 1]);
        EXPECT_LT(widestGap, 24) << "icon and label drawn apart";
        // Ink from column 240 to 440 has its middle at 340, the centre of an image 680 wide.
        const int middle = (inked.first() + inked.last()) / 2;
        EXPECT_NEAR(middle, image.width() / 2, 24) << "the group stays centred";
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(ThemeTest, ATypeScaleReadAtArmsLengthWithArabicGlyphsEarly)
{
    // Compares just the first two families, so further fallbacks may follow; the order makes
    // Arabic glyphs come from the second before any of those.
    EXPECT_EQ(QApplication::font().families().mid(0, 2),
              (QStringList{u"Noto Sans"_qs, u"Noto Sans Arabic"_qs}));
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    // The order matters: the comparisons after the loop pick title, row title and detail by the
    // indexes 1, 2 and 3.
    const std::pair<Theme::TextRole, int> roles[] = {
        {Theme::TextRole::Body, 16},   {Theme::TextRole::Title, 22},
        {Theme::TextRole::RowTitle, 16}, {Theme::TextRole::Detail, 14},
        {Theme::TextRole::Caption, 14}, {Theme::TextRole::Error, 14},
    };
    std::vector<QLabel *> labels;
    for (const auto &[role, size] : roles) {
        labels.push_back(PlainLabel::create(u"Texte نص"_qs, &page));
        Theme::setTextRole(labels.back(), role);
        layout->addWidget(labels.back());
    }
    QPushButton *button = Buttons::filled(u"Valider"_qs, &page);
    layout->addWidget(button);
    page.show();
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(labels[i]->font().pixelSize(), roles[i].second);
        EXPECT_GE(labels[i]->font().pixelSize(), Theme::minimumTextSize);
    }
    EXPECT_GT(labels[1]->font().pixelSize(), labels[2]->font().pixelSize()) << "title over row";
    EXPECT_GT(labels[2]->font().weight(), labels[3]->font().weight()) << "row title over detail";
    EXPECT_EQ(button->font().pixelSize(), Theme::buttonSize);
    EXPECT_EQ(button->font().weight(), QFont::Medium);
}

TEST(KineticScrollTest, ScrollAreasAndItemViewsFollowTheFinger)
{
    QScrollArea area;
    QListWidget list;
    // Shows that the state starts off, so the checks after enabling prove a change.
    EXPECT_FALSE(KineticScroll::isEnabled(&area));
    KineticScroll::enable(&area);
    KineticScroll::enable(&list);
    EXPECT_TRUE(KineticScroll::isEnabled(&area));
    EXPECT_TRUE(KineticScroll::isEnabled(&list));
    // A list that scrolls by item would jump a whole row at a time instead of moving with the
    // finger.
    EXPECT_EQ(list.verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
}

TEST_F(ThemeTest, RightToLeftSetsTheWholeTypeScaleALittleLarger)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    // Gets no text role, so it also covers the size a label has by default.
    QLabel *body = PlainLabel::create(u"نص"_qs, &page);
    QLabel *caption = PlainLabel::create(u"نص"_qs, &page);
    Theme::setTextRole(caption, Theme::TextRole::Caption);
    layout->addWidget(body);
    layout->addWidget(caption);
    page.show();
    // Applied once the page is shown, so labels that already exist have to change size.
    LanguageDirection::apply(Qt::RightToLeft);
    QCoreApplication::processEvents();
    // Read now and compared later, because the direction is put back before the expectations run.
    const int arabicBody = QFontInfo(body->font()).pixelSize();
    const int arabicCaption = QFontInfo(caption->font()).pixelSize();
    LanguageDirection::apply(Qt::LeftToRight);
    QCoreApplication::processEvents();
    EXPECT_EQ(QFontInfo(body->font()).pixelSize(), Theme::bodySize);
    EXPECT_EQ(QFontInfo(caption->font()).pixelSize(), Theme::captionSize);
    EXPECT_EQ(arabicBody, int(std::lround(Theme::bodySize * Theme::rightToLeftTextScale)));
    EXPECT_EQ(arabicCaption, int(std::lround(Theme::captionSize * Theme::rightToLeftTextScale)));
    // With a scale of 1, the two checks above would still pass; this one requires a real increase.
    EXPECT_GT(arabicCaption, Theme::captionSize);
}

TEST_F(ThemeTest, AScaledFontKeepsItsUnitAndNeverGoesUnderTheMinimum)
{
    struct Case
    {
        const char *what;
        QFont font;
        double factor;
        int pixels;
    };
    QFont byPixels;
    byPixels.setPixelSize(20);
    QFont byPoints;
    byPoints.setPointSizeF(15); // 20 px at the 96 dpi of the offscreen screen
    QFont tiny;
    tiny.setPixelSize(12);
    // 20 px by 0.85 is 17 and by 1.5 is 30; 15 pt by 0.85 is 12.75 pt, again 17 px. 12 px by 0.85
    // would be 10.2, so the minimum applies.
    const Case cases[] = {
        {"pixels", byPixels, 0.85, 17},
        {"points", byPoints, 0.85, 17},
        {"larger", byPixels, 1.5, 30},
        {"floor", tiny, 0.85, Theme::minimumTextSize},
    };
    // Created before the loop to catch Qt's complaints while scaling: a font set in points reports
    // a pixel size of -1, and setting a size computed from that would warn.
    const QtWarningRecorder recorder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // QFontInfo gives pixels whichever unit the font was set in, so one expected number serves
        // both.
        EXPECT_EQ(QFontInfo(Theme::scaledFont(c.font, c.factor)).pixelSize(), c.pixels);
    }
    const QStringList warned = recorder.warnings();
    EXPECT_TRUE(warned.isEmpty()) << warned.join(u'\n').toStdString();
}

// The platform style's heavy tick beside the kit's own check marks looked like two applications.
TEST_F(ThemeTest, TicksAndRadioMarksAreTheKitsGlyphsInTheThemesColours)
{
    // Adds up the differences of the three channels, so smoothed edges still count: 15, 20 and 20
    // make 55 and match, while 20 each make 60 and don't.
    const auto near = [](QRgb pixel, const QColor &colour) {
        const QColor c(pixel);
        return std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                   + std::abs(c.blue() - colour.blue()) < 60;
    };
    struct Case
    {
        const char *what;
        QAbstractButton *button;
        QStyle::SubElement indicator;
        bool marked;
    };
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *ticked = new QCheckBox(u"Imprimer les produits vendus"_qs, &page);
    ticked->setChecked(true);
    auto *empty = new QCheckBox(u"Ouvrir le tiroir-caisse"_qs, &page);
    auto *chosen = new QRadioButton(u"https://demo.tillo-zanto.ma"_qs, &page);
    // Radio buttons under one parent normally exclude each other; without that, each keeps the
    // state given here.
    chosen->setAutoExclusive(false);
    chosen->setChecked(true);
    auto *other = new QRadioButton(u"https://secours.tillo-zanto.ma"_qs, &page);
    other->setAutoExclusive(false);
    const Case cases[] = {
        {"ticked box", ticked, QStyle::SE_CheckBoxIndicator, true},
        {"empty box", empty, QStyle::SE_CheckBoxIndicator, false},
        {"chosen radio", chosen, QStyle::SE_RadioButtonIndicator, true},
        {"other radio", other, QStyle::SE_RadioButtonIndicator, false},
    };
    for (const Case &c : cases)
        layout->addWidget(c.button);
    page.show();
    QCoreApplication::processEvents();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStyleOptionButton option;
        option.initFrom(c.button);
        // The style itself says where the indicator lies, in the button's own coordinates, so the
        // label's pixels stay out of the counts.
        const QRect box = c.button->style()->subElementRect(c.indicator, &option, c.button);
        const QImage image = c.button->grab().toImage();
        int accent = 0;
        int outline = 0;
        // QRect's right and bottom are the last pixels inside it, hence the inclusive bounds.
        for (int x = box.left(); x <= box.right(); ++x) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                accent += near(image.pixel(x, y), Theme::primary());
                outline += near(image.pixel(x, y), Theme::onSurfaceVariant());
            }
        }
        if (c.marked) {
            EXPECT_GT(accent, 20);
        } else {
            // An unmarked control must show no accent at all, yet enough outline to prove that it
            // was drawn.
            EXPECT_EQ(accent, 0);
            EXPECT_GT(outline, 10);
        }
    }
}
